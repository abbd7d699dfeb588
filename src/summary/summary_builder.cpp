#include "summary/summary_builder.h"

#include "spots/band_table.h"
#include "spots/text_file.h"

#include <QCollator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace spotmira {

namespace {

template <typename Char> using View = std::basic_string_view<Char>;

template <typename Char> View<Char> viewOf(QStringView text)
{
    return {text.utf16(), size_t(text.size())};
}

View<char> viewOf(QByteArrayView text)
{
    return {text.data(), size_t(text.size())};
}

QString toText(View<char> text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString toText(View<char16_t> text)
{
    return QString(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
}

template <typename Char> char16_t codeOf(Char c)
{
    return char16_t(std::make_unsigned_t<Char>(c));
}

// Fields 1 to `Last` of a record (index 0 unused), cut once as ExtractField cuts them:
// bytes are searched for commas sixteen at a time where the processor offers it.
template <size_t Last = 7, typename Char>
std::array<View<Char>, Last + 1> recordFields(View<Char> record)
{
    std::array<View<Char>, Last + 1> fields{};
    const Char *const begin = record.data();
    const Char *const end = begin + record.size();
    const Char *start = begin;
    size_t field = 1;
    // Ends the field at the comma `p`; true once `Last` fields are cut.
    const auto cut = [&](const Char *p) {
        fields[field] = View<Char>(start, size_t(p - start));
        start = p + 1;
        return ++field == fields.size();
    };
    const Char *p = begin;
#if defined(__SSE2__)
    if constexpr (sizeof(Char) == 1) {
        const __m128i comma = _mm_set1_epi8(',');
        for (; end - p >= 16; p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            for (unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, comma))); mask;
                 mask &= mask - 1) {
                if (cut(p + __builtin_ctz(mask)))
                    return fields;
            }
        }
    }
#endif
    for (; p < end; ++p) {
        if (*p == Char(',') && cut(p))
            return fields;
    }
    fields[field] = View<Char>(start, size_t(end - start));
    return fields;
}

// Where two texts first differ: eight bytes compared at a time.
template <typename Char> Q_ALWAYS_INLINE size_t commonPrefix(View<Char> a, View<Char> b)
{
    const size_t size = std::min(a.size(), b.size());
    constexpr size_t Step = sizeof(quint64) / sizeof(Char);
    size_t i = 0;
#if defined(__SSE2__)
    // Records in order part within their first few dozen bytes (time, frequency).
    if constexpr (sizeof(Char) == 1) {
        for (; i + 16 <= size; i += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a.data() + i));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b.data() + i));
            const unsigned differ = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xffffU;
            if (differ)
                return i + size_t(__builtin_ctz(differ));
        }
    }
#endif
    for (; i + Step <= size; i += Step) {
        quint64 x;
        quint64 y;
        std::memcpy(&x, a.data() + i, sizeof x);
        std::memcpy(&y, b.data() + i, sizeof y);
        if (x != y) {
            if constexpr (std::endian::native == std::endian::little)
                return i + size_t(__builtin_ctzll(x ^ y)) / (8 * sizeof(Char));
            break;
        }
    }
    while (i < size && a[i] == b[i])
        ++i;
    return i;
}

// Blanks and control characters at both ends removed.
template <typename Char> Q_ALWAYS_INLINE View<Char> trimmedCall(View<Char> text)
{
    if (!text.empty() && codeOf(text.front()) > 0x20 && codeOf(text.back()) > 0x20)
        return text;
    while (!text.empty() && codeOf(text.front()) <= 0x20)
        text.remove_prefix(1);
    while (!text.empty() && codeOf(text.back()) <= 0x20)
        text.remove_suffix(1);
    return text;
}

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

// The band table's summary prefixes with their columns, made when compiled.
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
static_assert(SummaryColumn::LastBand == BandTable::SummaryBands);

template <typename Char> int bandColumnOf(View<Char> frequency)
{
    if (frequency.empty())
        return SummaryColumn::Error;
    // The first character rules out all but a few prefixes at one comparison each.
    const char16_t first = codeOf(frequency.front());
    for (const auto &[prefix, column] : BandPrefixes) {
        if (char16_t(prefix.front()) == first && frequency.size() >= prefix.size() &&
            std::equal(prefix.begin(), prefix.end(), frequency.begin(),
                       [](char p, Char f) { return char16_t(p) == codeOf(f); }))
            return column;
    }
    return SummaryColumn::Error;
}

