#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

namespace spotmira::testing {

// The diagnostic log's lines in the working folder, each without its time stamp (date,
// blank, time, blank).
inline QStringList logLines(const QString &path = QStringLiteral("WSPRLog1.txt"))
{
    QFile file(path);
    QStringList lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString text = QString::fromLatin1(line).trimmed();
        if (!text.isEmpty())
            lines << text.section(QLatin1Char(' '), 2);
    }
    return lines;
}

} // namespace spotmira::testing
