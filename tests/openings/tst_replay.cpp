// Replay over a real history file when the server asked for the part before it fails or
// answers garbage (a recording server on 127.0.0.1): the file's part is replayed all the
// same, and the server's part is told as failed with its reason; a stopped replay says so.
#include "history/clickhouse_client.h"
#include "history/history_spot.h"
#include "history/history_store.h"
#include "opening_spots.h"
#include "openings/replay.h"
#include "support/hostile_server.h"

#include <QTemporaryDir>
#include <QTest>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

// 6 m, VHF distance mode 300 to 2000 km at -20 dB or more, as the Openings tests set it.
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

// The history file's 37 spots: a 6 m opening from IO91 to JN45, 12:00 to 13:12.
QList<HistorySpot> fileSpots()
{
    QList<HistorySpot> spots;
    for (int i = 0; i < 37; ++i) {
        const QDateTime at = utcAt(12, 0).addSecs(120 * i);
        const QString line =
            openingSpot(at.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                        QStringLiteral("Q1A%1").arg(QChar(u'A' + i % 5)), QStringLiteral("IO91"),
                        QStringLiteral("Q2X%1").arg(QChar(u'A' + i % 7)), QStringLiteral("JN45"),
                        1200 + i, -12);
        spots << *historySpotOf(Spot::fromLine(line), SpotSource::Wsprnet);
    }
    return spots;
}

QStringList texts(const QList<ReplayAlert> &alerts)
{
    QStringList lines;
    for (const ReplayAlert &alert : alerts)
        lines << QString::number(alert.time) + QLatin1Char(' ') + alert.text;
    return lines;
}

// One wspr.rx row of the replay's answer, tab-separated.
QString answerRow(const QDateTime &at, const QString &snr)
{
    return QStringList{QString::number(at.toSecsSinceEpoch()),
                       QStringLiteral("Q3AA"),
                       QStringLiteral("50294512"),
                       snr,
                       QStringLiteral("0"),
                       QStringLiteral("JN33"),
                       QStringLiteral("23"),
                       QStringLiteral("Q4BB"),
                       QStringLiteral("IO80"),
                       QStringLiteral("1500")}
               .join(QLatin1Char('\t')) +
           QLatin1Char('\n');
}

} // namespace

class TestReplay : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    HistoryStore m_store;
    // 10:00 to 14:00: the server is asked for 10:00 to 12:00, the file holds the rest.
    const ReplayRange m_range{QStringLiteral("6"), utcAt(10, 0).toSecsSinceEpoch(),
                              utcAt(14, 0).toSecsSinceEpoch(), 5};

    ReplayResult replayed(const ClickHouseClient *server, const std::atomic_bool *stop = nullptr)
    {
        return replayHistory(&m_store, server, m_range, vhfSettings(), {}, stop);
    }

