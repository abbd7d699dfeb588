// The comparison's engines over the hand-made history, the same spots on a real ClickHouse
// server, and the own receivers' decodes of wsprsim's transmissions by wsprd.
#include "compare/compare_controller.h"
#include "compare/compare_csv.h"
#include "compare/compare_pairing.h"
#include "compare/compare_sources.h"
#include "compare/compare_statements.h"
#include "compare/compare_stats.h"
#include "compare_fixture.h"
#include "history/clickhouse_client.h"
#include "history/history_store.h"
#include "support/clickhouse_server.h"
#include "support/hostile_server.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace spotmira;
using namespace spotmira::testing;

// Lets the test tables carry a CompareMode: addColumn() and QFETCH look up a column's type as a Qt
// metatype.
Q_DECLARE_METATYPE(spotmira::CompareMode)

namespace {

// The query that the tests change a part of: K1AAA against K1BBB on 20 m. It starts eight days
// before T0, so the fixture's pair from 40 days back stays outside, and it spans nine days, more
// than one week, so a server comparison has to ask twice.
CompareQuery handQuery(CompareMode mode = CompareMode::Transmitters)
{
    CompareQuery query;
    query.mode = mode;
    query.a = QStringLiteral("K1AAA");
    query.b = QStringLiteral("K1BBB");
    query.band = 14;
    query.from = T0 - 8 * 86400;
    query.to = T0 + 86400;
    return query;
}

// Gives an empty string on success and the store's own words on a failure, so callers compare it
// with QString(). The store is local and gone on return; a test then opens the same path itself
// and reads what reached the file.
QString makeHistory(const QString &path, const QList<HistorySpot> &spots)
{
    HistoryStore store;
    if (const QString failure = store.open(path); !failure.isEmpty())
        return failure;
    return store.store(spots).failure;
}

// The history's spots as rows for the server, value for value. serverGivesTheHistorysPairs()
// compares both results pair by pair, so a field left out here would show up there as a
// difference.
QList<WsprRxRow> rowsOf(const QList<HistorySpot> &spots)
{
    QList<WsprRxRow> rows;
    for (const HistorySpot &spot : spots) {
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
        rows << row;
    }
    return rows;
}

// Keeps the order of the pairs, so a test can compare with a list written by hand. The mode comes
// from the result's own query, because it decides whether the power is taken off: 4 dB raw at 37
// and 30 dBm gives -3 for transmitters and stays 4 for reporters.
QList<int> differencesOf(const CompareResult &result, bool raw)
{
    QList<int> differences;
    for (const ComparePair &pair : result.pairs)
        differences << pair.difference(result.query.mode, raw);
    return differences;
}

} // namespace

// The history tests each write the hand-made spots to a fresh SQLite file, open it again and
// compare. Their expected figures all follow from the same five pairs on 20 m, so a changed spot
// in the fixture changes the pairs, statistics, sentences and CSV expected here together.
class TestCompareEngine : public QObject {
    Q_OBJECT
private slots:
    void historyPairsCountedByHand_data();
    void historyPairsCountedByHand();
    void allBandsPairAcrossBands();
    void statsCountedByHand();
    void emptyResultsSaidInWords_data();
    void emptyResultsSaidInWords();
    void callsGoInAsParameters();
    void serverGivesTheHistorysPairs_data();
    void serverGivesTheHistorysPairs();
    void serverFailureAndHugeAnswer();
    void ownReceiversFromWsprd();
    void cancelEndsTheComparison();
    void csvHoldsEveryPair();
    // Runs after the last test and lets the shared server go there, not in the destructor of the
    // test object. If the server's test was skipped, the pointer is still null and the reset does
    // nothing.
    void cleanupTestCase() { m_server.reset(); }

private:
    // Started once, for the data rows of the server's test.
    std::unique_ptr<ClickHouseServer> m_server;
};

