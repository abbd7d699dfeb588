#include "summary/summary_file.h"

#include "summary/record_order.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace spotmira {

namespace {

std::string_view trimmedCall(std::string_view call)
{
    while (!call.empty() && quint8(call.front()) <= 0x20)
        call.remove_prefix(1);
    while (!call.empty() && quint8(call.back()) <= 0x20)
        call.remove_suffix(1);
    return call;
}

// The bytes equal to `c` among eight (the first in the lowest byte), bit 7 set in each:
// SWAR (SIMD within a register), exact for every byte.
quint64 bytesEqual(quint64 word, char c)
{
    constexpr quint64 Low7 = 0x7f7f7f7f7f7f7f7fULL;
    const quint64 x = word ^ (0x0101010101010101ULL * quint8(c));
    return ~(((x & Low7) + Low7) | x | Low7);
}

// Where the line from `at` ends: its first CR or LF, or `end`. Sixteen bytes are compared
// with both at once (SSE2), so that one pass finds a break of either kind.
const char *lineEnd(const char *at, const char *end)
{
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - at >= 16; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        const auto breaks = unsigned(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf))));
        if (breaks != 0)
            return at + std::countr_zero(breaks);
    }
#endif
    while (at < end && *at != '\r' && *at != '\n')
        ++at;
    return at;
}

// A record's frequency (field 3) and spotter (field 5): its commas found eight bytes at a
// time up to the fifth. A field runs from the comma before it to the next one or the
// record's end; past the last field it is empty.
std::pair<std::string_view, std::string_view> frequencyAndCall(std::string_view record)
{
    std::array<size_t, 5> commas{};
    size_t found = 0;
    for (size_t at = 0; at < record.size() && found < commas.size(); at += 8) {
        // A fixed-size copy where it can be: a load, not a byte loop. Bytes past the
        // record's end read as zero, no comma.
        quint64 word = 0;
        if (record.size() - at >= 8)
            std::memcpy(&word, record.data() + at, 8);
        else
            std::memcpy(&word, record.data() + at, record.size() - at);
        for (quint64 bits = bytesEqual(qFromLittleEndian(word), ','); bits != 0 && found < 5;
             bits &= bits - 1)
            commas[found++] = at + size_t(std::countr_zero(bits)) / 8;
    }
    const auto field = [&](size_t n) {
        if (found < n - 1)
            return std::string_view();
        const size_t start = commas[n - 2] + 1;
        return record.substr(start, (found >= n ? commas[n - 1] : record.size()) - start);
    };
    return {field(3), field(5)};
}

} // namespace

SummaryRecords::SummaryRecords(const QByteArray &fileBytes)
    : m_bytes(fileBytes), m_calls(m_bytes.constData() + m_bytes.size())
{
    // Records are some seventy characters: room for them at once, not by doubling.
    const size_t expected = size_t(m_bytes.size() / 48 + 1);
    m_lines.reserve(expected);
    m_spotterAndBand.reserve(expected);
    m_order.reserve(expected);
    BandCache bands;
    const RecordOrder order;
    // A file the program wrote is in order: each record compared with the one before as it
    // is read checks that and finds the duplicates.
    bool inOrder = true;
    const char *const end = m_bytes.constData() + m_bytes.size();
    for (const char *at = m_bytes.constData(); at < end;) {
        const char *const stop = lineEnd(at, end);
        const std::string_view record(at, size_t(stop - at));
        // Past the break (CR LF is one), if there is one.
        at = stop == end ? end
                         : stop + (stop[0] == '\r' && stop + 1 < end && stop[1] == '\n' ? 2 : 1);
        const auto [frequency, call] = frequencyAndCall(record);
        static_assert(SummaryColumn::Error < 32);
        m_spotterAndBand.push_back(m_calls.idOf(trimmedCall(call)) << 5 |
                                   quint32(bands.columnOf(frequency)));
        if (inOrder) {
            const int c = m_lines.empty() ? -1 : order.compare(m_lines.back(), record);
            inOrder = c <= 0;
            if (c < 0)
                m_order.push_back(quint32(m_lines.size()));
        }
        m_lines.push_back(record);
    }
    if (!inOrder)
        m_order = sortedRecords(m_lines, order);
}

} // namespace spotmira
