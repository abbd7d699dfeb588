#include "export/csv_export.h"

#include "platform/date_time_text.h"

namespace spotmira {

QString csvCell(const QString &cell)
{
    bool quote = false;
    for (const QChar c : cell) {
        if (c.unicode() <= 0x20 || c == QLatin1Char('"') || c == QLatin1Char(',')) {
            quote = true;
            break;
        }
    }
    if (!quote)
        return cell;
    QString doubled = cell;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

QStringList csvLines(const QVector<QStringList> &rows)
{
    QStringList lines;
    lines.reserve(rows.size());
    for (const QStringList &row : rows) {
        QStringList cells;
        cells.reserve(row.size());
        for (const QString &cell : row)
            cells << csvCell(cell);
        lines << cells.join(QLatin1Char(','));
    }
    return lines;
}

QString exportFileName(const QString &prefix, const QDateTime &local)
{
    const QString longFormat =
        DateTimeText::regionalLocale().timeFormat(QLocale::LongFormat).toLower();
    int hour = local.time().hour();
    if (longFormat.contains(QLatin1String("ap"))) {
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    return prefix + QStringLiteral("SpotmiraExp ") + local.toString(QStringLiteral("yyyyMMdd")) +
           QLatin1Char(' ') + QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0')) +
           local.toString(QStringLiteral("mmss")) + QStringLiteral(".csv");
}

} // namespace spotmira
