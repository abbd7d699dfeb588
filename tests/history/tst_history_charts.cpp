// The charts' numbers for a fixture: from the local store, checked against a count made here
// spot by spot, and from a real ClickHouse server holding the same spots (loaded as
// wspr.live's table, or copied there by the export), which must give the same numbers.
#include "history/clickhouse_client.h"
#include "history/clickhouse_history.h"
#include "history/history_store.h"
#include "history_fixture.h"
#include "support/clickhouse_server.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <map>
#include <memory>

using namespace spotmira;
using namespace spotmira::testing;

Q_DECLARE_METATYPE(spotmira::HistoryQuery)

namespace {

// Two sets of calls a day apart, the second on other calls.
QList<HistorySpot> fixture()
{
    return fixtureSpots(3000) + fixtureSpots(1500, FixtureStart + 86400 + 1800, 1);
}

bool matches(const HistorySpot &spot, const HistoryQuery &query)
{
    if (spot.time < query.from || spot.time >= query.to)
        return false;
    switch (query.subject) {
    case HistorySubject::Transmitter:
        return spot.txSign == query.call;
    case HistorySubject::Reporter:
        return spot.rxSign == query.call;
    case HistorySubject::Band:
        break;
    }
    return spot.band == query.band;
}

// The charts counted spot by spot, without SQL.
HistoryCharts countedCharts(const QList<HistorySpot> &spots, const HistoryQuery &query)
{
    std::map<std::pair<qint64, int>, qint64> perHourBand;
    std::map<qint64, std::pair<int, QSet<QString>>> perHour;
    HistoryCharts charts;
    charts.query = query;
    for (const HistorySpot &spot : spots) {
        if (!matches(spot, query))
            continue;
        const qint64 hour = spot.time - spot.time % 3600;
        ++perHourBand[{hour, spot.band}];
        auto &figures = perHour[hour];
        figures.first = std::max(figures.first, spot.distance);
        figures.second.insert(query.subject == HistorySubject::Reporter ? spot.txSign
                                                                        : spot.rxSign);
        charts.points.append(
            {spot.time, spot.snr, spot.band, spot.txSign, spot.rxSign, spot.hertz, spot.distance});
    }
    for (const auto &[key, count] : perHourBand)
        charts.perHourBand.append({key.first, key.second, count});
    for (const auto &[hour, figures] : perHour)
        charts.perHour.append({hour, figures.first, figures.second.size()});
    return charts;
}

QList<HistoryPoint> sorted(QList<HistoryPoint> points)
{
    std::sort(points.begin(), points.end(), [](const HistoryPoint &a, const HistoryPoint &b) {
        return std::tie(a.time, a.txSign, a.rxSign) < std::tie(b.time, b.txSign, b.rxSign);
    });
    return points;
}

void compareCharts(const HistoryCharts &actual, const HistoryCharts &expected)
{
    QCOMPARE(actual.failure, QString());
    QCOMPARE(actual.perHourBand, expected.perHourBand);
    QCOMPARE(actual.perHour, expected.perHour);
    QCOMPARE(sorted(actual.points), sorted(expected.points));
    QCOMPARE(actual.bandByHourOfDay(), expected.bandByHourOfDay());
}

WsprRxRow rxRow(const HistorySpot &spot)
{
    WsprRxRow row;
    row.time = spot.time;
    row.band = spot.band;
    row.rxSign = spot.rxSign;
    row.rxLoc = spot.rxLoc;
    row.txSign = spot.txSign;
    row.txLoc = spot.txLoc;
    row.distance = spot.distance;
    row.frequency = spot.hertz;
    row.power = spot.power;
    row.snr = spot.snr;
    row.drift = spot.drift;
    return row;
}

} // namespace

class HistoryChartsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void localStoreCounts_data();
    void localStoreCounts();
    void clickHouseGivesTheSameNumbers_data();
    void clickHouseGivesTheSameNumbers();
    void exportCopiesTheStore();
    void exportSendsWhatTheServerLacks();
    void callTextCannotLeaveItsLiteral();

private:
    void addQueries();

    QTemporaryDir m_folder;
    HistoryStore m_store;
    std::unique_ptr<ClickHouseServer> m_server;
};

