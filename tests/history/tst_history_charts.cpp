// The charts' numbers for a fixture: from the local store, checked against a count made here
// spot by spot, and from a real ClickHouse server holding the same spots (loaded as
// wspr.live's table, or copied there by the export), which must give the same numbers.
#include "history/clickhouse_answers.h"
#include "history/clickhouse_client.h"
#include "history/clickhouse_history.h"
#include "history/history_store.h"
#include "history_fixture.h"
#include "support/clickhouse_server.h"
#include "support/clickhouse_standin.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <map>
#include <memory>
#include <numeric>

using namespace spotmira;
using namespace spotmira::testing;

// This has to stand at global scope, outside the unnamed namespace below. It lets
// addColumn<HistoryQuery> and QFETCH carry a whole query through the test-data table.
Q_DECLARE_METATYPE(spotmira::HistoryQuery)

namespace {

// Two sets of calls a day apart, the second on other calls.
QList<HistorySpot> fixture()
{
    // The generator is seeded by the salt alone, so each call rebuilds the same 4500 spots and
    // tests may call this again rather than share a list. The first set runs from 00:00 to 14:16
    // of day one (2999 / 7 = 428 steps of 120 s); the second starts 24 h 30 min after FixtureStart
    // and lasts a little over seven hours.
    return fixtureSpots(3000) + fixtureSpots(1500, FixtureStart + 86400 + 1800, 1);
}

// States in plain C++ the condition that the store and the server express in their queries. Only
// the field named by the subject counts: the call is ignored for a band, and the band for a call.
bool matches(const HistorySpot &spot, const HistoryQuery &query)
{
    // The range is half open: a spot exactly at `from` belongs to it, one exactly at `to` does
    // not, so adjoining ranges never share a spot.
    if (spot.time < query.from || spot.time >= query.to)
        return false;
    switch (query.subject) {
    case HistorySubject::Transmitter:
        return spot.txSign == query.call;
    case HistorySubject::Reporter:
        return spot.rxSign == query.call;
    // Leaves the switch for the band comparison below, which the two call subjects never reach.
    case HistorySubject::Band:
        break;
    }
    return spot.band == query.band;
}

// The charts counted spot by spot, without SQL.
HistoryCharts countedCharts(const QList<HistorySpot> &spots, const HistoryQuery &query)
{
    // Ordered maps give the rows by hour, then by band. compareCharts does not sort these lists,
    // so the charts under test must come in this same order.
    std::map<std::pair<qint64, int>, qint64> perHourBand;
    // For each hour, the greatest distance and the set of partner calls. The set counts a partner
    // heard several times in the hour once.
    std::map<qint64, std::pair<int, QSet<QString>>> perHour;
    HistoryCharts charts;
    charts.query = query;
    for (const HistorySpot &spot : spots) {
        if (!matches(spot, query))
            continue;
        // Rounds down to the full hour: 01:30 gives 01:00. The hour of a spot may therefore lie
        // before query.from when the range starts within an hour.
        const qint64 hour = spot.time - spot.time % 3600;
        ++perHourBand[{hour, spot.band}];
        // The first spot of an hour creates its entry with distance 0 and no partners, and the
        // reference lets the next two statements update it in place.
        auto &figures = perHour[hour];
        figures.first = std::max(figures.first, spot.distance);
        // The partner is the other end of the contact: transmitters for a reporter's chart,
        // reporters for a transmitter's or a band's.
        figures.second.insert(query.subject == HistorySubject::Reporter ? spot.txSign
                                                                        : spot.rxSign);
        // Every matching spot is kept here, without the MaxPoints bound that the charts under test
        // have.
        charts.points.append(
            {spot.time, spot.snr, spot.band, spot.txSign, spot.rxSign, spot.hertz, spot.distance});
    }
    for (const auto &[key, count] : perHourBand)
        charts.perHourBand.append({key.first, key.second, count});
    for (const auto &[hour, figures] : perHour)
        charts.perHour.append({hour, figures.first, figures.second.size()});
    return charts;
}

// Puts both sides in one order before they are compared, since the points may arrive in any. The
// key is unique in the fixture: the seven spots that share a time have reporter numbers with
// different remainders by 7, so an unstable sort still gives one result.
QList<HistoryPoint> sorted(QList<HistoryPoint> points)
{
    std::sort(points.begin(), points.end(), [](const HistoryPoint &a, const HistoryPoint &b) {
        return std::tie(a.time, a.txSign, a.rxSign) < std::tie(b.time, b.txSign, b.rxSign);
    });
    return points;
}

// A failed QCOMPARE returns from this helper only, by default. The test is marked failed, but the
// calling function goes on with its next line.
void compareCharts(const HistoryCharts &actual, const HistoryCharts &expected)
{
    // Compared first, so that a failed query reports its own text rather than a difference between
    // empty lists.
    QCOMPARE(actual.failure, QString());
    QCOMPARE(actual.perHourBand, expected.perHourBand);
    QCOMPARE(actual.perHour, expected.perHour);
    QCOMPARE(sorted(actual.points), sorted(expected.points));
    QCOMPARE(actual.bandByHourOfDay(), expected.bandByHourOfDay());
}

// Turns a fixture spot into a row of the server's table directly, so that the server's charts can
// be tested without relying on the export.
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

// The tests share one filled store and at most one server, and Qt Test runs them in the order
// declared. The export tests drop the server's table, so a test that needs the fixture there has
// to check or load it first. m_folder is declared before m_store so that the store is destroyed
// before its folder is removed.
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
    void exportStreamsBatchesLargerThanAPiece();
    void callTextCannotLeaveItsLiteral();
    void answerRowsOutsideTheQuestionAreDropped_data();
    void answerRowsOutsideTheQuestionAreDropped();
    void hugeAnswersStopAtWhatTheChartsDraw();

private:
    // Not a slot, so Qt Test does not run it as a test of its own.
    void addQueries();

