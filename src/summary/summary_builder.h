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
    LastBand = 15,
    Error = 16,
    Grid = 17,
    Km = 18,
    Count = 19
};
} // namespace SummaryColumn

// The summary grid's headings.
const QStringList &summaryHeadings();

// The band column of a frequency text by its leading characters; "Error" when none fits.
int BandColumnOf(const QString &frequency);

// The spots file's lines sorted in the user's locale ignoring case, duplicates dropped.
QStringList summaryRecords(const QStringList &fileLines);

// The spots file's records straight from its bytes (Latin-1): its lines, cut as TextFile
// cuts them, sorted and de-duplicated as views into the bytes. The sorted list is made only
// when asked for: a file in order is summarised from its bytes in one pass, a file out of
// order whose records begin with a time by sorting them by it.
class SummaryRecords {
public:
    explicit SummaryRecords(const QByteArray &fileBytes);

    const QByteArray &bytes() const { return m_bytes; }
    // Every non-empty file holds at least one (possibly empty) line.
    bool isEmpty() const { return m_bytes.isEmpty(); }
    qsizetype size() const { return qsizetype(lines().size()); }
    const std::vector<std::string_view> &lines() const;

private:
    QByteArray m_bytes;
    mutable std::optional<std::vector<std::string_view>> m_lines;
};

// The summary of a spots file: one row per spotter in order of its first record, band
// counts, the grid and distance of its last record, and the totals. A row's texts are
// made when they are asked for: a file names thousands of spotters, a window shows a few.
class SummaryBuilder {
public:
    // Called now and then (every few hundred records) with the index of the record being
    // processed; currentCall() and uniqueCalls() are up to date then.
    using Progress = std::function<void(int index)>;

    void build(const QStringList &records, const Progress &progress = {});
    void build(const SummaryRecords &records, const Progress &progress = {});

    int rowCount() const;
    // One cell of a row below the heading; a count cell is empty for 0.
    QString cell(int row, int column) const;
    // The rows' indices ordered by spotter in the user's locale, case counting, rows with
    // no spotter last (the order "Sort by C/S when loaded" shows).
    std::vector<int> rowsBySpotter() const;
    // Every row's 18 cells, made on first use.
    const QVector<QStringList> &rows() const;
    // Totals of the band columns and "Error", index 0 for column 1.
    const std::array<int, SummaryColumn::Error> &totals() const { return m_totals; }
    int records() const { return m_records; }
    int uniqueCalls() const { return m_uniqueCalls; }
    const QString &currentCall() const { return m_currentCall; }
    const QString &firstEntry() const { return m_firstEntry; }
    const QString &lastEntry() const { return m_lastEntry; }

    // A call's first sixteen bytes (zero beyond its end) and its size in bytes: for the
    // calls of a spots file the whole text, compared and hashed without a call.
    struct CallKey {
        quint64 head[2] = {0, 0};
        quint32 size = 0;

        bool operator==(const CallKey &) const = default;
    };

    // A spotter's counts and the record that gives its grid and distance, as views into
    // the records the builder keeps, beside the key it is found by.
    template <typename Char> struct Tally {
        CallKey key;
        std::array<int, SummaryColumn::Error + 1> counts{};
        std::basic_string_view<Char> lastRecord;
        std::basic_string_view<Char> call;
    };

private:
    template <typename Char> class Counter;
    template <typename Char>
    void buildFrom(const std::vector<std::basic_string_view<Char>> &records, const char *readable,
                   const Progress &progress);
    bool buildInOrder(const QByteArray &bytes, const Progress &progress);
    bool buildSorted(const QByteArray &bytes, const Progress &progress);
    template <typename Counting> void counted(const Counting &counter, const Progress &progress);
    template <typename Counting> void finish(Counting &counter);

    // The texts the rows point into: the file's bytes or the list's texts.
    QByteArray m_bytes;
    QStringList m_texts;
    std::vector<Tally<char>> m_byteRows;
    std::vector<Tally<char16_t>> m_textRows;
    mutable std::optional<QVector<QStringList>> m_rowTexts;
    int m_uniqueCalls = 0;
    std::array<int, SummaryColumn::Error> m_totals = {};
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
