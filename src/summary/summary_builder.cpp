#include "summary/summary_builder.h"

#include "spots/text_file.h"

#include <QCollator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <numeric>
#include <optional>
#include <type_traits>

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
template <typename Char> size_t commonPrefix(View<Char> a, View<Char> b)
{
    const size_t size = std::min(a.size(), b.size());
    constexpr size_t Step = sizeof(quint64) / sizeof(Char);
    size_t i = 0;
    for (; i + Step <= size; i += Step) {
        quint64 x;
        quint64 y;
        std::memcpy(&x, a.data() + i, sizeof x);
        std::memcpy(&y, b.data() + i, sizeof y);
        if (x != y)
            break;
    }
    while (i < size && a[i] == b[i])
        ++i;
    return i;
}

// Blanks and control characters at both ends removed.
template <typename Char> View<Char> trimmedCall(View<Char> text)
{
    while (!text.empty() && codeOf(text.front()) <= 0x20)
        text.remove_prefix(1);
    while (!text.empty() && codeOf(text.back()) <= 0x20)
        text.remove_suffix(1);
    return text;
}

template <typename Char> int bandColumnOf(View<Char> frequency)
{
    // WSPR on 80 m and 40 m sits 1.4 to 1.6 kHz above the dial (3.5686, 7.0386 MHz), so
    // its spots read 3.570x and 7.040x.
    static const std::pair<std::string_view, int> Prefixes[] = {
        {"1.83", 1},   {"3.56", 2},   {"3.57", 2},   {"5.28", 3},  {"7.03", 4},  {"7.04", 4},
        {"10.1", 5},   {"14.09", 6},  {"18.10", 7},  {"21.09", 8}, {"24.92", 9}, {"28.12", 10},
        {"50.29", 11}, {"70.09", 12}, {"144.4", 13}, {"432.", 14}};
    if (frequency.empty())
        return SummaryColumn::Error;
    // The first character rules out all but a few prefixes at one comparison each.
    const char16_t first = codeOf(frequency.front());
    for (const auto &[prefix, column] : Prefixes) {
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
    int compare(View<Char> a, View<Char> b) const
    {
        const size_t same = commonPrefix(a, b);
        if (same == a.size() && same == b.size())
            return 0;
        if (same < a.size() && same < b.size() && isDigit(a[same]) && isDigit(b[same]))
            return codeOf(a[same]) < codeOf(b[same]) ? -1 : 1;
        if constexpr (sizeof(Char) == 1)
            return collator().compare(toText(a), toText(b));
        else
            return collator().compare(QStringView(a.data(), qsizetype(a.size())),
                                      QStringView(b.data(), qsizetype(b.size())));
    }

private:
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
    std::stable_sort(records.begin(), records.end(), [&](const Record &a, const Record &b) {
        return order.compare(text(a), text(b)) < 0;
    });
    records.erase(std::unique(records.begin(), records.end(),
                              [&](const Record &a, const Record &b) {
                                  return order.compare(text(a), text(b)) == 0;
                              }),
                  records.end());
}

// The row of each call, found by hash: eight-byte slots naming the row, the calls kept as
// views into the records, which outlive the build.
template <typename Char> class CallIndex {
public:
    // The row of `call` and whether it is new; a new call gets the next row.
    std::pair<size_t, bool> rowOf(View<Char> call)
    {
        if (2 * (m_calls.size() + 1) > m_slots.size())
            grow();
        const quint32 hash = hashOf(call);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot &slot = m_slots[i];
            if (slot.row == 0) {
                m_calls.push_back(call);
                slot = {hash, quint32(m_calls.size())};
                return {m_calls.size() - 1, true};
            }
            if (slot.hash == hash && m_calls[slot.row - 1] == call)
                return {slot.row - 1, false};
        }
    }

private:
    struct Slot {
        quint32 hash = 0;
        // The row plus one; 0 marks an empty slot.
        quint32 row = 0;
    };

    static quint32 hashOf(View<Char> call)
    {
        if constexpr (sizeof(Char) == 1)
            return quint32(qHash(QByteArrayView(call.data(), qsizetype(call.size()))));
        else
            return quint32(qHash(QStringView(call.data(), qsizetype(call.size()))));
    }

    void grow()
    {
        std::vector<Slot> old(std::max<size_t>(64, 2 * m_slots.size()));
        old.swap(m_slots);
        const size_t mask = m_slots.size() - 1;
        for (const Slot &slot : old) {
            if (slot.row == 0)
                continue;
            size_t i = slot.hash & mask;
            while (m_slots[i].row != 0)
                i = (i + 1) & mask;
            m_slots[i] = slot;
        }
    }

    std::vector<Slot> m_slots;
    std::vector<View<Char>> m_calls;
};

} // namespace

