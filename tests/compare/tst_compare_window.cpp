// The Compare window driven offscreen: its choices kept per instance, its figures and
// words for the history, a real ClickHouse server and the own receivers, its words for each
// bad input, the bytes "Save CSV" writes, a cancel and a close.
#include "compare/compare_csv.h"
#include "compare_fixture.h"
#include "compare_view/compare_link.h"
#include "compare_view/compare_window.h"
#include "history/history_store.h"
#include "history_view/history_panel.h"
#include "platform/installation_config.h"
#include "settings/settings_store.h"
#include "support/clean_settings.h"
#include "support/clickhouse_server.h"
#include "support/find_control.h"
#include "support/hostile_server.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

// Writes the fixture's spots, so the window's figures can be compared with those counted by hand
// in the engine's test. An empty string means success, otherwise it is the store's own words.
QString makeHistory(const QString &path)
{
    HistoryStore store;
    if (const QString failure = store.open(path); !failure.isEmpty())
        return failure;
    return store.store(handSpots()).failure;
}

// Chooses A and B, 20 m and the nine days round the hand-made spots.
void choose(CompareWindow &window, int mode, const QString &a, const QString &b, int source)
{
    // The mode is set first, as a user would do it: it decides whether A and B are calls or
    // receivers, and whether the source can be chosen.
    control<QComboBox>(window, "CompareMode")->setCurrentIndex(mode);
    control<QLineEdit>(window, "CompareA")->setText(a);
    control<QLineEdit>(window, "CompareB")->setText(b);
    auto *band = control<QComboBox>(window, "CompareBand");
    // Looks the band up by the code kept as the entry's data, so the test does not depend on the
    // order of the list.
    band->setCurrentIndex(band->findData(14));
    // Entry 3 is the range that goes by the two date fields set next; choicesStoredPerInstance()
    // reads T0 + 86400 back from the window's query. The times are given as UTC, so the machine's
    // time zone does not shift the spots out of the range.
    control<QComboBox>(window, "CompareRange")->setCurrentIndex(3);
    control<QDateTimeEdit>(window, "CompareFrom")
        ->setDateTime(QDateTime::fromSecsSinceEpoch(T0 - 8 * 86400, Qt::UTC));
    control<QDateTimeEdit>(window, "CompareTo")
        ->setDateTime(QDateTime::fromSecsSinceEpoch(T0 + 86400, Qt::UTC));
    control<QComboBox>(window, "CompareSource")->setCurrentIndex(source);
}

// Clicks Start and waits until the window has shown an outcome, be it figures or words about a
// failure. The spy is set up before the click because bad input can be answered within it; wait()
// looks for a new signal, and would then sit out its 60 seconds and report false.
bool compareAndWait(CompareWindow &window)
{
    QSignalSpy shown(&window, &CompareWindow::comparisonShown);
    QTest::mouseClick(control<QPushButton>(window, "CompareStart"), Qt::LeftButton);
    return !shown.isEmpty() || shown.wait(60000);
}

// A click on the box's indicator.
void tick(QCheckBox *box)
{
    // A check box reacts to clicks on its indicator and label, not on its whole width. In a wide
    // layout a click in the middle could miss both, so this one goes near the left edge.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// The sentence is empty while no figures are shown, which badInputSaidInWords() relies on.
QString sentenceOf(const CompareWindow &window)
{
    return control<QLabel>(window, "CompareSentence")->text();
}

// Puts the window in the corner of the screen at a fixed size and has ImageMagick's import take
// the root window. False if the window is not exposed in time, the tool runs longer than 30
// seconds or it ends with an error code.
bool screenshot(CompareWindow &window, const QString &path)
{
    window.move(0, 0);
    window.resize(1260, 860);
    window.raise();
    window.activateWindow();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    // An exposed window may not have painted everything yet; half a second of event loop lets it
    // finish before the picture is taken.
    QTest::qWait(500);
    QProcess import;
    import.start(QStringLiteral("import"),
                 {QStringLiteral("-window"), QStringLiteral("root"), path});
    // The event loop runs meanwhile, so that the window paints whatever the grab asks.
    return QTest::qWaitFor([&import] { return import.state() == QProcess::NotRunning; }, 30000) &&
           import.exitCode() == 0;
}

// Exactly as many rows as one answer may hold, each a readable pair, so that the limit is the
// reason for the refusal and not the format. The reporters R0, R1 and so on differ, so no two rows
// are the same pair. The times run over 500 slots, to 59,880 seconds after T0, and stay inside the
// range that choose() sets.
QByteArray hugeAnswer()
{
    QByteArray rows;
    for (int i = 0; i < 100000; ++i)
        rows += QByteArray::number(T0 + (i % 500) * 120) + "\tR" + QByteArray::number(i) +
                "\t14\t1\t-10\t37\tFN42\t1\t-12\t30\tFN42\tIO91\t5200\n";
    return rows;
}

} // namespace

