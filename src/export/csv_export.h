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
// prefix + "SpotmiraExp yyyymmdd hhmmss.csv", the hour from 00 to 23.
QString exportFileName(const QString &prefix, const QDateTime &local);
// `name` when no file has it, else the first free "stem (n).suffix" from n = 2: an export
// never replaces an earlier file.
QString unusedFileName(const QString &name);

} // namespace spotmira
