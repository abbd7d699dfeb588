#include "spots/band_table.h"

namespace spotmira::BandTable {

namespace {

QString textOf(std::string_view text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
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
    for (const Band &band : Bands) {
        if (band.column > 0 && megahertz > band.lowMHz && megahertz < band.highMHz)
            return band.column;
    }
    return 0;
}

const Band *ofFrequency(double megahertz)
{
    for (const Band &band : Bands) {
        if (megahertz > band.lowMHz && megahertz < band.highMHz)
            return &band;
    }
    return nullptr;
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