// The tests work the window through its named controls as a user does, and reach past them just to
// hand the controller its history path, server or received spots and to set the file chooser. Most
// of them follow the same path: set up a source, choose(), compareAndWait(), then read the labels.
class TestCompareWindow : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test and each data row. The window keeps its choices in the
    // settings, so without it one test's calls and band would be filled in for the next.
    void init() { clearStoredSettings(); }
    void choicesStoredPerInstance();
    void historyComparisonShownAndSaved();
    void serverComparisonShown();
    void ownReceiversCompared();
    void badInputSaidInWords_data();
    void badInputSaidInWords();
    void cancelAndCloseAtOnce();
    void buttonOpensTheWindow();
};

// Makes its choices in one window, destroys it and reads them back from a second window with the
// same instance number. The inner block matters: the first window has to be gone before the second
// one loads.
void TestCompareWindow::choicesStoredPerInstance()
{
    {
        CompareWindow window(2);
        // The call is given in lower case on purpose, to see that it is kept as typed. choose()
        // uses setText(), which sends no editingFinished, so the test sends that signal itself at
        // the end of the block.
        choose(window, 0, QStringLiteral("k1aaa"), QStringLiteral("K1BBB"), 1);
        tick(control<QCheckBox>(window, "CompareRaw"));
        // A second change of the mode after choose() set 0: the last choice must be the one that
        // is found again.
        control<QComboBox>(window, "CompareMode")->setCurrentIndex(1);
        // Stored as the user leaves the box.
        control<QLineEdit>(window, "CompareA")->editingFinished();
    }
    CompareWindow again(2);
    QCOMPARE(control<QComboBox>(again, "CompareMode")->currentIndex(), 1);
    QCOMPARE(control<QLineEdit>(again, "CompareA")->text(), QStringLiteral("k1aaa"));
    QCOMPARE(control<QLineEdit>(again, "CompareB")->text(), QStringLiteral("K1BBB"));
    QCOMPARE(control<QComboBox>(again, "CompareBand")->currentData().toInt(), 14);
    QCOMPARE(control<QComboBox>(again, "CompareRange")->currentIndex(), 3);
    QCOMPARE(control<QComboBox>(again, "CompareSource")->currentIndex(), 1);
    QVERIFY(control<QCheckBox>(again, "CompareRaw")->isChecked());
    QCOMPARE(control<QDateTimeEdit>(again, "CompareFrom")->dateTime().toSecsSinceEpoch(),
             T0 - 8 * 86400);
    // Asked through query(), so this also shows that the restored date reaches the comparison and
    // not just its field.
    QCOMPARE(again.query().to, T0 + 86400);
    // Another instance keeps its own.
    CompareWindow other(3);
    QCOMPARE(control<QLineEdit>(other, "CompareA")->text(), QString());
    SettingsStore store;
    // Reads the setting itself under instance 2, so the test also holds the name of the key:
    // renaming it would lose the choices users have stored.
    QCOMPARE(store.text(QStringLiteral("WSPRCompareA"), 2, QString()), QStringLiteral("k1aaa"));
}

