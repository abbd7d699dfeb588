// The built program fetches WSPRnet's live listing rows (14 cells, the version only padding,
// compound calls without a grid) from the stand-in and keeps every spot in the history file;
// Replay over that file and the openings read from it at the next start find every one.
#include "acquisition/acquisition.h"
#include "history/history_controller.h"
#include "history/history_store.h"
#include "net/http_client.h"
#include "openings/openings_controller.h"
#include "openings_view/openings_panel.h"
#include "openings_view/openings_window.h"
#include "platform/clock.h"
#include "support/listing_page.h"
#include "support/program_under_test.h"
#include "support/standin_server.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

// Stands both for a row to serve and for a spot read back from the history. In the second use
// `mhz` and `version` stay empty. `time` is in seconds since the epoch.
struct ServedSpot {
    qint64 time = 0;
    QString tx;
    QString txGrid;
    QString rx;
    QString rxGrid;
    QString mhz;
    int km = 0;
    QString version;
};

// Six 6 m paths between the fields IO and JN, three 20 m compound calls without a grid and
// one row with a version, in the minutes before `now`.
QList<ServedSpot> servedSpots(qint64 now)
{
    // Integer division rounds down to the full minute, for example 125 / 60 * 60 = 120. The
    // listing shows no seconds, so a time with seconds would not come back equal.
    const qint64 minute = now / 60 * 60;
    QList<ServedSpot> spots;
    // For i = 3 this is Q3IO in IO93 heard by Q3JN in JN43 on 50.294513 MHz, five minutes before
    // `minute`, over 1200 km. These six are the paths the opening must show later.
    for (int i = 0; i < 6; ++i)
        spots.append({minute - 60 * (2 + i), QStringLiteral("Q%1IO").arg(i),
                      QStringLiteral("IO9%1").arg(i), QStringLiteral("Q%1JN").arg(i),
                      QStringLiteral("JN4%1").arg(i), QStringLiteral("50.29451%1").arg(i),
                      900 + 100 * i, QString()});
    // The empty third value is the missing transmitter grid. For i = 2 the row is Q2AB/P heard by
    // K2XY in FN22 on 14.097102 MHz over 5002 km.
    for (int i = 0; i < 3; ++i)
        spots.append({minute - 60 * (3 + i), QStringLiteral("Q%1AB/P").arg(i), QString(),
                      QStringLiteral("K%1XY").arg(i), QStringLiteral("FN2%1").arg(i),
                      QStringLiteral("14.09710%1").arg(i), 5000 + i, QString()});
    spots.append({minute - 240, QStringLiteral("Q9VER"), QStringLiteral("JO31"),
                  QStringLiteral("K9VER"), QStringLiteral("EN52"), QStringLiteral("10.140193"),
                  6500, QStringLiteral("2.7.0")});
    return spots;
}

QString listingRow(const ServedSpot &spot)
{
    // The order is that of the 14 cells in a listing row, and moving one would put its value under
    // another heading. The time is written in UTC whatever the zone of the machine, and miles are
    // derived from km: 900 / 1.609344 = 559.2, served as 559.
    return listingRowLine({QDateTime::fromSecsSinceEpoch(spot.time, Qt::UTC)
                               .toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                           spot.tx, spot.mhz, QStringLiteral("-12"), QStringLiteral("0"),
                           spot.txGrid, QStringLiteral("+23"), QStringLiteral("0.200"), spot.rx,
                           spot.rxGrid, QString::number(spot.km),
                           QString::number(qRound(spot.km / 1.609344)), ListingMode, spot.version});
}

// "time|tx|tx grid|rx|rx grid|km" of each spot, sorted.
QStringList keys(const QList<ServedSpot> &spots)
{
    // Frequency and version are left out because spots read back do not carry them here. A missing
    // grid stays visible as an empty field, as in "...|Q0AB/P||K0XY|FN20|5000", so a grid filled
    // in by mistake would show. Sorting makes the comparison independent of the order in the file.
    QStringList keys;
    for (const ServedSpot &spot : spots)
        keys << QStringLiteral("%1|%2|%3|%4|%5|%6")
                    .arg(spot.time)
                    .arg(spot.tx, spot.txGrid, spot.rx, spot.rxGrid)
                    .arg(spot.km);
    keys.sort();
    return keys;
}

} // namespace

// The test runs in two stages over m_folder: first the built program works there and writes the
// history file, then the history and openings classes read that file inside the test process. The
// folder is a member, so it outlasts both stages.
class TestHistoryEndToEnd : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_home;
    QTemporaryDir m_programs;
    QTemporaryDir m_folder;

    std::unique_ptr<QProcess> start(const StandinServer &server)
    {
        QFile config(m_home.filePath(QStringLiteral("spotmira.ini")));
        if (!config.open(QIODevice::WriteOnly))
            return {};
        config.write("[General]\nWsprnetHost=" + server.host().toLatin1() +
                     "\nEchoServiceAddress=" + server.url(QStringLiteral("/")).toLatin1() + "\n");
        config.close();
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SPOTMIRA_CONFIG"), config.fileName());
        // A folder of the test's own, so the run neither reads nor changes the settings of the
        // user who runs it.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("c")));
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(m_folder.path());
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(programUnderTest(m_programs.path()), {QStringLiteral("/log")});
        return process->waitForStarted() ? std::move(process) : nullptr;
    }