    QTemporaryDir m_folder;
    HistoryStore m_store;
    // Stays null where no ClickHouse server is installed; the tests that need one look at it
    // first.
    std::unique_ptr<ClickHouseServer> m_server;
};

void HistoryChartsTest::initTestCase()
{
    // open gives an empty text on success, so comparing with an empty string prints the reason
    // when it fails.
    QCOMPARE(m_store.open(m_folder.filePath(HistoryStore::fileName())), QString());
    // Stored as the fetches bring them: as spot lines, read back.
    QList<HistorySpot> read;
    for (const QString &line : spotLines(fixture()))
        read << *historySpotOf(Spot::fromLine(line), SpotSource::Wsprnet);
    // All 4500 must count as added: a lower number would mean that the store took some for
    // duplicates. The expected charts are counted from fixture() itself, so a value lost on the
    // way through the spot lines shows up as a difference.
    QCOMPARE(m_store.store(read).added, fixture().size());
    if (ClickHouseServer::isInstalled())
        m_server = std::make_unique<ClickHouseServer>();
}

void HistoryChartsTest::cleanupTestCase()
{
    m_server.reset();
}

// Both the local and the ClickHouse test take their rows from here, so the two are always asked
// the same questions.
void HistoryChartsTest::addQueries()
{
    QTest::addColumn<HistoryQuery>("query");
    // `hours` is the length of the range and `offset` moves its start, in seconds from
    // FixtureStart.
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
    // The Q1 calls begin only 24 h 30 min after FixtureStart, so this range has to reach past the
    // first day to find them.
    QTest::newRow("transmitter, 7 days") << query(HistorySubject::Transmitter, "Q1TX3", 0, 168);
    // From 01:30 to 07:30: six hours that touch seven clock hours, of which the first and last are
    // counted only in part.
    QTest::newRow("transmitter, 6 h cutting hours")
        << query(HistorySubject::Transmitter, "Q0TX2", 0, 6, 5400);
    QTest::newRow("reporter, 30 days") << query(HistorySubject::Reporter, "R0X3", 0, 720);
    QTest::newRow("band 20 m, 7 days") << query(HistorySubject::Band, {}, 14, 168);
    QTest::newRow("band 220, 24 h") << query(HistorySubject::Band, {}, 220, 24);
    QTest::newRow("band 6 m, 6 h") << query(HistorySubject::Band, {}, 50, 6, 3600);
    // Ends two days before the first spot. localStoreCounts looks for this row by its name, so the
    // two texts must change together.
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
    // Works both ways: the empty range must give nothing, and every other row must give something,
    // so no query passes by comparing empty with empty.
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
    // An installed server that does not start is a failure shown with its log, not a reason to
    // skip.
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->log()));
    QFETCH(HistoryQuery, query);
    // The table outlives a data row, so the first one loads the fixture and the later ones find
    // all 4500 rows there.
    if (m_server->rowCount() != fixture().size()) {
        QList<WsprRxRow> rows;
        for (const HistorySpot &spot : fixture())
            rows << rxRow(spot);
        QVERIFY(m_server->fill(rows));
    }
    const ClickHouseClient server(m_server->address());
    // The local store serves as the reference here because localStoreCounts has already held it to
    // the count made by hand.
    compareCharts(ClickHouseHistory::charts(server, query), m_store.charts(query));
}

