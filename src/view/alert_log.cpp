#include "view/alert_log.h"

#include "platform/date_time_text.h"

namespace spotmira {

QString alertListLine(const QStringList &cells)
{
    const auto cell = [&cells](int column) { return cells.value(column); };
    return cell(0) + QLatin1Char(',') + cell(1) + QLatin1Char(',') + cell(2) + QLatin1Char(',') +
           cell(3) + QStringLiteral("dBm,") + cell(8) + QLatin1Char(',') + cell(10) +
           QStringLiteral("Km. ");
}

bool recordAlertRow(AlertList &alerts, int row, const QStringList &rowCells, int linesSlider)
{
    if (row < 1 || row >= linesSlider)
        return false;
    const QString line = alertListLine(rowCells);
    if (alerts.count() >= 2) {
        for (const QString &held : alerts.lines()) {
            if (held.contains(line))
                return false;
        }
    }
    return alerts.add(line);
}

qsizetype trimAlertLines(AlertList &alerts, const QDateTime &nowUtc)
{
    // Alert times are UTC texts: both sides are read as UTC, never through the local zone.
    const QDateTime now(nowUtc.date(), nowUtc.time(), Qt::UTC);
    return alerts.removeIf([&now](const QString &line) {
        const qsizetype comma = line.indexOf(QLatin1Char(','));
        const auto when =
            DateTimeText::parseUtc(QStringView(line).left(comma < 0 ? line.size() : comma));
        return when && when->addDays(7) < now;
    });
}

} // namespace spotmira