void TestCompareEngine::historyPairsCountedByHand_data()
{
    // For reporters the spots are swapped, so K1AAA and K1BBB become the receiving ends and the
    // former reporters the transmitters. Both rows must therefore give the same five pairs, and
    // they differ just in how the power counts.
    QTest::addColumn<CompareMode>("mode");
    QTest::addColumn<bool>("swap");
    QTest::newRow("transmitters") << CompareMode::Transmitters << false;
    QTest::newRow("reporters") << CompareMode::Reporters << true;
}

// Checks which spots pair up, their order, the differences and the spots left over. The 40 m
// spots, K1CCC and the pair from 40 days back are in the file too, and would change these lists if
// the band, call or range were not applied.
void TestCompareEngine::historyPairsCountedByHand()
{
    QFETCH(CompareMode, mode);
    QFETCH(bool, swap);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    QCOMPARE(makeHistory(path, swap ? swapped(handSpots()) : handSpots()), QString());
    HistoryStore store;
    QCOMPARE(store.open(path), QString());
    const CompareResult result = CompareSources::fromHistory(store, handQuery(mode));
    QCOMPARE(result.failure, QString());
    // Oldest first, then by band and other end.
    QStringList ends;
    // The time is shown in minutes after T0 and is the start of the two-minute slot. N1AAA's spots
    // of B at 120 s and 180 s both belong to the slot at minute 2 and make one pair there.
    for (const ComparePair &pair : result.pairs)
        ends << QStringLiteral("%1 %2").arg((pair.time - T0) / 60).arg(pair.other);
    QCOMPARE(ends, (QStringList{"0 G4XYZ", "0 W4AAA", "2 N1AAA", "2 PY1AAA", "60 G4XYZ"}));
    // SNR A - SNR B as heard; the odd minute's weaker spot of B gave way to its stronger.
    QCOMPARE(differencesOf(result, true), (QList<int>{4, -2, 4, 1, 1}));
    // G4XYZ's first pair is -10 - (-14) = 4 raw, and 4 - (37 - 30) = -3 with the power taken off.
    // For N1AAA the spot of B at 1 dB counts, 5 - 1 = 4; the one at -30 would have given 35.
    if (mode == CompareMode::Transmitters)
        // Less A's 7 dB more power.
        QCOMPARE(differencesOf(result, false), (QList<int>{-3, -9, -3, -6, -6}));
    else
        // Reporters hear the same transmission: no power to take off.
        QCOMPARE(differencesOf(result, false), (QList<int>{4, -2, 4, 1, 1}));
    // The other end's grid and the compared stations' grid are separate fields. They hold the same
    // values in both modes, although the swap moved them between the transmitter's and the
    // reporter's side of the spot.
    const ComparePair &first = result.pairs.first();
    QCOMPARE(first.otherGrid, QStringLiteral("IO91"));
    QCOMPARE(first.stationGrid, QStringLiteral("FN42"));
    QCOMPARE(first.km, 5200);
    QCOMPARE(first.powerA, 37);
    QCOMPARE(first.powerB, 30);
    // Heard only A: DL1AAA, W8AAA (and W4AAA's second spot, which had a partner before).
    QCOMPARE(result.unpartnered, (CompareUnpartnered{3, 2, 2, 2}));
}

// Without a band the query takes in 40 m as well, but a pair still needs both spots on one band.
// G4XYZ has a 40 m pair and a 20 m pair in the slot at T0, which makes six pairs instead of five.
void TestCompareEngine::allBandsPairAcrossBands()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    QCOMPARE(makeHistory(path, handSpots()), QString());
    HistoryStore store;
    QCOMPARE(store.open(path), QString());
    CompareQuery query = handQuery();
    query.band.reset();
    const CompareResult result = CompareSources::fromHistory(store, query);
    QCOMPARE(result.pairs.size(), 6);
    // 40 m comes before 20 m in the first slot.
    QCOMPARE(result.pairs.first().band, 7);
    // Both 40 m spots are at -12 dB, so the raw difference is 0 and the 7 dB of power alone make
    // it -7.
    QCOMPARE(result.pairs.first().difference(CompareMode::Transmitters, false), -7);
}

