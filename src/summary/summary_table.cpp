/*
 * Orders the rows of a summary table by one column and turns the table into lines of
 * comma-separated text. A sort first checks that the cells of a numeric column can be read, then
 * orders the rows through compare, and only after that changes the direction flag, so the new
 * direction counts from the next sort on.
 */
#include "summary/summary_table.h"

#include "summary/summary_builder.h"

#include <algorithm>

namespace spotmira {

namespace {

// An empty cell counts as zero, while text that is no number, blanks alone included, gives
// nullopt: "" is 0, " 12 " is 12 and "x" is nullopt.
std::optional<int> wholeNumber(const QString &cell)
{
    if (cell.isEmpty())
        return 0;
    bool ok = false;
    const int value = cell.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

int SummarySorter::compare(int column, const QStringList &a, const QStringList &b) const
{
    const QString &x = a.at(column);
    const QString &y = b.at(column);
    // Returns before the flag is looked at, so these columns put the largest first on every click:
    // 7 against 3 gives -1.
    if (column >= SummaryColumn::FirstBand && column <= SummaryColumn::Error) {
        const int p = wholeNumber(x).value_or(0);
        const int q = wholeNumber(y).value_or(0);
        return p == q ? 0 : (p > q ? -1 : 1);
    }
    int order = 0;
    if (column == SummaryColumn::Km) {
        const int p = wholeNumber(x).value_or(0);
        const int q = wholeNumber(y).value_or(0);
        order = p == q ? 0 : (p < q ? -1 : 1);
    } else {
        order = x.compare(y, Qt::CaseSensitive);
        order = order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    return m_descending ? -order : order;
}

std::optional<QString> SummarySorter::sortByHeading(QVector<QStringList> &rows, int column)
{
    const bool numeric = column >= SummaryColumn::FirstBand && column != SummaryColumn::Grid;
    if (numeric) {
        // Checked before anything moves, so on a bad cell the rows, the flag and the last sorted
        // column stay as they were.
        for (const QStringList &row : rows) {
            if (!wholeNumber(row.at(column)))
                return row.at(column);
        }
    }
    // Stable, so rows that are equal in this column keep the order an earlier sort gave them.
    std::stable_sort(rows.begin(), rows.end(),
                     [this, column](const QStringList &a, const QStringList &b) {
                         return compare(column, a, b) < 0;
                     });
    if (column == SummaryColumn::Spotter || column == SummaryColumn::Grid ||
        column == SummaryColumn::Km)
        m_descending = !m_descending;
    if (column != m_lastSorted)
        m_descending = true;
    m_lastSorted = column;
    return std::nullopt;
}

QString ColumnCaption(int column)
{
    static const char *const Captions[] = {
        "Callsign", "630M", "160M", "80M", "60M", "40M",  "30M",   "20M",   "17M",     "15M",
        "12M",      "10M",  "6M",   "4M",  "2M",  "70CM", "Error", "Grids", "Dist(KM)"};
    static_assert(std::size(Captions) == SummaryColumn::Count);
    if (column < 0 || column >= SummaryColumn::Count)
        return {};
    return QLatin1String(Captions[column]);
}

QString summaryExportName(int column)
{
    return ColumnCaption(column) + QStringLiteral(" Spots Summary.txt");
}

QStringList summaryExportLines(const QVector<QStringList> &rows, const QStringList &totals,
                               const QString &records, const QString &uniqueCalls,
                               const QString &firstEntry, const QString &lastEntry)
{
    QStringList lines{summaryHeadings().join(QLatin1Char(','))};
    for (const QStringList &row : rows) {
        QString line;
        for (const QString &cell : row)
            line += cell + QLatin1Char(',');
        // The search covers the whole line, so the word in any cell drops the row.
        if (!line.contains(QLatin1String("Spotter")))
            lines << line;
    }
    QString total = QStringLiteral("Totals,");
    // An empty box still adds its comma, which keeps the later totals in their columns.
    for (const QString &box : totals)
        total += box + QLatin1Char(',');
    lines << total;
    lines << QStringLiteral("Record Count:") + records + QStringLiteral(", Unique callsigns: ") +
                 uniqueCalls;
    lines << QStringLiteral("Start:") + firstEntry + QStringLiteral(", Finish: ") + lastEntry;
    return lines;
}

} // namespace spotmira