std::optional<int> wholeNumber(const QString &cell)
{
    if (cell.isEmpty())
        return 0;
    bool ok = false;
    const int value = cell.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// The order of the spots file's records: the user's locale, case ignored. Where two
// records first differ in an ASCII digit, those digits decide (numeric mode off: the
// collation orders plain digits as they stand, and no contraction takes a digit in), so
// the collator is asked only about the rest; records that are the same are equal.
template <typename Char> class RecordOrder {
public:
    Q_ALWAYS_INLINE int compare(View<Char> a, View<Char> b) const
    {
        const size_t same = commonPrefix(a, b);
        if (same == a.size() && same == b.size())
            return 0;
        if (same < a.size() && same < b.size() && isDigit(a[same]) && isDigit(b[same]))
            return codeOf(a[same]) < codeOf(b[same]) ? -1 : 1;
        return collate(a, b);
    }

private:
    [[gnu::noinline]] int collate(View<Char> a, View<Char> b) const
    {
        if constexpr (sizeof(Char) == 1)
            return collator().compare(toText(a), toText(b));
        else
            return collator().compare(QStringView(a.data(), qsizetype(a.size())),
                                      QStringView(b.data(), qsizetype(b.size())));
    }

    static bool isDigit(Char c) { return c >= Char('0') && c <= Char('9'); }

    // Opened on first use: a file in order with digits deciding never needs it.
    const QCollator &collator() const
    {
        if (!m_collator) {
            m_collator.emplace();
            m_collator->setCaseSensitivity(Qt::CaseInsensitive);
        }
        return *m_collator;
    }

    mutable std::optional<QCollator> m_collator;
};

using Ranks = std::array<quint8, 256>;

// Latin-1 as the C locale orders it with case ignored (by case-folded code): a capital
// ranks with its small letter, and the micro sign, which folds to Greek mu, after all the
// rest. Ranks start at 1, so that a text's end (0) ranks below any character.
constexpr Ranks foldedRanks()
{
    const auto folded = [](int c) {
        if ((c >= 'A' && c <= 'Z') || (c >= 0xc0 && c <= 0xde && c != 0xd7))
            return c + 0x20;
        return c == 0xb5 ? 0x3bc : c;
    };
    std::array<bool, 0x3bd> isFolded{};
    for (int c = 0; c < 256; ++c)
        isFolded[size_t(folded(c))] = true;
    // Each folded code's place among those that occur.
    std::array<quint8, 0x3bd> place{};
    int count = 0;
    for (size_t f = 0; f < isFolded.size(); ++f) {
        place[f] = quint8(count + 1);
        count += isFolded[f] ? 1 : 0;
    }
    Ranks ranks{};
    for (int c = 0; c < 256; ++c)
        ranks[size_t(c)] = place[size_t(folded(c))];
    return ranks;
}

constexpr Ranks FoldedRanks = foldedRanks();

// Capitals after small letters, every other character alike: among texts the same but for
// case, the order most locales give.
constexpr Ranks caseRanks()
{
    Ranks ranks{};
    for (int c = 0; c < 256; ++c)
        ranks[size_t(c)] = (c >= 'A' && c <= 'Z') || (c >= 0xc0 && c <= 0xde && c != 0xd7) ? 2 : 1;
    return ranks;
}

constexpr Ranks CaseRanks = caseRanks();

// Characters by their codes (0 stands for the end as well as for NUL).
constexpr Ranks codeRanks()
{
    Ranks ranks{};
    for (int c = 0; c < 256; ++c)
        ranks[size_t(c)] = quint8(c);
    return ranks;
}

constexpr Ranks CodeRanks = codeRanks();

// An item to be ordered: its text's ranks from some offset on, eight of them in one number
// (the first highest), and its index.
struct Ranked {
    quint64 key;
    quint32 index;
};

Q_ALWAYS_INLINE quint64 rankedKey(View<char> text, size_t offset, const Ranks &ranks)
{
    if (offset >= text.size())
        return 0;
    const size_t count = std::min<size_t>(text.size() - offset, 8);
    quint64 key = 0;
    for (size_t i = 0; i < count; ++i)
        key = key << 8 | ranks[quint8(text[offset + i])];
    return count == 8 ? key : key << (8 * (8 - count));
}

// How two texts compare by the ranks of their characters from `offset` on (the shorter
// first where one begins the other): the bytes are compared sixteen at a time, the ranks
// only where they differ.
Q_ALWAYS_INLINE int rankedCompare(View<char> a, View<char> b, size_t offset, const Ranks &ranks)
{
    for (size_t i = offset;; ++i) {
        if (i < a.size() && i < b.size())
            i += commonPrefix(a.substr(i), b.substr(i));
        if (i >= a.size() || i >= b.size())
            return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
        const quint8 x = ranks[quint8(a[i])];
        const quint8 y = ranks[quint8(b[i])];
        if (x != y)
            return x < y ? -1 : 1;
    }
}

// Sorts `items` (stable) by the ranks of their texts' characters, eight characters a round:
// a counting pass for each of the eight that differ among the items; items that agree in
// all eight go on to the next round together, and a few items are sorted in place. Records
// in a spots file differ in their time first: two rounds and a few small sorts order them
// all, at a fraction of the cost of comparing records.
template <typename Text> void sortByRanks(std::vector<Ranked> &items, const Ranks &ranks, Text text)
{
    struct Range {
        size_t begin;
        size_t end;
        size_t offset;
    };
    constexpr size_t FewItems = 24;
    std::vector<Ranked> spare;
    std::vector<Range> ranges{{0, items.size(), 0}};
    while (!ranges.empty()) {
        const Range range = ranges.back();
        ranges.pop_back();
        Ranked *first = items.data() + range.begin;
        const size_t size = range.end - range.begin;
        if (size <= FewItems) {
            for (size_t i = 1; i < size; ++i) {
                const Ranked item = first[i];
                const View<char> t = text(item.index);
                size_t j = i;
                for (; j > 0 && rankedCompare(text(first[j - 1].index), t, range.offset, ranks) > 0;
                     --j)
                    first[j] = first[j - 1];
                first[j] = item;
            }
            continue;
        }
        quint64 any = 0;
        quint64 all = ~quint64(0);
        // Whether a text goes on past this round's characters.
        bool longer = false;
        for (size_t i = 0; i < size; ++i) {
            const View<char> t = text(first[i].index);
            first[i].key = rankedKey(t, range.offset, ranks);
            any |= first[i].key;
            all &= first[i].key;
            longer = longer || t.size() > range.offset + 8;
        }
        const quint64 differ = any ^ all;
        if (differ != 0) {
            if (spare.size() < size)
                spare.resize(items.size());
            Ranked *from = first;
            Ranked *to = spare.data();
            for (int shift = 0; shift < 64; shift += 8) {
                if (((differ >> shift) & 0xff) == 0)
                    continue;
                std::array<quint32, 257> starts{};
                for (size_t i = 0; i < size; ++i)
                    ++starts[((from[i].key >> shift) & 0xff) + 1];
                for (size_t b = 1; b < starts.size(); ++b)
                    starts[b] += starts[b - 1];
                for (size_t i = 0; i < size; ++i)
                    to[starts[(from[i].key >> shift) & 0xff]++] = from[i];
                std::swap(from, to);
            }
            if (from != first)
                std::copy(from, from + size, first);
        }
        if (!longer)
            continue;
        for (size_t i = 0; i < size;) {
            size_t j = i + 1;
            while (j < size && first[j].key == first[i].key)
                ++j;
            if (j - i > 1)
                ranges.push_back({range.begin + i, range.begin + j, range.offset + 8});
            i = j;
        }
    }
}

// Records in the order their case-folded characters give, which is the order of the C
// locale and, for the characters of usual spots files, of the others; checked record by
// record against `order` (the records' true order), as a file in order is. False, with
// the records untouched, when that order differs somewhere.
template <typename Order>
bool sortedByFoldedRanks(std::vector<View<char>> &records, const Order &order)
{
    std::vector<Ranked> items(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        items[i] = {0, quint32(i)};
    sortByRanks(items, FoldedRanks, [&records](quint32 i) { return records[i]; });
    std::vector<View<char>> sorted;
    sorted.reserve(records.size());
    sorted.push_back(records[items.front().index]);
    for (size_t k = 1; k < items.size(); ++k) {
        const int c = order.compare(records[items[k - 1].index], records[items[k].index]);
        // Of equal records the one read first comes first, as a stable sort keeps them.
        if (c > 0 || (c == 0 && items[k - 1].index > items[k].index))
            return false;
        if (c != 0)
            sorted.push_back(records[items[k].index]);
    }
    records.swap(sorted);
    return true;
}

// Sorts the records (stable, so that of equal ones the first read is kept) and drops
// each one equal to the one before; a list already in order is only checked.
template <typename Record, typename Text> void sortRecords(std::vector<Record> &records, Text text)
{
    using Char = typename decltype(text(records.front()))::value_type;
    const RecordOrder<Char> order;
    // A file the program wrote is in order already: one pass checks that and finds the
    // duplicates, each pair compared once.
    std::vector<bool> repeated(records.size());
    bool inOrder = true;
    for (size_t i = 1; i < records.size() && inOrder; ++i) {
        const int c = order.compare(text(records[i - 1]), text(records[i]));
        inOrder = c <= 0;
        repeated[i] = c == 0;
    }
    if (inOrder) {
        size_t kept = 0;
        for (size_t i = 0; i < records.size(); ++i) {
            if (!repeated[i])
                records[kept++] = records[i];
        }
        records.resize(kept);
        return;
    }
    if constexpr (std::is_same_v<Record, View<char>>) {
        if (sortedByFoldedRanks(records, order))
            return;
    }
    std::stable_sort(records.begin(), records.end(), [&](const Record &a, const Record &b) {
        return order.compare(text(a), text(b)) < 0;
    });
    records.erase(std::unique(records.begin(), records.end(),
                              [&](const Record &a, const Record &b) {
                                  return order.compare(text(a), text(b)) == 0;
                              }),
                  records.end());
}

using CallKey = SummaryBuilder::CallKey;

// `readable` is where the bytes after the call stop being readable (null: unknown): short
// calls in the middle of a file are loaded sixteen bytes at once and cut to size.
template <typename Char> Q_ALWAYS_INLINE CallKey keyOf(View<Char> call, const char *readable)
{
    CallKey key;
    const auto *const bytes = reinterpret_cast<const char *>(call.data());
    const size_t size = call.size() * sizeof(Char);
    key.size = quint32(size);
    if (size == 0)
        return key;
    if (size <= 16 && readable && readable - bytes >= 16) {
#if defined(__SSE2__) && defined(__x86_64__)
        // The bytes before `size` kept, the rest zero, without a branch.
        const __m128i kept =
            _mm_cmplt_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                           _mm_set1_epi8(char(size)));
        const __m128i head =
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes)), kept);
        key.head[0] = quint64(_mm_cvtsi128_si64(head));
        key.head[1] = quint64(_mm_cvtsi128_si64(_mm_unpackhi_epi64(head, head)));
#else
        std::memcpy(key.head, bytes, 16);
        const auto low = [](size_t n) {
            return n >= 8 ? ~quint64(0) : (quint64(1) << (8 * n)) - 1;
        };
        key.head[0] &= low(size);
        key.head[1] &= size > 8 ? low(size - 8) : 0;
