#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace spotmira::testing {

// A file's bytes as they stand; empty when it cannot be read.
inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace spotmira::testing
