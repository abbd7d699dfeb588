// Exports and companions from the main window.
#include "platform/date_time_text.h"
#include "shell/main_window.h"
#include "support/window_test.h"
#include "view/message_box.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace spotmira;
using namespace spotmira::testing;

class TestExportWindow : public QObject, public WindowTest {
    Q_OBJECT
public:
    // The clock stands at this time when a test starts its window, and the export's file name is
    // built from it.
    TestExportWindow() : WindowTest({.now = QDateTime(QDate(2026, 12, 15), QTime(9, 30, 5))})
    {
        // Set before any window starts, so that the addresses compared below carry this host.
        m_config.wsprnetHost = QStringLiteral("wsprnet.example");
    }

private:
    // Messages in the order they came, each as "caption|text".
    QStringList m_messages;

    std::unique_ptr<MainWindow> started(const QStringList &options = {}) { return start(options); }

private slots:
    void initTestCase()
    {
        DateTimeText::setRegionalLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
        setMessageHandler([this](const QString &caption, const QString &text) {
            m_messages << caption + QLatin1Char('|') + text;
        });
    }

    void init()
    {
        // Exports and companion files use names relative to the current folder. A file left by an
        // earlier test would change the result, for example by adding " (2)" to an export's name.
        QVERIFY(enterFreshFolder(m_dir));
        // One test object serves all the slots, and the tests compare whole lists, so the records
        // must start empty.
        m_messages.clear();
        m_launcher.started.clear();
        m_launcher.opened.clear();
    }

    void exportsTheGrid()
    {
        auto window = started();
        QVERIFY(window);
        button(*window, "-> CSV")->click();
        const QString name = QStringLiteral("SpotmiraExp 20261215 093005.csv");
        QCOMPARE(m_messages, QStringList({QStringLiteral("File Export|Saved as ") + name +
                                          QStringLiteral(" in ") + QDir::currentPath()}));
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The all-bands heading row alone: one line.
        QCOMPARE(file.readAll(), QByteArray("2190,630,160,80,60,40,30,20,17,15,12,10,8,6,4,"
                                            "2,220,432\r\n"));
    }

    void exportNeverReplacesAFile()
    {
        // With a 12-hour locale, 9:00 and 21:00 differ only by AM and PM. The file names must
        // still tell them apart, as 090000 and 210000.
        DateTimeText::setRegionalLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        auto window = started();
        QVERIFY(window);
        m_clock.setLocal(QDateTime(QDate(2026, 12, 15), QTime(9, 0, 0)));
        button(*window, "-> CSV")->click();
        m_clock.setLocal(QDateTime(QDate(2026, 12, 15), QTime(21, 0, 0)));
        button(*window, "-> CSV")->click();
        // A second export within the same second.
        button(*window, "-> CSV")->click();
        // Locale and clock go back before the comparisons, because a failing QCOMPARE leaves the
        // function at once and the next tests would run with the changed values.
        DateTimeText::setRegionalLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
        m_clock.setLocal(QDateTime(QDate(2026, 12, 15), QTime(9, 30, 5)));
        // Sorted by name, "210000 (2).csv" comes before "210000.csv", since a blank sorts before a
        // dot. The order is not that of the exports.
        QCOMPARE(QDir().entryList({QStringLiteral("SpotmiraExp*")}, QDir::Files, QDir::Name),
                 QStringList({QStringLiteral("SpotmiraExp 20261215 090000.csv"),
                              QStringLiteral("SpotmiraExp 20261215 210000 (2).csv"),
                              QStringLiteral("SpotmiraExp 20261215 210000.csv")}));
        QCOMPARE(m_messages.last(), QStringLiteral("File Export|Saved as SpotmiraExp 20261215 "
                                                   "210000 (2).csv in ") +
                                        QDir::currentPath());
    }

    void filesAndCompanions()
    {
        QFile summary(QStringLiteral("Spotmira_summary"));
        QVERIFY(summary.open(QIODevice::WriteOnly));
        summary.close();
        // The file has no content but carries the owner's execute permission, so the Summary
        // button finds a program of that name in the current folder.
        summary.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        auto window = started({QStringLiteral("/mycall=q1abc"), QStringLiteral("/pcname")});
        QVERIFY(window);
        // Taken from the running window, so the expected names hold whatever prefix "/pcname"
        // gives.
        const QString prefix = window->context().filePrefix;

        button(*window, "All spots")->click();
        button(*window, "My Spots")->click();
        button(*window, "Summary")->click();
        // The order is that of the three clicks. The first two pass relative names to xdg-open,
        // while the summary program and its spots file are given as absolute paths.
        QCOMPARE(
            m_launcher.started,
            QList<QStringList>({{"xdg-open", prefix + "WSPRRep1.csv"},
                                {"xdg-open", prefix + "Q1ABC-spots.txt"},
                                {QDir::current().absoluteFilePath("Spotmira_summary"),
                                 QDir::current().absoluteFilePath(prefix + "Q1ABC-spots.txt")}}));
        // An empty list still writes an (empty) spots file.
        QVERIFY(QFile::exists(prefix + QStringLiteral("Q1ABC-spots.txt")));

        QTest::mouseClick(control(*window, "Label42"), Qt::LeftButton);
        QTest::mouseClick(control(*window, "Label13"), Qt::LeftButton);
        // The two clicks together may open just this one address, which carries the call in
        // capitals although the option gave it in small letters.
        QCOMPARE(m_launcher.opened,
                 QStringList({"http://wsprnet.example/olddb?mode=html&band=all&limit=1000&"
                              "findcall=Q1ABC&findreporter=&sort=date"}));
    }

    // An editor that cannot be started is named in the status line with its file.
    void editorThatCannotStartIsTold()
    {
        auto window = started({QStringLiteral("/texteditor=no-such-editor")});
        QVERIFY(window);
        // The launcher's flag decides whether a start works, not whether the editor exists: once
        // it is true again, the same no-such-editor counts as started.
        m_launcher.starts = false;
        button(*window, "All spots")->click();
        QVERIFY2(window->statusText().contains(
                     QStringLiteral("Could not start no-such-editor to open WSPRRep1.csv")),
                 qPrintable(window->statusText()));
        // init() does not reset this flag, so it must be true again for the next test. The start
        // that now works also removes the earlier failure from the status line, though it opens
        // another file.
        m_launcher.starts = true;
        button(*window, "Alerts History")->click();
        QVERIFY(!window->statusText().contains(QStringLiteral("Could not start")));
        QCOMPARE(m_launcher.started.last(), QStringList({"no-such-editor", "WSPR_Alerts1.txt"}));
    }

    void wsprnetRootWithoutCallSign()
    {
        // Neither an option nor a stored setting gives a call here, so the label leads to the
        // site's root instead of a search.
        auto window = started();
        QVERIFY(window);
        QTest::mouseClick(control(*window, "Label42"), Qt::LeftButton);
        QCOMPARE(m_launcher.opened, QStringList({"http://wsprnet.example/"}));
    }
};

// These tests click real widgets, so they need the full application object that this macro
// creates.
QTEST_MAIN(TestExportWindow)
#include "tst_export_window.moc"