void HistoryChartsTest::exportCopiesTheStore()
{
    if (!m_server)
        QSKIP("clickhouse-server is not installed (scripts/install-deps.sh installs it)");
    // The statement has no IF EXISTS, so the table must be there by now. The export then starts
    // from a server without it.
    QVERIFY(m_server->run(QStringLiteral("DROP TABLE wspr.rx")).ok);
    const ClickHouseClient server(m_server->address());
    // Gets one entry per batch sent. The number expected below is a division rounded up: with
    // batches of 1000, (4500 + 999) / 1000 = 5.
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
    // A store of its own, since m_store already remembers what it has exported.
    QTemporaryDir folder;
    HistoryStore store;
    QCOMPARE(store.open(folder.filePath(HistoryStore::fileName())), QString());
    // The export takes the present as an argument, so the limit for spots dated ahead does not
    // depend on the clock of the machine.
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
    // A copy of a real spot with only the date and the call changed, so the date alone can hold it
    // back.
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
    // These times run from 60 s before `now` to 420 s after it, and all 30 are expected to go: the
    // export has to accept a lead of some minutes and hold back only what is far ahead.
    const QList<HistorySpot> newer = fixtureSpots(30, now - 60, 2);
    QCOMPARE(store.store(older).added, 50);
    QCOMPARE(store.store(newer).added, 30);
    exported = ClickHouseHistory::exportStore(store, server, now);
    QCOMPARE(exported.failure, QString());
    QCOMPARE(exported.sent, qint64(80));
    // 200 from the first export and 80 from the second; the spot of 2100 is still held back.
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
    // Dated from 600 to 1200 s after the old `now`, later than the newest real spot on the server
    // (420 s after it). If the row of 2100 were taken as the newest, none of the 40 would go.
    QCOMPARE(other.store(fixtureSpots(40, now + 600, 3)).added, 40);
    exported = ClickHouseHistory::exportStore(other, server, now + 3600);
    QCOMPARE(exported.failure, QString());
    QCOMPARE(exported.sent, qint64(40));
}

void HistoryChartsTest::exportStreamsBatchesLargerThanAPiece()
{
    if (!m_server)
        QSKIP("clickhouse-server is not installed (scripts/install-deps.sh installs it)");
    QVERIFY(m_server->run(QStringLiteral("DROP TABLE wspr.rx")).ok);
    QTemporaryDir folder;
    HistoryStore store;
    QCOMPARE(store.open(folder.filePath(HistoryStore::fileName())), QString());
    // A full batch and a part: each INSERT's rows are read from the file as they go out.
    const qsizetype count = ClickHouseHistory::ExportBatch + 1234;
    QCOMPARE(store.store(fixtureSpots(int(count), FixtureStart)).added, count);
    // At seven spots every two minutes, 60 days hold 302,400 spots. A batch size beyond that would
    // date spots after `now`, and the expected number sent would no longer hold.
    const qint64 now = FixtureStart + 60 * 86400;
    const ClickHouseClient server(m_server->address());
    QList<qint64> progress;
    const ClickHouseHistory::Exported exported = ClickHouseHistory::exportStore(
        store, server, now, nullptr, [&progress](qint64 sent) { progress << sent; });
    QCOMPARE(exported.failure, QString());
    QCOMPARE(exported.sent, qint64(count));
    // Progress reports running totals, not batch sizes: the full batch first, then everything.
    QCOMPARE(progress, (QList<qint64>{ClickHouseHistory::ExportBatch, qint64(count)}));
    QCOMPARE(m_server->rowCount(), qint64(count));
    // A row sent twice in place of another would leave the row count right. Counting distinct
    // spots tells the two apart.
    const qint64 distinct =
        m_server
            ->run(QStringLiteral("SELECT count() FROM (SELECT DISTINCT time, tx_sign, "
                                 "rx_sign, band FROM wspr.rx)"))
            .body.trimmed()
            .toLongLong();
    QCOMPARE(distinct, qint64(count));
    // The place after the last batch is kept: nothing goes twice.
    QCOMPARE(ClickHouseHistory::exportStore(store, server, now).sent, 0);
}

