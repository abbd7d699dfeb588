#pragma once

#include "summary/summary_counts.h"

#include <QByteArray>
#include <QByteArrayView>

#include <string_view>
#include <vector>

namespace spotmira {

// Reading a spots file for the summary: its lines and their fields, as views into the file's
// bytes (Latin-1), which the summary keeps for as long as it shows them.

// Field `n` (from 1) of a record cut at commas as ExtractField cuts it: empty past the
// record's last field.
inline std::string_view recordField(std::string_view record, size_t n)
{
    size_t start = 0;
    for (; n > 1; --n) {
        const size_t comma = record.find(',', start);
        if (comma == std::string_view::npos)
            return {};
        start = comma + 1;
    }
    return record.substr(start, record.find(',', start) - start);
}

// The spots file's records straight from its bytes, read in one pass: its lines, cut as
// TextFile cuts them (at CR LF, LF or CR), each line's spotter (blanks and control
// characters at both ends removed, numbered in the call table) and band column, and the
// records' order (sorted in the user's locale ignoring case, de-duplicated), as views into
// the bytes.
class SummaryRecords {
public:
    explicit SummaryRecords(const QByteArray &fileBytes);

    const QByteArray &bytes() const { return m_bytes; }
    // Every non-empty file holds at least one (possibly empty) line.
    bool isEmpty() const { return m_bytes.isEmpty(); }
    // The records kept, and one of them, in their order.
    qsizetype size() const { return qsizetype(m_order.size()); }
    std::string_view at(qsizetype i) const { return m_lines[m_order[size_t(i)]]; }

    // The file's lines in the file's order, and the indices of the records kept among them
    // in the records' order.
    const std::vector<std::string_view> &lines() const { return m_lines; }
    const std::vector<quint32> &order() const { return m_order; }
    // A line's spotter and band column.
    quint32 callOf(quint32 line) const { return m_spotterAndBand[line] >> 5; }
    int bandOf(quint32 line) const { return int(m_spotterAndBand[line] & 31); }
    const CallTable &calls() const { return m_calls; }

private:
    QByteArray m_bytes;
    std::vector<std::string_view> m_lines;
    // Each line's spotter and band in one number (spotter * 32 + band column), so that
    // counting in another order than the file's meets one place per record.
    std::vector<quint32> m_spotterAndBand;
    CallTable m_calls;
    std::vector<quint32> m_order;
};

} // namespace spotmira
