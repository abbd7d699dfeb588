/*
 * Gives calls small numbers and frequencies a band column, then counts both per spotter. CallTable
 * and BandCache do their work while records are read; SummaryCounter later needs only the numbers
 * they produced. Its add() is called once per record in the records' order and stores indices, and
 * finish() turns these into views once counting is over. Until then lastRecord, first and last are
 * empty.
 */
#include "summary/summary_counts.h"

#include "spots/band_table.h"
#include "summary/summary_file.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>

namespace spotmira {

namespace {

static_assert(SummaryColumn::LastBand == BandTable::SummaryBands);

struct BandPrefix {
    std::string_view prefix;
    int column = 0;
};

// Empty entries are not counted, so the array below has exactly one element for each prefix it is
// filled with.
constexpr size_t bandPrefixCount()
{
    size_t count = 0;
    for (const Band &band : Bands) {
        for (const std::string_view &prefix : band.summaryPrefixes)
            count += prefix.empty() ? 0 : 1;
    }
    return count;
}

// The band table's summary prefixes with their columns, in the table's order.
constexpr std::array<BandPrefix, bandPrefixCount()> bandPrefixes()
{
    std::array<BandPrefix, bandPrefixCount()> prefixes;
    size_t i = 0;
    for (const Band &band : Bands) {
        for (const std::string_view &prefix : band.summaryPrefixes) {
            if (!prefix.empty())
                prefixes[i++] = {prefix, band.summaryColumn};
        }
    }
    return prefixes;
}

constexpr auto BandPrefixes = bandPrefixes();

// The first fitting prefix in table order wins, so where one prefix begins another, their order in
// the table matters.
int bandColumnOf(std::string_view frequency)
{
    for (const auto &[prefix, column] : BandPrefixes) {
        // The first character rules out all but a few at one comparison each.
        if (!frequency.empty() && prefix.front() == frequency.front() &&
            frequency.size() >= prefix.size() &&
            std::equal(prefix.begin(), prefix.end(), frequency.begin()))
            return column;
    }
    return SummaryColumn::Error;
}

// A call's key; sixteen bytes are loaded at once where they can be read.
CallTable::Key keyOf(std::string_view call, const char *readable)
{
    CallTable::Key key;
    key.size = call.size();
    if (call.empty())
        return key;
    if (readable - call.data() >= 16) {
        // Keeps the n lowest bytes: 5 gives 0xFFFFFFFFFF. From 8 on the mask is written out,
        // because a shift by 64 is undefined.
        const auto low = [](size_t n) {
            return n >= 8 ? ~quint64(0) : (quint64(1) << (8 * n)) - 1;
        };
        std::memcpy(key.head, call.data(), 16);
        // Little-endian order and the cleared bytes past the call make this key the same as the
        // byte loop's below, so a call near the end of the bytes still matches an earlier one.
        key.head[0] = qFromLittleEndian(key.head[0]) & low(call.size());
        key.head[1] = qFromLittleEndian(key.head[1]) & (call.size() > 8 ? low(call.size() - 8) : 0);
        return key;
    }
    for (size_t i = 0; i < std::min<size_t>(call.size(), 16); ++i)
        key.head[i / 8] |= quint64(quint8(call[i])) << (8 * (i % 8));
    return key;
}

size_t hashOf(const CallTable::Key &key)
{
    const quint64 h = (key.head[0] ^ quint64(key.size) << 56) * 0x9E3779B97F4A7C15ULL;
    return size_t((h ^ h >> 29 ^ key.head[1]) * 0xC2B2AE3D27D4EB4FULL >> 32);
}

} // namespace

int BandColumnOf(QByteArrayView frequency)
{
    return bandColumnOf(std::string_view(frequency.data(), size_t(frequency.size())));
}

// The number of slots must stay a power of two, since size minus one serves as the mask; grow()
// doubles it.
CallTable::CallTable(const char *readable) : m_readable(readable), m_slots(4096) {}

quint32 CallTable::idOf(std::string_view call)
{
    const Key key = keyOf(call, m_readable);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hashOf(key) & mask;; i = (i + 1) & mask) {
        quint32 &slot = m_slots[i];
        if (slot == 0) {
            // Keeps at least half the slots empty, which also ends the search: with 4096 slots,
            // call 2049 makes the table grow. The search then restarts, as slot refers into the
            // replaced vector.
            if (2 * (m_calls.size() + 1) > m_slots.size()) {
                grow();
                return idOf(call);
            }
            m_calls.push_back(call);
            m_keys.push_back(key);
            slot = quint32(m_calls.size());
            return slot - 1;
        }
        // Up to sixteen bytes the key holds the whole call; a longer one is compared in full.
        if (m_keys[slot - 1] == key && (key.size <= sizeof key.head || m_calls[slot - 1] == call))
            return slot - 1;
    }
}

