#pragma once

#include <QStringList>
#include <QVector>

#include <optional>

namespace spotmira {

// Heading-click sorting of the summary rows.
class SummarySorter {
public:
    // Negative when a goes before b; band columns largest first, "KM" by number and
    // "Spotter"/"Grid" by character code, both by the descending flag.
    int compare(int column, const QStringList &a, const QStringList &b) const;
    // Sorts by `column` and updates the flag as a heading click does. A cell of a numeric
    // column that is no whole number stops the sort: its text is returned.
    std::optional<QString> sortByHeading(QVector<QStringList> &rows, int column);

    bool descending() const { return m_descending; }

private:
    bool m_descending = true;
    int m_lastSorted = 0;
};

// The export file's name: the column's caption + " Spots Summary.txt".
QString ColumnCaption(int column);
QString summaryExportName(int column);

// The export file's lines: headings, data rows (not those containing "Spotter"), totals,
// counts and the first and last entry.
QStringList summaryExportLines(const QVector<QStringList> &rows, const QStringList &totals,
                               const QString &records, const QString &uniqueCalls,
                               const QString &firstEntry, const QString &lastEntry);

} // namespace spotmira
