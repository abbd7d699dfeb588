/*
 * Runs a SummaryCounter over the records in their sorted order and takes over its rows and totals.
 * Those rows hold views, so the builder keeps the byte array they point into and makes QStrings
 * only when a cell is asked for. rows() builds all cells once and keeps them until the next build,
 * which starts by resetting the whole object.
 */
#include "summary/summary_builder.h"

#include "spots/band_table.h"
#include "summary/spotter_order.h"

namespace spotmira {

namespace {

QString textOf(std::string_view text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// Progress is told every so many records: often enough for a display, rarely enough to
// cost nothing.
constexpr int ProgressStep = 256;

} // namespace

const QStringList &summaryHeadings()
{
    static const QStringList Headings =
        QStringList{QStringLiteral("Spotter")} + BandTable::summaryHeadings() +
        QStringList{QStringLiteral("Error"), QStringLiteral("Grid"), QStringLiteral("KM")};
    return Headings;
}

void SummaryBuilder::build(const SummaryRecords &records, const Progress &progress)
{
    *this = SummaryBuilder();
    // The same bytes the records point into, kept for as long as the rows are.
    m_bytes = records.bytes();
    SummaryCounter counter(records);
    for (const quint32 index : records.order()) {
        counter.add(index);
        // The place of the record just counted, from 0. Place 0 is passed over, so the first call
        // comes with 256, after 257 records; m_rows is still empty during these calls.
        const int told = counter.records - 1;
        if (told % ProgressStep == 0 && told > 0 && progress) {
            m_records = counter.records;
            m_uniqueCalls = int(counter.rows.size());
            m_currentCall = textOf(counter.currentCall);
            progress(told);
        }
    }
    if (counter.records == 0)
        return;
    // Must come before the rows are moved out: it fills each row's lastRecord, which the grid and
    // distance cells are cut from.
    counter.finish();
    m_rows = std::move(counter.rows);
    m_totals = counter.totals;
    m_records = counter.records;
    // Counted from m_rows, since counter.rows has been moved from by now.
    m_uniqueCalls = int(m_rows.size());
    m_currentCall = textOf(counter.currentCall);
    m_firstEntry = textOf(recordField(counter.first, 1));
    m_lastEntry = textOf(recordField(counter.last, 1));
}

QString SummaryBuilder::cell(int row, int column) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const SpotterTally &tally = m_rows[size_t(row)];
    if (column == SummaryColumn::Spotter)
        return textOf(tally.call);
    if (column >= SummaryColumn::FirstBand && column <= SummaryColumn::Error) {
        const int count = tally.counts[size_t(column)];
        return count > 0 ? QString::number(count) : QString();
    }
    // Maps the columns to record fields: Grid (17) gives field 6 and Km (18) gives field 7.
    if (column == SummaryColumn::Grid || column == SummaryColumn::Km)
        return textOf(recordField(tally.lastRecord, size_t(column - SummaryColumn::Grid + 6)));
    return {};
}

std::vector<int> SummaryBuilder::rowsBySpotter() const
{
    std::vector<std::string_view> calls;
    calls.reserve(m_rows.size());
    for (const SpotterTally &row : m_rows)
        calls.push_back(row.call);
    return spotterOrder(calls);
}

const QVector<QStringList> &SummaryBuilder::rows() const
{
    if (!m_rowTexts) {
        QVector<QStringList> &rows = m_rowTexts.emplace();
        rows.reserve(rowCount());
        for (int row = 0; row < rowCount(); ++row) {
            QStringList cells;
            cells.reserve(SummaryColumn::Count);
            for (int column = 0; column < SummaryColumn::Count; ++column)
                cells << cell(row, column);
            rows << cells;
        }
    }
    return *m_rowTexts;
}

} // namespace spotmira
