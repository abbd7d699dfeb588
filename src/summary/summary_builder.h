#pragma once

#include "summary/summary_counts.h"
#include "summary/summary_file.h"
#include "summary/summary_table.h"

#include <QByteArray>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace spotmira {

// The summary grid's headings.
const QStringList &summaryHeadings();

// The summary of a spots file: one row per spotter in order of its first record, band
// counts, the grid and distance of its last record, and the totals. A row's texts are
// made when they are asked for: a file names thousands of spotters, a window shows a few.
class SummaryBuilder {
public:
    // Called now and then (every few hundred records) with the index of the record being
    // processed; currentCall() and uniqueCalls() are up to date then.
    using Progress = std::function<void(int index)>;

    void build(const SummaryRecords &records, const Progress &progress = {});

    int rowCount() const { return int(m_rows.size()); }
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

private:
    // The file's bytes, which the rows point into.
    QByteArray m_bytes;
    std::vector<SpotterTally> m_rows;
    mutable std::optional<QVector<QStringList>> m_rowTexts;
    int m_uniqueCalls = 0;
    std::array<int, SummaryColumn::Error> m_totals = {};
    int m_records = 0;
    QString m_currentCall;
    QString m_firstEntry;
    QString m_lastEntry;
};

} // namespace spotmira
