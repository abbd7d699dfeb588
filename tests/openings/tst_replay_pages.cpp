// Replay from a real clickhouse-server in pages: a table of many more rows than a page
// (page size made small here; the program asks for wspr.live's 100,000) replays to what one
// query for the whole range gives; the pause between queries is kept on the replay's clock;
// a stop mid-way ends it within a pause; a spent daily budget, kept across a restart, is
// said in words; a server failing on a later page keeps the pages before it.
#include "history/clickhouse_client.h"
#include "opening_spots.h"
#include "openings/query_budget.h"
#include "openings/replay.h"
#include "support/clickhouse_server.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <thread>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

RefreshSettings vhfSettings()
{
    RefreshSettings s;
    s.band = QStringLiteral("6");
    s.vhfControlsShown = true;
    s.vhfDistMode = true;
    s.minDistanceSlider = 6;
    s.maxDistanceSlider = 40;
    s.snrAlert = true;
    s.snrSlider = 10;
    s.linesLimit = true;
    s.linesMax = 50;
    return s;
}

// Three hours of 6 m: five spots every two minutes, an opening from IO91 to JN45 in the
// second hour, one crowded slot of 23 spots (more than a page), and 20 m spots the band
// filter leaves out.
QList<WsprRxRow> tableRows()
{
    QList<WsprRxRow> rows;
    for (int slot = 0; slot < 90; ++slot) {
        const qint64 at = utcAt(10, 0).toSecsSinceEpoch() + slot * 120;
        const bool opening = slot >= 30 && slot < 60;
        const int spots = slot == 45 ? 23 : 5;
        for (int i = 0; i < spots; ++i) {
            WsprRxRow row;
            row.time = at;
            row.band = 50;
            row.txSign = QStringLiteral("Q1A%1").arg(QChar(u'A' + i % 26));
            row.txLoc = opening ? QStringLiteral("IO91") : QStringLiteral("JO22");
            row.rxSign = QStringLiteral("Q2X%1").arg(QChar(u'A' + (slot + i) % 26));
            row.rxLoc = opening ? QStringLiteral("JN45") : QStringLiteral("JO33");
            row.distance = opening ? 1100 + i * 10 : 120;
            row.frequency = 50294400 + i;
            row.power = 23;
            row.snr = -10 - i % 5;
            rows << row;
        }
        WsprRxRow other = rows.last();
        other.band = 14;
        other.frequency = 14097100;
        rows << other;
    }
    return rows;
}

QStringList texts(const QList<ReplayAlert> &alerts)
{
    QStringList lines;
    for (const ReplayAlert &alert : alerts)
        lines << QString::number(alert.time) + QLatin1Char(' ') + alert.text;
    return lines;
}

// The replay's clock: a wait moves it on at once, so the test never sleeps.
struct StepClock {
    qint64 ms = 1000000;
    QList<qint64> sent;
    QList<int> waits;
    void attach(ReplayPaging &paging)
    {
        paging.now = [this] { return ms; };
        paging.wait = [this](int wait) {
            waits << wait;
            ms += wait;
        };
        paging.progress = [this](const ReplayProgress &) { sent << ms; };
    }
};

constexpr int PageRows = 7;
// 90 slots of 5 spots and 18 more in the crowded one.
constexpr qint64 SixMetreSpots = 90 * 5 + 18;

} // namespace

class TestReplayPages : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ClickHouseServer> m_server;
    QTemporaryDir m_dir;
    const ReplayRange m_range{QStringLiteral("6"), utcAt(10, 0).toSecsSinceEpoch(),
                              utcAt(13, 0).toSecsSinceEpoch(), 5};

    ReplayResult replayed(const ReplayPaging &paging, const std::atomic_bool *stop = nullptr)
    {
        const ClickHouseClient client(m_server->address());
        return replayHistory(nullptr, &client, m_range, vhfSettings(), {}, stop, paging);
    }

    ReplayPaging smallPages(StepClock &clock)
    {
        ReplayPaging paging;
        paging.pageRows = PageRows;
        clock.attach(paging);
        return paging;
    }

