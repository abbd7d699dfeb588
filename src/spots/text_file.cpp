#include "spots/text_file.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

namespace spotmira::TextFile {

QStringList splitLines(const QByteArray &bytes)
{
    QStringList lines;
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(QString::fromLatin1(data + start, i - start));
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(QString::fromLatin1(data + start, size - start));
    return lines;
}

std::optional<QStringList> readLines(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.exists())
        return QStringList();
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return splitLines(bytes);
}

QByteArray joinLines(const QStringList &lines)
{
    QByteArray bytes;
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + 2;
    bytes.reserve(size);
    for (const QString &line : lines) {
        bytes.append(line.toLatin1());
        bytes.append("\r\n", 2);
    }
    return bytes;
}

bool writeLines(const QString &path, const QStringList &lines, QString *error)
{
    return writeBytes(path, joinLines(lines), error);
}

bool writeBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    // Unbuffered, so that a failing write reports at once rather than in the commit.
    QSaveFile file(path);
    errno = 0;
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
        file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (error) {
        // The system's reason where there is one: Qt's own texts say "Unknown error" or
        // "is not writable" where the system says "No space left on device" or
        // "Read-only file system".
        const int reason = errno;
        *error = reason != 0 ? QString::fromLocal8Bit(std::strerror(reason)) : file.errorString();
    }
    return false;
}

} // namespace spotmira::TextFile
