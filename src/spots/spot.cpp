#include "spots/spot.h"

#include "platform/date_time_text.h"
#include "spots/spot_numbers.h"

#include <algorithm>
#include <limits>

namespace spotmira {

namespace {

// A cell without blanks at its ends; a cell that begins and ends with visible ASCII (nearly
// all) is taken as it stands, without QStringView::trimmed's scan.
bool visibleAscii(QChar c)
{
    return c.unicode() > 0x20 && c.unicode() < 0x7f;
}

QStringView trimmedCell(QStringView cell)
{
    if (cell.isEmpty() || (visibleAscii(cell.front()) && visibleAscii(cell.back())))
        return cell;
    return cell.trimmed();
}

std::optional<qint64> readTime(QStringView text)
{
    const auto parsed = DateTimeText::parseUtc(text);
    return parsed ? std::optional<qint64>(parsed->toSecsSinceEpoch()) : std::nullopt;
}

} // namespace

struct SpotReader::Memos {
    TextMemo<std::optional<qint64>> times;
    TextMemo<std::optional<double>> megahertz;
};

Spot::Span Spot::spanIn(QStringView part) const
{
    if (part.isEmpty())
        return {};
    return {quint16(part.data() - m_line.constData()), quint16(part.size())};
}

Spot Spot::fromLine(QString line, SpotSource source)
{
    return SpotReader(source).read(std::move(line));
}

SpotReader::SpotReader(SpotSource source) : m_source(source), m_memos(std::make_unique<Memos>()) {}

SpotReader::~SpotReader() = default;

void Spot::setCells(std::span<const QStringView> places,
                    const std::optional<std::array<QStringView, SpotFields::Count>> &meanings)
{
    for (size_t place = 0; place < SpotFields::Count && place < places.size(); ++place)
        m_places[place] = spanIn(places[place]);
    m_understood = meanings.has_value();
    for (quint8 meaning = 1; meaning <= SpotFields::Count; ++meaning) {
        const QStringView cell = meanings                   ? (*meanings)[meaning - 1]
                                 : meaning <= places.size() ? places[meaning - 1]
                                                            : QStringView();
        m_meanings[meaning - 1] = spanIn(trimmedCell(cell));
    }
    if (meanings) {
        // The mode and the version follow the twelve cells, where the live form has them.
        const QStringView text(m_line);
        const QStringView miles = (*meanings)[SpotField::Miles - 1];
        std::array<QStringView, 3> after{};
        SplitFields(text.mid(miles.data() - text.data() + miles.size()), QLatin1Char(','), after);
        m_extra[0] = spanIn(trimmedCell(after[1]));
        m_extra[1] = spanIn(trimmedCell(after[2]));
    }
}

void Spot::readNumbers(std::optional<qint64> time, std::optional<double> megahertz)
{
    const auto mark = [this](Read read, bool ok) {
        if (ok)
            m_read |= read;
    };
    mark(Time, time.has_value());
    m_time = time.value_or(0);
    mark(Megahertz, megahertz.has_value());
    m_megahertz = megahertz.value_or(0);
    if (megahertz)
        m_band = BandTable::ofFrequency(*megahertz);
    const std::optional<qint64> hertz = spotHertz(field(SpotField::Frequency));
    mark(Hertz, hertz.has_value());
    m_hertz = hertz.value_or(0);

    const std::array<std::pair<quint8, Read>, 5> numbers = {{
        {SpotField::Snr, Snr},
        {SpotField::Drift, Drift},
        {SpotField::Dbm, Dbm},
        {SpotField::Km, Km},
        {SpotField::Miles, Miles},
    }};
    for (size_t i = 0; i < numbers.size(); ++i) {
        int value = 0;
        mark(numbers[i].second, readSpotNumber(field(numbers[i].first), value));
        m_numbers[i] = value;
    }
}

Spot SpotReader::read(QString line)
{
    Spot spot;
    spot.m_source = m_source;
    spot.m_line = std::move(line);
    // Spans count in 16 bits: a longer text is no spot line, and is kept unread.
    if (spot.m_line.size() > std::numeric_limits<quint16>::max())
        return spot;
    const QStringView text(spot.m_line);

    const SpotFields places(text);
    std::array<QStringView, SpotFields::Count> placed{};
    for (quint8 place = 1; place <= SpotFields::Count; ++place)
        placed[place - 1] = places[place];
    spot.setCells(placed, spotCellsOf(text));

    const std::optional<qint64> time =
        m_memos->times.value(spot.field(SpotField::DateTime), readTime);
    spot.readNumbers(time, m_memos->megahertz.value(spot.field(SpotField::Frequency), spotDecimal));
    return spot;
}

void SpotComposer::number(qint64 value, bool plus, int width)
{
    // The digits counted first, then written from the end straight into the line, two at a
    // time from a table of the hundred pairs.
    static constexpr auto Pairs = [] {
        std::array<char16_t, 200> pairs{};
        for (int i = 0; i < 100; ++i) {
            pairs[size_t(2 * i)] = char16_t(u'0' + i / 10);
            pairs[size_t(2 * i + 1)] = char16_t(u'0' + i % 10);
        }
        return pairs;
    }();
    quint64 rest = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    const bool sign = value < 0 || (plus && value > 0);
    if (rest < 100 && width <= 2) {
        // Most numbers of a spot (SNR, drift, power, whole MHz) have one or two digits.
        const bool two = rest >= 10 || width == 2;
        char16_t *at = room((two ? 2 : 1) + (sign ? 1 : 0));
        if (sign)
            *at++ = value < 0 ? u'-' : u'+';
        if (two) {
            at[0] = Pairs[size_t(rest) * 2];
            at[1] = Pairs[size_t(rest) * 2 + 1];
        } else {
            at[0] = char16_t(u'0' + rest);
        }
        return;
    }
    int digits = 1;
    for (quint64 bound = 10; digits < 20 && rest >= bound; bound *= 10)
        ++digits;
    digits = std::max(digits, width);
    char16_t *const begin = room(digits + (sign ? 1 : 0));
    if (sign)
        *begin = value < 0 ? u'-' : u'+';
    char16_t *const first = begin + (sign ? 1 : 0);
    char16_t *digit = first + digits;
    while (digit - first >= 2) {
        const size_t pair = size_t(rest % 100) * 2;
        rest /= 100;
        *--digit = Pairs[pair + 1];
        *--digit = Pairs[pair];
    }
    if (digit != first)
        *--digit = char16_t(u'0' + rest % 10);
}

void SpotComposer::append(QLatin1StringView text)
{
    std::copy_n(reinterpret_cast<const uchar *>(text.data()), text.size(), room(text.size()));
}

void SpotComposer::cell(QStringView text)
{
    if (text.isEmpty())
        return;
    append(text);
    endCell();
}

void SpotComposer::cell(QLatin1StringView text)
{
    if (text.isEmpty())
        return;
    append(text);
    endCell();
}

Spot SpotComposer::take(const Values &values)
{
    Spot spot;
    spot.m_source = m_source;
    spot.m_line = QString(reinterpret_cast<const QChar *>(m_chars.data()), m_size);
    const qsizetype cellCount = m_cells;
    // As SpotReader: a text too long for a span is kept unread.
    if (spot.m_line.size() > std::numeric_limits<quint16>::max()) {
        clear();
        return spot;
    }
    if (cellCount != SpotFields::Count) {
        QVarLengthArray<QStringView, SpotFields::Count + 4> cells;
        qsizetype from = 0;
        for (const qsizetype end : std::span(m_ends.data(), size_t(m_cells))) {
            cells.append(QStringView(spot.m_line).sliced(from, end - from));
            from = end + 1;
        }
        clear();
        // An empty text moved the later cells: the listing's rule tells their meaning.
        const std::span<const QStringView> written(cells.constData(), size_t(cells.size()));
        spot.setCells(written, spotCellsOf(written));
        spot.readNumbers(readTime(spot.field(SpotField::DateTime)),
                         spotDecimal(spot.field(SpotField::Frequency)));
        return spot;
    }
    // Every cell at its place: the places are the meanings (blanks trimmed), and the form is
    // the older listing's when the grid shows itself as one. The cells end where they were
    // written, so their spans are set without a cut; none follows the twelfth.
    // Each span is made in a register and stored once to both lists: read back from the
    // list, its two halves' stores would stall the load that follows them.
    const QStringView line(spot.m_line);
    const qsizetype *const ends = m_ends.data();
    qsizetype from = 0;
    for (size_t place = 0; place < SpotFields::Count; ++place) {
        const qsizetype end = ends[place];
        const QStringView cell = line.sliced(from, end - from);
        const Spot::Span placed =
            cell.isEmpty() ? Spot::Span{} : Spot::Span{quint16(from), quint16(end - from)};
        spot.m_places[place] = placed;
        spot.m_meanings[place] =
            cell.isEmpty() || (visibleAscii(cell.front()) && visibleAscii(cell.back()))
                ? placed
                : spot.spanIn(trimmedCell(cell));
        from = end + 1;
    }
    clear();
    const QStringView grid = spot.field(SpotField::Grid);
    spot.m_understood = !grid.isEmpty() && grid.front().isLetter();
    spot.m_time = values.time;
    spot.m_hertz = values.hertz;
    // The same double as the frequency text's reading: its digits are the Hz, exactly.
    spot.m_megahertz = double(values.hertz) / 1e6;
    // A source's rows come in runs on one band, and the bands do not overlap: a frequency
    // strictly inside the last band found is in that band, without the table's search.
    thread_local const Band *lastBand = nullptr;
    if (!lastBand || !(spot.m_megahertz > lastBand->lowMHz && spot.m_megahertz < lastBand->highMHz))
        lastBand = BandTable::ofFrequency(spot.m_megahertz);
    spot.m_band = lastBand;
    spot.m_numbers = {values.snr, values.drift, values.dbm, values.km, values.miles};
    spot.m_read = Spot::Time | Spot::Megahertz | Spot::Hertz | Spot::Snr | Spot::Drift | Spot::Dbm |
                  Spot::Km | Spot::Miles;
    return spot;
}

void SpotComposer::clear()
{
    m_size = 0;
    m_cells = 0;
}

qsizetype dropSpotsAheadOfClock(QList<Spot> &spots, qint64 nowSeconds)
{
    const auto ahead = [nowSeconds](const Spot &spot) {
        const std::optional<qint64> time = spot.time();
        return time && isAheadOfClock(*time, nowSeconds);
    };
    if (std::none_of(spots.cbegin(), spots.cend(), ahead))
        return 0;
    return spots.removeIf(ahead);
}

QList<Spot> spotsOf(const QStringList &lines, SpotSource source)
{
    SpotReader reader(source);
    QList<Spot> spots;
    spots.reserve(lines.size());
    for (const QString &line : lines)
        spots << reader.read(line);
    return spots;
}

Spots sharedSpotsOf(const QStringList &lines, SpotSource source)
{
    return std::make_shared<const QList<Spot>>(spotsOf(lines, source));
}

QStringList linesOf(const QList<Spot> &spots)
{
    QStringList lines;
    lines.reserve(spots.size());
    for (const Spot &spot : spots)
        lines << spot.line();
    return lines;
}

} // namespace spotmira
