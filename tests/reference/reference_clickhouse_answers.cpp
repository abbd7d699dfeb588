/*
 * Reads tab-separated answers into chart rows, or into a time and a spot count, and checks each
 * value on the way. A line with the wrong number of cells or a bad number makes the whole chart
 * answer unreadable, while a well-formed row outside the query or its ranges is only counted as
 * dropped. Reading stops as cut once more rows come than the chart can hold.
 */
#include "reference/reference_clickhouse_answers.h"

#include "history/history_spot.h"

#include <QList>

#include <optional>

namespace spotmira::reference {

namespace {

// Stricter than toLongLong alone, which would let spaces and a plus sign through. A lone minus
// passes the loop but fails the conversion, as does a value beyond 64 bits.
std::optional<qint64> number(const QByteArray &cell)
{
    if (cell.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const char c = cell.at(i);
        if (!(c >= '0' && c <= '9') && !(c == '-' && i == 0))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = cell.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

bool knownBand(qint64 band)
{
    return HistoryBand::codes().contains(band);
}

qint64 floorHour(qint64 time)
{
    qint64 hour = time - time % 3600;
    // Division truncates towards zero, so a time before 1970 lands too late: -1 first gives 0,
    // then -3600.
    if (hour > time)
        hour -= 3600;
    return hour;
}

// Call this after splitting on tabs, since it brings real tabs back. A lone backslash at the end
// is kept.
QString unescaped(const QByteArray &cell)
{
    QByteArray text;
    for (qsizetype i = 0; i < cell.size(); ++i) {
        if (cell.at(i) == '\\' && i + 1 < cell.size()) {
            ++i;
            if (cell.at(i) == 't')
                text += '\t';
            else if (cell.at(i) == 'n')
                text += '\n';
            else
                text += cell.at(i);
        } else {
            text += cell.at(i);
        }
    }
    return QString::fromUtf8(text);
}

} // namespace

ChartAnswer chartAnswer(int chart, const QByteArray &body, const HistoryQuery &query)
{
    ChartAnswer answer;
    const qint64 firstHour = floorHour(query.from);
    qint64 hours = 0;
    // A partly covered first hour counts: from 7300 to 14400 gives the hours 7200 and 10800.
    for (qint64 hour = firstHour; hour < query.to; hour += 3600)
        ++hours;
    const qint64 limit = chart == 0   ? hours * HistoryBand::codes().size()
                         : chart == 1 ? hours
                                      : HistoryCharts::MaxPoints;
    const int columns = chart == 2 ? 7 : 3;
    qint64 kept = 0;
    for (const QByteArray &line : body.split('\n')) {
        if (line.isEmpty())
            continue;
        // Empty pieces are skipped first, so a final newline after exactly the limit is not a cut.
        if (kept == limit) {
            answer.cut = true;
            break;
        }
        const QList<QByteArray> cells = line.split('\t');
        if (cells.size() != columns) {
            // Rows kept so far stay in the answer, so check readable before using them.
            answer.readable = false;
            return answer;
        }
        QList<qint64> values;
        for (int i = 0; i < columns; ++i) {
            // The two text cells are left out, so values[3] is cell 5.
            if (chart == 2 && (i == 3 || i == 4))
                continue;
            const std::optional<qint64> value = number(cells.at(i));
            if (!value) {
                answer.readable = false;
                return answer;
            }
            values << *value;
        }
        bool keep = true;
        if (chart == 0) {
            const qint64 hour = values[0];
            // Held against firstHour, not query.from, or the partly covered first hour would be
            // dropped.
            keep = hour % 3600 == 0 && hour >= firstHour && hour < query.to &&
                   knownBand(values[1]) && values[2] >= 1 && values[2] <= (qint64(1) << 40);
            if (keep)
                answer.charts.perHourBand.append({hour, int(values[1]), values[2]});
        } else if (chart == 1) {
            const qint64 hour = values[0];
            keep = hour % 3600 == 0 && hour >= firstHour && hour < query.to && values[1] >= 0 &&
                   values[1] <= 65535 && values[2] >= 0 && values[2] <= (qint64(1) << 40);
            if (keep)
                answer.charts.perHour.append({hour, int(values[1]), values[2]});
        } else {
            // values: time, snr, band, Hz, km
            keep = values[0] >= query.from && values[0] < query.to && values[1] >= -128 &&
                   values[1] <= 127 && knownBand(values[2]) && values[3] >= 0 &&
                   values[3] <= (qint64(1) << 50) && values[4] >= 0 && values[4] <= 65535 &&
                   cells.at(3).size() <= 64 && cells.at(4).size() <= 64;
            // The texts were limited to 64 bytes while still escaped.
            if (keep)
                answer.charts.points.append({values[0], int(values[1]), int(values[2]),
                                             unescaped(cells.at(3)), unescaped(cells.at(4)),
                                             values[3], int(values[4])});
        }
        if (keep)
            ++kept;
        else
            ++answer.dropped;
    }
    return answer;
}

std::optional<std::pair<qint64, qint64>> serverHolds(const QByteArray &body)
{
    const QList<QByteArray> cells = body.trimmed().split('\t');
    if (cells.size() != 2)
        return std::nullopt;
    const std::optional<qint64> time = number(cells.at(0));
    const std::optional<qint64> spots = number(cells.at(1));
    // Both numbers must exist before they are dereferenced, so the order of these tests matters.
    if (!time || !spots || *time < 0 || *time > 253402300799 || *spots < 0 ||
        *spots > 1000000000000)
        return std::nullopt;
    return std::pair(*time, *spots);
}

} // namespace spotmira::reference
