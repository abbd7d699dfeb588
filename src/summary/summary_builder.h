#pragma once

#include <QStringList>
#include <QVector>

#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace spotmira {

namespace SummaryColumn {
enum : int {
    Spotter = 0,
    FirstBand = 1,
    LastBand = 14,
    Error = 15,
    Grid = 16,
    Km = 17,
    Count = 18
};
} // namespace SummaryColumn

// The summary grid's headings.
const QStringList &summaryHeadings();

// The band column of a frequency text by its leading characters; "Error" when none fits.
int BandColumnOf(const QString &frequency);

// The spots file's lines sorted in the user's locale ignoring case, duplicates dropped.
QStringList summaryRecords(const QStringList &fileLines);

// The same straight from the file's bytes (Latin-1): its lines, cut as TextFile cuts them,
// sorted and de-duplicated as views into the bytes, without a list of texts.
class SummaryRecords {
public:
    explicit SummaryRecords(const QByteArray &fileBytes);

    bool isEmpty() const { return m_lines.empty(); }
    qsizetype size() const { return qsizetype(m_lines.size()); }
    const std::vector<std::string_view> &lines() const { return m_lines; }

private:
    QByteArray m_bytes;
    std::vector<std::string_view> m_lines;
};

// The summary of a spots file: one row per spotter in order of its first record, band
// counts, the grid and distance of its last record, and the totals.
class SummaryBuilder {
public:
    // Called now and then (every few hundred records) with the index of the record being
    // processed; currentCall() and uniqueCalls() are up to date then.
    using Progress = std::function<void(int index)>;

    void build(const QStringList &records, const Progress &progress = {});
    void build(const SummaryRecords &records, const Progress &progress = {});

    // Rows below the heading, 18 cells each; a count cell is empty for 0.
    const QVector<QStringList> &rows() const { return m_rows; }
    // Totals of the band columns 1 to 14 and "Error" (15), index 0 for column 1.
    const std::array<int, 15> &totals() const { return m_totals; }
    int records() const { return m_records; }
    int uniqueCalls() const { return m_uniqueCalls; }
    const QString &currentCall() const { return m_currentCall; }
    const QString &firstEntry() const { return m_firstEntry; }
    const QString &lastEntry() const { return m_lastEntry; }

private:
    template <typename Char>
    void buildFrom(const std::vector<std::basic_string_view<Char>> &records,
                   const Progress &progress);

    QVector<QStringList> m_rows;
    int m_uniqueCalls = 0;
    std::array<int, 15> m_totals = {};
    int m_records = 0;
    QString m_currentCall;
    QString m_firstEntry;
    QString m_lastEntry;
};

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