// Works the statistics out by hand from the five pairs, then checks the same pairs raw.
// CompareStats::of() takes the pairs, the mode and the raw choice, so no second comparison is
// needed for the raw figures.
void TestCompareEngine::statsCountedByHand()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    QCOMPARE(makeHistory(path, handSpots()), QString());
    HistoryStore store;
    QCOMPARE(store.open(path), QString());
    const CompareResult result = CompareSources::fromHistory(store, handQuery());
    const CompareStats stats = CompareStats::of(result.pairs, CompareMode::Transmitters, false);
    // -3, -9, -3, -6, -6: mean -5.4, median -6, s = sqrt(25.2 / 4), t(4) = 2.776.
    QCOMPARE(stats.count, 5);
    // The sum is -27 over five pairs. The squared deviations are 5.76, 12.96, 5.76, 0.36 and 0.36,
    // together 25.2, divided by 5 - 1 for the variance.
    QVERIFY(qAbs(stats.mean + 5.4) < 1e-9);
    QCOMPARE(stats.median, -6.0);
    // Half the interval is about 3.12 dB, so the mean lies between -8.5 and -2.3. The sentence
    // names B as the better one and turns the signs, which also swaps the two ends: 2.3 to 8.5.
    const double half = 2.776 * std::sqrt(25.2 / 4) / std::sqrt(5.0);
    QVERIFY(qAbs(stats.low - (-5.4 - half)) < 1e-9);
    QVERIFY(qAbs(stats.high - (-5.4 + half)) < 1e-9);
    QCOMPARE(stats.sentence(), QStringLiteral("B is 5.4 dB better (2.3 to 8.5), 5 pairs"));
    // One bin for each dB from -9 up to -3: the first holds W4AAA's -9, the fourth the two at -6
    // and the last the two at -3. Values without a pair keep a zero bin.
    QCOMPARE(stats.histogramFrom, -9);
    QCOMPARE(stats.histogram, (QList<qsizetype>{1, 0, 0, 2, 0, 0, 2}));
    // Two hours: four pairs in the first, one in the second.
    QCOMPARE(stats.hours.size(), 2);
    QCOMPARE(stats.hours.at(0).start, T0);
    // The first hour has -3, -9, -3 and -6, a sum of -21 over four pairs.
    QCOMPARE(stats.hours.at(0).mean, (CompareMean{4, -5.25}));
    QCOMPARE(stats.hours.at(1).mean, (CompareMean{1, -6}));
    // G4XYZ north-east (twice), PY1AAA south-east, W4AAA south-west, N1AAA north.
    QCOMPARE(stats.sectors[0], (CompareMean{1, -3}));
    QCOMPARE(stats.sectors[1], (CompareMean{2, -4.5}));
    QCOMPARE(stats.sectors[3], (CompareMean{1, -6}));
    QCOMPARE(stats.sectors[5], (CompareMean{1, -9}));
    for (const int empty : {2, 4, 6, 7})
        QCOMPARE(stats.sectors[size_t(empty)].count, 0);
    // 111 km; 1,500; 5,200 twice; 7,700.
    QCOMPARE(stats.rings[0], (CompareMean{1, -3}));
    QCOMPARE(stats.rings[1], (CompareMean{1, -9}));
    QCOMPARE(stats.rings[2], (CompareMean{2, -4.5}));
    QCOMPARE(stats.rings[3], (CompareMean{1, -6}));
    // Raw: 4, -2, 4, 1, 1.
    const CompareStats raw = CompareStats::of(result.pairs, CompareMode::Transmitters, true);
    QVERIFY(raw.sentence().startsWith(QLatin1String("A is 1.6 dB better (")));
    QVERIFY(raw.sentence().endsWith(QLatin1String("), 5 pairs")));
    // The edges: a ring starts at its lower limit, so 1,000 km is already ring 1. North is centred
    // on 0 degrees and reaches from 337.5 round to just below 22.5.
    QCOMPARE(CompareStats::ringOf(999), 0);
    QCOMPARE(CompareStats::ringOf(1000), 1);
    QCOMPARE(CompareStats::ringOf(6000), 3);
    QCOMPARE(CompareStats::sectorOf(337.5), 0);
    QCOMPARE(CompareStats::sectorOf(22.4), 0);
    QCOMPARE(CompareStats::sectorOf(22.5), 1);
}