void HistoryChartsTest::initTestCase()
{
    QCOMPARE(m_store.open(m_folder.filePath(HistoryStore::fileName())), QString());
    // Stored as the fetches bring them: as spot lines, read back.
    QList<HistorySpot> read;
    for (const QString &line : spotLines(fixture()))
        read << *historySpotOf(line, SpotSource::Wsprnet);
    QCOMPARE(m_store.store(read).added, fixture().size());
    if (ClickHouseServer::isInstalled())
        m_server = std::make_unique<ClickHouseServer>();
}

void HistoryChartsTest::cleanupTestCase()
{
    m_server.reset();
}

void HistoryChartsTest::addQueries()
{
    QTest::addColumn<HistoryQuery>("query");
    const auto query = [](HistorySubject subject, const QString &call, int band, qint64 hours,
                          qint64 offset = 0) {
        HistoryQuery q;
        q.subject = subject;
        q.call = call;
        q.band = band;
        q.from = FixtureStart + offset;
        q.to = q.from + hours * 3600;
        return q;
    };
    QTest::newRow("transmitter, 24 h") << query(HistorySubject::Transmitter, "Q0TX1", 0, 24);
    QTest::newRow("transmitter, 7 days") << query(HistorySubject::Transmitter, "Q1TX3", 0, 168);
    QTest::newRow("transmitter, 6 h cutting hours")
        << query(HistorySubject::Transmitter, "Q0TX2", 0, 6, 5400);
    QTest::newRow("reporter, 30 days") << query(HistorySubject::Reporter, "R0X3", 0, 720);
    QTest::newRow("band 20 m, 7 days") << query(HistorySubject::Band, {}, 14, 168);
    QTest::newRow("band 220, 24 h") << query(HistorySubject::Band, {}, 220, 24);
    QTest::newRow("band 6 m, 6 h") << query(HistorySubject::Band, {}, 50, 6, 3600);
    QTest::newRow("empty range") << query(HistorySubject::Transmitter, "Q0TX1", 0, 24, -86400 * 3);
}

void HistoryChartsTest::localStoreCounts_data()
{
    addQueries();
}

void HistoryChartsTest::localStoreCounts()
{
    QFETCH(HistoryQuery, query);
    const HistoryCharts expected = countedCharts(fixture(), query);
    const HistoryCharts actual = m_store.charts(query);
    compareCharts(actual, expected);
    QCOMPARE(actual.isEmpty(), QByteArray(QTest::currentDataTag()) == "empty range");
    QCOMPARE(actual.points.size(), qMin(expected.points.size(), HistoryCharts::MaxPoints));
}

void HistoryChartsTest::clickHouseGivesTheSameNumbers_data()
{
    addQueries();
}

void HistoryChartsTest::clickHouseGivesTheSameNumbers()
{
    if (!m_server)
        QSKIP("clickhouse-server is not installed (scripts/install-deps.sh installs it)");
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->log()));
    QFETCH(HistoryQuery, query);
    if (m_server->rowCount() != fixture().size()) {
        QList<WsprRxRow> rows;
        for (const HistorySpot &spot : fixture())
            rows << rxRow(spot);
        QVERIFY(m_server->fill(rows));
    }
    const ClickHouseClient server(m_server->address());
    compareCharts(ClickHouseHistory::charts(server, query), m_store.charts(query));
}

void HistoryChartsTest::exportCopiesTheStore()
{
    if (!m_server)
        QSKIP("clickhouse-server is not installed (scripts/install-deps.sh installs it)");
    QVERIFY(m_server->run(QStringLiteral("DROP TABLE wspr.rx")).ok);
    const ClickHouseClient server(m_server->address());
    QList<qint64> progress;
    const ClickHouseHistory::Exported exported =
        ClickHouseHistory::exportStore(m_store, server, FixtureStart + 30 * 86400, nullptr,
                                       [&progress](qint64 sent) { progress << sent; });
    QCOMPARE(exported.failure, QString());
    QCOMPARE(exported.sent, qint64(fixture().size()));
    // In batches.
    QCOMPARE(progress.size(), (fixture().size() + ClickHouseHistory::ExportBatch - 1) /
                                  ClickHouseHistory::ExportBatch);
    QCOMPARE(m_server->rowCount(), qint64(fixture().size()));
    HistoryQuery query;
    query.subject = HistorySubject::Band;
    query.band = 14;
    query.from = FixtureStart;
    query.to = FixtureStart + 7 * 86400;
    compareCharts(ClickHouseHistory::charts(server, query), m_store.charts(query));
    // Again: nothing newer, nothing sent twice.
    QCOMPARE(ClickHouseHistory::exportStore(m_store, server, FixtureStart + 30 * 86400).sent, 0);
    QCOMPARE(m_server->rowCount(), qint64(fixture().size()));
}