#endif
    } else {
        std::memcpy(key.head, bytes, std::min<size_t>(size, 16));
    }
    return key;
}

Q_ALWAYS_INLINE quint32 hashOf(const CallKey &key)
{
    quint64 h = (key.head[0] ^ (quint64(key.size) << 56)) * 0x9E3779B97F4A7C15ULL;
    h = (h ^ (h >> 29) ^ key.head[1]) * 0xC2B2AE3D27D4EB4FULL;
    return quint32(h >> 32);
}

// The tally of each call, found by hash: small slots holding the hash and naming the row,
// each row's key beside its counts, so that a record touches one slot and one row. Longer
// calls are also compared in full, as views into the records, which outlive the build.
template <typename Char> class CallIndex {
public:
    using Tally = SummaryBuilder::Tally<Char>;

    CallIndex(const char *readable, size_t expectedCalls)
        : m_readable(readable),
          m_slots(std::bit_ceil(std::clamp<size_t>(4 * expectedCalls, 64, InitialSlots))),
          m_mask(m_slots.size() - 1)
    {
        m_rows.reserve(expectedCalls);
    }

    // The tally of `call`; a call not met before gets the next row.
    Q_ALWAYS_INLINE Tally &tallyOf(View<Char> call)
    {
        const CallKey key = keyOf(call, m_readable);
        const quint32 hash = hashOf(key);
        for (size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            Slot &slot = m_slots[i];
            if (slot.row == 0)
                return added(call, key, hash, slot);
            if (slot.hash == hash) {
                Tally &row = m_rows[slot.row - 1];
                if (row.key == key && (key.size <= 16 || row.call == call))
                    return row;
            }
        }
    }

    // The row of `call` by its index.
    Q_ALWAYS_INLINE quint32 rowOf(View<Char> call)
    {
        return quint32(&tallyOf(call) - m_rows.data());
    }
    const Tally &row(quint32 index) const { return m_rows[index]; }

    size_t size() const { return m_rows.size(); }
    std::vector<Tally> takeRows() { return std::move(m_rows); }

private:
    // Slots made at once: the rest come by doubling, as calls come.
    static constexpr size_t InitialSlots = 8192;

    struct Slot {
        quint32 hash = 0;
        // The row plus one; 0 marks an empty slot.
        quint32 row = 0;
    };

    // A new call's row in `slot`; the slots double first when they would be more than
    // half full, so that a search meets an empty slot soon.
    Tally &added(View<Char> call, const CallKey &key, quint32 hash, Slot &slot)
    {
        if (4 * (m_rows.size() + 1) > m_slots.size()) {
            grow();
            return tallyOf(call);
        }
        m_rows.push_back({key, {}, {}, call});
        slot = {hash, quint32(m_rows.size())};
        return m_rows.back();
    }

    void grow()
    {
        std::vector<Slot> old(2 * m_slots.size());
        old.swap(m_slots);
        m_mask = m_slots.size() - 1;
        for (const Slot &slot : old) {
            if (slot.row == 0)
                continue;
            size_t i = slot.hash & m_mask;
            while (m_slots[i].row != 0)
                i = (i + 1) & m_mask;
            m_slots[i] = slot;
        }
    }

    const char *m_readable;
    std::vector<Slot> m_slots;
    size_t m_mask;
    std::vector<Tally> m_rows;
};

// Cuts a spots file's bytes into lines as TextFile::LineCursor does (at CR LF, LF or CR)
// and gives each line's third and fifth fields (frequency and spotter) as recordFields cuts
// them. A line's first 64 bytes are looked at as one: bit masks of their commas and line
// breaks give the fields at once.
class RecordScanner {
public:
    struct Record {
        View<char> line;
        View<char> frequency;
        View<char> call;
    };

    explicit RecordScanner(QByteArrayView bytes)
        : m_at(bytes.data()), m_end(bytes.data() + bytes.size())
    {
    }

    // The next record; false after the last line.
    Q_ALWAYS_INLINE bool next(Record &record)
    {
        if (m_at >= m_end)
            return false;
        const char *const start = m_at;
        const char *end = cutWindow(start, record);
        if (!end)
            end = cutBytes(start, record);
        record.line = View<char>(start, size_t(end - start));
        m_at = end + 1;
        if (end < m_end && *end == '\r' && m_at < m_end && *m_at == '\n')
            ++m_at;
        return true;
    }

private:
    static constexpr qsizetype Window = 64;

    // Fields 3 and 5 of a line whose commas are at `commas` (in order), `count` of them,
    // the line running to `end`.
    static void cut(Record &record, const char *start, const char *const *commas, size_t count,
                    const char *end)
    {
        const auto field = [&](size_t n) {
            // Field n runs from after comma n-1 to comma n, the last one to the end.
            if (n > count + 1)
                return View<char>();
            const char *const from = n == 1 ? start : commas[n - 2] + 1;
            const char *const to = n <= count ? commas[n - 1] : end;
            return View<char>(from, size_t(to - from));
        };
        record.frequency = field(3);
        record.call = field(5);
    }

    // The fields from the masks of the line's first 64 bytes; null when they do not tell
    // (too near the end of the bytes, or a long line with few commas).
    Q_ALWAYS_INLINE const char *cutWindow(const char *start, Record &record) const
    {
#if defined(__SSE2__)
        if (m_end - start < Window)
            return nullptr;
        const auto chunk = [start](int part) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i *>(start + 16 * part));
        };
        const __m128i parts[] = {chunk(0), chunk(1), chunk(2), chunk(3)};
        const auto mask = [&parts](auto hits) {
            return quint64(quint16(_mm_movemask_epi8(hits(parts[0])))) |
                   quint64(quint16(_mm_movemask_epi8(hits(parts[1])))) << 16 |
                   quint64(quint16(_mm_movemask_epi8(hits(parts[2])))) << 32 |
                   quint64(quint16(_mm_movemask_epi8(hits(parts[3])))) << 48;
        };
        quint64 commas =
            mask([](__m128i bytes) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')); });
        const quint64 breaks = mask([](__m128i bytes) {
            return _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')),
                                _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
        });
        // Only the commas before the line's first break belong to it.
        if (breaks)
            commas &= (breaks & (~breaks + 1)) - 1;
        // Each step drops the lowest comma: what is left after four holds a fifth one.
        const quint64 fromSecond = commas & (commas - 1);
        const quint64 fromThird = fromSecond & (fromSecond - 1);
        const quint64 fromFourth = fromThird & (fromThird - 1);
        const quint64 fromFifth = fromFourth & (fromFourth - 1);
        if (fromFifth) {
            // Fields 3 and 5 end at the third and fifth commas.
            const char *const second = start + __builtin_ctzll(fromSecond);
            const char *const third = start + __builtin_ctzll(fromThird);
            const char *const fourth = start + __builtin_ctzll(fromFourth);
            const char *const fifth = start + __builtin_ctzll(fromFifth);
            record.frequency = View<char>(second + 1, size_t(third - second - 1));
            record.call = View<char>(fourth + 1, size_t(fifth - fourth - 1));
            return breaks ? start + __builtin_ctzll(breaks) : findBreak(start + Window);
        }
        if (!breaks)
            return nullptr;
        const char *found[4];
        size_t count = 0;
        for (; commas; commas &= commas - 1)
            found[count++] = start + std::countr_zero(commas);
        const char *const end = start + std::countr_zero(breaks);
        cut(record, start, found, count, end);
        return end;
#else
        Q_UNUSED(start);
        Q_UNUSED(record);
        return nullptr;
#endif
    }

    // The same a byte at a time.
    const char *cutBytes(const char *start, Record &record) const
    {
        const char *commas[5];
        size_t count = 0;
        const char *p = start;
        for (; p < m_end && *p != '\r' && *p != '\n'; ++p) {
            if (*p == ',' && count < 5)
                commas[count++] = p;
        }
        cut(record, start, commas, count, p);
        return p;
    }

    // The first CR or LF from `p`, or the end.
    const char *findBreak(const char *p) const
    {
#if defined(__SSE2__)
        for (; m_end - p >= 16; p += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const int hits =
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\r')),
                                               _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n'))));
            if (hits)
                return p + std::countr_zero(unsigned(hits));
        }
#endif
        while (p < m_end && *p != '\r' && *p != '\n')
            ++p;
        return p;
    }

    const char *m_at;
    const char *const m_end;
};

} // namespace

