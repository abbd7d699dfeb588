#include "history/history_spot.h"

#include "platform/date_time_text.h"
#include "spots/band_table.h"
#include "spots/spot_line.h"
#include "spots/spot_numbers.h"

#include <cmath>

namespace spotmira {

namespace HistoryBand {

namespace {

int codeOfBand(const Band &band)
{
    return band.liveCode ? *band.liveCode : int(band.lowMHz);
}

qint64 hertzOf(double megahertz)
{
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

namespace {

std::optional<int> number(QStringView text, int low, int high)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<HistorySpot> historySpotOf(QStringView line, SpotSource source)
{
    const auto cells = spotCellsOf(line);
    if (!cells)
        return std::nullopt;
    const auto field = [&cells](quint8 index) { return (*cells)[index - 1].trimmed(); };
    const std::optional<QDateTime> time = DateTimeText::parseUtc(field(SpotField::DateTime));
    const std::optional<qint64> hertz = spotHertz(field(SpotField::Frequency));
    const std::optional<int> snr = number(field(SpotField::Snr), -128, 127);
    const std::optional<int> drift = number(field(SpotField::Drift), -128, 127);
    const std::optional<int> power = number(field(SpotField::Dbm), -128, 127);
    const std::optional<int> distance = number(field(SpotField::Km), 0, 65535);
    const QString tx = field(SpotField::Reported).toString().toUpper();
    const QString rx = field(SpotField::Reporter).toString().toUpper();
    if (!time || !hertz || !snr || !drift || !power || !distance || tx.isEmpty() || rx.isEmpty())
        return std::nullopt;
    HistorySpot spot;
    spot.time = time->toSecsSinceEpoch();
    spot.txSign = tx;
    spot.txLoc = field(SpotField::Grid).toString();
    spot.rxSign = rx;
    spot.rxLoc = field(SpotField::ReporterGrid).toString();
    spot.hertz = *hertz;
    spot.band = HistoryBand::codeOf(*hertz);
    spot.snr = *snr;
    spot.drift = *drift;
    spot.power = *power;
    spot.distance = *distance;
    spot.source = source;
    return spot;
}

} // namespace spotmira
