#include "spots/my_spots.h"

#include "platform/date_time_text.h"
#include "spots/extract_field.h"
#include "spots/spot_line.h"

#include <array>

namespace spotmira {

QString MySpotsLine(const QString &spotLine, bool allBandsView)
{
    static constexpr std::array<quint8, 7> Fields = {
        SpotField::DateTime, SpotField::Reported,     SpotField::Frequency, SpotField::Snr,
        SpotField::Reporter, SpotField::ReporterGrid, SpotField::Km};

    QString line;
    for (const quint8 field : Fields) {
        const QString text = ExtractField(spotLine, QLatin1Char(','), field);
        line += (allBandsView ? text : text.trimmed()) + QLatin1Char(',');
    }
    if (!allBandsView) {
        const QString spotTime = ExtractField(spotLine, QLatin1Char(','), SpotField::DateTime);
        if (const auto when = DateTimeText::parse(spotTime))
            line += DateTimeText::regionalDateTime(*when);
    }
    return line;
}

} // namespace spotmira
