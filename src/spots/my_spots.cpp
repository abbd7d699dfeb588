#include "spots/my_spots.h"

#include "platform/date_time_text.h"
#include "spots/spot_line.h"

#include <array>

namespace spotmira {

QString MySpotsLine(const QString &spotLine, bool allBandsView)
{
    static constexpr std::array<quint8, 7> Fields = {
        SpotField::DateTime, SpotField::Reported,     SpotField::Frequency, SpotField::Snr,
        SpotField::Reporter, SpotField::ReporterGrid, SpotField::Km};

    const SpotFields fields(spotLine);
    QString line;
    for (const quint8 field : Fields) {
        line += allBandsView ? fields[field] : fields[field].trimmed();
        line += QLatin1Char(',');
    }
    if (!allBandsView) {
        if (const auto when = DateTimeText::parseUtc(fields[SpotField::DateTime]))
            line += DateTimeText::regionalDateTime(*when);
    }
    return line;
}

} // namespace spotmira
