// The spot source and the own-beacon watch through the real main window: the setup panel's
// choice, the grid filled from a real ClickHouse server, the fallback when the WSPRnet
// stand-in fails, and the watch's alerts on a clock the test sets.
#include "shell/main_window.h"
#include "spots/text_file.h"
#include "support/clickhouse_server.h"
#include "support/log_lines.h"
#include "support/standin_server.h"
#include "support/window_test.h"
#include "support/wspr_fixture.h"
#include "view/spot_grid.h"
#include "view/spot_grid_model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

// Reads the alert log from the current folder, which is why each test starts in a fresh one. A
// file that cannot be opened gives an empty list, so "no alert yet" and "no file yet" look the
// same to the callers. Lines end in CRLF, and skipping empty parts drops the blank piece after the
// last one.
QStringList alertLog()
{
    QFile file(QStringLiteral("WSPR_Alerts1.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// The own beacon, Q1ABC, heard on 20 m at `time` UTC today.
WsprRxRow beaconHeardAt(const QTime &time)
{
    // Only the fields set here are known to a test; the others keep the defaults of `WsprRxRow`.
    // The date must stay the one `setTime()` uses, or the silences counted in minutes would come
    // out as days.
    WsprRxRow own;
    own.time = QDateTime(QDate(2026, 12, 15), time, Qt::UTC).toSecsSinceEpoch();
    own.txSign = QStringLiteral("Q1ABC");
    own.rxSign = QStringLiteral("Q5RX");
    own.txLoc = QStringLiteral("AB12");
    own.rxLoc = QStringLiteral("CD34");
    own.distance = 1500;
    own.frequency = 14097100;
    own.power = 37;
    return own;
}

} // namespace

class TestSourcesWindow : public QObject, public WindowTest {
    Q_OBJECT
public:
    TestSourcesWindow() : WindowTest({.localAddress = QStringLiteral("192.0.2.10")}) {}

private:
    // Both servers are made once in `initTestCase()` and outlive every window, so whatever a test
    // changes in them lasts until `init()` puts it back.
    std::unique_ptr<StandinServer> m_wsprnet;
    std::unique_ptr<ClickHouseServer> m_database;

    // Starts a window on exactly the settings given, plus a run count and the `/log` option. The
    // test's own pairs are written last, so one with the same name as a default replaces it.
    std::unique_ptr<MainWindow> started(const QStringList &options,
                                        const QList<std::pair<QString, QString>> &stored)
    {
        clearStoredSettings();
        {
            // The inner block matters: destroying the `QSettings` object writes its values out
            // before the window starts.
            QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Harnok"));
            store.setValue(QStringLiteral("WSPRRunCount1"), QStringLiteral("3"));
            for (const auto &[name, value] : stored)
                store.setValue(name, value);
        }
        return start(QStringList{QStringLiteral("/log")} + options);
    }

    // Takes UTC but gives the clock local time, so the same instant results in whatever time zone
    // the test runs. The date is fixed, and only the time of day moves.
    void setTime(int hour, int minute, int second)
    {
        m_clock.setLocal(
            QDateTime(QDate(2026, 12, 15), QTime(hour, minute, second), Qt::UTC).toLocalTime());
    }

    // One tick of the window's timer at the given UTC time, and whatever fetch it starts.
    void tickAt(MainWindow &window, int hour, int minute, int second)
    {
        // The clock moves first, because the tick is meant to see the new time.
        setTime(hour, minute, second);
        window.onTimerTick();
        QVERIFY(waitUntilSettled(window));
    }

    // The rows wspr.live should return for 20 m, worked out apart from the window: the same 60
    // generated rows as `init()` stored, cut to band code 14 and the last 86400 seconds. At
    // 10:00:30 on 15 December a row from 10:00:30 the day before is kept and one a second older is
    // dropped. It matches the database only while the clock still stands where `init()` left it.
    QList<WsprRxRow> twentyMetres() const
    {
        QList<WsprRxRow> rows = generatedSpots(m_clock.nowUtc(), 60);
        const qint64 dayBefore = m_clock.nowUtc().toSecsSinceEpoch() - 86400;
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [dayBefore](const WsprRxRow &row) {
                                      return row.band != 14 || row.time < dayBefore;
                                  }),
                   rows.end());
        return rows;
    }

private slots:
    void initTestCase()
    {
        // A skip raised here skips all the tests of the class, not just this step.
        if (!ClickHouseServer::isInstalled())
            QSKIP("clickhouse-server is not installed (scripts/install-deps.sh installs it)");
        m_wsprnet = std::make_unique<StandinServer>();
        QVERIFY(m_wsprnet->isRunning());
        serveFrom(*m_wsprnet);
        m_database = std::make_unique<ClickHouseServer>();
        QVERIFY2(m_database->isRunning(), qPrintable(m_database->log()));
        // Set before any window exists, so that each window is started with the test server's
        // address.
        m_config.wsprLiveAddress = m_database->address();
    }

    void init()
    {
        // The alert log, the spots file and the user's script are found by relative names, so a
        // file left by one test would otherwise be read by the next.
        QVERIFY(enterFreshFolder(m_dir));
        m_wsprnet->clearRequests();
        for (const auto &[name, value] : {std::pair{"activity-lines", "250"},
                                          {"rows", "3"},
                                          {"status", "200"},
                                          {"listing", ""}})
            m_wsprnet->set(QLatin1String(name), QLatin1String(value));
        m_launcher.started.clear();
        // Must come before the fill, as the generated rows are dated from the clock.
        setTime(10, 0, 30);
        QVERIFY(m_database->fill(generatedSpots(m_clock.nowUtc(), 60)));
    }

    void setupPanelSwitchesTheSourceToWsprLive()
    {
        auto window = started({}, {{QStringLiteral("WSPRBand1"), QStringLiteral("20")}});
        QVERIFY(window);
        // WSPRnet by default: the stand-in's three rows.
        QCOMPARE(window->spots().size(), 3);
        QVERIFY2(window->statusText().contains(QStringLiteral("3 spots from WSPRnet")),
                 qPrintable(window->statusText()));

        control<QPushButton>(*window, "Button9")->click();
        auto *source = control<QComboBox>(*window, "ComboBoxSource");
        QCOMPARE(source->currentText(), QStringLiteral("WSPRnet"));
        // The index is also the value stored: entry 1 is wspr.live and is saved as "1", which a
        // settings object opened afresh reads back below.
        source->setCurrentIndex(1);
        control<QPushButton>(*window, "Button7")->click();
        QCOMPARE(QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Harnok"))
                     .value(QStringLiteral("WSPRSource1"))
                     .toString(),
                 QStringLiteral("1"));

        // Forgets the requests of the first fetch, so the empty list checked below speaks only for
        // the update that follows: with wspr.live chosen, WSPRnet is not asked at all.
        m_wsprnet->clearRequests();
        window->UpdateNow();
        QVERIFY(waitUntilSettled(*window));
        QStringList expected;
        for (const WsprRxRow &row : twentyMetres())
            expected << expectedSpotLine(row);
        // The order is compared as well as the content.
        QCOMPARE(linesOf(window->spots()), expected);
        QCOMPARE(m_wsprnet->requestPaths(), QStringList());
        QVERIFY2(window->statusText().contains(
                     QStringLiteral("%1 spots from wspr.live").arg(expected.size())),
                 qPrintable(window->statusText()));
        // The grid shows them (those its distance filter passes), the newest first.
        const SpotGridModel *grid = control<SpotGrid>(*window, "XStringGrid1")->cells();
        // Row 0 holds the captions, so this asks for at least five spot rows and keeps the loop
        // below from passing on an empty grid.
        QVERIFY(grid->rowCount() > 5);
        // `from` only moves forward, so the grid must list its spots in the order of `expected`,
        // with gaps where the distance filter dropped one. If `expected` holds A, B, C and the
        // grid A, C, it stops at 0 and then 2; a grid of C, A would run off the end and fail.
        qsizetype from = 0;
        for (int row = 1; row < grid->rowCount(); ++row) {
            // The closing comma makes the third field match as a whole, so a shorter value cannot
            // pass as the start of a longer one.
            const QString start = grid->cell(0, row) + QLatin1Char(',') + grid->cell(1, row) +
                                  QLatin1Char(',') + grid->cell(2, row) + QLatin1Char(',');
            while (from < expected.size() && !expected.at(from).startsWith(start))
                ++from;
            QVERIFY2(from < expected.size(), qPrintable(start));
        }
        QVERIFY(QFile::exists(QStringLiteral("WSPRRep1.csv")));
    }

    void wsprLiveStandsInWhenWsprnetFails()
    {
        auto window = started({}, {{QStringLiteral("WSPRBand1"), QStringLiteral("20")},
                                   {QStringLiteral("WSPRSource1"), QStringLiteral("2")}});
        QVERIFY(window);
        // WSPRnet answers: its spots.
        QCOMPARE(window->spots().size(), 3);
        QCOMPARE(control<QComboBox>(*window, "ComboBoxSource")->currentText(),
                 QStringLiteral("WSPRnet, then wspr.live"));

        m_wsprnet->set(QStringLiteral("status"), QStringLiteral("503"));
        window->UpdateNow();
        QVERIFY(waitUntilSettled(*window));
        QCOMPARE(window->spots().size(), twentyMetres().size());
        QVERIFY2(window->statusText().contains(
                     QStringLiteral("spots from wspr.live (WSPRnet failed: The requested URL "
                                    "returned error: 503)")),
                 qPrintable(window->statusText()));
        QVERIFY(logLines().contains(QStringLiteral("1: HTTP error: The requested URL returned "
                                                   "error: 503")));
        QVERIFY(logLines().contains(
            QStringLiteral("1 wspr.live result: %1").arg(twentyMetres().size())));

        // WSPRnet back: the spots come from it again.
        m_wsprnet->set(QStringLiteral("status"), QStringLiteral("200"));
        // The fallback lasts for one fetch: this update gets its spots from WSPRnet although the
        // last one ended at wspr.live.
        window->UpdateNow();
        QVERIFY(waitUntilSettled(*window));
        QCOMPARE(window->spots().size(), 3);
        QVERIFY2(window->statusText().contains(QStringLiteral("3 spots from WSPRnet")),
                 qPrintable(window->statusText()));
    }

    // The same own spots met as a band, as "All" and as "MyCall", from WSPRnet and from
    // wspr.live, are kept once each in the spots file.
    void ownSpotsKeptOnceAcrossViewsAndSources()
    {
        QList<WsprRxRow> own;
        // Newest first. The minute also goes into the other values, so the two spots differ
        // throughout: 09:20 gives 1520 km, 14097120 Hz and 3 dB, 09:10 gives 1510 km, 14097110 Hz
        // and -4 dB.
        for (const int minute : {20, 10}) {
            WsprRxRow row;
            row.time = QDateTime(QDate(2026, 12, 15), QTime(9, minute), Qt::UTC).toSecsSinceEpoch();
            row.band = 14;
            row.txSign = QStringLiteral("Q1ABC");
            row.rxSign = QStringLiteral("Q5RX");
            row.txLoc = QStringLiteral("AB12");
            row.rxLoc = QStringLiteral("CD34");
            row.distance = 1500 + minute;
            row.frequency = 14097100 + minute;
            row.power = 37;
            row.snr = minute == 20 ? 3 : -4;
            own << row;
        }
        // A fill replaces what the table held, so the rows from `init()` are gone and both sources
        // offer just these two spots.
        QVERIFY(m_database->fill(own));
        QFile listing(m_dir.filePath(QStringLiteral("own.html")));
        QVERIFY(listing.open(QIODevice::WriteOnly));
        listing.write(listingPageOf(own));
        listing.close();
        m_wsprnet->set(QStringLiteral("listing"), listing.fileName());

        auto window = started({QStringLiteral("/mycall=Q1ABC")},
                              {{QStringLiteral("WSPRBand1"), QStringLiteral("20")}});
        QVERIFY(window);
        auto *bands = control<QComboBox>(*window, "ComboBox1");
        // Two sources times three views make six fetches of the same two spots, on top of the one
        // at start. The source is set directly here, not through the setup panel.
        for (const int source : {0, 1}) {
            window->acquisition().setSource(SpotSource(source));
            for (const char *band : {"20", "All", "MyCall"}) {
                bands->setCurrentText(QLatin1String(band));
                window->UpdateNow();
                QVERIFY(waitUntilSettled(*window));
                // Shows that the source under test really answered; otherwise the count of 2 could
                // come from one source alone.
                QVERIFY2(window->statusText().contains(source == 0 ? QStringLiteral("WSPRnet")
                                                                   : QStringLiteral("wspr.live")),
                         qPrintable(window->statusText()));
            }
        }
        QVERIFY2(window->mySpots()->count() == 2,
                 qPrintable(window->mySpots()->lines().join(QLatin1Char('\n'))));
        // The window is closed before the file is read, so the check is on what remains after it
        // has finished.
        window->close();
        const auto lines = TextFile::readLines(QStringLiteral("Q1ABC-spots.txt"));
        QVERIFY(lines);
        QCOMPARE(lines->size(), 2);
    }

    void beaconWatchRaisesAndClears()
    {
        // The script has to be in the working folder for the watch to hand it an alert. The
        // launcher records the command in `started`, which the test compares.
        QFile script(QStringLiteral("runcode.sh"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("exit 0\n");
        script.close();
        // The beacon last heard at 09:58 (the row the fixture gives "Q1ABC" as transmitter).
        const WsprRxRow own = beaconHeardAt(QTime(9, 58));
        QVERIFY(m_database->fill({own}));

        auto window = started({QStringLiteral("/mycall=Q1ABC")},
                              {{QStringLiteral("WSPRBand1"), QStringLiteral("20")},
                               {QStringLiteral("WSPRSource1"), QStringLiteral("1")},
                               {QStringLiteral("WSPRSigAlert1"), QStringLiteral("1")},
                               {QStringLiteral("WSPRBeaconWatch1"), QStringLiteral("10")}});
        QVERIFY(window);
        QCOMPARE(control<QSpinBox>(*window, "SpinBeaconWatch")->value(), 10);
        QCOMPARE(window->beaconWatch().minutes(), 10);
        QCOMPARE(window->spots().size(), 1);

        // Nine minutes after 09:58, one short of the ten set, so nothing is raised. The next tick,
        // at exactly ten minutes, does raise the alert: the limit itself counts as silence.
        tickAt(*window, 10, 7, 0);
        QVERIFY(alertLog().isEmpty());
        tickAt(*window, 10, 8, 0);
        const QString silence = QStringLiteral("2026-12-15 10:08,Q1ABC not heard since 09:58 UTC");
        // The log is written off the window's thread.
        QTRY_COMPARE(alertLog(), QStringList{silence});
        // Announced at the same ten-second mark: logged and handed to the user's script.
        QVERIFY(logLines().contains(QStringLiteral("1: Timer Alert - ") + silence));
        const QString scriptPath = QDir::current().filePath(QStringLiteral("runcode.sh"));
        QCOMPARE(m_launcher.started,
                 QList<QStringList>({{QStringLiteral("/bin/sh"), scriptPath, silence}}));
        QVERIFY2(window->statusText().contains(QStringLiteral(
                     "Alert at 10:08:00 UTC: Beacon watch: Q1ABC has not been heard since 09:58 "
                     "UTC")),
                 qPrintable(window->statusText()));
        // Once per silence.
        tickAt(*window, 10, 8, 10);
        // By now the silence is 22 minutes long, more than twice the limit, and still there is no
        // second alert.
        tickAt(*window, 10, 20, 0);
        QCOMPARE(m_launcher.started.size(), 1);
        QTRY_COMPARE(alertLog().size(), 1);

        // Heard again at 10:20 by Q7RX.
        WsprRxRow back = own;
        back.time = QDateTime(QDate(2026, 12, 15), QTime(10, 20), Qt::UTC).toSecsSinceEpoch();
        back.rxSign = QStringLiteral("Q7RX");
        back.distance = 4321;
        // Both rows are given because a fill replaces the table; the older one stays as it would
        // in a real database.
        QVERIFY(m_database->fill({own, back}));
        setTime(10, 21, 5);
        // The fetch itself notices the return and logs it; the script is handed the line at the
        // tick on the next ten-second mark, 10:21:10.
        window->UpdateNow();
        QVERIFY(waitUntilSettled(*window));
        const QString again =
            QStringLiteral("2026-12-15 10:21,Q1ABC heard again at 10:20 UTC by Q7RX, 4321 km");
        QTRY_COMPARE(alertLog(), QStringList({silence, again}));
        tickAt(*window, 10, 21, 10);
        QCOMPARE(m_launcher.started.size(), 2);
        QCOMPARE(m_launcher.started.last(),
                 QStringList({QStringLiteral("/bin/sh"), scriptPath, again}));
    }

    // The watch's state outlives a restart: a silence already announced is not announced
    // again, and the time last heard is the one kept.
    void beaconSilenceIsNotAnnouncedAgainAfterARestart()
    {
        QVERIFY(m_database->fill({beaconHeardAt(QTime(9, 58))}));
        const QStringList options = {QStringLiteral("/mycall=Q1ABC")};
        {
            // The block ends the first window's life before the settings are read and a second
            // window is started.
            auto window =
                started(options, {{QStringLiteral("WSPRBand1"), QStringLiteral("20")},
                                  {QStringLiteral("WSPRSource1"), QStringLiteral("1")},
                                  {QStringLiteral("WSPRBeaconWatch1"), QStringLiteral("10")}});
            QVERIFY(window);
            tickAt(*window, 10, 8, 0);
            QTRY_COMPARE(alertLog().size(), 1);
            window->close();
        }
        const QSettings stored(QSettings::IniFormat, QSettings::UserScope,
                               QStringLiteral("Harnok"));
        QCOMPARE(stored.value(QStringLiteral("WSPRBeaconHeard1")).toString(),
                 QStringLiteral("2026-12-15 09:58:00"));
        // Together with the time last heard, this flag is what lets the next start know that the
        // silence was already announced.
        QCOMPARE(stored.value(QStringLiteral("WSPRBeaconSilent1")).toString(), QStringLiteral("1"));

        // The same silence after a restart: the fetch brings nothing newer, nothing is raised.
        QVERIFY(m_database->fill({}));
        setTime(10, 9, 0);
        // Calls `start()` and not `started()`, which would clear the stored settings this test
        // depends on.
        auto window = start(QStringList{QStringLiteral("/log")} + options);
        QVERIFY(window);
        // Past the watch's minutes after this start too: without the state kept, a silence
        // "since start" would be raised now.
        tickAt(*window, 10, 10, 0);
        // Eleven minutes after the start at 10:09 and 22 after the beacon was last heard, so both
        // ways of counting are past the limit of ten.
        tickAt(*window, 10, 20, 0);
        QCOMPARE(window->beaconWatch().state().lastHeardText(),
                 QStringLiteral("2026-12-15 09:58:00"));
        // The list read back from the log at start holds the one silence, and no other.
        QCOMPARE(window->alerts().count(), 1);
    }
};

// Builds a full `QApplication`, which the window's widgets need. The moc file is included below
// because the `Q_OBJECT` class is declared in this source file and not in a header.
QTEST_MAIN(TestSourcesWindow)
#include "tst_sources_window.moc"
