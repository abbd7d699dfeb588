// The wspr.live source: the query text for each request form, the conversion of its
// answers into spot lines, and the fetch against a real ClickHouse server on 127.0.0.1
// beside the WSPRnet stand-in serving the same spots.
#include "acquisition/acquisition.h"
#include "acquisition/wspr_live.h"
#include "net/http_client.h"
#include "platform/clock.h"
#include "spots/run_context.h"
#include "spots/spot_table_parser.h"
#include "support/clickhouse_server.h"
#include "support/read_bytes.h"
#include "support/same_spot.h"
#include "support/standin_server.h"
#include "support/wspr_fixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(spotmira::FetchRequest)

using namespace spotmira;
using namespace spotmira::testing;

namespace {

// The twelve fields of each spot line as its readers take them, "|"-joined: the live
// listing's rows carry a mode after them, wspr.rx holds none.
QStringList spotFields(const QStringList &lines)
{
    QStringList fields;
    for (const QString &line : lines) {
        // The cells are views into the line, so each is copied with toString while the line is
        // still in reach. A line that cannot be split counts as twelve empty cells and gives
        // eleven bare separators, which keeps one entry per line and shows up in a comparison with
        // a readable line.
        const auto cells = spotCellsOf(line);
        QStringList texts;
        for (const QStringView cell : cells.value_or(std::array<QStringView, 12>{}))
            texts << cell.toString();
        fields << texts.join(QLatin1Char('|'));
    }
    return fields;
}

// In epoch seconds this is 1797328830. Less 86400 it gives DayBefore and less 604800 it gives
// WeekBefore, so the three constants have to change together. The time 1797328680 in the answers
// below lies 150 seconds earlier, at 09:58:00.
const QDateTime NowUtc(QDate(2026, 12, 15), QTime(10, 0, 30), Qt::UTC);
// NowUtc less one day, and less seven days.
constexpr qint64 DayBefore = 1797242430;
constexpr qint64 WeekBefore = 1796724030;

// The column order is a contract with the reader: tab-separated and compact JSON rows carry no
// names beside their values, so the bodies in the tests below list their ten values in this same
// order. toUnixTimestamp makes the time a plain count of seconds, free of the server's time zone.
const QString Columns = QStringLiteral("SELECT toUnixTimestamp(time), tx_sign, frequency, snr, "
                                       "drift, tx_loc, power, rx_sign, rx_loc, distance "
                                       "FROM wspr.rx WHERE ");
// The second sort key settles the order of rows that share the first. Many spots share a time, and
// without it the database could return them in any order, and the comparison with the expected
// list, which goes line by line, would not be stable.
const QString ByDate = QStringLiteral(" ORDER BY time DESC, distance DESC LIMIT ");
const QString ByDistance = QStringLiteral(" ORDER BY distance DESC, time DESC LIMIT ");
const QString Format = QStringLiteral(" FORMAT JSONCompact");
// Both ends are open. onTwoTwenty below states the same interval for the rows in memory, so a
// change to one needs the same change in the other.
const QString TwoTwentyRange = QStringLiteral("frequency > 220000000 AND frequency < 230000000");
// The range is excluded beside the codes because a 220 MHz spot may carry 222 or 220, neither of
// which is in the list; by code alone it would count as an unknown band. TwoTwentyRange has to be
// defined above this constant, as objects in one file are initialised in the order they stand.
const QString UnknownBands =
    QStringLiteral("band NOT IN (-1, 0, 1, 3, 5, 7, 10, 14, 18, 21, 24, 28, 40, 50, 70, 144, 432) "
                   "AND NOT (") +
    TwoTwentyRange + QLatin1Char(')');
// wspr.live publishes no code for 220 MHz: its spots may carry any, a published one too.
constexpr int TwoTwentyCodes[] = {222, 220, 0};

// Goes by the frequency and not by row.band, as the query does. 222028000 is inside; 220000000
// itself is not.
bool onTwoTwenty(const WsprRxRow &row)
{
    return row.frequency > 220000000 && row.frequency < 230000000;
}

// The bound is inclusive, matching the row.time >= from tests that compute the expected lines. A
// spot exactly on the bound is therefore in both or in neither.
QString since(qint64 seconds)
{
    return QStringLiteral("time >= toDateTime(%1)").arg(seconds);
}

// The source defaults to wspr.live, so a fetch test that sets only wsprLiveAddress does not
// involve WSPRnet. The two empty texts stay empty for the query tests; tests that go to a server
// set host and wsprLiveAddress on the returned form.
FetchRequest request(const QString &band, bool sortByKm, bool historical, const QString &call,
                     SpotSource source = SpotSource::WsprLive)
{
    return {QString(), band, sortByKm, historical, call, source, QString()};
}

// Typed values that would end a literal or add a statement if they reached the query as
// they stand.
const QStringList HostileCalls = {QStringLiteral("Q1'; DROP TABLE WSPR.RX; --"),
                                  QStringLiteral("Q1\\"),
                                  QStringLiteral("Q1\\'"),
                                  QStringLiteral("' OR '1'='1"),
                                  QStringLiteral("Q1ABC' OR 1=1 UNION SELECT 1 --"),
                                  QStringLiteral("Q1\" ; SELECT 1 FORMAT TSV")};

} // namespace

class TestWsprLive : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<ClickHouseServer> m_database;
    std::unique_ptr<StandinServer> m_wsprnet;
    HttpClient m_http;
    // Time stands still at NowUtc for the engine. Its query then has the same time bound as a
    // direct WsprLive::query with NowUtc, and the ten-minute limit on spots ahead of the clock
    // falls on the same second in each run.
    FixedClock m_clock{NowUtc.toLocalTime()};
    RunContext m_context;
    // Filled by the callback that acquisition() gives the engine, in the order the lines are
    // written. Tests rely on that order: the query line comes first and the result line last.
    QStringList m_log;
    // The reference for the database tests: the same list fills the table and yields the expected
    // lines. It must not change after initTestCase has filled the database, or both the expected
    // lines and the row count would disagree with the table.
    QList<WsprRxRow> m_rows;

    void needDatabase()
    {
        if (!ClickHouseServer::isInstalled())
            QSKIP("clickhouse-server is not installed (scripts/install-deps.sh installs it)");
        QVERIFY2(m_database && m_database->isRunning(),
                 qPrintable(m_database ? m_database->log() : QString()));
    }

    // The spots of one query straight from the database.
    QStringList queried(const FetchRequest &form)
    {
        // Goes around Acquisition: address and query build the request, the shared client sends it
        // and readAnswer turns the body into spots. This gives the fetch tests an independent list
        // to compare with.
        const HttpResponse answer =
            m_http.get(WsprLive::address(m_database->address(), WsprLive::query(form, NowUtc)));
        if (!answer.ok) {
            qWarning() << answer.error;
            // A failure is returned as a list of one text, not as an empty list, so it cannot pass
            // for a query that found nothing and the failed comparison shows it.
            return {QStringLiteral("failed")};
        }
        const WsprLive::Answer spots = WsprLive::readAnswer(answer.body);
        return spots.failure.isEmpty() ? linesOf(spots.spots) : QStringList{spots.failure};
    }

    std::unique_ptr<Acquisition> acquisition()
    {
        // With this context the tests expect log lines that start with 1 and a file named
        // WSPRRep1.csv. Another number here would need those expectations changed too.
        m_context = RunContext{QString(), 1, QString()};
        m_log.clear();
        auto engine = std::make_unique<Acquisition>(m_http, m_clock, m_context,
                                                    [this](const QString &line) { m_log << line; });
        // The spy is connected before the lookup starts, and wait then runs the event loop in
        // which the answer arrives. Calling wait is what lets the lookup proceed; a plain sleep
        // would block it.
        QSignalSpy finished(engine.get(), &Acquisition::lookupFinished);
        engine->lookUpPublicAddress(QStringLiteral("192.0.2.10"), m_wsprnet->url("/"));
        if (!finished.wait(20000))
            return {};
        // Drops what the lookup logged, so that a test can count lines and take the first one as
        // the fetch's own.
        m_log.clear();
        return engine;
    }

    // Fills in both addresses, so one form can serve WSPRnet, wspr.live or the fallback from the
    // first to the second. Both servers must be running, as both pointers are followed. Sorting
    // and history are off: newest spots first, from the last day.
    FetchRequest served(const QString &band, SpotSource source, const QString &call = {}) const
    {
        FetchRequest form = request(band, false, false, call, source);
        form.host = m_wsprnet->host();
        form.wsprLiveAddress = m_database->address();
        return form;
    }

    // Turns the signal-driven fetch into a plain call. No value means that the engine refused to
    // start or sent no result within 30 seconds; a fetch that ran and failed does give a value,
    // with ok false and its reason. Tests therefore check the optional first and ok after it.
    static std::optional<FetchResult> fetched(Acquisition &engine, const FetchRequest &form)
    {
        QSignalSpy finished(&engine, &Acquisition::fetchFinished);
        if (!engine.fetch(form) || !finished.wait(30000))
            return std::nullopt;
        // The spy keeps signal arguments as variants, so FetchResult has to be a registered type
        // for this conversion; initTestCase registers it.
        return finished.first().first().value<FetchResult>();
    }

    // The WSPRnet stand-in serves the 20 m spots of the last day, newest first; returns
    // how many.
    qsizetype serveTwentyMetresOnWsprnet()
    {
        // The same condition as the one-band query for 20 m: code 14 and a time from DayBefore on.
        // The extra rows that initTestCase appends carry other codes, so they cannot disturb the
        // order of this list.
        const QList<WsprRxRow> rows = [this] {
            QList<WsprRxRow> kept;
            for (const WsprRxRow &row : m_rows) {
                if (row.band == 14 && row.time >= DayBefore)
                    kept << row;
            }
            return kept;
        }();
        const QString page = m_dir.filePath(QStringLiteral("listing.htm"));
        QFile file(page);
        if (!file.open(QIODevice::WriteOnly) || file.write(listingPageOf(rows)) < 0)
            return 0;
        file.close();
        return m_wsprnet->set(QStringLiteral("listing"), page) ? rows.size() : 0;
    }