private slots:
    void initTestCase()
    {
        HttpClient::initialiseLibrary();
        if (!ClickHouseServer::isInstalled())
            QSKIP("clickhouse-server is not installed (scripts/install-deps.sh installs it)");
        m_server = std::make_unique<ClickHouseServer>();
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->log()));
        QVERIFY(m_server->fill(tableRows()));
    }

    void productionPagingIsTheServersPublishedLimits()
    {
        const ReplayPaging paging;
        QCOMPARE(paging.pageRows, 100000);
        QCOMPARE(paging.pauseMs, 5000);
        QCOMPARE(QueryBudget(m_dir.filePath(QStringLiteral("b.txt"))).daily(), 1000);
    }

    // Pages of 7 rows give the spots and alerts of one query for the whole range, the
    // crowded slot included; each query leaves at least the pause after the last.
    void pagesReplayAsOneQuery()
    {
        StepClock whole;
        ReplayPaging one;
        whole.attach(one);
        const ReplayResult alone = replayed(one);
        QCOMPARE(alone.liveFailure, QString());
        QCOMPARE(alone.livePages, 1);
        QCOMPARE(alone.liveSpots, SixMetreSpots);
        QVERIFY(!alone.alerts.isEmpty());

        StepClock clock;
        const ReplayResult paged = replayed(smallPages(clock));
        QCOMPARE(paged.liveFailure, QString());
        QCOMPARE(paged.liveSpots, SixMetreSpots);
        QCOMPARE(paged.liveDropped, 0);
        QVERIFY2(paged.livePages > SixMetreSpots / PageRows,
                 qPrintable(QString::number(paged.livePages)));
        QCOMPARE(texts(paged.alerts), texts(alone.alerts));
        QCOMPARE(clock.sent.size(), paged.livePages);
        for (int i = 1; i < clock.sent.size(); ++i)
            QVERIFY2(clock.sent.at(i) - clock.sent.at(i - 1) >= 5000,
                     qPrintable(QStringLiteral("query %1").arg(i + 1)));
        QCOMPARE(clock.waits.size(), paged.livePages - 1);
    }

    // A replay started just after another keeps the pause after the other's last query.
    void nextReplayKeepsThePause()
    {
        StepClock clock;
        ReplayPaging paging = smallPages(clock);
        std::atomic<qint64> lastSent{0};
        paging.lastSent = &lastSent;
        std::atomic_bool stop{false};
        paging.progress = [&](const ReplayProgress &progress) {
            clock.sent << clock.ms;
            stop = progress.page == 2;
        };
        QVERIFY(replayed(paging, &stop).stopped);
        QCOMPARE(lastSent.load(), clock.sent.last());
        stop = false;
        paging.progress = [&](const ReplayProgress &) { clock.sent << clock.ms; };
        QVERIFY(replayed(paging, &stop).liveFailure.isEmpty());
        QCOMPARE(clock.sent.at(2) - clock.sent.at(1), qint64(5000));
    }

    // Progress tells the page and about how many there are, and the spots so far.
    void progressTellsThePages()
    {
        StepClock clock;
        ReplayPaging paging = smallPages(clock);
        QList<ReplayProgress> told;
        paging.progress = [&told](const ReplayProgress &progress) { told << progress; };
        const ReplayResult result = replayed(paging);
        QCOMPARE(told.size(), result.livePages);
        QCOMPARE(told.first().page, 1);
        QCOMPARE(told.first().pagesAbout, 0);
        QCOMPARE(told.last().page, result.livePages);
        QVERIFY(told.last().pagesAbout >= told.last().page);
        QVERIFY(told.last().spots > 0 && told.last().spots < SixMetreSpots);
        QCOMPARE(progressText({QStringLiteral("wspr.live"), 3, 70, 1234}),
                 QStringLiteral("Replaying from wspr.live: page 3 of about 70, 1,234 spots so "
                                "far"));
    }

    // Stopped before its fourth page, the replay sends no more and says so.
    void stopMidWay()
    {
        StepClock clock;
        ReplayPaging paging = smallPages(clock);
        std::atomic_bool stop{false};
        paging.progress = [&](const ReplayProgress &progress) {
            clock.sent << clock.ms;
            if (progress.page == 3)
                stop = true;
        };
        const ReplayResult result = replayed(paging, &stop);
        QVERIFY(result.stopped);
        QCOMPARE(clock.sent.size(), 3);
        QVERIFY(result.liveSpots <= 2 * PageRows);
        QVERIFY(replaySummary(result).startsWith(QLatin1String("Replay stopped: ")));
    }

    // The real pause between pages ends within a moment of a stop.
    void stopEndsTheRealPause()
    {
        ReplayPaging paging;
        paging.pageRows = PageRows;
        paging.pauseMs = 120000;
        std::atomic_int pages{0};
        paging.progress = [&pages](const ReplayProgress &) { ++pages; };
        std::atomic_bool stop{false};
        std::atomic_bool done{false};
        ReplayResult result;
        std::thread replay([&] {
            result = replayed(paging, &stop);
            done = true;
        });
        QTRY_COMPARE(pages.load(), 1);
        stop = true;
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 2000);
        replay.join();
        QVERIFY(result.stopped);
        QCOMPARE(result.livePages, 1);
    }

    // A budget of 3 queries a day: the fourth page is refused in words, the three pages
    // read stay replayed; a new start on the same count is refused at once; a new day
    // starts again.
    void spentBudgetIsSaid()
    {
        const QString path = m_dir.filePath(QueryBudget::fileName());
        const QDate day = utcAt(13, 0).date();
        {
            QueryBudget budget(path, 3);
            StepClock clock;
            ReplayPaging paging = smallPages(clock);
            paging.budget = &budget;
            const ReplayResult result = replayed(paging);
            QCOMPARE(result.livePages, 3);
            QCOMPARE(result.liveSpots, qint64(3 * 5));
            QCOMPARE(result.liveFailure,
                     QStringLiteral("today's budget of 3 queries is spent (the count starts "
                                    "again at 00:00 UTC)"));
            QVERIFY2(replaySummary(result).contains(
                         QLatin1String("15 from wspr.live; wspr.live failed on page 4: today's "
                                       "budget of 3 queries is spent")),
                     qPrintable(replaySummary(result)));
            QCOMPARE(budget.used(day), 3);
        }
        QueryBudget restarted(path, 3);
        QCOMPARE(restarted.used(day), 3);
        StepClock clock;
        ReplayPaging paging = smallPages(clock);
        paging.budget = &restarted;
        const ReplayResult refused = replayed(paging);
        QCOMPARE(refused.livePages, 0);
        QVERIFY(clock.sent.isEmpty());
        QVERIFY2(replaySummary(refused).contains(
                     QLatin1String("wspr.live failed: today's budget of 3 queries is spent")),
                 qPrintable(replaySummary(refused)));
        QString why;
        QVERIFY(restarted.take(day.addDays(1), &why));
        QCOMPARE(restarted.used(day.addDays(1)), 1);
    }

    // The server fails on the third page (its table is gone): said with the page, the two
    // pages before stay replayed. Last: it drops the table.
    void serverErrorOnALaterPage()
    {
        StepClock clock;
        ReplayPaging paging = smallPages(clock);
        paging.wait = [&](int wait) {
            clock.ms += wait;
            if (clock.sent.size() == 2)
                QVERIFY(m_server->run(QStringLiteral("DROP TABLE wspr.rx")).ok);
        };
        const ReplayResult result = replayed(paging);
        QCOMPARE(result.livePages, 2);
        QCOMPARE(result.liveSpots, qint64(2 * 5));
        QVERIFY2(result.liveFailure.startsWith(QLatin1String("the server answered 404: ")),
                 qPrintable(result.liveFailure));
        QVERIFY2(replaySummary(result).contains(
                     QLatin1String("10 from wspr.live; wspr.live failed on page 3: the server "
                                   "answered 404: ")),
                 qPrintable(replaySummary(result)));
    }
};

QTEST_GUILESS_MAIN(TestReplayPages)
#include "tst_replay_pages.moc"
