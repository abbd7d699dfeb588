/*
 * Feeds the readers of CommandLine plain strings and compares the text they return. joinArguments
 * turns the argument list into one line of text, and the readers search that line, not a list,
 * which is why the rows with options start with a blank, just as a joined line does. Each "_data"
 * slot fills a table, and the slot of the same name runs once per row. No state passes from one
 * row to the next.
 */
#include "shell/command_line.h"

#include <QTest>

using namespace spotmira;

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void joinArguments()
    {
        // The first argument is the program itself and is dropped, so a start without options
        // gives an empty line.
        QCOMPARE(CommandLine::joinArguments({QStringLiteral("/usr/bin/Spotmira")}), QString());
        // A blank goes before each argument, the first option included. An argument with a blank
        // inside joins without quotes, so the readers cannot tell "a b" from two arguments.
        QCOMPARE(CommandLine::joinArguments(
                     {QStringLiteral("Spotmira"), QStringLiteral("/log"), QStringLiteral("a b")}),
                 QStringLiteral(" /log a b"));
    }

    // The setup panel's "My call", read by the "/mycall=" rule; it names a file, so nothing
    // but letters and digits stays. "/mycall=" wins.
    void callSignInEffect_data()
    {
        // The columns are QString, so QTest turns the literals below into QString. Values must
        // follow in the order of the columns.
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("setupCall");
        QTest::addColumn<QString>("call");
        // The outer blanks go before the cut at a blank; otherwise the leading one would leave
        // nothing of the call.
        QTest::newRow("setup") << ""
                               << " q1abc "
                               << "Q1ABC";
        QTest::newRow("setup cut at slash") << ""
                                            << "q1abc/p"
                                            << "Q1ABC";
        QTest::newRow("setup cut at blank") << ""
                                            << "q1 abc"
                                            << "Q1";
        // The cut at the first slash leaves "..", and dropping the dots leaves an empty call, so
        // no part of a path gets into a file name.
        QTest::newRow("setup path") << ""
                                    << "../../etc/x"
                                    << "";
        // Unlike a slash, a backslash does not end the call: it is dropped like the hyphen and the
        // dot, and the "c" after it stays.
        QTest::newRow("setup other signs") << ""
                                           << "q1-a.b\\c"
                                           << "Q1ABC";
        QTest::newRow("command line wins") << " /mycall=q2xyz /log"
                                           << "Q1ABC"
                                           << "Q2XYZ";
        // An option without a value counts as not given, so the setup panel's call is used.
        QTest::newRow("empty command line call") << " /mycall= /log"
                                                 << "q1abc"
                                                 << "Q1ABC";
        QTest::newRow("neither") << " /log"
                                 << ""
                                 << "";
    }

    void callSignInEffect()
    {
        QFETCH(QString, commandLine);
        QFETCH(QString, setupCall);
        QFETCH(QString, call);
        QCOMPARE(CommandLine::callSignInEffect(commandLine, setupCall), call);
    }

    void values_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("band");

        QTest::newRow("nothing") << ""
                                 << ""
                                 << ""
                                 << "";
        QTest::newRow("call and noip") << " /mycall=q1abc /noip"
                                       << "Q1ABC"
                                       << ""
                                       << "";
        QTest::newRow("call cut at slash") << " /mycall=Q1ABC/P"
                                           << "Q1ABC"
                                           << ""
                                           << "";
        // Where a blank follows, the call ends there and keeps its slash: "q1abc/p /log" gives
        // Q1ABC/P. Without a blank, as in the row above, it ends at the slash.
        QTest::newRow("call cut at blank before slash") << " /mycall=q1abc/p /log"
                                                        << "Q1ABC/P"
                                                        << ""
                                                        << "";
        QTest::newRow("empty call") << " /mycall= /log"
                                    << ""
                                    << ""
                                    << "";
        QTest::newRow("blank call") << " /mycall=   "
                                    << ""
                                    << ""
                                    << "";
        QTest::newRow("first call wins") << " /mycall=a1aa /mycall=b2bb"
                                         << "A1AA"
                                         << ""
                                         << "";
        // The editor's value runs to the end of the line, so an option placed after it becomes
        // part of the editor command.
        QTest::newRow("editor takes the rest") << " /texteditor=C:\\Tools\\ed.exe /noip"
                                               << ""
                                               << "C:\\Tools\\ed.exe /noip"
                                               << "";
        // The quotes go first, then the blanks just inside them, while the blank within the name
        // stays. The band is "u" because the band reader searches the editor's value too, and
        // "/usr" starts with "/u".
        QTest::newRow("editor quoted") << " /texteditor=\" /usr/bin/my editor \""
                                       << ""
                                       << "/usr/bin/my editor"
                                       << "u";
        QTest::newRow("editor empty") << " /texteditor="
                                      << ""
                                      << ""
                                      << "";
        // Quotes or blanks alone come out as an empty editor, the same as when the option is
        // missing.
        QTest::newRow("editor quotes only") << " /texteditor=\"\""
                                            << ""
                                            << ""
                                            << "";
        QTest::newRow("editor blanks only") << " /texteditor=   "
                                            << ""
                                            << ""
                                            << "";
        // A closing quote is removed even without an opening one.
        QTest::newRow("editor trailing quote") << " /texteditor=gedit\""
                                               << ""
                                               << "gedit"
                                               << "";
        // The limit of 255 also counts the 11 characters of "texteditor=", so 255 - 11 = 244 of
        // the 300 letters remain.
        QTest::newRow("editor at most 255 characters")
            << " /texteditor=" + QString(300, QLatin1Char('e')) << ""
            << QString(255 - 11, QLatin1Char('e')) << "";
        // The readers work independently on the whole line: the call is found inside the editor's
        // value, and the editor keeps that text as well.
        QTest::newRow("call inside the editor value") << " /texteditor=ed /mycall=q1abc"
                                                      << "Q1ABC"
                                                      << "ed /mycall=q1abc"
                                                      << "";
        QTest::newRow("20 alone") << " /20"
                                  << ""
                                  << ""
                                  << "20";
        // The place on the line does not decide the band: 432 wins here as the first option, 40
        // wins in the next row as the second.
        QTest::newRow("432 and 6") << " /432 /6"
                                   << ""
                                   << ""
                                   << "432";
        QTest::newRow("2 and 40") << " /2 /40"
                                  << ""
                                  << ""
                                  << "40";
        QTest::newRow("80") << " /80"
                            << ""
                            << ""
                            << "80";
        // "/220" also starts with "/2", as "/20" does and as "/80" starts with "/8"; the longer
        // band has to win.
        QTest::newRow("220") << " /220"
                             << ""
                             << ""
                             << "220";
        QTest::newRow("u") << " /u"
                           << ""
                           << ""
                           << "u";
        QTest::newRow("160 after 10 in order") << " /160 /10"
                                               << ""
                                               << ""
                                               << "160";
        // A band matches by the start of an option, so "/60" reads as 6. "/2190" starts with "/2"
        // in the same way, yet 6 is the band expected.
        QTest::newRow("no 2190, 60 or All") << " /2190 /60 /All"
                                            << ""
                                            << ""
                                            << "6";
    }

    void values()
    {
        // The names and types must match the columns of values_data. All three readers run on
        // every row, so a row for one option also shows what the other two make of it.
        QFETCH(QString, commandLine);
        QFETCH(QString, call);
        QFETCH(QString, editor);
        QFETCH(QString, band);
        QCOMPARE(CommandLine::myCall(commandLine), call);
        QCOMPARE(CommandLine::textEditor(commandLine), editor);
        QCOMPARE(CommandLine::band(commandLine), band);
    }
};

// No application object is created; the functions under test need only strings.
QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
