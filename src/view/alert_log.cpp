#include "view/alert_log.h"

#include "platform/date_time_text.h"
#include "spots/extract_field.h"

namespace spotmira {

qsizetype trimAlertLines(AlertList &alerts, const QDateTime &nowUtc)
{
    // Alert times are UTC; compare them as plain date-times on both sides.
    const QDateTime now(nowUtc.date(), nowUtc.time());
    return alerts.removeIf([&now](const QString &line) {
        const auto when = DateTimeText::parse(ExtractField(line, QLatin1Char(','), 1));
        return when && when->addDays(7) < now;
    });
}

} // namespace spotmira