// One comparison, looked at in several ways: its words, the CSV with and without the power taken
// off, and the picture of the charts. The order counts, as each save uses the result and the raw
// choice that stand at that moment.
void TestCompareWindow::historyComparisonShownAndSaved()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    QCOMPARE(makeHistory(path), QString());
    CompareWindow window(1);
    window.controller().setHistoryPath(path);
    QString chosen;
    // Stands in for the file dialog, which would wait for a user. The lambda holds a reference, so
    // setting chosen before a click decides where that save goes.
    window.setFileChooser([&chosen](QWidget *, const QString &) { return chosen; });
    window.show();
    // B is given in lower case and must still find the spots of K1BBB.
    choose(window, 0, QStringLiteral("K1AAA"), QStringLiteral("k1bbb"), 0);
    // Before the first comparison there are no pairs to save.
    QVERIFY(!control<QPushButton>(window, "CompareSaveCsv")->isEnabled());
    QVERIFY(compareAndWait(window));
    // The mean of -3, -9, -3, -6 and -6 is -5.4. A negative mean speaks for B, so the sentence
    // turns the sign.
    QCOMPARE(sentenceOf(window), QStringLiteral("B is 5.4 dB better (2.3 to 8.5), 5 pairs"));
    const QString figures = control<QLabel>(window, "CompareFigures")->text();
    QVERIFY2(figures.contains(QLatin1String("Heard only A: 2 reporters, only B: 2")),
             qPrintable(figures));
    QVERIFY(figures.contains(QLatin1String("median -6.0 dB")));
    // scripts/screenshot-compare.sh: the window as a user sees it, the whole screen taken.
    if (const QString shot = qEnvironmentVariable("SPOTMIRA_COMPARE_SCREENSHOT"); !shot.isEmpty())
        QVERIFY(screenshot(window, shot));

    chosen = dir.filePath(QStringLiteral("pairs.csv"));
    QTest::mouseClick(control<QPushButton>(window, "CompareSaveCsv"), Qt::LeftButton);
    QFile csv(chosen);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    // The file must hold the bytes that CompareCsv::text() makes, with no line ends translated on
    // the way.
    QCOMPARE(bytes, CompareCsv::text(window.result(), false));
    // A heading and five pairs, each ended by a line feed.
    QCOMPARE(bytes.count('\n'), 6);
    QVERIFY(bytes.contains(",-10,-14,37,30,-3\n"));

    // The raw SNR: the same pairs, without the power taken off.
    tick(control<QCheckBox>(window, "CompareRaw"));
    // Read straight after the click, without a wait: the window works the new sentence out of the
    // pairs it already has. Raw they are 4, -2, 4, 1 and 1, a mean of 1.6.
    QVERIFY2(sentenceOf(window).startsWith(QLatin1String("A is 1.6 dB better")),
             qPrintable(sentenceOf(window)));
    QTest::mouseClick(control<QPushButton>(window, "CompareSaveCsv"), Qt::LeftButton);
    QVERIFY(csv.seek(0));
    QVERIFY(QFile(chosen).open(QIODevice::ReadOnly));
    QFile again(chosen);
    QVERIFY(again.open(QIODevice::ReadOnly));
    // The first pair again, now with -10 - (-14) = 4 in place of -3, so the saved file follows the
    // raw choice.
    QVERIFY(again.readAll().contains(",-10,-14,37,30,4\n"));

    chosen = dir.filePath(QStringLiteral("charts.png"));
    QTest::mouseClick(control<QPushButton>(window, "CompareSavePng"), Qt::LeftButton);
    QImage picture(chosen);
    // The picture has a size of its own, whatever the size of the window. An image that could not
    // be read would have an empty size and fail here as well.
    QCOMPARE(picture.size(), QSize(1200, 720));
    QVERIFY(window.statusText().startsWith(QLatin1String("Saved ")));
}

// The same spots and choices as for the history, but asked from a ClickHouse server, so the
// sentence must be the same word for word.
void TestCompareWindow::serverComparisonShown()
{
    if (!ClickHouseServer::isInstalled())
        QSKIP("clickhouse-server is not installed");
    // Declared before the window and so destroyed after it: the window never outlives the server
    // it asks.
    ClickHouseServer server;
    QVERIFY2(server.isRunning(), qPrintable(server.log()));
    QList<WsprRxRow> rows;
    for (const HistorySpot &spot : handSpots()) {
        WsprRxRow row;
        row.time = spot.time;
        row.rxSign = spot.rxSign;
        row.rxLoc = spot.rxLoc;
        row.txSign = spot.txSign;
        row.txLoc = spot.txLoc;
        row.distance = spot.distance;
        row.frequency = spot.hertz;
        row.power = spot.power;
        row.snr = spot.snr;
        rows << row;
    }
    QVERIFY(server.fill(rows));
    CompareWindow window(1);
    window.controller().setServer(server.address(), {}, 0);
    choose(window, 0, QStringLiteral("K1AAA"), QStringLiteral("K1BBB"), 1);
    QVERIFY(compareAndWait(window));
    QCOMPARE(sentenceOf(window), QStringLiteral("B is 5.4 dB better (2.3 to 8.5), 5 pairs"));
}

