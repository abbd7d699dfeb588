/*
 * Maps frequencies to band codes and back over the band table, and turns a fetched spot into a
 * history row. codeOfBand is the one place where a band gets its code, so the lookups by
 * frequency, code and selector agree. codeOf, label and range take the first band that fits. A
 * spot is tested as a whole before a row is filled, so a row is complete or absent.
 */
#include "history/history_spot.h"

#include "spots/band_table.h"

#include <cmath>

namespace spotmira {

namespace HistoryBand {

namespace {

int codeOfBand(const Band &band)
{
    // int() cuts the fraction: a lower edge of 10.1 MHz gives the code 10.
    return band.liveCode ? *band.liveCode : int(band.lowMHz);
}

qint64 hertzOf(double megahertz)
{
    // Rounded, since a product such as 14349999.999999998 would lose a whole hertz if cut.
    return std::llround(megahertz * 1e6);
}

} // namespace

int codeOf(qint64 hertz)
{
    for (const Band &band : Bands) {
        if (hertz > hertzOf(band.lowMHz) && hertz < hertzOf(band.highMHz))
            return codeOfBand(band);
    }
    return Other;
}

QString label(int code)
{
    for (const Band &band : Bands) {
        if (codeOfBand(band) != code)
            continue;
        if (!band.selector.empty())
            return QString::fromLatin1(band.selector.data(), qsizetype(band.selector.size()));
        return QString::number(band.lowMHz);
    }
    return QStringLiteral("other");
}

std::optional<std::pair<qint64, qint64>> range(int code)
{
    for (const Band &band : Bands) {
        if (codeOfBand(band) == code)
            return std::pair(hertzOf(band.lowMHz), hertzOf(band.highMHz));
    }
    return std::nullopt;
}

std::optional<int> ofSelector(QStringView text)
{
    if (const Band *band = BandTable::ofSelector(text))
        return codeOfBand(*band);
    return std::nullopt;
}

QList<int> codes()
{
    QList<int> list;
    for (const Band &band : Bands)
        list << codeOfBand(band);
    list << Other;
    return list;
}

} // namespace HistoryBand

std::optional<HistorySpot> historySpotOf(const Spot &spot, SpotSource source)
{
    // The columns' ranges (Int8 SNR, drift and power, UInt16 distance), as wspr.rx keeps them.
    const auto within = [](std::optional<int> value, int low, int high) {
        // An absent value fails as well, so the values read with * below are there.
        return value && *value >= low && *value <= high;
    };
    const std::optional<qint64> time = spot.time();
    const std::optional<qint64> hertz = spot.hertz();
    if (!spot.understood() || !time || !hertz || !within(spot.snr(), -128, 127) ||
        !within(spot.drift(), -128, 127) || !within(spot.dbm(), -128, 127) ||
        !within(spot.km(), 0, 65535) || spot.txCall().isEmpty() || spot.rxCall().isEmpty())
        return std::nullopt;
    HistorySpot row;
    row.time = *time;
    // Calls are part of the store's key and the charts ask for them in upper case; one spelling
    // keeps a spot from being stored twice.
    row.txSign = spot.txCall().toString().toUpper();
    row.txLoc = spot.txGrid().toString();
    row.rxSign = spot.rxCall().toString().toUpper();
    row.rxLoc = spot.rxGrid().toString();
    row.hertz = *hertz;
    row.band = HistoryBand::codeOf(*hertz);
    row.snr = *spot.snr();
    row.drift = *spot.drift();
    row.power = *spot.dbm();
    row.distance = *spot.km();
    row.source = source;
    return row;
}

} // namespace spotmira