// The band of a frequency depends on its first five characters at most: the bands of those
// met are kept by them, so the prefix table is read once per kind of frequency.
template <typename Char> class BandCache {
public:
    explicit BandCache(const char *readable) : m_readable(readable) { m_keys.fill(~quint64(0)); }

    Q_ALWAYS_INLINE int bandOf(View<Char> frequency)
    {
        if constexpr (sizeof(Char) != 1)
            return bandColumnOf(frequency);
        const auto *const bytes = reinterpret_cast<const char *>(frequency.data());
        if (frequency.empty() || m_readable - bytes < 8)
            return bandColumnOf(frequency);
        const size_t size = std::min<size_t>(frequency.size(), 5);
        quint64 key;
        std::memcpy(&key, bytes, sizeof key);
        key = (key & ((quint64(1) << (8 * size)) - 1)) | quint64(size) << 56;
        const size_t slot = size_t((key * 0x9E3779B97F4A7C15ULL) >> 58);
        if (m_keys[slot] != key) {
            m_keys[slot] = key;
            m_bands[slot] = quint8(bandColumnOf(frequency));
        }
        return m_bands[slot];
    }

private:
    const char *m_readable;
    std::array<quint64, 64> m_keys;
    std::array<quint8, 64> m_bands{};
};

namespace {

// What a build counts besides each call's row: the band totals, the first, last and
// current record and call, and the number of records.
template <typename Char> struct RecordTotals {
    std::array<int, SummaryColumn::Error> totals = {};
    View<Char> first;
    View<Char> last;
    View<Char> current;
    size_t records = 0;

    // Counts `record`, of `call` on `band`, into its call's `tally` and the totals.
    Q_ALWAYS_INLINE void count(SummaryBuilder::Tally<Char> &tally, View<Char> record,
                               View<Char> call, int band)
    {
        ++tally.counts[size_t(band)];
        tally.lastRecord = record;
        ++totals[size_t(band - 1)];
        if (records == 0)
            first = record;
        last = record;
        current = call;
        ++records;
    }
};

} // namespace

// Counts the records of one build: a row per call in order of first appearance.
template <typename Char> class SummaryBuilder::Counter : public RecordTotals<Char> {
public:
    // `expectedCalls` sizes the rows at once: growing them by doubling costs copies and
    // fresh pages several times over.
    Counter(const char *readable, size_t expectedCalls)
        : m_bands(readable), m_index(readable, expectedCalls)
    {
    }

    // Counts one record whose frequency and (already trimmed) call are given.
    Q_ALWAYS_INLINE void add(View<Char> record, View<Char> frequency, View<Char> call)
    {
        Tally<Char> &tally = m_index.tallyOf(call);
        this->count(tally, record, call, m_bands.bandOf(frequency));
    }

    size_t calls() const { return m_index.size(); }
    std::vector<Tally<Char>> takeRows() { return m_index.takeRows(); }

private:
    BandCache<Char> m_bands;
    CallIndex<Char> m_index;
};

const QStringList &summaryHeadings()
{
    static const QStringList Headings =
        QStringList{QStringLiteral("Spotter")} + BandTable::summaryHeadings() +
        QStringList{QStringLiteral("Error"), QStringLiteral("Grid"), QStringLiteral("KM")};
    return Headings;
}

int BandColumnOf(const QString &frequency)
{
    return bandColumnOf(viewOf<char16_t>(frequency));
}

QStringList summaryRecords(const QStringList &fileLines)
{
    if (fileLines.isEmpty())
        return {};
    std::vector<qsizetype> order(size_t(fileLines.size()));
    std::iota(order.begin(), order.end(), 0);
    sortRecords(order, [&fileLines](qsizetype i) { return viewOf<char16_t>(fileLines.at(i)); });
    QStringList records;
    records.reserve(qsizetype(order.size()));
    for (const qsizetype i : order)
        records << fileLines.at(i);
    return records;
}

SummaryRecords::SummaryRecords(const QByteArray &fileBytes) : m_bytes(fileBytes) {}

const std::vector<std::string_view> &SummaryRecords::lines() const
{
    if (m_lines)
        return *m_lines;
    std::vector<std::string_view> &lines = m_lines.emplace();
    TextFile::LineCursor cursor(m_bytes);
    QByteArrayView line;
    // Records are some seventy characters: room for them at once, not by doubling.
    lines.reserve(size_t(m_bytes.size() / 48 + 1));
    while (cursor.next(line))
        lines.push_back(viewOf(line));
    if (!lines.empty())
        sortRecords(lines, [](std::string_view record) { return record; });
    return lines;
}

namespace {

// A file's spotters, guessed from its size: one per 256 bytes (a spotter names a few
// records at least), room for a thousand or more at once, the rows growing beyond that
// as needed.
constexpr qsizetype MaxExpectedCalls = 1 << 16;

size_t expectedCalls(qsizetype fileSize)
{
    return size_t(std::clamp<qsizetype>(fileSize / 256, 1024, MaxExpectedCalls));
}

} // namespace

// Progress is told every so many records: often enough for a display, rarely enough to
// cost nothing.
constexpr size_t ProgressStep = 256;

template <typename Counting>
Q_ALWAYS_INLINE void SummaryBuilder::counted(const Counting &counter, const Progress &progress)
{
    const size_t index = counter.records - 1;
    if (index % ProgressStep != 0 || index == 0 || !progress)
        return;
    m_records = int(counter.records);
    m_uniqueCalls = int(counter.calls());
    m_currentCall = toText(counter.current);
    progress(int(index));
}

template <typename Counting> void SummaryBuilder::finish(Counting &counter)
{
    m_totals = counter.totals;
    m_records = int(counter.records);
    m_uniqueCalls = int(counter.calls());
    m_currentCall = toText(counter.current);
    m_firstEntry = toText(recordFields<1>(counter.first)[1]);
    m_lastEntry = toText(recordFields<1>(counter.last)[1]);
    if constexpr (std::is_same_v<decltype(counter.takeRows()), std::vector<Tally<char>>>)
        m_byteRows = counter.takeRows();
    else
        m_textRows = counter.takeRows();
}

template <typename Char>
void SummaryBuilder::buildFrom(const std::vector<std::basic_string_view<Char>> &records,
                               const char *readable, const Progress &progress)
{
    // Calls are looked up by their characters in the records, which outlive the build.
    Counter<Char> counter(readable, std::min<size_t>(records.size(), MaxExpectedCalls));
    for (size_t i = 0; i < records.size(); ++i) {
        const auto fields = recordFields<5>(records[i]);
        // The first record's call is taken as it stands, every later one trimmed.
        counter.add(records[i], fields[3], i == 0 ? fields[5] : trimmedCall(fields[5]));
        counted(counter, progress);
    }
    if (!records.empty())
        finish(counter);
}

// A file the program wrote is in order already: its records are counted as its lines are
// cut, each compared once with the one before (in order, or a duplicate to drop). False,
// with nothing kept, at the first record out of order.
bool SummaryBuilder::buildInOrder(const QByteArray &bytes, const Progress &progress)
{
    const RecordOrder<char> order;
    RecordScanner scanner(bytes);
    Counter<char> counter(bytes.constData() + bytes.size(), expectedCalls(bytes.size()));
    RecordScanner::Record record;
    View<char> previous;
    bool first = true;
    while (scanner.next(record)) {
        if (!first) {
            const int c = order.compare(previous, record.line);
            if (c > 0) {
                *this = SummaryBuilder();
                return false;
            }
            previous = record.line;
            if (c == 0)
                continue;
        }
        previous = record.line;
        // The first record's call is taken as it stands, every later one trimmed.
        counter.add(record.line, record.frequency, first ? record.call : trimmedCall(record.call));
        first = false;
        counted(counter, progress);
    }
    if (!first)
        finish(counter);
    return true;
}