void TestCompareWindow::ownReceiversCompared()
{
    QTemporaryDir dir;
    const SimulatedReceivers receivers =
        simulateReceivers(dir.path(), {{"261201_0000", "K1ABC FN42 37", -11, -20},
                                       {"261201_0002", "K1ABC FN42 37", -9, -18}});
    if (receivers.failure.contains(QLatin1String("not installed")))
        QSKIP(qPrintable(receivers.failure));
    QCOMPARE(receivers.failure, QString());
    CompareWindow window(1);
    // The controller gets a function to fetch the spots, not the spots. It refers to the local
    // receivers, which are declared before the window and so live longer.
    window.controller().setReceived([&receivers] { return receivers.spots; });
    // Calls compared: no receiver offered.
    QVERIFY(!control<QLineEdit>(window, "CompareA")->completer());
    choose(window, 2, receivers.fileA, receivers.fileB, 0);
    // The receivers heard are offered in A and B: a part of an id typed finds it.
    for (const char *field : {"CompareA", "CompareB"}) {
        QCompleter *offer = control<QLineEdit>(window, field)->completer();
        QVERIFY(offer);
        // Typed in lower case and from the middle of the path, it must still find B's file: the
        // offer matches any part of an id and ignores case. An empty prefix then offers both
        // receivers again.
        offer->setCompletionPrefix(QStringLiteral("b/all_wspr"));
        QCOMPARE(offer->completionCount(), 1);
        QCOMPARE(offer->currentCompletion(), receivers.fileB);
        offer->setCompletionPrefix(QString());
        QCOMPARE(offer->completionCount(), 2);
    }
    QVERIFY(control<QLineEdit>(window, "CompareA")->toolTip().contains(receivers.fileA));
    // wsprsim sends on 30 m.
    control<QComboBox>(window, "CompareBand")->setCurrentIndex(0);
    // Receivers are compared from the spots handed to the controller, so there is no choice
    // between history and server.
    QVERIFY(!control<QComboBox>(window, "CompareSource")->isEnabled());
    QVERIFY(compareAndWait(window));
    // About 9 dB between the two receivers' decodes of the same two transmissions.
    const QString sentence = sentenceOf(window);
    QVERIFY2(sentence.startsWith(QLatin1String("A is ")) && sentence.endsWith(", 2 pairs"),
             qPrintable(sentence + window.statusText()));
    // Taken from the first pair alone: -11 - (-20) = 9 was simulated, and wsprd's own measurement
    // may be off by 2 dB.
    const double mean = window.result().pairs.at(0).snrA - window.result().pairs.at(0).snrB;
    QVERIFY(qAbs(mean - 9) <= 2);
}

// Source 0 is the history, 1 the server and 2 a history whose file does not exist. Status and
// answer matter to the rows with source 1; the others fill them in because each row needs a value
// for every column. The words are the part of the status text that must appear.
void TestCompareWindow::badInputSaidInWords_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("words");
    QTest::newRow("unknown call") << "K9ZZZ"
                                  << "K1BBB" << 0 << "200" << QString()
                                  << "No spot of K9ZZZ as transmitter in this range and band";
    QTest::newRow("no call") << "K1 AAA"
                             << "K1BBB" << 0 << "200" << QString() << "\"K1 AAA\" is not a call";
    // K1DDD has a single spot, by W9AAA two hours after T0. In that slot A was heard by W8AAA, so
    // both calls are known but share no reporter.
    QTest::newRow("no pairs") << "K1AAA"
                              << "K1DDD" << 0 << "200" << QString()
                              << "No pairs in this range: K1AAA and K1DDD were never heard";
    QTest::newRow("no history file")
        << "K1AAA"
        << "K1BBB" << 2 << "200" << QString() << "There is no history file yet";
    QTest::newRow("server failure") << "K1AAA"
                                    << "K1BBB" << 1 << "500"
                                    << "Code: 241, e.displayText() = DB::Exception: Memory limit"
                                    << "The server did not answer: ";
    QTest::newRow("huge answer") << "K1AAA"
                                 << "K1BBB" << 1 << "200"
                                 << "huge"
                                 << "reaches the limit of 100,000 pairs and spots";
    QTest::newRow("unreadable answer") << "K1AAA"
                                       << "K1BBB" << 1 << "200"
                                       << "<html>busy</html>"
                                       << "the server's answer is not readable";
}