private slots:
    void initTestCase()
    {
        HttpClient::initialiseLibrary();
        qRegisterMetaType<FetchResult>();
        // From here on relative file names mean the temporary folder. init deletes the files of
        // the current directory, so this has to succeed before any test runs.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        m_wsprnet = std::make_unique<StandinServer>();
        QVERIFY(m_wsprnet->isRunning());
        // The spots are made relative to NowUtc, so that they fall on both sides of the day and
        // week bounds. The loop then gives each third row an SNR from 0 to 19: row 3 gets 3 and
        // row 21 gets 1.
        m_rows = generatedSpots(NowUtc, 6000);
        // Positive SNRs as well, which both sources write with their sign.
        for (qsizetype i = 0; i < m_rows.size(); i += 3)
            m_rows[i].snr = int(i % 20);
        // One row per hostile call, copied from an ordinary row and set 30 seconds earlier. With
        // the call really in the table, a correctly escaped query has a row to find; otherwise an
        // empty answer could not be told from a query that went wrong.
        for (int i = 0; i < HostileCalls.size(); ++i) {
            WsprRxRow row = m_rows.at(i);
            row.time -= 30;
            // Stored in capitals because the query puts the typed call in capitals and the
            // database compares texts by case.
            row.txSign = HostileCalls.at(i).toUpper();
            // On a band of their own: their texts would not survive a listing page.
            row.band = 28;
            m_rows << row;
        }
        // Thirty spots between 222028000 and 222028493 Hz, ten for each code in TwoTwentyCodes.
        // The third code, 0, is also the one the 630 m query asks for, so those ten rows belong to
        // that answer as well as to the 220 one.
        for (int i = 0; i < 30; ++i) {
            WsprRxRow row = m_rows.at(i);
            row.time -= 20;
            row.frequency = 222028000 + i * 17;
            row.band = TwoTwentyCodes[i % 3];
            m_rows << row;
        }
        if (!ClickHouseServer::isInstalled())
            return;
        m_database = std::make_unique<ClickHouseServer>();
        QVERIFY2(m_database->isRunning(), qPrintable(m_database->log()));
        // The last step, once the rows are complete: what is added to m_rows later would be in the
        // expected lines but not in the table.
        QVERIFY(m_database->fill(m_rows));
    }

    void init()
    {
        if (!m_wsprnet)
            return;
        for (const QString &name : QDir().entryList(QDir::Files))
            QFile::remove(name);
        m_wsprnet->clearRequests();
        // Undoes what the previous test set, such as an error status or a listing file that the
        // loop above has just deleted. Only the first pair names its type; the others take theirs
        // from it.
        for (const auto &[name, value] : {std::pair{"activity-lines", "250"},
                                          {"rows", "3"},
                                          {"status", "200"},
                                          {"listing", ""}})
            m_wsprnet->set(QLatin1String(name), QLatin1String(value));
    }

    void queryText_data()
    {
        QTest::addColumn<FetchRequest>("form");
        QTest::addColumn<QString>("expected");
        // The shared start of the expected texts. Between them the rows show what historical
        // changes: the time bound goes from one day to seven and the limit from 1000 to 5000.
        const QString day = Columns + since(DayBefore);
        const QString week = Columns + since(WeekBefore);
        QTest::newRow("one band by date")
            << request(QStringLiteral("20"), false, false, {})
            << day + QStringLiteral(" AND band = 14") + ByDate + QStringLiteral("1000") + Format;
        QTest::newRow("one band by distance")
            << request(QStringLiteral("40"), true, false, {})
            << day + QStringLiteral(" AND band = 7") + ByDistance + QStringLiteral("1000") + Format;
        QTest::newRow("historical band") << request(QStringLiteral("2190"), true, true, {})
                                         << week + QStringLiteral(" AND band = -1") + ByDistance +
                                                QStringLiteral("5000") + Format;
        // 630 m has the code 0, a valid code and not a sign for a missing band, so it must give a
        // condition of its own.
        QTest::newRow("630 m by its code")
            << request(QStringLiteral("630"), false, false, {})
            << day + QStringLiteral(" AND band = 0") + ByDate + QStringLiteral("1000") + Format;
        QTest::newRow("a band without a code by its frequency range")
            << request(QStringLiteral("220"), false, false, {})
            << day + QStringLiteral(" AND (") + TwoTwentyRange + QLatin1Char(')') + ByDate +
                   QStringLiteral("1000") + Format;
        QTest::newRow("all bands ignore sort and historical")
            << request(QStringLiteral("All"), true, true, {})
            << day + ByDate + QStringLiteral("1000") + Format;
        // The call is put in capitals and looked for on both sides of the spot. The sort by
        // distance asked for here has no effect, while the historical setting in the next row
        // does.
        QTest::newRow("my call as transmitter or reporter, by date")
            << request(QStringLiteral("MyCall"), true, false, QStringLiteral("q1abc/p"))
            << day + QStringLiteral(" AND (tx_sign = 'Q1ABC/P' OR rx_sign = 'Q1ABC/P')") + ByDate +
                   QStringLiteral("1000") + Format;
        QTest::newRow("my call historical")
            << request(QStringLiteral("MyCall"), false, true, QStringLiteral("Q1ABC"))
            << week + QStringLiteral(" AND (tx_sign = 'Q1ABC' OR rx_sign = 'Q1ABC')") + ByDate +
                   QStringLiteral("5000") + Format;
        QTest::newRow("unknown band") << request(QStringLiteral("u"), false, false, {})
                                      << day + QStringLiteral(" AND ") + UnknownBands + ByDate +
                                             QStringLiteral("1000") + Format;
        // A band text that is not one of the known ones takes the same path as "u": it chooses a
        // condition and is not copied into it. The expected text is therefore the same as in the
        // row above.
        QTest::newRow("typed band text never reaches the query")
            << request(QStringLiteral("20 OR 1=1; DROP TABLE wspr.rx"), false, false, {})
            << day + QStringLiteral(" AND ") + UnknownBands + ByDate + QStringLiteral("1000") +
                   Format;
        // The typed a\'; drop becomes A\\\'; DROP between the quotes: the backslash is doubled and
        // the quote gets a backslash of its own. If only the quote were escaped, the typed
        // backslash would cancel that escape and the literal would end early.
        QTest::newRow("quote and backslash in the call are escaped")
            << request(QStringLiteral("MyCall"), false, false, QStringLiteral("a\\'; drop"))
            << day +
                   QStringLiteral(" AND (tx_sign = 'A\\\\\\'; DROP' OR rx_sign = "
                                  "'A\\\\\\'; DROP')") +
                   ByDate + QStringLiteral("1000") + Format;
    }

    void queryText()
    {
        QFETCH(FetchRequest, form);
        QFETCH(QString, expected);
        // The whole text is compared, blanks included. The time is passed in and not taken from a
        // clock, which is what makes the expected bounds constant.
        QCOMPARE(WsprLive::query(form, NowUtc), expected);
        // The reader keeps as many rows as the query asks for.
        QVERIFY(expected.contains(QStringLiteral(" LIMIT %1 ").arg(WsprLive::rowLimit(form))));
    }

    void addressCarriesTheQuery_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected");
        // In each row a blank becomes %20 and a quote %27. A base that already has a question mark
        // gets the query as a further parameter after an ampersand; a second question mark would
        // make it part of the value before it.
        QTest::newRow("plain http as given")
            << QStringLiteral("http://127.0.0.1:8123/")
            << QStringLiteral("http://127.0.0.1:8123/?query=SELECT%201%20%27a%27");
        QTest::newRow("https when no scheme is given")
            << QStringLiteral("db.example.org/")
            << QStringLiteral("https://db.example.org/?query=SELECT%201%20%27a%27");
        QTest::newRow("more parameters")
            << QStringLiteral("https://db.example.org/?user=reader")
            << QStringLiteral("https://db.example.org/?user=reader&query=SELECT%201%20%27a%27");
    }

    void addressCarriesTheQuery()
    {
        QFETCH(QString, base);
        QFETCH(QString, expected);
        QCOMPARE(WsprLive::address(base, QStringLiteral("SELECT 1 'a'")), expected);
    }

    void answersBecomeSpotLines_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("expected");
        // The values follow from the rows below: 14097062 Hz is written as 14.097062 MHz, a power
        // of 37 dBm is 10^3.7 mW or 5.012 W, and 1000 km is 621 miles. SNR and power above zero
        // get a plus sign, the drift does not.
        const QStringList two = {
            QStringLiteral("2026-12-15 09:58,Q1ABC,14.097062,-21,0,AB12,+37,5.012,Q1XYZ,CD34,"
                           "1000,621,"),
            QStringLiteral("2026-12-15 09:56,Q2\\'B,7.040100,+5,-1,JO62,+23,0.200,Q\tX,IO91,8047,"
                           "5000,")};
        // The frequency arrives as a quoted text and must read like a bare number. The second call
        // holds a backslash and a quote, and the reporter a tab; the tab comes out as a blank,
        // hence the replacement in the expected line.
        QTest::newRow("compact JSON, 64-bit numbers quoted")
            << QByteArray("{\"meta\":[],\"data\":[[1797328680,\"Q1ABC\",\"14097062\",-21,0,"
                          "\"AB12\",37,\"Q1XYZ\",\"CD34\",1000],[1797328560,\"Q2\\\\'B\","
                          "\"7040100\",5,-1,\"JO62\",23,\"Q\\tX\",\"IO91\",8047]],\"rows\":2}")
            << QStringList{two.at(0), QString(two.at(1)).replace(QLatin1Char('\t'), ' ')};
        // Here the rows are objects whose keys stand in another order than the columns: rx_loc and
        // distance come first. The order has to be taken from meta, whose names also differ from
        // the selected columns, as "t" and "f" show.
        QTest::newRow("named JSON")
            << QByteArray("{\"meta\":[{\"name\":\"t\"},{\"name\":\"tx_sign\"},{\"name\":\"f\"},"
                          "{\"name\":\"snr\"},{\"name\":\"drift\"},{\"name\":\"tx_loc\"},"
                          "{\"name\":\"power\"},{\"name\":\"rx_sign\"},{\"name\":\"rx_loc\"},"
                          "{\"name\":\"distance\"}],\"data\":[{\"rx_loc\":\"CD34\","
                          "\"distance\":1000,\"t\":1797328680,\"tx_sign\":\"Q1ABC\","
                          "\"f\":\"14097062\",\"snr\":-21,\"drift\":0,\"tx_loc\":\"AB12\","
                          "\"power\":37,\"rx_sign\":\"Q1XYZ\"}]}")
            << QStringList{two.at(0)};
        // The same two spots with tab-separated escapes: a doubled backslash is one backslash, an
        // escaped quote is a quote, and the escaped tab is part of the text and does not end the
        // column.
        QTest::newRow("tab-separated, escapes read")
            << QByteArray("1797328680\tQ1ABC\t14097062\t-21\t0\tAB12\t37\tQ1XYZ\tCD34\t1000\n"
                          "1797328560\tQ2\\\\\\'B\t7040100\t5\t-1\tJO62\t23\tQ\\tX\tIO91\t8047\n")
            << QStringList{two.at(0), QString(two.at(1)).replace(QLatin1Char('\t'), ' ')};
        // The spot line is itself comma-separated, so a comma inside a call would add a cell. The
        // empty locator leaves no empty place between two commas: the power follows the drift
        // directly.
        QTest::newRow("empty cell gives no field, comma becomes a blank")
            << QByteArray("1797328680\tQ1,AB\t14097062\t-21\t0\t\t37\tQ1XYZ\tCD34\t1000\n")
            << QStringList{QStringLiteral("2026-12-15 09:58,Q1 AB,14.097062,-21,0,+37,5.012,Q1XYZ,"
                                          "CD34,1000,621,")};
        QTest::newRow("no rows") << QByteArray("{\"meta\":[],\"data\":[],\"rows\":0}")
                                 << QStringList();
    }

    void answersBecomeSpotLines()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, expected);
        // The failure is compared before the spots, so that an answer that could not be read shows
        // its reason and not just a missing list.
        const WsprLive::Answer answer = WsprLive::readAnswer(body);
        QCOMPARE(answer.failure, QString());
        QCOMPARE(linesOf(answer.spots), expected);
        // Made from the row's values, each spot is what a reading of its line gives.
        for (const Spot &spot : answer.spots)
            QCOMPARE(
                testing::spotDifference(spot, Spot::fromLine(spot.line(), SpotSource::WsprLive)),
                QString());
    }

    // One spot as each source gives it: the listing page's cells read by the listing
    // parser, and wspr.live's row in either answer form, must give the same bytes.
    void sameLineAsTheListing_data()
    {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("snr");
        QTest::addColumn<QString>("power");
        QTest::addColumn<QString>("txLoc");
        // Builds the twelve cells of the listing side with their signs already written. The values
        // after it in each row are the bare ones of wspr.live, where +23 is 23. Watts are given
        // too, since they follow from the power: 23 dBm is 0.200 W, and -5 dBm is 0.0003 W, shown
        // as 0.000.
        const auto cells = [](const char *snr, const char *power, const char *watts,
                              const char *txLoc) {
            return QStringList{QStringLiteral("2026-12-15 09:58"),
                               QStringLiteral("Q1ABC"),
                               QStringLiteral("14.097062"),
                               QLatin1String(snr),
                               QStringLiteral("-1"),
                               QLatin1String(txLoc),
                               QLatin1String(power),
                               QLatin1String(watts),
                               QStringLiteral("Q1XYZ"),
                               QStringLiteral("CD34"),
                               QStringLiteral("1000"),
                               QStringLiteral("621")};
        };
        QTest::newRow("positive SNR and power") << cells("+1", "+23", "0.200", "AB12") << "1"
                                                << "23"
                                                << "AB12";
        QTest::newRow("two-digit positives") << cells("+23", "+37", "5.012", "AB12") << "23"
                                             << "37"
                                             << "AB12";
        QTest::newRow("zero SNR and power") << cells("0", "0", "0.001", "AB12") << "0"
                                            << "0"
                                            << "AB12";
        QTest::newRow("negative SNR and power") << cells("-5", "-5", "0.000", "AB12") << "-5"
                                                << "-5"
                                                << "AB12";
        QTest::newRow("empty locator cell") << cells("-28", "+60", "1000.000", "") << "-28"
                                            << "60"
                                            << "";
    }

    void sameLineAsTheListing()
    {
        QFETCH(QStringList, listed);
        QFETCH(QString, snr);
        QFETCH(QString, power);
        QFETCH(QString, txLoc);
        // The twelve cells of a spot, as an older listing page's row gave them: wspr.rx
        // holds no mode to stand after them.
        const QString expected = ParseSpotRow(listingRowLine(listed, true, true));
        // The markers are out of number order on purpose: the arguments are SNR, power and
        // locator, but the locator's column stands before the power's. The JSON text below uses
        // the same numbering.
        const QString tsv = QStringLiteral("1797328680\tQ1ABC\t14097062\t%1\t-1\t%3\t%2\tQ1XYZ\t"
                                           "CD34\t1000\n")
                                .arg(snr, power, txLoc);
        const QString json = QStringLiteral("{\"meta\":[],\"data\":[[1797328680,\"Q1ABC\","
                                            "\"14097062\",%1,-1,\"%3\",%2,\"Q1XYZ\",\"CD34\","
                                            "1000]],\"rows\":1}")
                                 .arg(snr, power, txLoc);
        for (const QString &body : {tsv, json}) {
            const WsprLive::Answer answer = WsprLive::readAnswer(body.toUtf8());
            QCOMPARE(answer.failure, QString());
            QCOMPARE(linesOf(answer.spots), QStringList{expected});
        }
    }

    // A value out of its column's range or of the wrong type leaves its row out; the rows
    // around it stay.
    void unfitValuesLeaveTheirRowOut_data()
    {
        QTest::addColumn<QByteArray>("body");
        // The row under test stands between two copies of this good one. Two spots in the answer
        // then prove that the reader went on after the unfit row, which a bad row at the end would
        // not show.
        const QByteArray good = "[1797328680,\"Q1ABC\",\"14097062\",-21,0,\"AB12\",37,\"Q1XYZ\","
                                "\"CD34\",1000]";
        const auto json = [&good](const char *row) {
            return QByteArray("{\"meta\":[],\"data\":[") + good + ',' + row + ',' + good + "]}";
        };
        const auto tsv = [](const char *row) {
            const QByteArray line =
                "1797328680\tQ1ABC\t14097062\t-21\t0\tAB12\t37\tQ1XYZ\tCD34\t1000\n";
            return line + row + '\n' + line;
        };
        QTest::newRow("time 1e300") << json("[1e300,\"Q2\",\"14097062\",-21,0,\"AB12\",37,"
                                            "\"Q1XYZ\",\"CD34\",1000]");
        QTest::newRow("time before 1970") << json("[-60,\"Q2\",\"14097062\",-21,0,\"AB12\",37,"
                                                  "\"Q1XYZ\",\"CD34\",1000]");
        // 253402300800 is the first second of the year 10000. One second less is still accepted,
        // as boundaryValuesAreKept shows.
        QTest::newRow("time past the year 9999")
            << json("[253402300800,\"Q2\",\"14097062\",-21,0,\"AB12\",37,\"Q1XYZ\",\"CD34\","
                    "1000]");
        QTest::newRow("frequency -1e300")
            << json("[1797328680,\"Q2\",-1e300,-21,0,\"AB12\",37,\"Q1XYZ\",\"CD34\",1000]");
        // The magnitude of this number does not fit a signed 64-bit integer, so it is an edge case
        // for any reading that takes the digits first and the sign after.
        QTest::newRow("frequency the lowest 64-bit number")
            << json("[1797328680,\"Q2\",\"-9223372036854775808\",-21,0,\"AB12\",37,\"Q1XYZ\","
                    "\"CD34\",1000]");
        QTest::newRow("frequency past 64 bits")
            << json("[1797328680,\"Q2\",\"99999999999999999999\",-21,0,\"AB12\",37,\"Q1XYZ\","
                    "\"CD34\",1000]");
        QTest::newRow("frequency a word") << json("[1797328680,\"Q2\",\"fast\",-21,0,\"AB12\",37,"
                                                  "\"Q1XYZ\",\"CD34\",1000]");
        QTest::newRow("SNR 128") << json("[1797328680,\"Q2\",\"14097062\",128,0,\"AB12\",37,"
                                         "\"Q1XYZ\",\"CD34\",1000]");
        // A fraction is refused, not rounded. A whole number written with a fraction, such as
        // -21.0, is accepted in fullGrammarReadsAlike.
        QTest::newRow("SNR a fraction") << json("[1797328680,\"Q2\",\"14097062\",-2.5,0,\"AB12\","
                                                "37,\"Q1XYZ\",\"CD34\",1000]");
        QTest::newRow("drift a truth value") << json("[1797328680,\"Q2\",\"14097062\",-21,true,"
                                                     "\"AB12\",37,\"Q1XYZ\",\"CD34\",1000]");
        QTest::newRow("power -129") << json("[1797328680,\"Q2\",\"14097062\",-21,0,\"AB12\",-129,"
                                            "\"Q1XYZ\",\"CD34\",1000]");
        // A null is unfit for a number but not for a text: a null call or locator reads as an
        // empty one and its row stays.
        QTest::newRow("power missing") << json("[1797328680,\"Q2\",\"14097062\",-21,0,\"AB12\","
                                               "null,\"Q1XYZ\",\"CD34\",1000]");
        QTest::newRow("distance 65536") << json("[1797328680,\"Q2\",\"14097062\",-21,0,\"AB12\","
                                                "37,\"Q1XYZ\",\"CD34\",65536]");
        QTest::newRow("call a number") << json("[1797328680,7,\"14097062\",-21,0,\"AB12\",37,"
                                               "\"Q1XYZ\",\"CD34\",1000]");
        QTest::newRow("locator a list") << json("[1797328680,\"Q2\",\"14097062\",-21,0,[1],37,"
                                                "\"Q1XYZ\",\"CD34\",1000]");
        QTest::newRow("tab-separated SNR a word")
            << tsv("1797328680\tQ2\t14097062\tloud\t0\tAB12\t37\tQ1XYZ\tCD34\t1000");
        QTest::newRow("tab-separated time 1e300")
            << tsv("1e300\tQ2\t14097062\t-21\t0\tAB12\t37\tQ1XYZ\tCD34\t1000");
        QTest::newRow("tab-separated distance empty")
            << tsv("1797328680\tQ2\t14097062\t-21\t0\tAB12\t37\tQ1XYZ\tCD34\t");
    }

    void unfitValuesLeaveTheirRowOut()
    {
        QFETCH(QByteArray, body);
        const QString line = QStringLiteral("2026-12-15 09:58,Q1ABC,14.097062,-21,0,AB12,+37,5.012,"
                                            "Q1XYZ,CD34,1000,621,");
        const WsprLive::Answer answer = WsprLive::readAnswer(body);
        // An unfit value is no failure of the answer: the row is counted in dropped and the
        // failure stays empty. A row with too few columns is treated differently and fails the
        // whole answer, see unreadableAnswersFail.
        QCOMPARE(answer.failure, QString());
        QCOMPARE(linesOf(answer.spots), (QStringList{line, line}));
        QCOMPARE(answer.dropped, 1);
    }

    // A spot made from a row's values is the spot a reading of its line gives, also where an
    // empty text leaves a cell out and moves the later ones: a compound call's missing grid
    // is told by the listing's rule (the distance stays the distance); other gaps move the
    // cells as the listing's own lines with such a gap are read.
    void spotsFromValuesReadAsTheirLines_data()
    {
        QTest::addColumn<QString>("txSign");
        QTest::addColumn<QString>("txLoc");
        QTest::addColumn<QString>("rxSign");
        QTest::addColumn<QString>("rxLoc");
        QTest::addColumn<bool>("understood");
        QTest::addColumn<int>("km");
        // The last two values are what the spot must report: whether its cells were understood,
        // and its distance in km.
        QTest::newRow("every text") << "Q1ABC"
                                    << "IO91"
                                    << "Q1XYZ"
                                    << "JN45" << true << 1234;
        QTest::newRow("no grid") << "PJ4/K1ABC"
                                 << ""
                                 << "Q1XYZ"
                                 << "JN45" << true << 1234;
        QTest::newRow("grid of no letter") << "Q1ABC"
                                           << "91IO"
                                           << "Q1XYZ"
                                           << "JN45" << false << 1234;
        QTest::newRow("no call") << ""
                                 << "IO91"
                                 << "Q1XYZ"
                                 << "JN45" << true << 1234;
        // With this cell gone the later ones move up by one, and the place of the km now holds the
        // miles: 1234 km are 766.8 miles, written as 767. That is why the expected distance
        // differs here and the spot is not understood.
        QTest::newRow("no reporter's grid") << "Q1ABC"
                                            << "IO91"
                                            << "Q1XYZ"
                                            << "" << false << 767;
        QTest::newRow("blanks around") << " Q1ABC"
                                       << "IO91 "
                                       << "Q1XYZ"
                                       << "JN45" << true << 1234;
    }
    void spotsFromValuesReadAsTheirLines()
    {
        QFETCH(QString, txSign);
        QFETCH(QString, txLoc);
        QFETCH(QString, rxSign);
        QFETCH(QString, rxLoc);
        // The values go in with the numbers first and the texts after them: time, frequency, SNR,
        // drift, power, distance, then calls and locators. This is not the column order of the
        // query.
        const std::optional<Spot> spot = WsprLive::spotOf(
            {1797328680, 14097062, -21, 0, 37, 1234, txSign, txLoc, rxSign, rxLoc});
        QVERIFY(spot);
        QCOMPARE(testing::spotDifference(*spot, Spot::fromLine(spot->line(), SpotSource::WsprLive)),
                 QString());
        QFETCH(bool, understood);
        QCOMPARE(spot->understood(), understood);
        QFETCH(int, km);
        // A spot without a distance gives -1, which none of the rows expects, so a missing value
        // fails the comparison.
        QCOMPARE(spot->km().value_or(-1), km);
    }

    // An answer that needs JSON's full grammar (escapes, a number written with a fraction or
    // an exponent) reads to the same spots as its plain form.
    void fullGrammarReadsAlike()
    {
        const QByteArray plain = "{\"meta\":[],\"data\":[[1797328680,\"Q1ABC\",\"14097062\",-21,0,"
                                 "\"AB12\",37,\"Q1XYZ\",\"CD34\",1000]],\"rows\":1}";
        const QByteArray full = "{\"meta\":[],\"data\":[[1.79732868e9,\"Q1\\u0041BC\",\"14097062\","
                                "-21.0,0,\"AB12\",37,\"Q1XYZ\",\"CD34\",1000]],\"rows\":1e0}";
        const WsprLive::Answer expected = WsprLive::readAnswer(plain);
        const WsprLive::Answer answer = WsprLive::readAnswer(full);
        // Both readings could agree on nothing at all, so the plain form is first shown to give
        // its one spot.
        QCOMPARE(expected.spots.size(), 1);
        QCOMPARE(answer.failure, QString());
        QCOMPARE(linesOf(answer.spots), linesOf(expected.spots));
        QCOMPARE(testing::spotDifference(answer.spots.first(), expected.spots.first()), QString());
        // Broken after its rows, the answer gives none.
        const WsprLive::Answer broken = WsprLive::readAnswer(plain + "x");
        QVERIFY(!broken.failure.isEmpty());
        QVERIFY(broken.spots.isEmpty());
    }

    // A compact answer's rows read as the full grammar reads them, whether their values take
    // the plain row's shortcut or not: quoted numbers with leading zeros, blanks between the
    // values, texts that need cleaning, a row left out.
    void compactRowsReadAsTheFullGrammar_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::newRow("plain") << QByteArray("[1797328680,\"Q1ABC\",\"14097062\",-21,0,\"AB12\","
                                             "37,\"Q1XYZ\",\"CD34\",1000]");
        // The leading zeros stretch the quoted numbers beyond their usual length without changing
        // them: 000000000014097062 is still 14097062, and 01000 km is 1000.
        QTest::newRow("quoted with leading zeros")
            << QByteArray("[\"1797328680\",\"Q1ABC\",\"000000000014097062\",\"0021\",0,"
                          "\"AB12\",\"37\",\"Q1XYZ\",\"CD34\",\"01000\"]");
        QTest::newRow("blanks between values")
            << QByteArray("[ 1797328680 ,\n\"Q1ABC\"\t, \"14097062\" , -21 , 0 , \"AB12\" , 37 "
                          ", \"Q1XYZ\" , \"CD34\" , 1000 ]");
        QTest::newRow("text with a comma")
            << QByteArray("[1797328680,\"Q1,AB\",\"14097062\",-21,0,\"AB12\",37,\"Q1XYZ\","
                          "\"CD34\",1000]");
        QTest::newRow("text with blanks round it")
            << QByteArray("[1797328680,\" Q1ABC\",\"14097062\",-21,0,\"AB12 \",37,\"Q1 XYZ\","
                          "\"CD34\",1000]");
        QTest::newRow("empty text") << QByteArray("[1797328680,\"Q1ABC\",\"14097062\",-21,0,\"\","
                                                  "37,\"Q1XYZ\",\"CD34\",1000]");
        QTest::newRow("null text") << QByteArray("[1797328680,\"Q1ABC\",\"14097062\",-21,0,null,"
                                                 "37,\"Q1XYZ\",\"CD34\",1000]");
        QTest::newRow("quoted negative SNR")
            << QByteArray("[1797328680,\"Q1ABC\",\"14097062\",\"-21\",0,\"AB12\",37,\"Q1XYZ\","
                          "\"CD34\",1000]");
        QTest::newRow("quoted blank") << QByteArray("[1797328680,\"Q1ABC\",\" 14097062\",-21,0,"
                                                    "\"AB12\",37,\"Q1XYZ\",\"CD34\",1000]");
        QTest::newRow("distance out of range")
            << QByteArray("[1797328680,\"Q1ABC\",\"14097062\",-21,0,\"AB12\",37,\"Q1XYZ\","
                          "\"CD34\",65536]");
        QTest::newRow("eleven values") << QByteArray("[1797328680,\"Q1ABC\",\"14097062\",-21,0,"
                                                     "\"AB12\",37,\"Q1XYZ\",\"CD34\",1000,1]");
    }
    void compactRowsReadAsTheFullGrammar()
    {
        QFETCH(QByteArray, row);
        const QByteArray good = "[1797328560,\"Q2ABC\",\"7040100\",5,-1,\"JO62\",23,\"Q2XYZ\","
                                "\"IO91\",8047]";
        const QByteArray rows = "{\"meta\":[],\"data\":[" + good + ',' + row + ',' + good + "],";
        // The same rows are read twice and the two readings compared with each other, not with a
        // fixed text. A row that is refused is therefore also a valid case: it has to be refused,
        // or fail the answer, in both readings alike.
        const WsprLive::Answer plain = WsprLive::readAnswer(rows + "\"rows\":3}");
        // A count with an exponent needs the full grammar: the document is parsed whole.
        const WsprLive::Answer full = WsprLive::readAnswer(rows + "\"rows\":3e0}");
        QCOMPARE(plain.failure, full.failure);
        QCOMPARE(plain.dropped, full.dropped);
        // This comparison also guards the loop: when the lists differ it ends the test, so the
        // index is within both lists below.
        QCOMPARE(linesOf(plain.spots), linesOf(full.spots));
        for (qsizetype i = 0; i < plain.spots.size(); ++i)
            QCOMPARE(testing::spotDifference(plain.spots[i], full.spots[i]), QString());
    }

    // The values at the ends of each range are kept.
    void boundaryValuesAreKept()
    {
        // The power of 127 dBm is 10^12.7 mW, or 5011872336.273 W, and 65535 km are 40722 miles.
        // In the second row the empty locator and the null reporter leave their cells out, so its
        // line has two cells fewer. The drift of 127 has no plus sign, unlike the SNR.
        const WsprLive::Answer answer = WsprLive::readAnswer(
            "{\"meta\":[],\"data\":[[253402300799,\"Q2\",\"999999999999\",127,-128,\"AB12\",-128,"
            "\"Q1XYZ\",\"CD34\",65535],[0,\"Q2\",0,-128,127,\"\",127,null,\"CD34\",0]]}");
        QCOMPARE(answer.dropped, 0);
        QCOMPARE(linesOf(answer.spots),
                 (QStringList{QStringLiteral("9999-12-31 23:59,Q2,999999.999999,+127,-128,AB12,"
                                             "-128,0.000,Q1XYZ,CD34,65535,40722,"),
                              QStringLiteral("1970-01-01 00:00,Q2,0.000000,-128,127,+127,"
                                             "5011872336.273,CD34,0,0,")}));
    }

    // A server that sends more rows than the query asked for: the rows past the limit are
    // not read.
    void readingStopsAtTheLimit_data()
    {
        QTest::addColumn<QByteArray>("body");
        QByteArray json = "{\"meta\":[],\"data\":[";
        QByteArray tsv;
        for (int i = 0; i < 30; ++i) {
            // The rows are a minute apart, counting back from 09:58, so a spot's time tells which
            // row it came from.
            json += QByteArray(i ? "," : "") + "[" + QByteArray::number(1797328680 - i * 60) +
                    ",\"Q1ABC\",\"14097062\",-21,0,\"AB12\",37,\"Q1XYZ\",\"CD34\",1000]";
            tsv += QByteArray::number(1797328680 - i * 60) +
                   "\tQ1ABC\t14097062\t-21\t0\tAB12\t37\tQ1XYZ\tCD34\t1000\n";
        }
        QTest::newRow("JSON") << json + "]}";
        QTest::newRow("tab-separated") << tsv;
        // A row of the wrong width past the limit is never looked at.
        QTest::newRow("tab-separated, a short row past the limit") << tsv + "1\t2\n";
    }

    void readingStopsAtTheLimit()
    {
        QFETCH(QByteArray, body);
        // The limit is 12 and there is no cancel flag. Rows are kept from the start of the answer,
        // so the last one is number 11, eleven minutes before 09:58, which is the 09:47 checked
        // below.
        const WsprLive::Answer answer = WsprLive::readAnswer(body, {12, nullptr});
        QCOMPARE(answer.failure, QString());
        QCOMPARE(answer.spots.size(), 12);
        QCOMPARE(answer.spots.first().line(),
                 QStringLiteral("2026-12-15 09:58,Q1ABC,14.097062,-21,0,"
                                "AB12,+37,5.012,Q1XYZ,CD34,1000,621,"));
        QVERIFY(answer.spots.last().line().startsWith(QStringLiteral("2026-12-15 09:47,")));
    }

    void cancelledReadingEnds()
    {
        // The flag is set before the reading starts, and the limit of 1000 is far above the single
        // row, so cancelling is the one thing that can stop it. The result has a failure text,
        // which keeps a cancelled reading apart from an empty table. Both answer forms are tried.
        const std::atomic_bool cancelled{true};
        for (const QByteArray &body :
             {QByteArray("{\"meta\":[],\"data\":[[1797328680,\"Q1ABC\",\"14097062\",-21,0,"
                         "\"AB12\",37,\"Q1XYZ\",\"CD34\",1000]]}"),
              QByteArray("1797328680\tQ1ABC\t14097062\t-21\t0\tAB12\t37\tQ1XYZ\tCD34\t1000\n")}) {
            const WsprLive::Answer answer = WsprLive::readAnswer(body, {1000, &cancelled});
            QVERIFY(!answer.failure.isEmpty());
            QVERIFY(answer.spots.isEmpty());
        }
    }

    void unreadableAnswersFail_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("broken JSON") << QByteArray("{\"data\":[[1,2");
        // Three columns where ten are expected. Without the right width the reader cannot tell
        // which value is which, so the whole answer fails and not just the row. The HTML page
        // below fails in the same way, as a row of one column.
        QTest::newRow("short row") << QByteArray("1797328680\tQ1ABC\t14097062\n");
        QTest::newRow("an HTML page") << QByteArray("<html><body>Gateway</body></html>\n");
    }

    void unreadableAnswersFail()
    {
        QFETCH(QByteArray, body);
        const WsprLive::Answer answer = WsprLive::readAnswer(body);
        QVERIFY(!answer.failure.isEmpty());
        QVERIFY(answer.spots.isEmpty());
    }

    void databaseAnswersEachForm_data()
    {
        QTest::addColumn<FetchRequest>("form");
        QTest::addColumn<QStringList>("expected");
        // Data functions run after initTestCase, so the rows are complete here. Each expected list
        // is computed from them by a condition written in C++, apart from the SQL that it checks.
        const QList<WsprRxRow> &rows = m_rows;
        const auto within = [](qint64 from) {
            return [from](const WsprRxRow &row) { return row.time >= from; };
        };
        const auto band = [](int code, qint64 from) {
            return
                [code, from](const WsprRxRow &row) { return row.band == code && row.time >= from; };
        };
        // What no band of the selector asks for: 22 m, not 220 whatever its code.
        const auto unknown = [](qint64 from) {
            return [from](const WsprRxRow &row) {
                return row.band == 13 && !onTwoTwenty(row) && row.time >= from;
            };
        };
        // The distance and date arguments of the calls below follow the query's rules, not the
        // form's switches: for a call or for all bands the lines are expected by date even where
        // the form asks for distance.
        const auto call = [](const QString &sign, qint64 from) {
            return [sign, from](const WsprRxRow &row) {
                return (row.txSign == sign || row.rxSign == sign) && row.time >= from;
            };
        };
        // Both switches are on, yet the expected lines are by date, from one day and at most 1000,
        // because the query ignores them for all bands.
        QTest::newRow("all bands: the newest 1000")
            << request(QStringLiteral("All"), true, true, {})
            << expectedSpotLines(rows, within(DayBefore), false, 1000);
        QTest::newRow("20 m by date") << request(QStringLiteral("20"), false, false, {})
                                      << expectedSpotLines(rows, band(14, DayBefore), false, 1000);
        QTest::newRow("40 m by distance")
            << request(QStringLiteral("40"), true, false, {})
            << expectedSpotLines(rows, band(7, DayBefore), true, 1000);
        QTest::newRow("20 m historical: seven days, not eight")
            << request(QStringLiteral("20"), false, true, {})
            << expectedSpotLines(rows, band(14, WeekBefore), false, 5000);
        QTest::newRow("2190 m") << request(QStringLiteral("2190"), false, false, {})
                                << expectedSpotLines(rows, band(-1, DayBefore), false, 1000);
        QTest::newRow("220 whatever its code")
            << request(QStringLiteral("220"), false, false, {})
            << expectedSpotLines(
                   rows,
                   [](const WsprRxRow &row) { return onTwoTwenty(row) && row.time >= DayBefore; },
                   false, 1000);
        QTest::newRow("630 m") << request(QStringLiteral("630"), false, false, {})
                               << expectedSpotLines(rows, band(0, DayBefore), false, 1000);
        QTest::newRow("unknown band: 22 m")
            << request(QStringLiteral("u"), false, false, {})
            << expectedSpotLines(rows, unknown(DayBefore), false, 1000);
        QTest::newRow("my call sent and heard")
            << request(QStringLiteral("MyCall"), true, false, QStringLiteral("q1abc"))
            << expectedSpotLines(rows, call(QStringLiteral("Q1ABC"), DayBefore), false, 1000);
        QTest::newRow("my call historical")
            << request(QStringLiteral("MyCall"), false, true, QStringLiteral("Q1ABC"))
            << expectedSpotLines(rows, call(QStringLiteral("Q1ABC"), WeekBefore), false, 5000);
        // The typed text is expected to match as a plain call, in capitals, and so to find the row
        // that initTestCase planted for it.
        for (const QString &hostile : HostileCalls)
            QTest::addRow("typed call %s", qPrintable(hostile))
                << request(QStringLiteral("MyCall"), false, false, hostile)
                << expectedSpotLines(rows, call(hostile.toUpper(), DayBefore), false, 1000);
        QTest::addRow("typed band text")
            << request(QStringLiteral("20' OR 1=1; DROP TABLE wspr.rx"), false, false, {})
            << expectedSpotLines(rows, unknown(DayBefore), false, 1000);
    }

    void databaseAnswersEachForm()
    {
        needDatabase();
        QFETCH(FetchRequest, form);
        QFETCH(QStringList, expected);
        // An empty expectation would also be met by a query that finds nothing for the wrong
        // reason, so each form must have at least one row to find.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(queried(form), expected);
        // Nothing typed changed the table.
        QCOMPARE(m_database->rowCount(), qint64(m_rows.size()));
    }

    void sameSpotsAsWsprnet()
    {
        needDatabase();
        // The count has to stay within the 1000 rows that a one-band query asks for, as the size
        // check below compares it with what wspr.live returned.
        const qsizetype count = serveTwentyMetresOnWsprnet();
        QVERIFY(count > 200);
        auto engine = acquisition();
        QVERIFY(engine);
        const auto fromWsprnet =
            fetched(*engine, served(QStringLiteral("20"), SpotSource::Wsprnet));
        QVERIFY(fromWsprnet && fromWsprnet->ok);
        QCOMPARE(fromWsprnet->source, SpotSource::Wsprnet);
        // Read before the second fetch, which writes to the same file name. The file is then
        // removed, so that the one found afterwards can only come from wspr.live.
        const QByteArray wsprnetCsv = [] {
            QFile csv(QStringLiteral("WSPRRep1.csv"));
            return csv.open(QIODevice::ReadOnly) ? csv.readAll() : QByteArray();
        }();
        QFile::remove(QStringLiteral("WSPRRep1.csv"));
        m_wsprnet->clearRequests();
        m_log.clear();

        const auto fromLive = fetched(*engine, served(QStringLiteral("20"), SpotSource::WsprLive));
        QVERIFY(fromLive && fromLive->ok);
        QVERIFY(fromLive->parsed);
        QCOMPARE(fromLive->source, SpotSource::WsprLive);
        QCOMPARE(linesOf(*fromLive->spots).size(), count);
        // Compared by their twelve fields, since the listing's lines have a mode at the end. The
        // order counts too: both lists are newest first.
        QCOMPARE(spotFields(linesOf(*fromLive->spots)), spotFields(linesOf(*fromWsprnet->spots)));
        QCOMPARE(fromLive->band, QStringLiteral("20"));
        // The ".csv" file holds the same spots; WSPRnet is not asked at all.
        QFile csv(QStringLiteral("WSPRRep1.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const auto csvLines = [](const QByteArray &bytes) {
            return QString::fromLatin1(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        };
        QCOMPARE(spotFields(csvLines(csv.readAll())), spotFields(csvLines(wsprnetCsv)));
        QCOMPARE(m_wsprnet->requestPaths(), QStringList());
        QCOMPARE(m_log.size(), 2);
        // The first line holds the address and the full query. The expected text is built with the
        // engine's own clock, so the time bound is the same to the second.
        QCOMPARE(m_log.first(),
                 QStringLiteral("1: wspr.live ") + m_database->address() + QStringLiteral(" : ") +
                     WsprLive::query(served(QStringLiteral("20"), SpotSource::WsprLive),
                                     m_clock.nowUtc()));
        QCOMPARE(m_log.last(), QStringLiteral("1 wspr.live result: %1").arg(count));
    }

    void fallbackFollowsAWsprnetFailure_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("failure");
        QTest::newRow("error status") << QStringLiteral("status") << QStringLiteral("503")
                                      << QStringLiteral("The requested URL returned error: 503");
        QTest::newRow("activity page too short")
            << QStringLiteral("activity-lines") << QStringLiteral("150")
            << QStringLiteral("WSPRnet's activity page is too short (150 lines): WSPRnet is not "
                              "answering in full");
        // Shared by two rows: a table with no rows in it and a page with no table at all are
        // reported alike.
        const QString noTable =
            QStringLiteral("WSPRnet's page has no spot table (its format may have changed)");
        QTest::newRow("table without rows")
            << QStringLiteral("rows") << QStringLiteral("0") << noTable;
        // Outside the folder that each test empties first.
        QDir(m_dir.path()).mkpath(QStringLiteral("served"));
        // The setting takes the path of the file to serve, so the page must still exist when its
        // row runs. This function runs once for all rows, while init empties the folder before
        // each of them.
        const QString portal = m_dir.filePath(QStringLiteral("served/portal.htm"));
        QFile page(portal);
        if (page.open(QIODevice::WriteOnly))
            page.write(QByteArray("<html><head><title>Welcome</title></head><body>\r\n") +
                       QByteArray("<p>News of the day</p>\r\n").repeated(150) +
                       "</body></html>\r\n");
        QTest::newRow("portal page") << QStringLiteral("listing") << portal << noTable;
    }

    void fallbackFollowsAWsprnetFailure()
    {
        needDatabase();
        QFETCH(QString, setting);
        QFETCH(QString, value);
        QFETCH(QString, failure);
        auto engine = acquisition();
        QVERIFY(engine);
        // Set after acquisition(), so that the address lookup runs with the normal settings and
        // just the fetches meet the failure.
        QVERIFY(m_wsprnet->set(setting, value));

        // WSPRnet alone: the failure stands.
        const auto alone = fetched(*engine, served(QStringLiteral("MyCall"), SpotSource::Wsprnet,
                                                   QStringLiteral("Q1ABC")));
        QVERIFY(alone);
        QVERIFY(!alone->ok);
        QCOMPARE(alone->failure, failure);
        QVERIFY(alone->spots->isEmpty());

        const auto result =
            fetched(*engine, served(QStringLiteral("MyCall"), SpotSource::WsprnetThenWsprLive,
                                    QStringLiteral("Q1ABC")));
        QVERIFY(result);
        // The fallback counts as a success, with wspr.live as its source, but the reason why
        // WSPRnet failed is kept in wsprnetFailure. The same text was the failure of the fetch
        // without a fallback.
        QVERIFY(result->ok);
        QCOMPARE(result->source, SpotSource::WsprLive);
        QCOMPARE(result->wsprnetFailure, failure);
        QCOMPARE(result->band, QStringLiteral("MyCall"));
        // The expected lines come straight from the database by the same form, so the fallback
        // must have carried the call and the band over to the second source.
        QCOMPARE(linesOf(*result->spots),
                 queried(request(QStringLiteral("MyCall"), false, false, QStringLiteral("Q1ABC"))));
        QVERIFY(!linesOf(*result->spots).isEmpty());
        QCOMPARE(m_log.last(),
                 QStringLiteral("1 wspr.live result: %1").arg(linesOf(*result->spots).size()));
    }

    void leftOutRowsAreCountedInTheLog()
    {
        if (!m_wsprnet)
            QSKIP("the stand-in did not start");
        auto engine = acquisition();
        QVERIFY(engine);
        const QString answer = m_dir.filePath(QStringLiteral("answer.json"));
        QFile file(answer);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One good row and two unfit ones: a time of 1e300, and a frequency of 1e19, which is past
        // the signed 64-bit limit of about 9.2e18.
        file.write("{\"meta\":[],\"data\":[[1797328680,\"Q1ABC\",\"14097062\",-21,0,\"AB12\",37,"
                   "\"Q1XYZ\",\"CD34\",1000],[1e300,\"Q2\",\"1\",0,0,\"\",0,\"\",\"\",0],"
                   "[1797328680,\"Q3\",1e19,0,0,\"\",0,\"\",\"\",0]]}");
        file.close();
        QVERIFY(m_wsprnet->set(QStringLiteral("listing"), answer));
        FetchRequest form = request(QStringLiteral("20"), false, false, {});
        // The stand-in answers every listing path with the file.
        form.wsprLiveAddress = m_wsprnet->url(QStringLiteral("/olddb"));
        const auto result = fetched(*engine, form);
        QVERIFY(result);
        QVERIFY(result->ok);
        QCOMPARE(linesOf(*result->spots).size(), 1);
        // The first line, with the query, is passed over. The count of rows left out is logged
        // before the result, which counts only the spots that were kept.
        QCOMPARE(m_log.mid(1),
                 (QStringList{QStringLiteral("1 wspr.live rows left out (a value out of range or "
                                             "of the wrong type): 2"),
                              QStringLiteral("1 wspr.live result: 1")}));
    }

    // A spot dated more than ten minutes after the clock is refused, from either source,
    // and counted in the log; one within ten minutes is a clock's difference and kept.
    void spotsAheadOfTheClockAreRefused_data()
    {
        QTest::addColumn<int>("source");
        QTest::newRow("WSPRnet listing") << int(SpotSource::Wsprnet);
        QTest::newRow("wspr.live") << int(SpotSource::WsprLive);
    }

    void spotsAheadOfTheClockAreRefused()
    {
        QFETCH(int, source);
        if (!m_wsprnet)
            QSKIP("the stand-in did not start");
        const qint64 now = NowUtc.toSecsSinceEpoch();
        // Two minutes before, nine and eleven minutes after, and a spot of 2100.
        const QList<qint64> times = {now - 120, now + 540, now + 660, 4102444800};
        QList<WsprRxRow> rows;
        for (qsizetype i = 0; i < times.size(); ++i) {
            WsprRxRow row;
            row.time = times.at(i);
            // The index is part of the calls, so that the checks below can tell which two of the
            // four spots were kept.
            row.txSign = QStringLiteral("Q%1ABC").arg(i);
            row.txLoc = QStringLiteral("AB12");
            row.rxSign = QStringLiteral("Q%1XYZ").arg(i);
            row.rxLoc = QStringLiteral("CD34");
            row.frequency = 14097062;
            row.band = 14;
            row.power = 37;
            row.snr = -21;
            row.distance = 1000;
            rows << row;
        }
        // The same four spots in the form that each source sends: a listing page for WSPRnet,
        // tab-separated rows for wspr.live. The rest of the test is common to both.
        QByteArray body;
        if (SpotSource(source) == SpotSource::Wsprnet) {
            body = listingPageOf(rows);
        } else {
            for (const WsprRxRow &row : rows)
                body += QStringLiteral("%1\t%2\t%3\t%4\t0\t%5\t%6\t%7\t%8\t%9\n")
                            .arg(row.time)
                            .arg(row.txSign)
                            .arg(row.frequency)
                            .arg(row.snr)
                            .arg(row.txLoc)
                            .arg(row.power)
                            .arg(row.rxSign, row.rxLoc)
                            .arg(row.distance)
                            .toUtf8();
        }
        const QString answer = m_dir.filePath(QStringLiteral("ahead.txt"));
        QFile file(answer);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(body);
        file.close();
        QVERIFY(m_wsprnet->set(QStringLiteral("listing"), answer));
        QFile::remove(QStringLiteral("WSPRRep1.csv"));
        auto engine = acquisition();
        QVERIFY(engine);
        FetchRequest form = request(QStringLiteral("20"), false, false, {}, SpotSource(source));
        form.host = m_wsprnet->host();
        form.wsprLiveAddress = m_wsprnet->url(QStringLiteral("/olddb"));
        const auto result = fetched(*engine, form);
        QVERIFY(result);
        QVERIFY2(result->ok, qPrintable(result->failure));
        QCOMPARE(linesOf(*result->spots).size(), 2);
        QVERIFY(linesOf(*result->spots).at(0).contains(QLatin1String("Q0ABC")));
        QVERIFY(linesOf(*result->spots).at(1).contains(QLatin1String("Q1ABC")));
        QVERIFY2(m_log.contains(QStringLiteral("1 Spots dated more than 10 minutes after this "
                                               "computer's clock left out: 2")),
                 qPrintable(m_log.join(QLatin1Char('\n'))));
        // The file must hold exactly the kept spots, each line ended by a carriage return and line
        // feed, so a refused spot does not get into it either.
        QCOMPARE(readBytes(QStringLiteral("WSPRRep1.csv")),
                 (linesOf(*result->spots).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))
                     .toLatin1());
    }

    // An answer that is no table of wspr.live's is a failed fetch with its reason; a table
    // without rows is a good one.
    void answerThatIsNoTableFails_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("wspr.live's answer is empty");
        QTest::newRow("line breaks only")
            << QByteArray("\n\n\n") << QStringLiteral("wspr.live's answer is empty");
        QTest::newRow("JSON without rows")
            << QByteArray("{\"meta\":[],\"rows\":0}")
            << QStringLiteral("wspr.live's answer holds no table of spots");
        QTest::newRow("JSON of something else")
            << QByteArray("{\"status\":\"maintenance\",\"data\":{}}")
            << QStringLiteral("wspr.live's answer holds no table of spots");
        // The page does not read as JSON, so it is taken as tab-separated rows, and its one line
        // without a tab is a single column.
        QTest::newRow("HTML page") << QByteArray("<html><body>Maintenance</body></html>\n")
                                   << QStringLiteral("wspr.live's answer has a row of 1 columns, "
                                                     "not 10");
        QTest::newRow("table without rows")
            << QByteArray("{\"meta\":[],\"data\":[],\"rows\":0}") << QString();
    }

    void answerThatIsNoTableFails()
    {
        if (!m_wsprnet)
            QSKIP("the stand-in did not start");
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        QFile previous(QStringLiteral("WSPRRep1.csv"));
        // A file from an earlier fetch is put in place to see what becomes of it. It has to be
        // written here, as init has just emptied the folder.
        QVERIFY(previous.open(QIODevice::WriteOnly));
        previous.write("previous\r\n");
        previous.close();
        auto engine = acquisition();
        QVERIFY(engine);
        const QString answer = m_dir.filePath(QStringLiteral("answer.json"));
        QFile file(answer);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(body);
        file.close();
        QVERIFY(m_wsprnet->set(QStringLiteral("listing"), answer));
        FetchRequest form = request(QStringLiteral("20"), false, false, {});
        form.wsprLiveAddress = m_wsprnet->url(QStringLiteral("/olddb"));
        const auto result = fetched(*engine, form);
        QVERIFY(result);
        // The last data row has an empty failure and so expects success: a table without rows is a
        // valid answer.
        QCOMPARE(result->ok, failure.isEmpty());
        QCOMPARE(result->failure, failure);
        QVERIFY(linesOf(*result->spots).isEmpty());
        // The earlier file stays as it was in each case, also after the successful fetch that
        // brought no spots.
        QCOMPARE(readBytes(QStringLiteral("WSPRRep1.csv")), QByteArray("previous\r\n"));
        if (!failure.isEmpty())
            QCOMPARE(m_log.last(), QStringLiteral("1: wspr.live error: ") + failure);
    }

    void fetchKeepsTheRowsItAskedFor()
    {
        if (!m_wsprnet)
            QSKIP("the stand-in did not start");
        auto engine = acquisition();
        QVERIFY(engine);
        // The server sends 1500 rows, 500 more than this form's limit. Unlike
        // readingStopsAtTheLimit, which passes the limit itself, this shows that a fetch applies
        // rowLimit on its own.
        QByteArray body = "{\"meta\":[],\"data\":[";
        // One row a line, as ClickHouse writes it.
        for (int i = 0; i < 1500; ++i)
            body += QByteArray(i ? ",\n" : "\n") + "[" + QByteArray::number(1797328680 - i * 60) +
                    ",\"Q1ABC\",\"14097062\",-21,0,\"AB12\",37,\"Q1XYZ\",\"CD34\",1000]";
        const QString answer = m_dir.filePath(QStringLiteral("answer.json"));
        QFile file(answer);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(body + "]}");
        file.close();
        QVERIFY(m_wsprnet->set(QStringLiteral("listing"), answer));
        FetchRequest form = request(QStringLiteral("20"), false, false, {});
        form.wsprLiveAddress = m_wsprnet->url(QStringLiteral("/olddb"));
        const auto result = fetched(*engine, form);
        QVERIFY(result);
        QVERIFY2(result->ok, qPrintable(result->failure));
        QCOMPARE(linesOf(*result->spots).size(), WsprLive::rowLimit(form));
        QCOMPARE(m_log.last(), QStringLiteral("1 wspr.live result: 1000"));
    }

    void bothSourcesFailing()
    {
        needDatabase();
        auto engine = acquisition();
        QVERIFY(engine);
        QVERIFY(m_wsprnet->set(QStringLiteral("status"), QStringLiteral("500")));
        FetchRequest form = served(QStringLiteral("20"), SpotSource::WsprnetThenWsprLive);
        // Nothing listens there.
        form.wsprLiveAddress = QStringLiteral("http://127.0.0.1:9/");
        const auto result = fetched(*engine, form);
        QVERIFY(result);
        QVERIFY(!result->ok);
        // Both reasons are in the failure, WSPRnet's first and each with its source's name. Only
        // the start is compared: the text after "wspr.live: " comes from the failed connection and
        // is left open.
        QVERIFY2(result->failure.startsWith(
                     QStringLiteral("WSPRnet: The requested URL returned error: 500; wspr.live: ")),
                 qPrintable(result->failure));
        QVERIFY(m_log.last().startsWith(QStringLiteral("1: HTTP error: ")));
        // init removed any earlier file, so its absence shows that a fetch failing on both sources
        // writes none.
        QVERIFY(!QFile::exists(QStringLiteral("WSPRRep1.csv")));
    }

    void databaseErrorIsAFailure()
    {
        needDatabase();
        auto engine = acquisition();
        QVERIFY(engine);
        FetchRequest form = served(QStringLiteral("20"), SpotSource::WsprLive);
        // A server without the table answers with an error status.
        form.wsprLiveAddress = m_database->address() + QStringLiteral("?database=none");
        const auto result = fetched(*engine, form);
        QVERIFY(result);
        QVERIFY(!result->ok);
        QVERIFY2(result->failure.contains(QStringLiteral("returned error")),
                 qPrintable(result->failure));
    }
};

// A main without a GUI still creates the application object, whose event loop the signal spies'
// waits run on. The include after it brings in the code that moc generates for a Q_OBJECT class
// defined in a source file; without it the program would not link.
QTEST_GUILESS_MAIN(TestWsprLive)
#include "tst_wspr_live.moc"
