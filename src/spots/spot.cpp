#include "spots/spot.h"

#include "platform/date_time_text.h"
#include "spots/spot_numbers.h"

#include <limits>

namespace spotmira {

namespace {

// A cell without blanks at its ends; a cell that begins and ends with visible ASCII (nearly
// all) is taken as it stands, without QStringView::trimmed's scan.
QStringView trimmedCell(QStringView cell)
{
    const auto visible = [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; };
    if (cell.isEmpty() || (visible(cell.front()) && visible(cell.back())))
        return cell;
    return cell.trimmed();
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
    for (quint8 place = 1; place <= SpotFields::Count; ++place)
        spot.m_places[place - 1] = spot.spanIn(places[place]);

    const auto cells = spotCellsOf(text);
    spot.m_understood = cells.has_value();
    for (quint8 meaning = 1; meaning <= SpotFields::Count; ++meaning) {
        const QStringView cell = cells ? (*cells)[meaning - 1] : places[meaning];
        spot.m_meanings[meaning - 1] = spot.spanIn(trimmedCell(cell));
    }
    if (cells) {
        // The mode and the version follow the twelve cells, where the live form has them.
        const QStringView miles = (*cells)[SpotField::Miles - 1];
        std::array<QStringView, 3> after{};
        SplitFields(text.mid(miles.data() - text.data() + miles.size()), QLatin1Char(','), after);
        spot.m_extra[0] = spot.spanIn(trimmedCell(after[1]));
        spot.m_extra[1] = spot.spanIn(trimmedCell(after[2]));
    }

    const auto mark = [&spot](Spot::Read read, bool ok) {
        if (ok)
            spot.m_read |= read;
    };
    const std::optional<qint64> time =
        m_memos->times.value(spot.field(SpotField::DateTime), [](QStringView timeText) {
            const auto parsed = DateTimeText::parseUtc(timeText);
            return parsed ? std::optional<qint64>(parsed->toSecsSinceEpoch()) : std::nullopt;
        });
    mark(Spot::Time, time.has_value());
    spot.m_time = time.value_or(0);

    const QStringView frequency = spot.field(SpotField::Frequency);
    const std::optional<double> megahertz = m_memos->megahertz.value(frequency, spotDecimal);
    mark(Spot::Megahertz, megahertz.has_value());
    spot.m_megahertz = megahertz.value_or(0);
    if (megahertz)
        spot.m_band = BandTable::ofFrequency(*megahertz);
    const std::optional<qint64> hertz = spotHertz(frequency);
    mark(Spot::Hertz, hertz.has_value());
    spot.m_hertz = hertz.value_or(0);

    const std::array<std::pair<quint8, Spot::Read>, 5> numbers = {{
        {SpotField::Snr, Spot::Snr},
        {SpotField::Drift, Spot::Drift},
        {SpotField::Dbm, Spot::Dbm},
        {SpotField::Km, Spot::Km},
        {SpotField::Miles, Spot::Miles},
    }};
    for (size_t i = 0; i < numbers.size(); ++i) {
        int value = 0;
        mark(numbers[i].second, readSpotNumber(spot.field(numbers[i].first), value));
        spot.m_numbers[i] = value;
    }
    return spot;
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