private slots:
    void initTestCase()
    {
        HttpClient::initialiseLibrary();
        QCOMPARE(m_store.open(m_dir.filePath(HistoryStore::fileName())), QString());
        QCOMPARE(m_store.store(fileSpots()).added, 37);
    }

    void fileIsReplayedWhateverTheServerGives_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("reason");
        QTest::newRow("server error") << 500 << "Code: 241. DB::Exception: Memory limit exceeded\n"
                                      << false << "the server answered 500: Code: 241";
        QTest::newRow("nothing listens") << 200 << "" << true << "127.0.0.1";
        QTest::newRow("an HTML page") << 200 << "<html><body>Service Unavailable</body></html>\n"
                                      << false << "a row of 1 columns, not 10";
        QTest::newRow("JSON without rows")
            << 200 << "{\"exception\": \"too many queries\"}" << false
            << "the answer is JSON, not the tab-separated values asked for";
        QTest::newRow("every row out of range")
            << 200 << answerRow(utcAt(10, 30), QStringLiteral("999")) << false
            << "none of the answer's 1 rows could be read";
        QTest::newRow("a row cut short") << 200 << "1781517600\tQ3AA\t50294512\n"
                                         << false << "a row of 3 columns, not 10";
        // An empty answer is a range without spots, not a failure.
        QTest::newRow("no spots in the range") << 200 << "" << false << "";
    }

    // The history file's 37 spots of the range are replayed, and give the same alerts as
    // the file alone, whatever became of the server's part.
    void fileIsReplayedWhateverTheServerGives()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(bool, refused);
        QFETCH(QString, reason);
        HostileServer server(
            {QStringLiteral("--status"), QString::number(status), QStringLiteral("--text"), body});
        QVERIFY(server.isRunning());
        const ClickHouseClient client(refused ? QStringLiteral("http://127.0.0.1:1/")
                                              : server.address());
        const ReplayResult alone = replayed(nullptr);
        QCOMPARE(alone.storedSpots, 37);
        QVERIFY(!alone.alerts.isEmpty());

        const ReplayResult result = replayed(&client);
        QCOMPARE(result.storedSpots, 37);
        QCOMPARE(result.liveSpots, 0);
        QCOMPARE(texts(result.alerts), texts(alone.alerts));
        QCOMPARE(result.server, QStringLiteral("wspr.live"));
        QVERIFY(!result.stopped);
        const QString summary = replaySummary(result);
        if (reason.isEmpty()) {
            QCOMPARE(result.liveFailure, QString());
            QVERIFY2(summary.contains(QLatin1String("(37 spots from the history file, 0 from "
                                                    "wspr.live)")),
                     qPrintable(summary));
        } else {
            QVERIFY2(result.liveFailure.contains(reason), qPrintable(result.liveFailure));
            QVERIFY2(summary.startsWith(
                         QStringLiteral("%1 alerts (37 spots from the history file; wspr.live "
                                        "failed: ")
                             .arg(alone.alerts.size())),
                     qPrintable(summary));
        }
        QCOMPARE(server.requests().size(), refused ? 0 : 1);
    }

    // The server's rows are replayed before the file's; a row outside the range asked for is
    // left out and counted.
    void serverRowsComeFirst()
    {
        HostileServer server(
            {QStringLiteral("--text"), answerRow(utcAt(10, 30), QStringLiteral("-8")) +
                                           answerRow(utcAt(10, 34), QStringLiteral("-9")) +
                                           answerRow(utcAt(13, 0), QStringLiteral("-9"))});
        QVERIFY(server.isRunning());
        const ClickHouseClient client(server.address());
        const ReplayResult result = replayed(&client);
        QCOMPARE(result.liveFailure, QString());
        QCOMPARE(result.liveSpots, 2);
        QCOMPARE(result.liveDropped, 1);
        QCOMPARE(result.storedSpots, 37);
        QVERIFY(replaySummary(result).contains(
            QLatin1String("(37 spots from the history file, 2 from wspr.live; 1 rows of the "
                          "answer left out)")));
    }

    // A server that answers every page with the same rows, whatever the page's range: the
    // replay keeps the first page and ends in words instead of asking again and again.
    void serverIgnoringThePageEndsInWords()
    {
        HostileServer server(
            {QStringLiteral("--text"), answerRow(utcAt(10, 30), QStringLiteral("-8")) +
                                           answerRow(utcAt(10, 34), QStringLiteral("-9")) +
                                           answerRow(utcAt(10, 36), QStringLiteral("-9"))});
        QVERIFY(server.isRunning());
        const ClickHouseClient client(server.address());
        ReplayPaging paging;
        paging.pageRows = 2;
        qint64 ms = 0;
        paging.now = [&ms] { return ms; };
        paging.wait = [&ms](int wait) { ms += wait; };
        const ReplayResult result =
            replayHistory(&m_store, &client, m_range, vhfSettings(), {}, nullptr, paging);
        QCOMPARE(result.livePages, 1);
        QCOMPARE(result.liveSpots, 2);
        QCOMPARE(result.liveFailure,
                 QStringLiteral("the server's pages do not move on past 2026-06-15 10:36:00 UTC "
                                "(it does not keep to the page's time range)"));
        QCOMPARE(result.storedSpots, 37);
        QCOMPARE(server.requests().size(), 2);
    }

    void stoppedReplaySaysSo()
    {
        HostileServer server;
        QVERIFY(server.isRunning());
        const ClickHouseClient client(server.address());
        const std::atomic_bool stop{true};
        const ReplayResult result = replayed(&client, &stop);
        QVERIFY(result.stopped);
        QCOMPARE(result.storedSpots, 0);
        QVERIFY2(replaySummary(result).startsWith(QLatin1String("Replay stopped: 0 alerts until "
                                                                "then")),
                 qPrintable(replaySummary(result)));
        QVERIFY(server.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestReplay)
#include "tst_replay.moc"
