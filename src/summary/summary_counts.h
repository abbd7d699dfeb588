#pragma once

#include <QByteArrayView>

#include <array>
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

// The band column of a frequency text by its leading characters; "Error" when none fits.
int BandColumnOf(QByteArrayView frequency);

// A spotter's counts by column and the record that gives its grid and distance, as views
// into the records.
struct SpotterTally {
    std::string_view call;
    std::string_view lastRecord;
    std::array<int, SummaryColumn::Error + 1> counts{};
    // The last record's index while counting.
    quint32 last = 0;
};

// The distinct calls met, each numbered in order of its first meeting, found by an
// open-addressing hash table (linear probing) of their first sixteen bytes and sizes, so
// that a search reads no record for a call of up to sixteen characters.
class CallTable {
public:
    // `readable`: the end of the bytes the calls are views into.
    explicit CallTable(const char *readable);

    quint32 idOf(std::string_view call);
    std::string_view call(quint32 id) const { return m_calls[id]; }
    size_t size() const { return m_calls.size(); }

    // A call's first sixteen bytes (zero beyond its end) and its size.
    struct Key {
        quint64 head[2] = {0, 0};
        size_t size = 0;
        bool operator==(const Key &) const = default;
    };

private:
    void grow();

    const char *m_readable;
    // The calls as views into the records, and their keys.
    std::vector<std::string_view> m_calls;
    std::vector<Key> m_keys;
    // Each slot holds a call's number plus one (0: empty); there are at least twice as
    // many slots as calls, so that a search meets an empty slot soon.
    std::vector<quint32> m_slots;
};

// The band column of a frequency depends on its first five characters at most: the columns
// of those met are kept by them (a direct-mapped cache), so that the band table is read once
// per kind of frequency.
class BandCache {
public:
    BandCache();
    int columnOf(std::string_view frequency);

private:
    std::array<quint64, 64> m_keys;
    std::array<quint8, 64> m_columns{};
};

class SummaryRecords;

// Counts records in their order: a row per spotter in order of its first record, and the
// band totals, from each record's spotter and band as read.
class SummaryCounter {
public:
    explicit SummaryCounter(const SummaryRecords &records);

    // Counts record `index`; the first record counted has its call taken as it stands,
    // every later one with blanks and control characters at both ends removed.
    void add(quint32 index);
    // Gives the rows their last records, and first and last their records.
    void finish();

    std::vector<SpotterTally> rows;
    std::array<int, SummaryColumn::Error> totals{};
    std::string_view first;
    std::string_view last;
    std::string_view currentCall;
    int records = 0;

private:
    quint32 m_first = 0;
    quint32 m_last = 0;
    const SummaryRecords &m_records;
    // Each call's row plus one (0: none yet).
    std::vector<quint32> m_rowOf;
};

} // namespace spotmira