void HistoryChartsTest::exportSendsWhatTheServerLacks()
{
    if (!m_server)
        QSKIP("clickhouse-server is not installed (scripts/install-deps.sh installs it)");
    QVERIFY(m_server->run(QStringLiteral("DROP TABLE wspr.rx")).ok);
    QTemporaryDir folder;
    HistoryStore store;
    QCOMPARE(store.open(folder.filePath(HistoryStore::fileName())), QString());
    const qint64 now = FixtureStart + 2 * 86400;
    const ClickHouseClient server(m_server->address());
    const auto serverCount = [this](const QString &where) {
        return m_server->run(QStringLiteral("SELECT count() FROM wspr.rx WHERE ") + where)
            .body.trimmed()
            .toLongLong();
    };

    // A spot dated in 2100 among today's: kept locally, never sent, said so.
    QList<HistorySpot> first = fixtureSpots(200, now - 3600);
    HistorySpot future = first.first();
    future.time = 4102444800; // 2100-01-01
    future.txSign = QStringLiteral("Q9FUT");
    first << future;
    QCOMPARE(store.store(first).added, 201);
    ClickHouseHistory::Exported exported = ClickHouseHistory::exportStore(store, server, now);
    QCOMPARE(exported.failure, QString());
    QCOMPARE(exported.sent, qint64(200));
    QCOMPARE(exported.ahead, qint64(1));
    QVERIFY(exported.summary().contains(QLatin1String("1 spots dated after")));
    QCOMPARE(serverCount(QStringLiteral("tx_sign = 'Q9FUT'")), qint64(0));

    // Spots stored later but dated before the newest sent (a historical fetch, a second
    // source): sent all the same, and nothing twice.
    const QList<HistorySpot> older = fixtureSpots(50, now - 5 * 3600, 1);
    const QList<HistorySpot> newer = fixtureSpots(30, now - 60, 2);
    QCOMPARE(store.store(older).added, 50);
    QCOMPARE(store.store(newer).added, 30);
    exported = ClickHouseHistory::exportStore(store, server, now);
    QCOMPARE(exported.failure, QString());
    QCOMPARE(exported.sent, qint64(80));
    QCOMPARE(m_server->rowCount(), qint64(280));
    QCOMPARE(ClickHouseHistory::exportStore(store, server, now).sent, 0);

    // A server holding a spot of 2100 from elsewhere, and a file that never sent there:
    // the spots after the server's newest real time still go.
    QTemporaryDir otherFolder;
    HistoryStore other;
    QCOMPARE(other.open(otherFolder.filePath(HistoryStore::fileName())), QString());
    QVERIFY(m_server
                ->run(QStringLiteral("INSERT INTO wspr.rx (time, tx_sign, rx_sign) VALUES "
                                     "(toDateTime(4102444800), 'Q9FAR', 'Q9FAR')"))
                .ok);
    QCOMPARE(other.store(fixtureSpots(40, now + 600, 3)).added, 40);
    exported = ClickHouseHistory::exportStore(other, server, now + 3600);
    QCOMPARE(exported.failure, QString());
    QCOMPARE(exported.sent, qint64(40));
}

void HistoryChartsTest::callTextCannotLeaveItsLiteral()
{
    HistoryQuery query;
    query.call = QStringLiteral("Q1' OR 1=1 --\\");
    for (const QString &statement : ClickHouseHistory::chartQueries(query))
        QVERIFY(statement.contains(QLatin1String("tx_sign = 'Q1\\' OR 1=1 --\\\\'")));
    if (!m_server || !m_server->isRunning())
        return;
    const HistoryCharts charts =
        ClickHouseHistory::charts(ClickHouseClient(m_server->address()), query);
    QCOMPARE(charts.failure, QString());
    QVERIFY(charts.isEmpty());
}

QTEST_GUILESS_MAIN(HistoryChartsTest)
#include "tst_history_charts.moc"
