/*
 * Builds the pairing statements for SQLite and ClickHouse and reads the server's answer back. Both
 * statements give one row for each slot, band and other end, with the SNR and dBm of the strongest
 * spot of A and of B where there is one; the history's groups both sides in one pass, the server's
 * joins two grouped halves. SNR and dBm are packed for the grouping: the history's reader unpacks
 * them itself, the server's statement does so in its outer SELECT. Column order ties each
 * statement to its reader, so the two must change together.
 */
#include "compare/compare_statements.h"

#include "acquisition/wspr_live.h"
#include "history/clickhouse_answers.h"
#include "history/clickhouse_history.h"
#include "history/history_spot.h"

#include <QList>

#include <optional>

namespace spotmira::CompareStatements {

namespace {

// The compared station's and the other end's columns.
struct Columns {
    const char *station;
    const char *stationGrid;
    const char *other;
    const char *otherGrid;
};

Columns columnsOf(CompareMode mode)
{
    if (mode == CompareMode::Reporters)
        return {"rx_sign", "rx_loc", "tx_sign", "tx_loc"};
    return {"tx_sign", "tx_loc", "rx_sign", "rx_loc"};
}

std::optional<qint64> wholeNumber(QByteArrayView cell)
{
    bool ok = false;
    const qint64 value = QByteArray::fromRawData(cell.data(), cell.size()).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString bandCondition(int band)
{
    // Both bounds are left out of the band. A band without a range is matched by the same
    // expression that the server's grouping uses.
    if (const auto range = HistoryBand::range(band))
        return QStringLiteral(" AND frequency > %1 AND frequency < %2")
            .arg(range->first)
            .arg(range->second);
    return QStringLiteral(" AND %1 = %2").arg(ClickHouseHistory::bandExpression()).arg(band);
}

} // namespace

QString historyStatement(CompareMode mode, bool withBand)
{
    const Columns c = columnsOf(mode);
    // Both sides read through the index on the call and time, grouped in one pass: a join
    // of the two sides would scan one side for every spot of the other. Each side's
    // strongest spot of a group stands for it, its SNR and dBm packed into one number so
    // that one max() takes both from the same spot. The band is kept off its index ("+"),
    // which would read every spot of the band over the range.
    const QString packed = QStringLiteral("(snr + 128) * 256 + power + 128");
    // With no spot of that side in the group every CASE is NULL, and so is the max(): this is how
    // the reader tells a missing side.
    const auto ofSide = [&c](int side, const QString &value) {
        return QStringLiteral("max(CASE WHEN %1 = ?%2 THEN %3 END)")
            .arg(QLatin1String(c.station), QString::number(side), value);
    };
    const QString otherGrid = QLatin1String(c.otherGrid);
    // Integer division gives the slot's start: 1000 / 120 * 120 = 960. Each coalesce takes A's
    // value, and where A has none the group's maximum, which is then B's. The first arg() call
    // fills %1 to %9, the second %10 and %11.
    return QStringLiteral("SELECT time / %1 * %1 AS t, %2 AS o, band AS n, %3, %4, %5, %6, "
                          "coalesce(%7, max(%8)), coalesce(%9, max(distance)) FROM spots "
                          "WHERE %10 IN (?1, ?2) AND time >= ?3 AND time < ?4%11 "
                          "GROUP BY t, n, o ORDER BY t, n, o")
        .arg(QString::number(SlotSeconds), QLatin1String(c.other), ofSide(1, packed),
             ofSide(1, QLatin1String(c.stationGrid)), ofSide(2, packed),
             ofSide(2, QLatin1String(c.stationGrid)), ofSide(1, otherGrid), otherGrid,
             ofSide(1, QStringLiteral("distance")))
        .arg(QLatin1String(c.station), withBand ? QStringLiteral(" AND +band = ?5") : QString());
}

QString serverQuery(const CompareQuery &query, qint64 from, qint64 to)
{
    const Columns c = columnsOf(query.mode);
    const QString band = query.band ? bandCondition(*query.band) : QString();
    // One half of the join, used for A and for B. %1 to %3 are filled here and %4 to %11 in
    // sideOf, where %4 is the prefix that keeps the two halves' column names apart.
    const QString side =
        QStringLiteral("(SELECT intDiv(toUInt32(time), %1) AS slot, %2 AS other, %3 AS b, "
                       "1 AS has_%4, max((snr + 128) * 256 + power + 128) AS %4_packed, "
                       "max(%5) AS %4_grid, max(%6) AS %4_other_grid, "
                       "max(distance) AS %4_km FROM wspr.rx WHERE %7 = %8 AND "
                       "time >= toDateTime(%9) AND time < toDateTime(%10)%11 "
                       "GROUP BY slot, other, b)")
            .arg(SlotSeconds)
            .arg(QLatin1String(c.other), ClickHouseHistory::bandExpression());
    const auto sideOf = [&](const QString &name, const QString &call) {
        // One pass: a text put in is never read again for markers.
        return QString(side).arg(name, QLatin1String(c.stationGrid), QLatin1String(c.otherGrid),
                                 QLatin1String(c.station), WsprLive::sqlString(call),
                                 QString::number(from), QString::number(to), band);
    };
    // The same rule as the history's: the strongest spot of a side's group stands for it.
    return QStringLiteral("SELECT slot * %1 AS t, other, b, has_a, intDiv(a_packed, 256) - 128, "
                          "a_packed % 256 - 128, a_grid, has_b, intDiv(b_packed, 256) - 128, "
                          "b_packed % 256 - 128, b_grid, if(has_a = 1, a_other_grid, "
                          "b_other_grid), if(has_a = 1, a_km, b_km) FROM %2 ALL FULL OUTER JOIN "
                          "%3 USING (slot, other, b) ORDER BY t, b, other LIMIT %4 "
                          "FORMAT TabSeparated")
        .arg(QString::number(SlotSeconds), sideOf(QStringLiteral("a"), query.a),
             sideOf(QStringLiteral("b"), query.b), QString::number(ServerRowLimit));
}

// Returns an empty text when the whole body was read. On a failure the rows before it are already
// in pairing, and the caller must drop them.
QString readServerAnswer(QByteArrayView body, qint64 from, qint64 to, ComparePairing &pairing)
{
    static const QList<int> bands = HistoryBand::codes();
    constexpr int Columns = 13;
    qsizetype rows = 0;
    qsizetype start = 0;
    while (start < body.size()) {
        qsizetype end = body.indexOf('\n', start);
        if (end < 0)
            end = body.size();
        const QByteArrayView line = body.sliced(start, end - start);
        start = end + 1;
        if (line.isEmpty())
            continue;
        // A server may cut its answer at the limit: an answer that reaches it may lack
        // rows, and so may its pairs.
        if (++rows >= ServerRowLimit)
            return QStringLiteral("the server's answer for one week reaches the limit of %L1 "
                                  "pairs and spots: choose a band or a shorter range")
                .arg(ServerRowLimit);
        QList<QByteArrayView> cells;
        qsizetype cellStart = 0;
        // Tabs inside a text are escaped in TabSeparated, so a bare tab always ends a cell; two in
        // a row give an empty one.
        for (;;) {
            const qsizetype tab = line.indexOf('\t', cellStart);
            cells << line.sliced(cellStart, (tab < 0 ? line.size() : tab) - cellStart);
            if (tab < 0)
                break;
            cellStart = tab + 1;
        }
        if (cells.size() != Columns)
            return QStringLiteral("the server's answer is not readable (a row of %1 columns, "
                                  "not %2)")
                .arg(cells.size())
                .arg(Columns);
        // Cells 0 and 2 are the slot's start and the band, 3 to 5 has_a, SNR and dBm of A, 7 to 9
        // the same for B. A cell that is no number fails the whole answer, while a number out of
        // range only drops its row further down.
        std::optional<qint64> numbers[8];
        const int places[8] = {0, 2, 3, 4, 5, 7, 8, 9};
        for (int i = 0; i < 8; ++i) {
            numbers[i] = wholeNumber(cells.at(places[i]));
            if (!numbers[i])
                return QStringLiteral("the server's answer is not readable (a cell that is no "
                                      "number)");
        }
        const std::optional<qint64> km = wholeNumber(cells.at(12));
        if (!km)
            return QStringLiteral("the server's answer is not readable (a cell that is no "
                                  "number)");
        const qint64 time = *numbers[0];
        const auto int8 = [](qint64 value) { return value >= -128 && value <= 127; };
        const bool hasA = *numbers[2] == 1;
        const bool hasB = *numbers[5] == 1;
        // A slot may start before the page does: with from at 1000 the slot 960 is right, and the
        // bound of 880 lets it through. The limits on SNR and dBm hold for an absent side too,
        // whose -128 just passes.
        if (time < from - SlotSeconds || time >= to || time % SlotSeconds != 0 ||
            !bands.contains(int(*numbers[1])) || (!hasA && !hasB) || *numbers[2] > 1 ||
            *numbers[2] < 0 || *numbers[5] > 1 || *numbers[5] < 0 || !int8(*numbers[3]) ||
            !int8(*numbers[4]) || !int8(*numbers[6]) || !int8(*numbers[7]) || *km < 0 ||
            *km > 65535) {
            pairing.dropRow();
            continue;
        }
        CompareSideRow row;
        row.time = time;
        row.band = int(*numbers[1]);
        // Unescaped only after the split, as an unescaped tab would break the row apart.
        row.other = ClickHouseAnswers::unescaped(cells.at(1));
        row.otherGrid = ClickHouseAnswers::unescaped(cells.at(11));
        row.km = int(*km);
        if (hasA)
            row.a = CompareSideRow::Side{int(*numbers[3]), int(*numbers[4]),
                                         ClickHouseAnswers::unescaped(cells.at(6))};
        if (hasB)
            row.b = CompareSideRow::Side{int(*numbers[6]), int(*numbers[7]),
                                         ClickHouseAnswers::unescaped(cells.at(10))};
        pairing.add(row);
    }
    return {};
}

} // namespace spotmira::CompareStatements
