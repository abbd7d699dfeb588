#include "summary/record_order.h"

#include <QString>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <numeric>

namespace spotmira {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A record's time ("2026-12-15 10:00", its first sixteen characters) as a number in the
// order of the records. Between two records with digits and these separators in the same
// places the first difference within the time is one of two digits, which decide (see
// RecordOrder). None for a record that does not begin so.
constexpr quint64 NoTime = ~quint64(0);

quint64 timeOf(std::string_view record)
{
    static constexpr std::string_view Form = "0000-00-00 00:00";
    if (record.size() < Form.size())
        return NoTime;
    quint64 time = 0;
    for (size_t i = 0; i < Form.size(); ++i) {
        if (Form[i] == '0' && isDigit(record[i]))
            time = time * 10 + quint64(record[i] - '0');
        else if (Form[i] == '0' || record[i] != Form[i])
            return NoTime;
    }
    return time;
}

// A record to be sorted by its time: the time, the 32 bytes after it (zero past the record's
// end), which decide between most records of one time without the record being read
// again, and the record.
constexpr size_t HeadSize = 32;
struct Timed {
    quint64 time;
    std::array<char, HeadSize> head;
    quint32 index;
    quint32 size;
};

// Sorts `items` (stable) by their times: a least-significant-digit radix sort, eleven bits
// a counting pass, as few passes as the spread of the times needs.
void radixSortByTime(std::vector<Timed> &items)
{
    constexpr int DigitBits = 11;
    if (items.empty())
        return;
    const auto [low, high] = std::minmax_element(
        items.begin(), items.end(), [](const Timed &a, const Timed &b) { return a.time < b.time; });
    const quint64 base = low->time;
    const int bits = int(std::bit_width(high->time - base));
    std::vector<Timed> spare(items.size());
    for (int shift = 0; shift < bits; shift += DigitBits) {
        const auto digit = [&](const Timed &item) {
            return size_t((item.time - base) >> shift) & ((1U << DigitBits) - 1);
        };
        std::array<quint32, (1U << DigitBits) + 1> starts{};
        for (const Timed &item : items)
            ++starts[digit(item) + 1];
        for (size_t d = 1; d < starts.size(); ++d)
            starts[d] += starts[d - 1];
        for (const Timed &item : items)
            spare[starts[digit(item)]++] = item;
        items.swap(spare);
    }
}

// Where two texts first differ: eight bytes compared at a time.
size_t commonPrefix(std::string_view a, std::string_view b)
{
    const size_t size = std::min(a.size(), b.size());
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 x;
        quint64 y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y)
            return i + size_t(std::countr_zero(qFromLittleEndian(x) ^ qFromLittleEndian(y))) / 8;
    }
    while (i < size && a[i] == b[i])
        ++i;
    return i;
}

} // namespace

int RecordOrder::compare(std::string_view a, std::string_view b) const
{
    const size_t same = commonPrefix(a, b);
    if (same == a.size() && same == b.size())
        return 0;
    if (same < a.size() && same < b.size() && isDigit(a[same]) && isDigit(b[same]))
        return a[same] < b[same] ? -1 : 1;
    if (!m_collator) {
        m_collator.emplace();
        m_collator->setCaseSensitivity(Qt::CaseInsensitive);
    }
    return m_collator->compare(QString::fromLatin1(a.data(), qsizetype(a.size())),
                               QString::fromLatin1(b.data(), qsizetype(b.size())));
}

namespace {

// The records kept from `sorted`: each one equal to the one before left out.
template <typename Equal>
std::vector<quint32> distinct(const std::vector<quint32> &sorted, Equal equal)
{
    std::vector<quint32> kept;
    kept.reserve(sorted.size());
    for (size_t k = 0; k < sorted.size(); ++k) {
        if (k == 0 || !equal(k - 1, k))
            kept.push_back(sorted[k]);
    }
    return kept;
}

// Records that all begin with a time: by their times, then those of one time by the record
// order, where their next 32 bytes first differ in two digits by those (as RecordOrder),
// in full otherwise. None when a record has no time.
std::optional<std::vector<quint32>> sortedByTime(const std::vector<std::string_view> &records,
                                                 const RecordOrder &order)
{
    std::vector<Timed> timed(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        Timed &item = timed[i];
        item.time = timeOf(records[i]);
        if (item.time == NoTime || records[i].size() > 0xffffffffU)
            return std::nullopt;
        const std::string_view after = records[i].substr(16, HeadSize);
        item.head = {};
        std::copy(after.begin(), after.end(), item.head.begin());
        item.index = quint32(i);
        item.size = quint32(records[i].size());
    }
    radixSortByTime(timed);
    const auto compare = [&](const Timed &a, const Timed &b) {
        const size_t known = std::min<size_t>(std::min(a.size, b.size) - 16, HeadSize);
        const size_t same = commonPrefix({a.head.data(), known}, {b.head.data(), known});
        if (same < known && isDigit(a.head[same]) && isDigit(b.head[same]))
            return a.head[same] < b.head[same] ? -1 : 1;
        return order.compare(records[a.index], records[b.index]);
    };
    for (auto run = timed.begin(); run != timed.end();) {
        const auto end = std::find_if(run, timed.end(),
                                      [&run](const Timed &item) { return item.time != run->time; });
        // Of equal records the first read goes first.
        std::sort(run, end, [&](const Timed &a, const Timed &b) {
            const int c = compare(a, b);
            return c < 0 || (c == 0 && a.index < b.index);
        });
        run = end;
    }
    std::vector<quint32> sorted(timed.size());
    for (size_t k = 0; k < timed.size(); ++k)
        sorted[k] = timed[k].index;
    return distinct(sorted, [&](size_t a, size_t b) {
        return timed[a].time == timed[b].time && compare(timed[a], timed[b]) == 0;
    });
}

} // namespace

std::vector<quint32> sortedRecords(const std::vector<std::string_view> &records,
                                   const RecordOrder &order)
{
    if (std::optional<std::vector<quint32>> sorted = sortedByTime(records, order))
        return *sorted;
    // Record by record; of equal ones the first read goes first.
    std::vector<quint32> sorted(records.size());
    std::iota(sorted.begin(), sorted.end(), 0);
    std::sort(sorted.begin(), sorted.end(), [&](quint32 a, quint32 b) {
        const int c = order.compare(records[a], records[b]);
        return c < 0 || (c == 0 && a < b);
    });
    return distinct(sorted, [&](size_t a, size_t b) {
        return order.compare(records[sorted[a]], records[sorted[b]]) == 0;
    });
}

} // namespace spotmira
