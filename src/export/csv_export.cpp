/*
 * Turns rows of text into CSV lines and works out the name of the file for them. csvLines passes
 * each cell through csvCell before joining, so a comma inside a cell is not taken for a separator.
 * The names are only worked out here; no file is made.
 */
#include "export/csv_export.h"

#include <QFileInfo>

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
    // say "hi" becomes "say ""hi""" once the outer quotes are on.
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
    // Always the 24-hour hour: with a 12-hour one, 09:00 and 21:00 give the same name.
    return prefix + QStringLiteral("SpotmiraExp ") +
           local.toString(QStringLiteral("yyyyMMdd HHmmss")) + QStringLiteral(".csv");
}

QString unusedFileName(const QString &name)
{
    if (!QFileInfo::exists(name))
        return name;
    const QFileInfo info(name);
    // Cutting from the whole name keeps any folder in the stem: "out/log.csv" loses ".csv" and
    // then becomes "out/log (2).csv".
    const QString stem = name.left(name.size() - info.suffix().size() - 1);
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2).%3").arg(stem).arg(n).arg(info.suffix());
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

} // namespace spotmira
