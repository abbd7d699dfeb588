/*
 * Cuts 8-bit text into lines at CR LF, LF or CR, and reads and rewrites whole files. One cursor
 * does the cutting for both splitLines and the byte form of joinLines, so they agree on where
 * lines end. Reading goes from readBytes through splitLines; writing goes from joinLines into
 * writeBytes, which replaces the file through a temporary one. Failures come back as an empty
 * optional or false, with the reason in the error text if the caller passed one.
 */
#include "spots/text_file.h"

#include <QFile>
#include <QSaveFile>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace spotmira::TextFile {

// The first searches start at m_at, so m_at must be initialised, and therefore declared, before
// m_firstCr and m_firstLf. Both results are kept so that a restart needs no new search.
LineCursor::LineCursor(QByteArrayView bytes)
    : m_begin(bytes.data()), m_end(bytes.data() + bytes.size()), m_at(m_begin),
      m_firstCr(search('\r')), m_firstLf(search('\n'))
{
    restart();
}

const char *LineCursor::search(char c) const
{
    if (m_at >= m_end)
        return nullptr;
    return static_cast<const char *>(std::memchr(m_at, c, size_t(m_end - m_at)));
}

void LineCursor::restart()
{
    m_at = m_begin;
    m_cr = m_firstCr;
    m_lf = m_firstLf;
}

bool LineCursor::next(QByteArrayView &line)
{
    if (m_at >= m_end)
        return false;
    // A break found before this line is stale; none found means none is left.
    if (m_cr && m_cr < m_at)
        m_cr = search('\r');
    if (m_lf && m_lf < m_at)
        m_lf = search('\n');
    // The nearer break wins. In "a\r\nb" the CR at 1 beats the LF at 2 and pass() moves to 3; both
    // are then stale, the new searches find nothing, and "b" runs to the end.
    const char *const stop = m_cr && (!m_lf || m_cr < m_lf) ? m_cr : m_lf;
    const char *const lineEnd = stop ? stop : m_end;
    line = QByteArrayView(m_at, lineEnd - m_at);
    pass(lineEnd);
    return true;
}

bool LineCursor::nextUnended(QByteArrayView &rest) const
{
    if (m_at >= m_end)
        return false;
    rest = QByteArrayView(m_at, m_end - m_at);
    return true;
}

// Leaves m_cr and m_lf alone, even if they now lie behind m_at: next() renews them when it needs
// them.
void LineCursor::pass(const char *lineEnd)
{
    m_at = lineEnd;
    if (m_at < m_end)
        m_at += *m_at == '\r' && m_at + 1 < m_end && m_at[1] == '\n' ? 2 : 1;
}

QStringList splitLines(const QByteArray &bytes)
{
    QStringList lines;
    LineCursor cursor(bytes);
    QByteArrayView line;
    while (cursor.next(line))
        lines.append(QString::fromLatin1(line));
    return lines;
}

std::optional<QByteArray> readBytes(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // A read that fails midway still returns bytes, so only the error state tells a partial file
    // from a whole one.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return bytes;
}

std::optional<QStringList> readLines(const QString &path, QString *error)
{
    const auto bytes = readBytes(path, error);
    if (!bytes)
        return std::nullopt;
    return splitLines(*bytes);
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

QByteArray joinLines(QByteArrayView bytes, qsizetype &lineCount)
{
    QByteArray joined;
    // Room for some growth, as a lone LF or CR becomes two bytes; with many short lines the array
    // grows further by itself.
    joined.reserve(bytes.size() + bytes.size() / 16 + 2);
    lineCount = 0;
    LineCursor cursor(bytes);
    QByteArrayView line;
    while (cursor.next(line)) {
        joined.append(line);
        joined.append("\r\n", 2);
        ++lineCount;
    }
    return joined;
}

bool writeLines(const QString &path, const QStringList &lines, QString *error)
{
    return writeBytes(path, joinLines(lines), error);
}

namespace {
std::atomic<WriteObserver> writeObserver = nullptr;
} // namespace

void setWriteObserver(WriteObserver observer)
{
    writeObserver = observer;
}

bool writeBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    // Loaded once, so the pointer tested is the one called even if another thread changes it
    // meanwhile.
    if (const WriteObserver observer = writeObserver.load())
        observer(path);
    // Unbuffered, so that a failing write reports at once rather than in the commit.
    QSaveFile file(path);
    // Cleared so that a value left by an earlier call is not reported as this write's reason.
    errno = 0;
    // Without a successful commit, QSaveFile discards its temporary file and the old one stays.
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