namespace {

// A record's time ("2026-12-15 10:00", its first sixteen characters) as a number in the
// order of the records: the low four bits of each character, the first highest. Between two
// records with digits and these separators in the same places, the first difference within
// the time is one of two digits, which decide (see RecordOrder). Null for other records.
Q_ALWAYS_INLINE std::optional<quint64> timeKey(View<char> record, const char *readable)
{
#if defined(__SSE2__)
    if (record.size() < 16 || readable - record.data() < 16)
        return std::nullopt;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(record.data()));
    const __m128i digits = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const unsigned isDigit =
        unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(digits, _mm_set1_epi8(9)), digits)));
    const __m128i separators =
        _mm_setr_epi8(0, 0, 0, 0, '-', 0, 0, '-', 0, 0, ' ', 0, 0, ':', 0, 0);
    const unsigned isSeparator = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, separators)));
    if ((isDigit & 0xdb6f) != 0xdb6f || (isSeparator & 0x2490) != 0x2490)
        return std::nullopt;
    quint64 halves[2];
    std::memcpy(halves, record.data(), sizeof halves);
    // Eight characters' low four bits as 32 bits, the first highest.
    const auto nibbles = [](quint64 word) {
        if constexpr (std::endian::native == std::endian::little)
            word = __builtin_bswap64(word);
        word &= 0x0f0f0f0f0f0f0f0fULL;
        word = (word | word >> 4) & 0x00ff00ff00ff00ffULL;
        word = (word | word >> 8) & 0x0000ffff0000ffffULL;
        return (word | word >> 16) & 0xffffffffULL;
    };
    return nibbles(halves[0]) << 32 | nibbles(halves[1]);
#else
    Q_UNUSED(record);
    Q_UNUSED(readable);
    return std::nullopt;
#endif
}

// A record to be sorted by its time: the time's key, the 32 bytes after the time
// case-folded as FoldedRanks orders them (codes of folded characters are in the order of
// their ranks) and with where its capitals are, and the record itself with its call's
// index and band.
// Room for every summary column a record counts in (the bands and "Error").
constexpr int TagBandBits = std::bit_width(unsigned(SummaryColumn::Error));
struct Timed {
    quint64 time;
    // Eight folded bytes a number, the first highest; zero beyond the record.
    quint64 folded[4];
    const char *line;
    quint32 size;
    // The trimmed call's index above the band's TagBandBits bits.
    quint32 tag;
    // Bit n: byte n of the 32 is a capital.
    quint32 capitals;
    // The bytes hold a NUL (which would read as the end) or the micro sign (folded out of
    // Latin-1): the record is compared in full only.
    bool plain;
    // Equal to the record before it in the sorted order: counted once.
    bool repeated;
};

// Sorts `items` (stable) by their times, least significant digits first: as few counting
// passes as the spread of the times needs, eleven bits or fewer each.
void sortByTimes(std::vector<Timed> &items)
{
    if (items.size() < 2)
        return;
    quint64 low = ~quint64(0);
    quint64 high = 0;
    for (const Timed &item : items) {
        low = std::min(low, item.time);
        high = std::max(high, item.time);
    }
    const int bits = int(std::bit_width(high - low));
    if (bits == 0)
        return;
    const int passes = (bits + 10) / 11;
    const int digitBits = (bits + passes - 1) / passes;
    const quint64 digitMask = (quint64(1) << digitBits) - 1;
    std::vector<Timed> spare(items.size());
    std::vector<quint32> starts(size_t(1) << digitBits);
    for (int shift = 0; shift < bits; shift += digitBits) {
        std::fill(starts.begin(), starts.end(), 0);
        for (const Timed &item : items)
            ++starts[size_t((item.time - low) >> shift & digitMask)];
        quint32 sum = 0;
        for (quint32 &start : starts)
            sum += std::exchange(start, sum);
        for (const Timed &item : items)
            spare[starts[size_t((item.time - low) >> shift & digitMask)]++] = item;
        items.swap(spare);
    }
}

#if defined(__SSE2__)
// Sixteen bytes at `from` with their capitals (A to Z, and the Latin-1 capitals but the
// multiplication sign) made small, as FoldedRanks folds them, into `words`, and a bit per
// capital (bit n for byte n) into `capitals`; false when a byte `present` marks is NUL or
// the micro sign, which do not fold so.
Q_ALWAYS_INLINE bool foldSixteen(const void *from, unsigned present, quint64 *words,
                                 unsigned &capitals)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
    // The bytes from `low` to `low + count`.
    const auto within = [bytes](int low, int count) {
        const __m128i offset = _mm_sub_epi8(bytes, _mm_set1_epi8(char(low)));
        return _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(char(count))), offset);
    };
    const __m128i odd = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()),
                                     _mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(0xb5))));
    if (unsigned(_mm_movemask_epi8(odd)) & present)
        return false;
    const __m128i capital = _mm_or_si128(
        within('A', 'Z' - 'A'), _mm_andnot_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(0xd7))),
                                                 within(0xc0, 0xde - 0xc0)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(words),
                     _mm_add_epi8(bytes, _mm_and_si128(capital, _mm_set1_epi8(0x20))));
    capitals = unsigned(_mm_movemask_epi8(capital));
    return true;
}
#endif

// Sixteen bytes case-folded as FoldedRanks orders them, as two numbers with the first byte
// highest, with their capitals (bit n for byte n); false when a byte of the first `size`
// cannot be folded so.
Q_ALWAYS_INLINE bool foldBytes(const char *from, size_t size, quint64 *folded, quint32 &capitals)
{
#if defined(__SSE2__)
    const unsigned present = size >= 16 ? 0xffffU : (1U << size) - 1;
    quint64 words[2];
    unsigned marks = 0;
    if (!foldSixteen(from, present, words, marks))
        return false;
    capitals = marks & present;
    // Bytes beyond the record read as its end.
    const auto low = [](size_t n) { return n >= 8 ? ~quint64(0) : (quint64(1) << (8 * n)) - 1; };
    words[0] &= low(size);
    words[1] &= size > 8 ? low(size - 8) : 0;
    if constexpr (std::endian::native == std::endian::little) {
        folded[0] = __builtin_bswap64(words[0]);
        folded[1] = __builtin_bswap64(words[1]);
    } else {
        folded[0] = words[0];
        folded[1] = words[1];
    }
    return true;
#else
    Q_UNUSED(from);
    Q_UNUSED(size);
    Q_UNUSED(folded);
    Q_UNUSED(capitals);
    return false;
#endif
}

// The 32 bytes after a record's time, folded into `item`.
Q_ALWAYS_INLINE void foldTail(View<char> record, const char *readable, Timed &item)
{
    const char *from = record.data() + 16;
    const size_t size = std::min<size_t>(record.size() - 16, 32);
    char copy[32] = {};
    if (readable - from < 32) {
        std::memcpy(copy, from, size);
        from = copy;
    }
    quint32 low = 0;
    quint32 high = 0;
    item.plain = !foldBytes(from, size, item.folded, low) ||
                 !foldBytes(from + 16, size > 16 ? size - 16 : 0, item.folded + 2, high);
    item.capitals = low | high << 16;
    // Sorted by their records alone.
    if (item.plain) {
        std::fill(std::begin(item.folded), std::end(item.folded), 0);
        item.capitals = 0;
    }
}

// Byte n of the folded bytes.
Q_ALWAYS_INLINE quint8 foldedByte(const Timed &item, size_t n)
{
    return quint8(item.folded[n / 8] >> (56 - 8 * (n % 8)));
}