private slots:
    void initTestCase() { HttpClient::initialiseLibrary(); }

    void liveRowsReachHistoryReplayAndOpenings()
    {
        // Taken once. The served times, the end of the scan and the fixed clock all derive from
        // it, so the spots stay two to seven minutes old however long the program takes.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QList<ServedSpot> served = servedSpots(now);
        QStringList rows;
        for (const ServedSpot &spot : served)
            rows << listingRow(spot);
        const QString page = m_home.filePath(QStringLiteral("listing.htm"));
        {
            QFile file(page);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(listingPage(rows).join(QStringLiteral("\r\n")).toLatin1());
        }
        StandinServer server({QStringLiteral("--listing"), page});
        QVERIFY(server.isRunning());

        // The built program fetches once at start and keeps what it fetched.
        const QString path = QDir(m_folder.path()).filePath(HistoryStore::fileName());
        {
            // The program has exited by the end of this block, so it no longer writes to the file
            // when the checks below read it.
            auto spotmira = start(server);
            QVERIFY(spotmira);
            HistoryStore store;
            // Existence is tested first, so the test does not open a path the program has not made
            // yet. The count only ends the wait; the exact content is compared below.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path) && store.open(path).isEmpty() &&
                                         store.count() >= served.size(),
                                     30000);
            QTRY_VERIFY_WITH_TIMEOUT(catchesSignal(spotmira->processId(), SIGTERM), 20000);
            ::kill(pid_t(spotmira->processId()), SIGTERM);
            QVERIFY(spotmira->waitForFinished(20000));
            QCOMPARE(spotmira->exitCode(), 0);
        }
        QVERIFY(server.requestPaths().filter(QStringLiteral("/olddb")).size() >= 1);

        // The history file: every spot, the compound calls without their grid.
        HistoryStore store;
        QCOMPARE(store.open(path), QString());
        QList<ServedSpot> kept;
        // The range runs from the epoch to an hour past `now`, so a spot stored under a wrong time
        // is still found and then fails the comparison.
        QCOMPARE(store.scan(std::nullopt, 0, now + 3600,
                            [&kept](const HistorySpot &spot) {
                                kept.append({spot.time, spot.txSign, spot.txLoc, spot.rxSign,
                                             spot.rxLoc, QString(), spot.distance, QString()});
                                return true;
                            }),
                 QString());
        // Both lists are sorted, so a missing, extra, doubled or altered spot makes them differ.
        QCOMPARE(keys(kept), keys(served));
        // Closed before HistoryController works on the same file.
        store.close();

        // Started again on that file: the openings read at start and Replay, as the Openings
        // window runs them.
        FixedClock clock(QDateTime::fromSecsSinceEpoch(now, Qt::UTC).toLocalTime());
        HistoryController history(m_folder.path(), 30);
        RefreshSettings settings;
        // No single band is chosen, so the 20 m and 30 m spots take part too, and the lone 6 m
        // opening expected below does not come from a band setting.
        settings.band = QStringLiteral("All");
        settings.minDistanceSlider = 6;
        settings.maxDistanceSlider = 40;
        settings.intervalMinutes = 5;
        OpeningsPanel panel(
            clock, &history, QString(), [settings] { return settings; }, nullptr);
        OpeningsController &openings = *panel.controller();
        // The history is read in the background. The fetch below must come after it, so that the
        // openings are worked out with the file's spots present.
        QTRY_VERIFY(openings.historyRead());
        // A successful fetch without spots: it makes the panel update, while every path it lists
        // must come from the history file.
        FetchResult nothingNew;
        nothingNew.ok = true;
        panel.onFetch(nothingNew);
        QTRY_COMPARE(openings.listed().size(), 1);
        const Opening &opening = openings.listed().constFirst();
        QCOMPARE(opening.band, QStringLiteral("6 m"));
        QStringList paths;
        for (const OpeningPath &path : opening.paths)
            paths << path.tx + QLatin1Char('-') + path.rx;
        paths.sort();
        QCOMPARE(paths, QStringList({"Q0IO-Q0JN", "Q1IO-Q1JN", "Q2IO-Q2JN", "Q3IO-Q3JN",
                                     "Q4IO-Q4JN", "Q5IO-Q5JN"}));

        panel.open();
        // Created before replay(), since a spy sees only signals sent after it was attached.
        QSignalSpy replayed(&panel, &OpeningsPanel::replayFinished);
        panel.replay(1);
        // wait() counts only signals that arrive while it runs, so this relies on replay()
        // returning first and finishing later through the event loop.
        QVERIFY(replayed.wait(30000));
        // The label is found by its object name; without a match findChild() returns null and
        // text() would crash. With the ten served spots the text must contain "(10 spots from the
        // history file)".
        const QString summary =
            panel.window()->findChild<QLabel *>(QStringLiteral("ReplaySummary"))->text();
        // The history file holds the whole range: no server is asked.
        QVERIFY2(summary.contains(
                     QStringLiteral("(%1 spots from the history file)").arg(served.size())),
                 qPrintable(summary));
        // Deleted while the panel, the history and the clock still exist, as those locals go only
        // when the function returns.
        delete panel.window();
    }
};

// The panel, its window and the label are widgets created in this process, so a full application
// object is needed, unlike in a test that only starts other programs.
QTEST_MAIN(TestHistoryEndToEnd)
#include "tst_history_e2e.moc"
