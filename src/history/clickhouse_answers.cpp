/*
 * Turns the TabSeparated text a ClickHouse server sends back into chart rows and export figures.
 * One shared reader cuts a body into lines and cells and asks a per-chart function for its verdict
 * on each row: keep it, drop and count it, or give up the answer. The chart readers convert their
 * number cells first, then check them against the query, so they need the same HistoryQuery the
 * question was made from. Rows appended before an unreadable one stay in the caller's list, which
 * the caller must discard when readable is false.
 */
#include "history/clickhouse_answers.h"

#include "history/history_spot.h"

#include <QSet>

#include <array>
#include <charconv>
#include <limits>
#include <optional>

namespace spotmira::ClickHouseAnswers {

namespace {

constexpr qint64 Hour = 3600;
// A spot count or a number of partners beyond this is no count a server can have.
constexpr qint64 MostSpots = qint64(1) << 40;
// Calls are at most a few dozen characters; a longer cell is no call.
constexpr qsizetype LongestCall = 64;

// Integer division rounds towards zero, a step too high for a negative time off the hour: 7300
// gives 7200, while -1 gives 0 and then loses 3600 to land on -3600. An exact -3600 has no
// remainder and stays.
qint64 hourOf(qint64 time)
{
    // Floor, for times before 1970 too.
    return time / Hour * Hour - (time % Hour < 0 ? Hour : 0);
}

// A whole number in decimal, with an optional minus sign and nothing else.
std::optional<qint64> integerOf(QByteArrayView cell)
{
    qint64 value = 0;
    const char *end = cell.data() + cell.size();
    const auto [stop, error] = std::from_chars(cell.data(), end, value);
    // from_chars stops at the first character it cannot use, so stop must have reached the end:
    // "12a" is refused, as are a leading blank or plus sign and a number too large for 64 bits.
    if (cell.isEmpty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

bool within(qint64 value, qint64 low, qint64 high)
{
    return value >= low && value <= high;
}

const QSet<int> &knownBands()
{
    static const QSet<int> bands = [] {
        QSet<int> set;
        for (const int code : HistoryBand::codes())
            set.insert(code);
        return set;
    }();
    return bands;
}

// Cuts `body` into lines of exactly `Columns` tab-separated cells and hands each to `take`,
// which says whether it kept the row; stops after `limit` kept rows.
template <std::size_t Columns, typename Take>
Reading readRows(QByteArrayView body, qsizetype limit, Take take)
{
    Reading reading;
    qsizetype kept = 0;
    qsizetype start = 0;
    while (start < body.size()) {
        qsizetype end = body.indexOf('\n', start);
        if (end < 0)
            end = body.size();
        const QByteArrayView line = body.sliced(start, end - start);
        start = end + 1;
        if (line.isEmpty())
            continue;
        // Tested only when another non-empty line is there, so an answer of exactly `limit` kept
        // rows is not marked as cut. Dropped rows do not count towards the limit.
        if (kept == limit) {
            reading.cut = true;
            break;
        }
        std::array<QByteArrayView, Columns> cells;
        qsizetype from = 0;
        for (std::size_t i = 0; i < Columns; ++i) {
            // The last cell runs to the end of the line; a missing tab before it means too few
            // cells.
            const qsizetype tab = i + 1 < Columns ? line.indexOf('\t', from) : line.size();
            if (tab < 0) {
                reading.readable = false;
                return reading;
            }
            cells[i] = line.sliced(from, tab - from);
            from = tab + 1;
        }
        // A tab within the last cell: more cells than asked for.
        if (cells[Columns - 1].contains('\t')) {
            reading.readable = false;
            return reading;
        }
        switch (take(cells)) {
        case 1:
            ++kept;
            break;
        case 0:
            ++reading.dropped;
            break;
        default:
            reading.readable = false;
            return reading;
        }
    }
    return reading;
}

// The numbers of `cells` at `indexes`, or nullopt when one is no number.
template <std::size_t N, std::size_t Columns>
std::optional<std::array<qint64, N>> numbers(const std::array<QByteArrayView, Columns> &cells,
                                             const std::array<std::size_t, N> &indexes)
{
    std::array<qint64, N> values{};
    for (std::size_t i = 0; i < N; ++i) {
        const std::optional<qint64> value = integerOf(cells[indexes[i]]);
        if (!value)
            return std::nullopt;
        values[i] = *value;
    }
    return values;
}

// Hours of the range: from the hour that holds its start to the last before its end.
bool hourInRange(qint64 hour, const HistoryQuery &query)
{
    return hour % Hour == 0 && hour >= hourOf(query.from) && hour < query.to;
}

} // namespace

qsizetype hoursOf(const HistoryQuery &query)
{
    if (query.to <= query.from)
        return 0;
    // The range's end is exclusive, hence the 1 taken off: 3500 to 7200 gives 7199 / 3600 + 1 = 2
    // hours (0 and 3600), and an end of 7201 gives 3.
    return qsizetype((query.to - 1 - hourOf(query.from)) / Hour + 1);
}

qsizetype hourBandLimit(const HistoryQuery &query)
{
    return hoursOf(query) * knownBands().size();
}

Reading readHourBandCounts(QByteArrayView body, const HistoryQuery &query,
                           QList<HourBandCount> &rows)
{
    return readRows<3>(body, hourBandLimit(query), [&](const auto &cells) {
        const auto values = numbers<3>(cells, {0, 1, 2});
        if (!values)
            return -1;
        const auto [hour, band, spots] = *values;
        // The int limits are tested before the cast, as a wide number cut down to int could pass
        // for a known band.
        if (!hourInRange(hour, query) ||
            !within(band, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()) ||
            !knownBands().contains(int(band)) || !within(spots, 1, MostSpots))
            return 0;
        rows.append({hour, int(band), spots});
        return 1;
    });
}

Reading readHourFigures(QByteArrayView body, const HistoryQuery &query, QList<HourFigures> &rows)
{
    return readRows<3>(body, hoursOf(query), [&](const auto &cells) {
        const auto values = numbers<3>(cells, {0, 1, 2});
        if (!values)
            return -1;
        const auto [hour, km, distinct] = *values;
        if (!hourInRange(hour, query) || !within(km, 0, 65535) || !within(distinct, 0, MostSpots))
            return 0;
        rows.append({hour, int(km), distinct});
        return 1;
    });
}

Reading readPoints(QByteArrayView body, const HistoryQuery &query, QList<HistoryPoint> &rows)
{
    return readRows<7>(body, HistoryCharts::MaxPoints, [&](const auto &cells) {
        const auto values = numbers<4>(cells, {0, 1, 2, 6});
        const std::optional<qint64> hertz = integerOf(cells[5]);
        if (!values || !hertz)
            return -1;
        const auto [time, snr, band, km] = *values;
        // The range's end is exclusive, so the last time taken is to - 1. The calls are measured
        // in bytes as sent, before their escapes are undone, so an overlong cell is never decoded.
        if (!within(time, query.from, query.to - 1) || !within(snr, -128, 127) ||
            !within(band, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()) ||
            !knownBands().contains(int(band)) || !within(*hertz, 0, qint64(1) << 50) ||
            !within(km, 0, 65535) || cells[3].size() > LongestCall || cells[4].size() > LongestCall)
            return 0;
        rows.append(
            {time, int(snr), int(band), unescaped(cells[3]), unescaped(cells[4]), *hertz, int(km)});
        return 1;
    });
}

std::optional<ServerHolds> readServerHolds(QByteArrayView body)
{
    constexpr qint64 LatestTime = 253402300799; // 9999-12-31 23:59:59 UTC
    constexpr qint64 MostSpots = 1'000'000'000'000;
    // Trimming removes the final newline. A second line would leave more than digits after the
    // first tab, so integerOf refuses it.
    const QByteArrayView line = body.trimmed();
    const qsizetype tab = line.indexOf('\t');
    if (tab < 0)
        return std::nullopt;
    const std::optional<qint64> time = integerOf(line.first(tab));
    const std::optional<qint64> spots = integerOf(line.sliced(tab + 1));
    if (!time || !spots || !within(*time, 0, LatestTime) || !within(*spots, 0, MostSpots))
        return std::nullopt;
    return ServerHolds{*time, *spots};
}

QString unescaped(QByteArrayView cell)
{
    QByteArray text;
    text.reserve(cell.size());
    for (qsizetype i = 0; i < cell.size(); ++i) {
        // A backslash gives way to the character after it: with t or n it becomes a tab or
        // newline, and a doubled backslash becomes one. A lone backslash at the end has nothing to
        // escape and is kept.
        if (cell.at(i) == '\\' && i + 1 < cell.size()) {
            const char next = cell.at(++i);
            text += next == 't' ? '\t' : next == 'n' ? '\n' : next;
        } else {
            text += cell.at(i);
        }
    }
    return QString::fromUtf8(text);
}

} // namespace spotmira::ClickHouseAnswers