// The first row asks for a call that has no spots. The second takes just the slot two hours after
// T0, where W8AAA heard A and W9AAA heard B, so both stations have spots but no reporter in
// common.
void TestCompareEngine::emptyResultsSaidInWords_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<QString>("words");
    QTest::newRow("unknown call")
        << "K9ZZZ" << T0 << T0 + 86400
        << "No spot of K9ZZZ as transmitter in this range and band: check the call.";
    QTest::newRow("no pairs in the range")
        << "K1AAA" << T0 + 7200 << T0 + 7320
        << "No pairs in this range: K1AAA and K1BBB were never heard in the same slot by the "
           "same reporter (heard only A: 1 reporters, only B: 1 (spots without a partner: 1 "
           "of A, 1 of B)).";
}

// Finding nothing is no failure: the failure text stays empty, and emptyText() makes the words
// from the result, its query and the counts of spots without a partner.
void TestCompareEngine::emptyResultsSaidInWords()
{
    QFETCH(QString, a);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(QString, words);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    QCOMPARE(makeHistory(path, handSpots()), QString());
    HistoryStore store;
    QCOMPARE(store.open(path), QString());
    CompareQuery query = handQuery();
    query.a = a;
    query.from = from;
    query.to = to;
    const CompareResult result = CompareSources::fromHistory(store, query);
    QCOMPARE(result.failure, QString());
    QCOMPARE(CompareSources::emptyText(result), words);
}

void TestCompareEngine::callsGoInAsParameters()
{
    // A call that would end a literal is no call; the statements never hold the calls.
    CompareQuery query = handQuery();
    query.a = QStringLiteral("K1A' OR 1=1 --");
    QVERIFY(query.failure().contains(QLatin1String("is not a call")));
    // The history's SQL holds the placeholders ?1 and ?2 for the calls, which are bound when it
    // runs. The server's query is plain text instead and holds the call as a quoted literal.
    const QString sql = CompareStatements::historyStatement(CompareMode::Transmitters, true);
    QVERIFY(sql.contains(QLatin1String("tx_sign = ?1")));
    QVERIFY(sql.contains(QLatin1String("tx_sign = ?2")));
    query.a = QStringLiteral("K1AAA");
    // This is a call with one backslash in it. In the server's text the backslash is doubled
    // inside the quotes, so that ClickHouse reads one again.
    query.b = QStringLiteral("K1B\\BB");
    const QString server = CompareStatements::serverQuery(query, query.from, query.to);
    QVERIFY(server.contains(QLatin1String("tx_sign = 'K1B\\\\BB'")));
    // A full outer join also returns the spots of either station without a match, which the counts
    // of unpartnered spots need.
    QVERIFY(server.contains(QLatin1String("ALL FULL OUTER JOIN")));
    QVERIFY(!server.contains(QLatin1String("EXISTS")));
}

void TestCompareEngine::serverGivesTheHistorysPairs_data()
{
    QTest::addColumn<CompareMode>("mode");
    QTest::addColumn<bool>("allBands");
    QTest::newRow("transmitters, 20 m") << CompareMode::Transmitters << false;
    QTest::newRow("transmitters, all bands") << CompareMode::Transmitters << true;
    QTest::newRow("reporters, 20 m") << CompareMode::Reporters << false;
}

