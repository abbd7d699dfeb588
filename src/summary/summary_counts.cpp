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

std::string_view trimmedCall(std::string_view call)
{
    while (!call.empty() && quint8(call.front()) <= 0x20)
        call.remove_prefix(1);
    while (!call.empty() && quint8(call.back()) <= 0x20)
        call.remove_suffix(1);
    return call;
}

// A call's key; sixteen bytes are loaded at once where they can be read.
CallTable::Key keyOf(std::string_view call, const char *readable)
{
    CallTable::Key key;
    key.size = call.size();
    if (call.empty())
        return key;
    if (readable - call.data() >= 16) {
        const auto low = [](size_t n) {
            return n >= 8 ? ~quint64(0) : (quint64(1) << (8 * n)) - 1;
        };
        std::memcpy(key.head, call.data(), 16);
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

CallTable::CallTable(const char *readable) : m_readable(readable), m_slots(4096) {}

quint32 CallTable::idOf(std::string_view call)
{
    const Key key = keyOf(call, m_readable);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hashOf(key) & mask;; i = (i + 1) & mask) {
        quint32 &slot = m_slots[i];
        if (slot == 0) {
            if (2 * (m_calls.size() + 1) > m_slots.size()) {
                grow();
                return idOf(call);
            }
            m_calls.push_back(call);
            m_keys.push_back(key);
            slot = quint32(m_calls.size());
            return slot - 1;
        }
        if (m_keys[slot - 1] == key && (key.size <= sizeof key.head || m_calls[slot - 1] == call))
            return slot - 1;
    }
}

void CallTable::grow()
{
    std::vector<quint32> wider(2 * m_slots.size());
    const size_t mask = wider.size() - 1;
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
    m_keys.fill(~quint64(0));
}

int BandCache::columnOf(std::string_view frequency)
{
    // The first five characters and how many there are, as one number.
    const size_t size = std::min<size_t>(frequency.size(), 5);
    quint64 key = size;
    for (size_t i = 0; i < size; ++i)
        key = key << 8 | quint8(frequency[i]);
    const size_t slot = size_t(key * 0x9E3779B97F4A7C15ULL >> 58);
    if (m_keys[slot] != key) {
        m_keys[slot] = key;
        m_columns[slot] = quint8(bandColumnOf(frequency));
    }
    return m_columns[slot];
}

SummaryCounter::SummaryCounter(const std::vector<std::string_view> &records, const char *readable)
    : m_records(records), m_calls(readable), m_callOf(records.size()), m_bandOf(records.size())
{
    for (size_t i = 0; i < records.size(); ++i) {
        const std::string_view record = records[i];
        std::string_view frequency;
        std::string_view call;
        // A record's fifth comma is most often within its first 64 bytes: all of them found
        // at once, their places read off the bits.
        quint64 commas = 0;
        if (readable - record.data() >= 64) {
            commas = commaBits(record.data());
            if (record.size() < 64)
                commas &= (quint64(1) << record.size()) - 1;
        }
        // Each step drops the lowest comma: what is left after four holds a fifth one.
        quint64 fromFifth = commas;
        for (int k = 0; k < 4; ++k)
            fromFifth &= fromFifth - 1;
        if (fromFifth != 0) {
            const auto pass = [&commas] {
                const size_t at = size_t(std::countr_zero(commas));
                commas &= commas - 1;
                return at;
            };
            pass();
            const size_t second = pass();
            const size_t third = pass();
            const size_t fourth = pass();
            const size_t fifth = pass();
            frequency = record.substr(second + 1, third - second - 1);
            call = record.substr(fourth + 1, fifth - fourth - 1);
        } else {
            RecordFields fields(record);
            frequency = fields.field(3);
            call = fields.field(2);
        }
        m_bandOf[i] = quint8(m_bands.columnOf(frequency));
        m_callOf[i] = m_calls.idOf(trimmedCall(call));
    }
}

void SummaryCounter::add(quint32 index)
{
    // Counting in another order than the file's reads no record but the first.
    const quint32 callId =
        records == 0 ? m_calls.idOf(recordField(m_records[index], 5)) : m_callOf[index];
    if (callId >= m_rowOf.size())
        m_rowOf.resize(m_calls.size());
    quint32 &row = m_rowOf[callId];
    if (row == 0) {
        rows.push_back({m_calls.call(callId), {}, {}, 0});
        row = quint32(rows.size());
    }
    SpotterTally &tally = rows[row - 1];
    const int band = m_bandOf[index];
    ++tally.counts[size_t(band)];
    tally.last = index;
    ++totals[size_t(band - 1)];
    if (records == 0)
        m_first = index;
    m_last = index;
    currentCall = tally.call;
    ++records;
}

void SummaryCounter::finish()
{
    for (SpotterTally &tally : rows)
        tally.lastRecord = m_records[tally.last];
    if (records > 0) {
        first = m_records[m_first];
        last = m_records[m_last];
    }
}

} // namespace spotmira
