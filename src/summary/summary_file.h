#pragma once

#include <QByteArrayView>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <vector>

namespace spotmira {

// Reading a spots file for the summary: its lines and their fields, as views into the file's
// bytes (Latin-1), which the summary keeps for as long as it shows them.

// The lines, cut as TextFile::LineCursor cuts them (at CR LF, LF or CR).
std::vector<std::string_view> summaryLines(QByteArrayView bytes);

// The commas among eight bytes (the first in the lowest byte), a bit 7 set in each byte that
// is one: SWAR (SIMD within a register), exact for every byte.
inline quint64 commasIn(quint64 word)
{
    constexpr quint64 Low7 = 0x7f7f7f7f7f7f7f7fULL;
    const quint64 x = word ^ 0x2c2c2c2c2c2c2c2cULL;
    return ~(((x & Low7) + Low7) | x | Low7);
}

// The commas among the 64 bytes at `bytes`, bit n set for byte n: the comma bytes of each
// eight (commasIn) gathered by one multiplication.
inline quint64 commaBits(const char *bytes)
{
    quint64 bits = 0;
    for (int w = 0; w < 8; ++w) {
        quint64 word;
        std::memcpy(&word, bytes + 8 * w, 8);
        bits |= (commasIn(qFromLittleEndian(word)) * 0x0002040810204081ULL >> 56) << (8 * w);
    }
    return bits;
}

// A record's fields one after another, cut at commas as ExtractField cuts them: a field
// past the record's last comma but one is empty. The commas are found eight bytes at a
// time.
class RecordFields {
public:
    explicit RecordFields(std::string_view record) : m_record(record) {}

    // The next field, the first one at first.
    Q_ALWAYS_INLINE std::string_view next()
    {
        const size_t start = m_start;
        while (m_commas == 0) {
            if (m_at >= m_record.size()) {
                m_start = m_record.size() + 1;
                return start <= m_record.size() ? m_record.substr(start) : std::string_view();
            }
            quint64 word = 0;
            if (m_record.size() - m_at >= 8)
                std::memcpy(&word, m_record.data() + m_at, 8);
            else
                std::memcpy(&word, m_record.data() + m_at, m_record.size() - m_at);
            // Bytes past the record's end read as zero, no comma.
            m_commas = commasIn(qFromLittleEndian(word));
            m_at += 8;
        }
        const size_t comma = m_at - 8 + size_t(std::countr_zero(m_commas)) / 8;
        m_commas &= m_commas - 1;
        m_start = comma + 1;
        return m_record.substr(start, comma - start);
    }
    // Field `n` (from 1) of those not given yet.
    std::string_view field(size_t n)
    {
        while (--n > 0)
            next();
        return next();
    }

private:
    std::string_view m_record;
    // Where the next field starts, and the commas not passed among the eight bytes before
    // m_at.
    size_t m_start = 0;
    size_t m_at = 0;
    quint64 m_commas = 0;
};

// Field `n` (from 1) of a record.
inline std::string_view recordField(std::string_view record, size_t n)
{
    return RecordFields(record).field(n);
}

} // namespace spotmira