void HistoryChartsTest::callTextCannotLeaveItsLiteral()
{
    HistoryQuery query;
    // The call ends in a single backslash. Both it and the quote must be escaped, or the literal
    // would end early or swallow its own closing quote.
    query.call = QStringLiteral("Q1' OR 1=1 --\\");
    for (const QString &statement : ClickHouseHistory::chartQueries(query))
        QVERIFY(statement.contains(QLatin1String("tx_sign = 'Q1\\' OR 1=1 --\\\\'")));
    // Returns instead of skipping, because the check of the statements above needs no server and
    // has already been made.
    if (!m_server || !m_server->isRunning())
        return;
    // With the call kept as text, the server finds no such transmitter. A literal that ended early
    // would give a syntax error or let the OR match every row.
    const HistoryCharts charts =
        ClickHouseHistory::charts(ClickHouseClient(m_server->address()), query);
    QCOMPARE(charts.failure, QString());
    QVERIFY(charts.isEmpty());
}

namespace {

// Two days of the 20 m band from 2026-12-15 00:00 UTC.
HistoryQuery twoDays()
{
    HistoryQuery query;
    query.subject = HistorySubject::Band;
    query.band = 14;
    // Falls on a full hour, so the two days cover exactly 48 clock hours, the figure the limits
    // further down rely on.
    query.from = 1797292800;
    query.to = query.from + 2 * 86400;
    return query;
}

} // namespace

void HistoryChartsTest::answerRowsOutsideTheQuestionAreDropped_data()
{
    QTest::addColumn<int>("chart");
    QTest::addColumn<QByteArray>("row");
    // -1: the answer is unreadable; otherwise the rows kept.
    QTest::addColumn<int>("kept");
    const QByteArray hour = QByteArray::number(twoDays().from + 7200);
    const QByteArray time = QByteArray::number(twoDays().from + 7300);
    QTest::newRow("counts: sound") << 0 << hour + "\t14\t12" << 1;
    QTest::newRow("counts: hour before 1970") << 0 << QByteArray("-3600\t14\t12") << 0;
    QTest::newRow("counts: hour after the range") << 0 << QByteArray("4102444800\t14\t1") << 0;
    QTest::newRow("counts: hour not on the hour") << 0 << hour + "1\t14\t1" << 0;
    QTest::newRow("counts: unknown band") << 0 << hour + "\t12345\t3" << 0;
    // 4294967310 is 2^32 + 14: cut to 32 bits it would pass for the known band 14, so the range
    // must be checked before narrowing.
    QTest::newRow("counts: band beyond int") << 0 << hour + "\t4294967310\t3" << 0;
    QTest::newRow("counts: no spots") << 0 << hour + "\t14\t0" << 0;
    QTest::newRow("counts: negative") << 0 << hour + "\t14\t-2" << 0;
    // The largest 64-bit value still reads as a number, so only its row is dropped. The next row's
    // value does not fit at all, which makes the whole answer unreadable.
    QTest::newRow("counts: beyond any count") << 0 << hour + "\t14\t9223372036854775807" << 0;
    QTest::newRow("counts: beyond 64 bits") << 0 << hour + "\t14\t99999999999999999999" << -1;
    QTest::newRow("counts: a word") << 0 << hour + "\t14\tmany" << -1;
    QTest::newRow("counts: two cells") << 0 << hour + "\t14" << -1;
    QTest::newRow("counts: four cells") << 0 << hour + "\t14\t1\t1" << -1;
    QTest::newRow("figures: sound") << 1 << hour + "\t1850\t5" << 1;
    QTest::newRow("figures: before 1970") << 1 << QByteArray("-7200\t1850\t5") << 0;
    // 70000 is above 65535, the most a UInt16 column can hold.
    QTest::newRow("figures: km beyond UInt16") << 1 << hour + "\t70000\t5" << 0;
    QTest::newRow("figures: negative partners") << 1 << hour + "\t100\t-5" << 0;
    QTest::newRow("points: sound") << 2 << time + "\t-12\t14\tQ1ABC\tQ2XYZ\t14097100\t1850" << 1;
    QTest::newRow("points: before the range")
        << 2 << QByteArray("-1\t-12\t14\tQ1ABC\tQ2XYZ\t14097100\t1850") << 0;
    QTest::newRow("points: in 2100")
        << 2 << QByteArray("4102444800\t-12\t14\tQ1ABC\tQ2XYZ\t14097100\t1850") << 0;
    QTest::newRow("points: SNR beyond Int8")
        << 2 << time + "\t300\t14\tQ1ABC\tQ2XYZ\t14097100\t1850" << 0;
    QTest::newRow("points: unknown band")
        << 2 << time + "\t-12\t777\tQ1ABC\tQ2XYZ\t14097100\t1850" << 0;
    QTest::newRow("points: a call of a megabyte")
        << 2 << time + "\t-12\t14\t" + QByteArray(1 << 20, 'Q') + "\tQ2XYZ\t14097100\t1850" << 0;
    QTest::newRow("points: six cells") << 2 << time + "\t-12\t14\tQ1ABC\tQ2XYZ\t14097100" << -1;
}