// Puts the same spots on a ClickHouse server and in a history file, and runs one query on both.
// The result from the file is the expected one, so the two ways of pairing are held to the same
// rules.
void TestCompareEngine::serverGivesTheHistorysPairs()
{
    QFETCH(CompareMode, mode);
    QFETCH(bool, allBands);
    // Looked up before the server is started, so a machine without ClickHouse skips the row
    // instead of failing it.
    if (!ClickHouseServer::isInstalled())
        QSKIP("clickhouse-server is not installed");
    if (!m_server)
        m_server = std::make_unique<ClickHouseServer>();
    ClickHouseServer *server = m_server.get();
    QVERIFY2(server->isRunning(), qPrintable(server->log()));
    const QList<HistorySpot> spots =
        mode == CompareMode::Reporters ? swapped(handSpots()) : handSpots();
    QVERIFY(server->fill(rowsOf(spots)));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    QCOMPARE(makeHistory(path, spots), QString());
    HistoryStore store;
    QCOMPARE(store.open(path), QString());
    CompareQuery query = handQuery(mode);
    if (allBands)
        query.band.reset();
    const CompareResult local = CompareSources::fromHistory(store, query);
    QList<int> pages;
    const CompareResult remote =
        CompareSources::fromServer(ClickHouseClient(server->address()), query, nullptr, 0,
                                   [&pages](int page, int) { pages << page; });
    QCOMPARE(remote.failure, QString());
    // Nine days: two weeks asked.
    QCOMPARE(pages, (QList<int>{1, 2}));
    QCOMPARE(remote.pairs.size(), allBands ? 6 : 5);
    // Compares the lists as a whole, so the server's pairs must come in the history's order too.
    QCOMPARE(remote.pairs, local.pairs);
    QCOMPARE(remote.unpartnered, local.unpartnered);
    QCOMPARE(remote.dropped, 0);
}

void TestCompareEngine::serverFailureAndHugeAnswer()
{
    // As many rows as one query may bring: perhaps cut, said, and nothing shown.
    ComparePairing pairing(handQuery());
    QByteArray rows;
    // Each row has A's side filled in and B's side marked 0 with empty values, so it stands for a
    // spot of A without a partner. Exactly the limit already counts as too many, because a full
    // answer looks the same as one that was cut there.
    for (qsizetype i = 0; i < CompareStatements::ServerRowLimit; ++i)
        rows += QByteArray::number(T0 + (i % 100) * 120) +
                "\tG4XYZ\t14\t1\t-10\t37\tFN42\t0\t0\t0\t\tIO91\t5200\n";
    QVERIFY(CompareStatements::readServerAnswer(rows, T0, T0 + 86400, pairing)
                .contains(QLatin1String("reaches the limit")));
    // A new pairing, so that nothing from the rows above plays a part. This row has two fields
    // where a good one has thirteen.
    ComparePairing other(handQuery());
    QVERIFY(CompareStatements::readServerAnswer("1\t2\n", T0, T0 + 86400, other)
                .contains(QLatin1String("not readable")));
    // A server that is not there.
    const CompareResult result = CompareSources::fromServer(
        ClickHouseClient(QStringLiteral("http://127.0.0.1:9/")), handQuery(), nullptr);
    // Just the start is compared, since the rest is the network's own wording of the error.
    QVERIFY2(result.failure.startsWith(QLatin1String("The server did not answer: ")),
             qPrintable(result.failure));
    QVERIFY(result.pairs.isEmpty());
}

