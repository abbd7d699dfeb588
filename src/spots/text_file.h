#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace spotmira {

// Data files are 8-bit text kept byte for byte (Latin-1), lines ended by CR LF.
namespace TextFile {

// Splits at CR LF, LF or CR; a final line break adds no empty line.
QStringList splitLines(const QByteArray &bytes);

// The file's lines; an absent file gives an empty list, an unreadable one nothing.
std::optional<QStringList> readLines(const QString &path, QString *error = nullptr);

// Rewrites the whole file, every line (the last included) ended by CR LF. The old file
// stays as it was unless the new one was written completely.
bool writeLines(const QString &path, const QStringList &lines, QString *error = nullptr);

// The lines as they stand in a file: 8-bit, each ended by CR LF.
QByteArray joinLines(const QStringList &lines);

// Rewrites the whole file with `bytes`, as `writeLines` does. The error names the system's
// reason ("No space left on device").
bool writeBytes(const QString &path, const QByteArray &bytes, QString *error = nullptr);

} // namespace TextFile

} // namespace spotmira