void CallTable::grow()
{
    std::vector<quint32> wider(2 * m_slots.size());
    const size_t mask = wider.size() - 1;
    // Calls keep their numbers and only their slots change. The stored keys are distinct, so no
    // comparison is needed.
    for (quint32 id = 0; id < m_keys.size(); ++id) {
        size_t i = hashOf(m_keys[id]) & mask;
        while (wider[i] != 0)
            i = (i + 1) & mask;
        wider[i] = id + 1;
    }
    m_slots.swap(wider);
}

BandCache::BandCache()
{
    // No real key has all bits set: the size and five characters take up less than 48 bits.
    m_keys.fill(~quint64(0));
}

int BandCache::columnOf(std::string_view frequency)
{
    // The first five characters and how many there are, as one number.
    const size_t size = std::min<size_t>(frequency.size(), 5);
    // Starting from the size keeps short texts apart: "7" becomes 0x137. The cached column is
    // right only while no prefix is longer than five characters.
    quint64 key = size;
    for (size_t i = 0; i < size; ++i)
        key = key << 8 | quint8(frequency[i]);
    // The top six bits of the product give a slot from 0 to 63.
    const size_t slot = size_t(key * 0x9E3779B97F4A7C15ULL >> 58);
    if (m_keys[slot] != key) {
        m_keys[slot] = key;
        m_columns[slot] = quint8(bandColumnOf(frequency));
    }
    return m_columns[slot];
}

SummaryCounter::SummaryCounter(const SummaryRecords &records)
    : m_records(records), m_rowOf(records.calls().size())
{
}

void SummaryCounter::add(quint32 index)
{
    const quint32 callId = m_records.callOf(index);
    const int band = m_records.bandOf(index);
    if (records == 0) {
        // The first record's call as it stands: with blanks at an end it is no later
        // record's call (theirs have none), so its row is its own.
        const std::string_view call = recordField(m_records.lines()[index], 5);
        rows.push_back({call, {}, {}, 0});
        // Equal sizes mean nothing was trimmed, so later records share this row. If the first call
        // is " AB", the entry stays 0 and a later "AB" opens a second row.
        if (call.size() == m_records.calls().call(callId).size())
            m_rowOf[callId] = 1;
        m_first = index;
    } else if (m_rowOf[callId] == 0) {
        rows.push_back({m_records.calls().call(callId), {}, {}, 0});
        m_rowOf[callId] = quint32(rows.size());
    }
    SpotterTally &tally = rows[records == 0 ? 0 : m_rowOf[callId] - 1];
    ++tally.counts[size_t(band)];
    tally.last = index;
    // Columns start at 1 and totals at 0, so Error (16) goes to index 15.
    ++totals[size_t(band - 1)];
    m_last = index;
    currentCall = tally.call;
    ++records;
}

void SummaryCounter::finish()
{
    for (SpotterTally &tally : rows)
        tally.lastRecord = m_records.lines()[tally.last];
    if (records > 0) {
        first = m_records.lines()[m_first];
        last = m_records.lines()[m_last];
    }
}

} // namespace spotmira