// Where two records' folded bytes first differ (32 when they do not).
Q_ALWAYS_INLINE size_t foldedDifference(const Timed &a, const Timed &b)
{
    for (size_t word = 0; word < 4; ++word) {
        if (const quint64 differ = a.folded[word] ^ b.folded[word])
            return 8 * word + size_t(std::countl_zero(differ)) / 8;
    }
    return 32;
}

// How two records of the same time compare where their next 32 bytes tell: where their
// bytes first differ in two ASCII digits, those decide (as in RecordOrder); null otherwise.
Q_ALWAYS_INLINE std::optional<int> tailOrder(const Timed &a, const Timed &b)
{
    if (a.plain || b.plain)
        return std::nullopt;
    const size_t folded = foldedDifference(a, b);
    // Before both, the bytes are the same: folded alike, capitals in the same places.
    const quint32 caseDiffers = a.capitals ^ b.capitals;
    if (folded == 32 || (caseDiffers && size_t(std::countr_zero(caseDiffers)) <= folded) ||
        16 + folded >= std::min(a.size, b.size))
        return std::nullopt;
    const quint8 x = foldedByte(a, folded);
    const quint8 y = foldedByte(b, folded);
    if (x < '0' || x > '9' || y < '0' || y > '9')
        return std::nullopt;
    return x < y ? -1 : 1;
}

// The counts of records in their sorted order whose calls were indexed beforehand: a call's
// row is made when the sorted records first name it.
struct SortedCounter : RecordTotals<char> {
    using Tally = SummaryBuilder::Tally<char>;

    explicit SortedCounter(size_t calls) : rowOf(calls) {}

    Q_ALWAYS_INLINE void add(View<char> record, const Tally &call, quint32 callIndex, int band)
    {
        quint32 &row = rowOf[callIndex];
        if (row == 0) {
            rows.push_back({call.key, {}, {}, call.call});
            row = quint32(rows.size());
        }
        count(rows[row - 1], record, call.call, band);
    }

    size_t calls() const { return rows.size(); }
    std::vector<Tally> takeRows() { return std::move(rows); }

    // Each indexed call's row plus one (0: none yet).
    std::vector<quint32> rowOf;
    std::vector<Tally> rows;
};

} // namespace

// A file out of order whose records all begin with a time: the records are cut, their calls
// indexed and bands found in one pass in the file's order; then they are sorted by their
// times (a few counting passes) and, where the times are the same, by the record order, and
// counted in that order without being cut again. False, with nothing kept, for a file with
// a record that does not begin with a time.
bool SummaryBuilder::buildSorted(const QByteArray &bytes, const Progress &progress)
{
    const char *const readable = bytes.constData() + bytes.size();
    RecordScanner scanner(bytes);
    CallIndex<char> calls(readable, expectedCalls(bytes.size()));
    BandCache<char> bands(readable);
    std::vector<Timed> items;
    items.reserve(size_t(bytes.size() / 48 + 1));
    RecordScanner::Record record;
    while (scanner.next(record)) {
        const std::optional<quint64> time = timeKey(record.line, readable);
        if (!time || record.line.size() > 0xffffffffU)
            return false;
        Timed &item = items.emplace_back();
        item.time = *time;
        foldTail(record.line, readable, item);
        item.line = record.line.data();
        item.size = quint32(record.line.size());
        const quint64 tag = quint64(calls.rowOf(trimmedCall(record.call))) << TagBandBits |
                            quint64(bands.bandOf(record.frequency));
        if (tag >> 32)
            return false;
        item.tag = quint32(tag);
    }
    if (items.empty())
        return true;
    sortByTimes(items);
    // Records of the same time in the record order; of equal ones the first read first.
    const RecordOrder<char> order;
    const auto lineOf = [](const Timed &item) { return View<char>(item.line, item.size); };
    const auto compare = [&](const Timed &a, const Timed &b) {
        if (const std::optional<int> c = tailOrder(a, b))
            return *c;
        return order.compare(lineOf(a), lineOf(b));
    };
    const auto before = [&](const Timed &a, const Timed &b) { return compare(a, b) < 0; };
    // By the folded bytes first, in full where they are the same: the order of the records
    // but where the locale orders letters its own way, which the check below finds.
    const auto byFolded = [&](const Timed &a, const Timed &b) {
        for (size_t word = 0; word < 4; ++word) {
            if (a.folded[word] != b.folded[word])
                return a.folded[word] < b.folded[word];
        }
        return before(a, b);
    };
    // Whether the records of a time are in order, each told whether it repeats the one
    // before; of equal ones, the first read must come first.
    const auto checked = [&](Timed *first, Timed *end) {
        first->repeated = false;
        for (Timed *item = first + 1; item < end; ++item) {
            const int c = compare(item[-1], *item);
            if (c > 0 || (c == 0 && item[-1].line > item->line))
                return false;
            item->repeated = c == 0;
        }
        return true;
    };
    for (size_t i = 0; i < items.size();) {
        size_t j = i + 1;
        while (j < items.size() && items[j].time == items[i].time)
            ++j;
        Timed *const first = items.data() + i;
        Timed *const end = items.data() + j;
        if (j - i <= 16) {
            for (Timed *item = first + 1; item < end; ++item) {
                const Timed moved = *item;
                Timed *to = item;
                for (; to > first && byFolded(moved, to[-1]); --to)
                    *to = to[-1];
                *to = moved;
            }
        } else {
            std::stable_sort(first, end, byFolded);
        }
        if (!checked(first, end)) {
            // Back in the order read, then in the record order.
            std::sort(first, end, [](const Timed &a, const Timed &b) { return a.line < b.line; });
            std::stable_sort(first, end, before);
            checked(first, end);
        }
        i = j;
    }
    // The first record's call is taken as it stands, every later one trimmed.
    const quint32 firstCall = calls.rowOf(recordFields<5>(lineOf(items.front()))[5]);
    SortedCounter counter(calls.size());
    for (size_t k = 0; k < items.size(); ++k) {
        const Timed &item = items[k];
        if (item.repeated)
            continue;
        const quint32 call = k == 0 ? firstCall : item.tag >> TagBandBits;
        counter.add(lineOf(item), calls.row(call), call, int(item.tag & ((1U << TagBandBits) - 1)));
        counted(counter, progress);
    }
    finish(counter);
    return true;
}

void SummaryBuilder::build(const QStringList &records, const Progress &progress)
{
    *this = SummaryBuilder();
    m_texts = records;
    std::vector<View<char16_t>> views;
    views.reserve(size_t(m_texts.size()));
    for (const QString &record : std::as_const(m_texts))
        views.push_back(viewOf<char16_t>(record));
    buildFrom(views, nullptr, progress);
}

void SummaryBuilder::build(const SummaryRecords &records, const Progress &progress)
{
    *this = SummaryBuilder();
    m_bytes = records.bytes();
    if (!buildInOrder(m_bytes, progress)) {
        m_bytes = records.bytes();
        if (!buildSorted(m_bytes, progress)) {
            *this = SummaryBuilder();
            m_bytes = records.bytes();
            buildFrom(records.lines(), m_bytes.constData() + m_bytes.size(), progress);
        }
    }
}

int SummaryBuilder::rowCount() const
{
    return int(m_byteRows.empty() ? m_textRows.size() : m_byteRows.size());
}

namespace {

template <typename Char> QString cellOf(const SummaryBuilder::Tally<Char> &tally, int column)
{
    if (column == SummaryColumn::Spotter)
        return toText(tally.call);
    if (column >= SummaryColumn::FirstBand && column <= SummaryColumn::Error) {
        const int count = tally.counts[size_t(column)];
        return count > 0 ? QString::number(count) : QString();
    }
    if (column == SummaryColumn::Grid || column == SummaryColumn::Km)
        return toText(recordFields(tally.lastRecord)[size_t(column - SummaryColumn::Grid + 6)]);
    return {};
}

// The spotters' order in a real locale, by the collator: every pair compared.
template <typename Char>
std::vector<int> byCollator(const std::vector<SummaryBuilder::Tally<Char>> &rows,
                            const QCollator &collator)
{
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    QStringList calls;
    calls.reserve(qsizetype(rows.size()));
    for (const auto &row : rows)
        calls << toText(row.call);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (calls.at(a).isEmpty() != calls.at(b).isEmpty())
            return calls.at(b).isEmpty();
        return collator.compare(calls.at(a), calls.at(b)) < 0;
    });
    return order;
}