// The receivers' ids are the paths of their files, so the query names these as A and B. Three
// transmissions decoded on both sides make six spots and three pairs, and nothing is left without
// a partner.
void TestCompareEngine::ownReceiversFromWsprd()
{
    QTemporaryDir dir;
    const SimulatedReceivers receivers =
        simulateReceivers(dir.path(), {{"261201_0000", "K1ABC FN42 37", -12, -21},
                                       {"261201_0002", "K1ABC FN42 37", -10, -16},
                                       {"261201_0004", "G4XYZ IO91 30", -8, -15}});
    if (receivers.failure.contains(QLatin1String("not installed")))
        QSKIP(qPrintable(receivers.failure));
    QCOMPARE(receivers.failure, QString());
    QCOMPARE(receivers.spots.size(), 6);
    CompareQuery query;
    query.mode = CompareMode::Receivers;
    query.a = receivers.fileA;
    query.b = receivers.fileB;
    query.from = T0;
    query.to = T0 + 3600;
    const CompareResult result = pairReceived(receivers.spots, query);
    QCOMPARE(result.pairs.size(), 3);
    QCOMPARE(result.pairs.at(0).other, QStringLiteral("K1ABC"));
    QCOMPARE(result.pairs.at(2).other, QStringLiteral("G4XYZ"));
    QCOMPARE(result.pairs.at(2).time, T0 + 240);
    // wsprd measures what wsprsim put in to within a dB or two.
    const QList<int> sent = {9, 6, 7};
    for (qsizetype i = 0; i < sent.size(); ++i) {
        const ComparePair &pair = result.pairs.at(i);
        QVERIFY2(qAbs(pair.difference(CompareMode::Receivers, false) - sent.at(i)) <= 2,
                 qPrintable(QString::number(pair.snrA - pair.snrB)));
    }
    const CompareStats stats = CompareStats::of(result.pairs, CompareMode::Receivers, false);
    // With at most 2 dB of error on 9, 6 and 7 the mean stays above 5 dB, so A is named as the
    // better one whatever the decodes' noise.
    QVERIFY(stats.sentence().startsWith(QLatin1String("A is ")));
    QCOMPARE(result.unpartnered, CompareUnpartnered{});
}

void TestCompareEngine::cancelEndsTheComparison()
{
    // A server that takes the request and answers only after a minute: a cancel ends the
    // wait at once.
    HostileServer server({QStringLiteral("--hold"), QStringLiteral("60")});
    QVERIFY(server.isRunning());
    CompareController controller;
    controller.setServer(server.address(), {}, 0);
    QSignalSpy finished(&controller, &CompareController::finished);
    controller.compare(handQuery(), CompareController::Source::Server);
    QVERIFY(controller.isBusy());
    // Waits until the request has reached the server, so that the cancel meets a comparison
    // waiting for its answer and not one still being set up.
    QTRY_VERIFY(!server.requests().isEmpty());
    controller.cancel();
    // wait() sees signals sent after it is called, so finished has to come through the event loop
    // and not from inside cancel(). Two seconds are far below the server's hold of 60, so the
    // answer itself cannot end the wait.
    QVERIFY(finished.wait(2000));
    QCOMPARE(finished.at(0).at(0).value<CompareResult>().failure, QStringLiteral("Cancelled."));
    QVERIFY(!controller.isBusy());
}

void TestCompareEngine::csvHoldsEveryPair()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    QCOMPARE(makeHistory(path, handSpots()), QString());
    HistoryStore store;
    QCOMPARE(store.open(path), QString());
    const CompareResult result = CompareSources::fromHistory(store, handQuery());
    const QByteArray text = CompareCsv::text(result, false);
    const QList<QByteArray> lines = text.split('\n');
    // The heading, five pairs and the empty piece that split() leaves after the last line end.
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines.at(0), QByteArray("time,band,other end,grid,km,bearing,SNR A,SNR B,power A,"
                                     "power B,difference"));
    // The band is written in metres, 20, where the pair holds the code 14. The last column is the
    // difference with the power taken off, -3.
    QVERIFY2(lines.at(1).startsWith("2026-12-01 00:00,20,G4XYZ,IO91,5200,53,"), lines.at(1));
    QVERIFY(lines.at(1).endsWith(",-10,-14,37,30,-3"));
    QCOMPARE(lines.last(), QByteArray());
}

// Nothing here draws, so a QCoreApplication is enough; its event loop carries the controller's
// signals.
QTEST_GUILESS_MAIN(TestCompareEngine)
#include "tst_compare_engine.moc"