// Each row must end with words in the status line, no sentence and nothing to save, wherever the
// trouble arose: in the input, the history, the network or the server's answer.
void TestCompareWindow::badInputSaidInWords()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, source);
    QFETCH(QString, status);
    QFETCH(QString, answer);
    QFETCH(QString, words);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    QCOMPARE(makeHistory(path), QString());
    HostileServer server({QStringLiteral("--status"), status});
    QVERIFY(server.isRunning());
    if (answer == QLatin1String("huge")) {
        QFile file(dir.filePath(QStringLiteral("huge.tsv")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(hugeAnswer());
        // Closed before the server is told of it, so that the buffered rows are on disk when the
        // server reads them.
        file.close();
        QVERIFY(server.set(QStringLiteral("file"), file.fileName()));
    } else {
        QVERIFY(server.set(QStringLiteral("text"), answer));
    }
    CompareWindow window(1);
    // Source 2 of the data: the history without its file.
    window.controller().setHistoryPath(source == 2 ? dir.filePath(QStringLiteral("none")) : path);
    window.controller().setServer(server.address(), {}, 0);
    // The window has just the two sources, so the table's 2 becomes the history, whose path was
    // set to a missing file above.
    choose(window, 0, a, b, source == 1 ? 1 : 0);
    QVERIFY(compareAndWait(window));
    QVERIFY2(window.statusText().contains(words), qPrintable(window.statusText()));
    QCOMPARE(sentenceOf(window), QString());
    QVERIFY(!control<QPushButton>(window, "CompareSaveCsv")->isEnabled());
}

// Two ways to give up on a server that holds its answer for 60 seconds: the Cancel button, then
// closing the window. Neither may wait for the server.
void TestCompareWindow::cancelAndCloseAtOnce()
{
    HostileServer server({QStringLiteral("--hold"), QStringLiteral("60")});
    QVERIFY(server.isRunning());
    // On the heap, so that the test can destroy the window at a chosen moment and time it.
    auto window = std::make_unique<CompareWindow>(1);
    window->controller().setServer(server.address(), {}, 0);
    choose(*window, 0, QStringLiteral("K1AAA"), QStringLiteral("K1BBB"), 1);
    window->show();
    QSignalSpy shown(window.get(), &CompareWindow::comparisonShown);
    QTest::mouseClick(control<QPushButton>(*window, "CompareStart"), Qt::LeftButton);
    // Cancels once the server has the request, so that there is a wait to break off.
    QTRY_VERIFY(!server.requests().isEmpty());
    QVERIFY(control<QPushButton>(*window, "CompareCancel")->isEnabled());
    QTest::mouseClick(control<QPushButton>(*window, "CompareCancel"), Qt::LeftButton);
    QVERIFY(shown.wait(2000));
    QCOMPARE(window->statusText(), QStringLiteral("Cancelled."));
    // After a cancel the window must be ready for another comparison, which the second half of the
    // test then starts.
    QVERIFY(control<QPushButton>(*window, "CompareStart")->isEnabled());

    // Closed while the server holds the answer: the window goes at once.
    const qsizetype asked = server.requests().size();
    QTest::mouseClick(control<QPushButton>(*window, "CompareStart"), Qt::LeftButton);
    QTRY_VERIFY(server.requests().size() > asked);
    QElapsedTimer closing;
    closing.start();
    window->close();
    // The time covers the destructor too, which has to end the comparison still under way. If it
    // waited for the answer, this would take up to a minute instead of less than two seconds.
    window.reset();
    QVERIFY2(closing.elapsed() < 2000, qPrintable(QString::number(closing.elapsed())));
}

void TestCompareWindow::buttonOpensTheWindow()
{
    QWidget parent;
    QPushButton button(QStringLiteral("Compare"), &parent);
    InstallationConfig config;
    // The link belongs to the parent widget, which deletes it, so the test does not.
    auto *link = new CompareLink(1, nullptr, config, button, &parent);
    // The window is made on the first click and not with the link, so until then there is none.
    QVERIFY(!link->window());
    QTest::mouseClick(&button, Qt::LeftButton);
    QVERIFY(link->window());
    QVERIFY(link->window()->isVisible());
    QCOMPARE(link->window()->windowTitle(), QStringLiteral("Compare two stations"));
}

// Widgets need a QApplication, which this macro sets up; the engine's test does without one.
QTEST_MAIN(TestCompareWindow)
#include "tst_compare_window.moc"
