#pragma once

#include <QDateTime>
#include <QStringList>
#include <QVector>

namespace spotmira {

// A cell holding a blank, a control character, a double quote or a comma is quoted with
// its quotes doubled; any other cell stands as it is.
QString csvCell(const QString &cell);
// One line per row, cells joined by ",".
QStringList csvLines(const QVector<QStringList> &rows);
// prefix + "SpotmiraExp yyyymmdd hhmmss.csv"; the hour as the regional long time shows it
// (12- or 24-hour), two digits.
QString exportFileName(const QString &prefix, const QDateTime &local);

} // namespace spotmira