void HistoryChartsTest::answerRowsOutsideTheQuestionAreDropped()
{
    QFETCH(int, chart);
    QFETCH(QByteArray, row);
    QFETCH(int, kept);
    // The row between two sound ones, so that a drop keeps its neighbours.
    const HistoryQuery query = twoDays();
    const QByteArray hour = QByteArray::number(query.from + 3600);
    // One sound row per chart, in the order of the `chart` numbers: counts, figures, points.
    const QByteArray sound[] = {hour + "\t14\t1", hour + "\t100\t2",
                                hour + "\t-12\t14\tQ3A\tQ4B\t14097000\t10"};
    // The same sound row stands before and after the tested one, and both are expected back, so
    // the readers must not merge equal rows.
    const QByteArray body = sound[chart] + '\n' + row + '\n' + sound[chart] + '\n';
    HistoryCharts charts;
    const ClickHouseAnswers::Reading reading =
        chart == 0   ? ClickHouseAnswers::readHourBandCounts(body, query, charts.perHourBand)
        : chart == 1 ? ClickHouseAnswers::readHourFigures(body, query, charts.perHour)
                     : ClickHouseAnswers::readPoints(body, query, charts.points);
    QCOMPARE(reading.readable, kept >= 0);
    if (kept < 0)
        return;
    // Only the list of the chosen chart is filled, so the sum is the number of rows that one
    // reader kept.
    const qsizetype rows = charts.perHourBand.size() + charts.perHour.size() + charts.points.size();
    QCOMPARE(rows, 2 + kept);
    QCOMPARE(reading.dropped, qsizetype(1 - kept));
    // What is kept can be drawn: every hour of day and band has its place.
    charts.prepare();
    for (const auto &hours : charts.bandByHourOfDay())
        QVERIFY(std::accumulate(hours.begin(), hours.end(), qint64(0)) > 0);
}

void HistoryChartsTest::hugeAnswersStopAtWhatTheChartsDraw()
{
    // Each answer ten times what its chart can have, a hundred thousand band codes among them.
    const HistoryQuery query = twoDays();
    QByteArray counts;
    QByteArray figures;
    QByteArray points;
    for (int i = 0; i < 100000; ++i) {
        const QByteArray hour = QByteArray::number(query.from + (i % 48) * 3600);
        // Odd turns give band 14, even ones an unknown code that occurs only once, such as 100002
        // for i = 2.
        counts += hour + '\t' + QByteArray::number(i % 2 ? 14 : 100000 + i) + "\t3\n";
        // 480 rows are ten for each of the 48 hours.
        if (i < 480)
            figures += hour + "\t1000\t4\n";
        // Newest first, as the query orders them. 100,000 seconds back from the end stays within
        // the two days, so only the limit can cut these rows, not the range.
        points += QByteArray::number(query.to - 1 - i) + "\t-10\t14\tQ1ABC\tQ2XYZ\t14097100\t900\n";
    }
    // Each answer is paired with a piece of SQL that only its own question contains.
    ClickHouseStandin server({{QStringLiteral("count()"), counts},
                              {QStringLiteral("uniqExact"), figures},
                              {QStringLiteral("ORDER BY t DESC"), points}});
    QVERIFY(server.isRunning());
    const HistoryCharts charts =
        ClickHouseHistory::charts(ClickHouseClient(server.address()), query);
    QCOMPARE(charts.failure, QString());
    // Each question asked for no more rows than its chart draws.
    const QStringList queries = server.queries();
    QCOMPARE(queries.size(), 3);
    QVERIFY(queries.at(0).contains(
        QStringLiteral("LIMIT %1 ").arg(ClickHouseAnswers::hourBandLimit(query))));
    // The space after the number matters: without it, LIMIT 480 would match as well.
    QVERIFY(queries.at(1).contains(QStringLiteral("LIMIT 48 ")));
    QVERIFY(queries.at(2).contains(QStringLiteral("LIMIT %1 ").arg(HistoryCharts::MaxPoints)));
    // And no more were read.
    QVERIFY(charts.perHourBand.size() <= ClickHouseAnswers::hourBandLimit(query));
    QVERIFY(charts.cut);
    QCOMPARE(charts.perHour.size(), 48);
    QCOMPARE(charts.points.size(), HistoryCharts::MaxPoints);
    // Only known bands are drawn.
    QCOMPARE(charts.drawing.bands, QList<int>{14});
    QVERIFY(charts.droppedRows > 0);
}

QTEST_GUILESS_MAIN(HistoryChartsTest)
#include "tst_history_charts.moc"