const QStringList &summaryHeadings()
{
    static const QStringList Headings = {
        QStringLiteral("Spotter"), QStringLiteral("160M"), QStringLiteral("80M"),
        QStringLiteral("60M"),     QStringLiteral("40M"),  QStringLiteral("30M"),
        QStringLiteral("20M"),     QStringLiteral("17M"),  QStringLiteral("15M"),
        QStringLiteral("12M"),     QStringLiteral("10M"),  QStringLiteral("6M"),
        QStringLiteral("4M"),      QStringLiteral("2M"),   QStringLiteral("432"),
        QStringLiteral("Error"),   QStringLiteral("Grid"), QStringLiteral("KM")};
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

SummaryRecords::SummaryRecords(const QByteArray &fileBytes) : m_bytes(fileBytes)
{
    TextFile::LineCursor cursor(m_bytes);
    QByteArrayView line;
    // Records are some seventy characters: room for them at once, not by doubling.
    m_lines.reserve(size_t(m_bytes.size() / 48 + 1));
    while (cursor.next(line))
        m_lines.push_back(viewOf(line));
    if (!m_lines.empty())
        sortRecords(m_lines, [](std::string_view record) { return record; });
}

// Progress is told every so many records: often enough for a display, rarely enough to
// cost nothing.
constexpr size_t ProgressStep = 256;

template <typename Char>
void SummaryBuilder::buildFrom(const std::vector<std::basic_string_view<Char>> &records,
                               const Progress &progress)
{
    *this = SummaryBuilder();
    if (records.empty())
        return;
    m_firstEntry = toText(recordFields(records.front())[1]);
    m_lastEntry = toText(recordFields(records.back())[1]);

    // Calls are looked up by their characters in the records, which outlive the build;
    // the rows' texts are made once at the end.
    struct Tally {
        View<Char> call;
        std::array<int, SummaryColumn::Error + 1> counts{};
        size_t lastRecord = 0;
    };
    std::vector<Tally> tallies;
    CallIndex<Char> rowOfCall;
    View<Char> current;
    for (size_t i = 0; i < records.size(); ++i) {
        const auto fields = recordFields<5>(records[i]);
        // The first record's call is taken as it stands, every later one trimmed.
        current = i == 0 ? fields[5] : trimmedCall(fields[5]);
        const auto [row, added] = rowOfCall.rowOf(current);
        if (added)
            tallies.push_back({current, {}, 0});
        Tally &tally = tallies[row];
        const int band = bandColumnOf(fields[3]);
        ++tally.counts[size_t(band)];
        tally.lastRecord = i;
        ++m_totals[size_t(band - 1)];
        m_records = int(i + 1);
        m_uniqueCalls = int(tallies.size());
        if (progress && i % ProgressStep == 0 && i > 0) {
            m_currentCall = toText(current);
            progress(int(i));
        }
    }
    m_currentCall = toText(current);

    m_rows.reserve(qsizetype(tallies.size()));
    for (const Tally &tally : tallies) {
        QStringList row(SummaryColumn::Count);
        row[SummaryColumn::Spotter] = toText(tally.call);
        for (int band = SummaryColumn::FirstBand; band <= SummaryColumn::Error; ++band) {
            if (tally.counts[size_t(band)] > 0)
                row[band] = QString::number(tally.counts[size_t(band)]);
        }
        const auto last = recordFields(records[tally.lastRecord]);
        row[SummaryColumn::Grid] = toText(last[6]);
        row[SummaryColumn::Km] = toText(last[7]);
        m_rows << row;
    }
}

void SummaryBuilder::build(const QStringList &records, const Progress &progress)
{
    std::vector<View<char16_t>> views;
    views.reserve(size_t(records.size()));
    for (const QString &record : records)
        views.push_back(viewOf<char16_t>(record));
    buildFrom(views, progress);
}

void SummaryBuilder::build(const SummaryRecords &records, const Progress &progress)
{
    buildFrom(records.lines(), progress);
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
        "Callsign", "160M", "80M", "60M", "40M", "30M",  "20M",   "17M",   "15M",
        "12M",      "10M",  "6M",  "4M",  "2M",  "70CM", "Error", "Grids", "Dist(KM)"};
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
