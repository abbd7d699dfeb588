#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace spotmira {

// Data files are 8-bit text kept byte for byte (Latin-1), lines ended by CR LF.
namespace TextFile {

// Splits at CR LF, LF or CR; a final line break adds no empty line.
QStringList splitLines(const QByteArray &bytes);

// The lines of `bytes` one after the other, cut as splitLines cuts them, as views into the
// bytes. The next CR and the next LF are each searched once, so a walk stays linear
// whatever the mix of line breaks.
class LineCursor {
public:
    explicit LineCursor(QByteArrayView bytes);

    // The next line without its break; false after the last.
    bool next(QByteArrayView &line);
    // Back to the first line.
    void restart();

    // For a caller that finds the next line's end itself (its first CR or LF, or the end of
    // the bytes): the bytes from the next line's start on, false after the last line.
    bool nextUnended(QByteArrayView &rest) const;
    // Passes the line ending at `lineEnd` and the break after it.
    void pass(const char *lineEnd);

private:
    const char *search(char c) const;

    const char *m_begin;
    const char *m_end;
    const char *m_at;
    const char *m_firstCr;
    const char *m_firstLf;
    const char *m_cr = nullptr;
    const char *m_lf = nullptr;
};

// The file's bytes; an absent file gives none, an unreadable one nothing.
std::optional<QByteArray> readBytes(const QString &path, QString *error = nullptr);

// The file's lines; an absent file gives an empty list, an unreadable one nothing.
std::optional<QStringList> readLines(const QString &path, QString *error = nullptr);

// Rewrites the whole file, every line (the last included) ended by CR LF. The old file
// stays as it was unless the new one was written completely.
bool writeLines(const QString &path, const QStringList &lines, QString *error = nullptr);

// The lines as they stand in a file: 8-bit, each ended by CR LF.
QByteArray joinLines(const QStringList &lines);
// The same for the lines of `bytes` as splitLines cuts them, without making texts of them;
// `lineCount` tells how many there are.
QByteArray joinLines(QByteArrayView bytes, qsizetype &lineCount);

// Rewrites the whole file with `bytes`, as `writeLines` does. The error names the system's
// reason ("No space left on device").
bool writeBytes(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Called with a file's path, on the writing thread, before each rewrite: lets a test see
// which thread writes what. None (null) by default.
using WriteObserver = void (*)(const QString &path);
void setWriteObserver(WriteObserver observer);

} // namespace TextFile

} // namespace spotmira
