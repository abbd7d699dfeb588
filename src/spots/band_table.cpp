#include "spots/band_table.h"

#include <array>

namespace spotmira::BandTable {

namespace {

QString textOf(std::string_view text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// The bands lie in order, apart: a frequency below one band's lower edge is in none of the
// bands after it.
constexpr bool bandsInOrder()
{
    for (size_t i = 0; i < Bands.size(); ++i) {
        if (!(Bands[i].lowMHz < Bands[i].highMHz))
            return false;
        if (i + 1 < Bands.size() && !(Bands[i].highMHz <= Bands[i + 1].lowMHz))
            return false;
    }
    return true;
}
static_assert(bandsInOrder());

// For each whole megahertz up to the top band, the first band that reaches above it: the
// bands before it end at or below any frequency of that megahertz.
constexpr int WholeMegahertz = int(Bands.back().highMHz) + 1;

constexpr std::array<quint8, WholeMegahertz> firstBandAbove()
{
    std::array<quint8, WholeMegahertz> first{};
    size_t band = 0;
    for (int mhz = 0; mhz < WholeMegahertz; ++mhz) {
        while (band < Bands.size() && Bands[band].highMHz <= mhz)
            ++band;
        first[size_t(mhz)] = quint8(band);
    }
    return first;
}

constexpr auto FirstBands = firstBandAbove();

// The band that holds `megahertz`, strictly inside its edges; none for a frequency between
// bands (or one that is no number). The search starts at the first band that can hold it.
const Band *bandAt(double megahertz)
{
    size_t i = 0;
    if (megahertz >= 0 && megahertz < WholeMegahertz)
        i = FirstBands[size_t(megahertz)];
    for (; i < Bands.size(); ++i) {
        const Band &band = Bands[i];
        if (!(megahertz > band.lowMHz))
            return nullptr;
        if (megahertz < band.highMHz)
            return &band;
    }
    return nullptr;
}

} // namespace

const Band *ofSelector(QStringView text)
{
    for (const Band &band : Bands) {
        if (!band.selector.empty() &&
            text == QLatin1String(band.selector.data(), qsizetype(band.selector.size())))
            return &band;
    }
    return nullptr;
}

int columnOf(double megahertz)
{
    const Band *band = bandAt(megahertz);
    return band && band->column > 0 ? band->column : 0;
}

const Band *ofFrequency(double megahertz)
{
    return bandAt(megahertz);
}

const QString &nameOf(const Band &band)
{
    static const auto names = [] {
        std::array<QString, Bands.size()> texts;
        for (size_t i = 0; i < Bands.size(); ++i)
            texts[i] = textOf(Bands[i].name);
        return texts;
    }();
    return names[size_t(&band - Bands.data())];
}

QStringList selectorTexts()
{
    QStringList texts;
    for (const Band &band : Bands) {
        if (!band.selector.empty())
            texts << textOf(band.selector);
    }
    return texts;
}

QStringList allBandsCaptions()
{
    QStringList captions(AllBandsColumns);
    for (const Band &band : Bands) {
        if (band.column >= 0 && captions.at(band.column).isEmpty())
            captions[band.column] = textOf(band.caption);
    }
    return captions;
}

QStringList summaryHeadings()
{
    QStringList headings(SummaryBands);
    for (const Band &band : Bands) {
        if (band.summaryColumn > 0)
            headings[band.summaryColumn - 1] = textOf(band.summaryHeading);
    }
    return headings;
}

} // namespace spotmira::BandTable