// An item ordered by a key of twenty bytes, most significant first: two words and a
// tie-break, beside the item's index.
struct Keyed {
    quint64 high;
    quint64 low;
    quint32 tie;
    quint32 index;
};

Q_ALWAYS_INLINE bool keyLess(const Keyed &a, const Keyed &b)
{
    if (a.high != b.high)
        return a.high < b.high;
    if (a.low != b.low)
        return a.low < b.low;
    return a.tie < b.tie;
}

// Byte `n` (0 the most significant) of a key.
Q_ALWAYS_INLINE unsigned keyByte(const Keyed &item, int n)
{
    if (n < 8)
        return unsigned(item.high >> (56 - 8 * n)) & 0xff;
    if (n < 16)
        return unsigned(item.low >> (120 - 8 * n)) & 0xff;
    return (item.tie >> (152 - 8 * n)) & 0xff;
}

// Sorts `items` (stable) by their keys, least significant byte first: one counting pass for
// each byte in which the keys differ, none for the others. Calls such as "K1ABC" differ in
// a few bytes only.
void sortByKeys(std::vector<Keyed> &items)
{
    constexpr int KeyBytes = 20;
    Keyed any{0, 0, 0, 0};
    Keyed all{~quint64(0), ~quint64(0), ~quint32(0), 0};
    for (const Keyed &item : items) {
        any.high |= item.high;
        any.low |= item.low;
        any.tie |= item.tie;
        all.high &= item.high;
        all.low &= item.low;
        all.tie &= item.tie;
    }
    const Keyed differ{any.high ^ all.high, any.low ^ all.low, any.tie ^ all.tie, 0};
    std::vector<Keyed> spare(items.size());
    for (int byte = KeyBytes - 1; byte >= 0; --byte) {
        if (keyByte(differ, byte) == 0)
            continue;
        // The items' bytes lie between the bits all of them have and those any has.
        const unsigned lowest = keyByte(all, byte);
        const unsigned highest = keyByte(any, byte);
        // The items are counted and placed as four quarters, each with its own counts:
        // items in a row with the same byte would otherwise wait on one count each.
        constexpr size_t Quarters = 4;
        const size_t quarter = items.size() / Quarters;
        std::array<std::array<quint32, 256>, Quarters> starts{};
        const auto pass = [&](auto digit) {
            for (size_t i = 0; i < quarter; ++i) {
                for (size_t q = 0; q < Quarters; ++q)
                    ++starts[q][digit(items[q * quarter + i])];
            }
            for (size_t i = Quarters * quarter; i < items.size(); ++i)
                ++starts[Quarters - 1][digit(items[i])];
            // Within a byte, the first quarter's items first: the order stays stable.
            quint32 sum = 0;
            for (unsigned b = lowest; b <= highest; ++b) {
                for (size_t q = 0; q < Quarters; ++q)
                    sum += std::exchange(starts[q][b], sum);
            }
            for (size_t i = 0; i < quarter; ++i) {
                for (size_t q = 0; q < Quarters; ++q) {
                    const Keyed &item = items[q * quarter + i];
                    spare[starts[q][digit(item)]++] = item;
                }
            }
            for (size_t i = Quarters * quarter; i < items.size(); ++i)
                spare[starts[Quarters - 1][digit(items[i])]++] = items[i];
        };
        if (byte < 8) {
            const int shift = 56 - 8 * byte;
            pass([shift](const Keyed &item) { return unsigned(item.high >> shift) & 0xff; });
        } else if (byte < 16) {
            const int shift = 120 - 8 * byte;
            pass([shift](const Keyed &item) { return unsigned(item.low >> shift) & 0xff; });
        } else {
            const int shift = 152 - 8 * byte;
            pass([shift](const Keyed &item) { return (item.tie >> shift) & 0xff; });
        }
        items.swap(spare);
    }
}

// The first byte in which two calls' keys differ (16 when none does).
Q_ALWAYS_INLINE size_t firstDifference(const CallKey &a, const CallKey &b)
{
    for (size_t word = 0; word < 2; ++word) {
        const quint64 differ = a.head[word] ^ b.head[word];
        if (differ == 0)
            continue;
        if constexpr (std::endian::native == std::endian::little)
            return 8 * word + size_t(std::countr_zero(differ)) / 8;
        else
            return 8 * word + size_t(std::countl_zero(differ)) / 8;
    }
    return 16;
}

Q_ALWAYS_INLINE quint8 byteOf(const CallKey &key, size_t n)
{
    return reinterpret_cast<const quint8 *>(key.head)[n];
}

// Whether the collation orders two calls of up to sixteen characters, a before b, because
// of where they first differ: two different ASCII digits decide, as for records (no
// contraction takes a digit in).
bool digitsDecide(const CallKey &a, const CallKey &b)
{
    const size_t same = firstDifference(a, b);
    if (same >= std::min(a.size, b.size))
        return false;
    const quint8 x = byteOf(a, same);
    const quint8 y = byteOf(b, same);
    return x >= '0' && x <= '9' && y >= '0' && y <= '9' && x < y;
}

// A call's characters as numbers to be compared, the first highest, from the rows' keys.
Q_ALWAYS_INLINE std::pair<quint64, quint64> bigEndian(const quint64 (&head)[2])
{
    if constexpr (std::endian::native == std::endian::little)
        return {__builtin_bswap64(head[0]), __builtin_bswap64(head[1])};
    else
        return {head[0], head[1]};
}

#if !defined(__SSE2__)
// Latin-1 capitals as FoldedRanks finds them.
constexpr bool isCapital(quint8 c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 0xc0 && c <= 0xde && c != 0xd7);
}
#endif

// A call of up to sixteen characters keyed for sortByKeys as FoldedRanks and then
// CaseRanks order it: its case-folded characters, whose codes are in the order of their
// ranks, then where its capitals are, the first character's case highest. False for a call
// with a NUL (which would read as its end) or the micro sign (folded out of Latin-1).
Q_ALWAYS_INLINE bool foldedKey(const CallKey &key, Keyed &item)
{
    quint64 folded[2];
    quint32 capitals = 0;
#if defined(__SSE2__)
    unsigned marks = 0;
    if (!foldSixteen(key.head, (1U << key.size) - 1, folded, marks))
        return false;
    // Bit n is character n's case: reversed, the first character's is the highest.
    capitals = marks;
    capitals = (capitals >> 1 & 0x5555) | (capitals & 0x5555) << 1;
    capitals = (capitals >> 2 & 0x3333) | (capitals & 0x3333) << 2;
    capitals = (capitals >> 4 & 0x0f0f) | (capitals & 0x0f0f) << 4;
    capitals = (capitals >> 8 & 0x00ff) | (capitals & 0x00ff) << 8;
#else
    auto *const out = reinterpret_cast<quint8 *>(folded);
    for (size_t n = 0; n < 16; ++n) {
        const quint8 c = byteOf(key, n);
        if (n < key.size && (c == 0 || c == 0xb5))
            return false;
        out[n] = isCapital(c) ? quint8(c + 0x20) : c;
        capitals |= quint32(isCapital(c)) << (15 - n);
    }
#endif
    const auto [high, low] = bigEndian(folded);
    item.high = high;
    item.low = low;
    item.tie = capitals;
    return true;
}

// Calls of up to sixteen characters keyed for sortByKeys: by the characters' codes and
// then the size (which parts calls that differ only in trailing NULs), or `folded`. False,
// with the keys left unfinished, when a call cannot be keyed so.
bool keyedCalls(const std::vector<SummaryBuilder::Tally<char>> &rows, bool folded,
                std::vector<Keyed> &items)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        const CallKey &key = rows[i].key;
        if (key.size > 16)
            return false;
        if (key.size == 0)
            continue;
        Keyed item{0, 0, 0, quint32(i)};
        if (folded) {
            if (!foldedKey(key, item))
                return false;
        } else {
            std::tie(item.high, item.low) = bigEndian(key.head);
            item.tie = key.size;
        }
        items.push_back(item);
    }
    return true;
}

// The spotters of a spots file in order without a comparison per pair: the C locale
// orders by the characters' codes; a real locale orders calls (letters, digits, "/") as
// they are with case ignored, and calls the same but for case with small letters first.
// That order is checked against the collator, neighbour by neighbour; where it differs
// (a locale with letters of its own order) the collator orders them all. Calls of up to
// sixteen characters (all but a few) are keyed by their characters' ranks at once.
std::vector<int> bySpotter(const std::vector<SummaryBuilder::Tally<char>> &rows,
                           const QCollator &collator)
{
    const bool byCodes = collator.locale().language() == QLocale::C;
    std::vector<Keyed> keyed;
    keyed.reserve(rows.size());
    const bool isKeyed = keyedCalls(rows, !byCodes, keyed);
    std::vector<Ranked> items;
    std::optional<int> noCall;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].call.empty())
            noCall = int(i);
    }
    const auto call = [&rows](quint32 i) { return rows[i].call; };
    if (isKeyed) {
        sortByKeys(keyed);
        items.reserve(keyed.size());
        for (const Keyed &item : keyed)
            items.push_back({0, item.index});
    } else {
        items.reserve(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            if (!rows[i].call.empty())
                items.push_back({0, quint32(i)});
        }
        if (byCodes) {
            sortByRanks(items, CodeRanks, call);
        } else {
            // Case first, then the folded characters: stable sorts, so case orders the calls
            // that fold alike.
            sortByRanks(items, CaseRanks, call);
            sortByRanks(items, FoldedRanks, call);
        }
    }
    // Calls are unique: each must come strictly before the next (of calls the collator
    // finds equal, the earlier row first, as a stable sort keeps them).
    bool checked = true;
    if (byCodes) {
        for (size_t k = 1; k < items.size() && checked; ++k) {
            if (isKeyed) {
                // Keyed by every byte and the size: distinct calls have distinct keys.
                checked = keyLess(keyed[k - 1], keyed[k]);
                continue;
            }
            const View<char> a = call(items[k - 1].index);
            const View<char> b = call(items[k].index);
            checked =
                std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                             [](char p, char q) { return quint8(p) < quint8(q); });
        }
    } else {
        std::vector<char16_t> texts[2];
        const auto text = [&texts](View<char> call, int which) {
            std::vector<char16_t> &buffer = texts[which];
            buffer.resize(call.size());
            std::transform(call.begin(), call.end(), buffer.begin(),
                           [](char c) { return codeOf(c); });
            return QStringView(buffer.data(), qsizetype(buffer.size()));
        };
        for (size_t k = 1; k < items.size() && checked; ++k) {
            if (isKeyed && digitsDecide(rows[items[k - 1].index].key, rows[items[k].index].key))
                continue;
            const View<char> a = call(items[k - 1].index);
            const View<char> b = call(items[k].index);
            const int c = collator.compare(text(a, 0), text(b, 1));
            checked = c < 0 || (c == 0 && items[k - 1].index < items[k].index);
        }
    }
    if (!checked) {
        if (!byCodes)
            return byCollator(rows, collator);
        std::stable_sort(items.begin(), items.end(), [&](const Ranked &a, const Ranked &b) {
            const View<char> x = call(a.index);
            const View<char> y = call(b.index);
            return std::lexicographical_compare(
                x.begin(), x.end(), y.begin(), y.end(),
                [](char p, char q) { return quint8(p) < quint8(q); });
        });
    }
    std::vector<int> order;
    order.reserve(rows.size());
    for (const Ranked &item : items)
        order.push_back(int(item.index));
    if (noCall)
        order.push_back(*noCall);
    return order;
}

// The spotters' order: the user's locale with case counting, rows with no spotter last.
template <typename Char>
std::vector<int> bySpotter(const std::vector<SummaryBuilder::Tally<Char>> &rows)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseSensitive);
    if constexpr (sizeof(Char) == 1)
        return bySpotter(rows, collator);
    else
        return byCollator(rows, collator);
}

} // namespace

QString SummaryBuilder::cell(int row, int column) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return m_byteRows.empty() ? cellOf(m_textRows[size_t(row)], column)
                              : cellOf(m_byteRows[size_t(row)], column);
}

std::vector<int> SummaryBuilder::rowsBySpotter() const
{
    return m_byteRows.empty() ? bySpotter(m_textRows) : bySpotter(m_byteRows);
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

int SummarySorter::compare(int column, const QStringList &a, const QStringList &b) const
{
    const QString &x = a.at(column);
    const QString &y = b.at(column);
    if (column >= SummaryColumn::FirstBand && column <= SummaryColumn::Error) {
        const int p = wholeNumber(x).value_or(0);
        const int q = wholeNumber(y).value_or(0);
        return p == q ? 0 : (p > q ? -1 : 1);
    }
    int order = 0;
    if (column == SummaryColumn::Km) {
        const int p = wholeNumber(x).value_or(0);
        const int q = wholeNumber(y).value_or(0);
        order = p == q ? 0 : (p < q ? -1 : 1);
    } else {
        order = x.compare(y, Qt::CaseSensitive);
        order = order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    return m_descending ? -order : order;
}

std::optional<QString> SummarySorter::sortByHeading(QVector<QStringList> &rows, int column)
{
    const bool numeric = column >= SummaryColumn::FirstBand && column != SummaryColumn::Grid;
    if (numeric) {
        for (const QStringList &row : rows) {
            if (!wholeNumber(row.at(column)))
                return row.at(column);
        }
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [this, column](const QStringList &a, const QStringList &b) {
                         return compare(column, a, b) < 0;
                     });
    if (column == SummaryColumn::Spotter || column == SummaryColumn::Grid ||
        column == SummaryColumn::Km)
        m_descending = !m_descending;
    if (column != m_lastSorted)
        m_descending = true;
    m_lastSorted = column;
    return std::nullopt;
}

QString ColumnCaption(int column)
{
    static const char *const Captions[] = {
        "Callsign", "630M", "160M", "80M", "60M", "40M",  "30M",   "20M",   "17M",     "15M",
        "12M",      "10M",  "6M",   "4M",  "2M",  "70CM", "Error", "Grids", "Dist(KM)"};
    static_assert(std::size(Captions) == SummaryColumn::Count);
    if (column < 0 || column >= SummaryColumn::Count)
        return {};
    return QLatin1String(Captions[column]);
}

QString summaryExportName(int column)
{
    return ColumnCaption(column) + QStringLiteral(" Spots Summary.txt");
}

QStringList summaryExportLines(const QVector<QStringList> &rows, const QStringList &totals,
                               const QString &records, const QString &uniqueCalls,
                               const QString &firstEntry, const QString &lastEntry)
{
    QStringList lines{summaryHeadings().join(QLatin1Char(','))};
    for (const QStringList &row : rows) {
        QString line;
        for (const QString &cell : row)
            line += cell + QLatin1Char(',');
        if (!line.contains(QLatin1String("Spotter")))
            lines << line;
    }
    QString total = QStringLiteral("Totals,");
    for (const QString &box : totals)
        total += box + QLatin1Char(',');
    lines << total;
    lines << QStringLiteral("Record Count:") + records + QStringLiteral(", Unique callsigns: ") +
                 uniqueCalls;
    lines << QStringLiteral("Start:") + firstEntry + QStringLiteral(", Finish: ") + lastEntry;
    return lines;
}

} // namespace spotmira
