/*
 * Reads the lines appended to a decode log and turns them into spots. start() notes the file's
 * identity and end; each timer tick then runs poll(), which compares a fresh stat with the noted
 * inode, device and offset, starts over on a replaced or shortened file and has readLines() fetch
 * the next chunk. A line cut by a chunk's end waits in m_partial, so offset, partial line and skip
 * flag have to change together.
 */
#include "receiver/all_wspr_follower.h"

#include "platform/clock.h"
#include "receiver/all_wspr_line.h"
#include "spots/spot_line.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace spotmira {

namespace {

// The most read in one look: a file that grew by much (a copy of months of decodes) is read
// over the following looks, the window answering meanwhile.
constexpr qint64 MaxReadPerPoll = 4 * 1024 * 1024;

struct FileState {
    bool regular = false;
    quint64 inode = 0;
    quint64 device = 0;
    qint64 size = 0;
    // Set only when `regular` is false; the numbers above then stay 0.
    QString problem;
};

FileState fileState(const QString &path)
{
    FileState state;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        state.problem = QStringLiteral("no such file");
        return state;
    }
    if (!S_ISREG(info.st_mode)) {
        state.problem = QStringLiteral("not a plain file");
        return state;
    }
    state.regular = true;
    state.inode = quint64(info.st_ino);
    state.device = quint64(info.st_dev);
    state.size = qint64(info.st_size);
    return state;
}

// Whether the file's last byte, before `size`, ends a line.
bool endsWithLineEnd(const QString &path, qint64 size)
{
    QFile file(path);
    // An empty file counts as ended: the first line appended to it is whole and must not be
    // skipped.
    if (size == 0 || !file.open(QIODevice::ReadOnly) || !file.seek(size - 1))
        return true;
    char last = 0;
    return file.getChar(&last) && last == '\n';
}

} // namespace

AllWsprFollower::AllWsprFollower(const QString &path, const QString &rxCall, const QString &rxGrid,
                                 QObject *parent)
    : QObject(parent), m_path(path), m_rxCall(rxCall.trimmed()), m_rxGrid(rxGrid.trimmed())
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &AllWsprFollower::poll);
}

AllWsprFollower::~AllWsprFollower() = default;

QString AllWsprFollower::pathProblem(const QString &path)
{
    if (path.isEmpty())
        return {};
    if (!QDir::isAbsolutePath(path))
        return QStringLiteral("the path must be absolute (begin with \"/\")");
    const QFileInfo file(path);
    if (file.isDir())
        return QStringLiteral("%1 is a folder, not a file").arg(path);
    if (!file.absoluteDir().exists())
        return QStringLiteral("the folder %1 does not exist").arg(file.absolutePath());
    if (file.exists() && !file.isFile())
        return QStringLiteral("%1 is not a plain file").arg(path);
    if (file.exists() && !file.isReadable())
        return QStringLiteral("%1 cannot be read").arg(path);
    return {};
}

void AllWsprFollower::start()
{
    // A second start would move the offset to the file's end and lose lines not yet read.
    if (m_timer.isActive())
        return;
    m_partial.clear();
    const FileState state = fileState(m_path);
    m_known = state.regular;
    m_inode = state.inode;
    m_device = state.device;
    // What is there was heard before: only lines appended from now on are read.
    m_offset = state.regular ? state.size : 0;
    // With 100 bytes there and the last no line end, the bytes from offset 100 to the next line
    // end finish an old line and are dropped.
    m_skipToLineEnd = state.regular && !endsWithLineEnd(m_path, state.size);
    m_timer.start();
    setState(state.regular ? QStringLiteral("Following %1").arg(m_path)
                           : QStringLiteral("Waiting for %1: %2").arg(m_path, state.problem));
}

void AllWsprFollower::stop()
{
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    m_partial.clear();
    setState(QStringLiteral("Stopped following %1").arg(m_path));
}

void AllWsprFollower::poll()
{
    const FileState state = fileState(m_path);
    if (!state.regular) {
        // Told when the waiting begins, not again at each look.
        if (m_known || m_state.isEmpty() || !m_state.startsWith(QLatin1String("Waiting")))
            setState(QStringLiteral("Waiting for %1: %2").arg(m_path, state.problem));
        // Whatever comes at the path next is new: read from its start.
        m_known = false;
        m_offset = 0;
        m_partial.clear();
        m_skipToLineEnd = false;
        return;
    }
    // An inode number is unique only within its device, so both are compared.
    const bool replaced = m_known && (state.inode != m_inode || state.device != m_device);
    // Fewer bytes than were already read, say a size of 200 with the offset at 500.
    const bool truncated = m_known && !replaced && state.size < m_offset;
    if (!m_known || replaced || truncated) {
        // A file first seen after waiting needs no reset: its offset is 0 and nothing is held
        // over.
        if (replaced || truncated) {
            m_offset = 0;
            m_partial.clear();
            m_skipToLineEnd = false;
        }
        m_known = true;
        m_inode = state.inode;
        m_device = state.device;
        setState(replaced ? QStringLiteral("%1 was replaced: reading the new file").arg(m_path)
                 : truncated
                     ? QStringLiteral("%1 was truncated: reading it from its start").arg(m_path)
                     : QStringLiteral("Following %1").arg(m_path));
    }
    ReceivedSpots spots;
    if (state.size > m_offset)
        readLines(spots);
    const qint64 now =
        (m_clock ? m_clock->nowUtc() : QDateTime::currentDateTimeUtc()).toSecsSinceEpoch();
    // Done before the count below, so that a spot ahead of the clock counts as refused and not as
    // a decode.
    spots.removeIf([&](const ReceivedSpot &spot) {
        const std::optional<qint64> time = spot.spot.time();
        const bool ahead = time && isAheadOfClock(*time, now);
        if (ahead) {
            m_refusals.refuse(QStringLiteral("the time is ahead of the clock"));
        }
        return ahead;
    });
    m_decodes += spots.size();
    // Asked at each look that finds the file, spots or not, so that refusals held back earlier are
    // told even when no new line comes.
    tellRefusals(now);
    if (!spots.isEmpty())
        emit received(spots);
}

void AllWsprFollower::readLines(ReceivedSpots &spots)
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(m_offset))
        return;
    const QByteArray chunk = file.read(MaxReadPerPoll);
    // Advances by the bytes actually read, a cut line's included, since m_partial keeps them; a
    // failed read adds 0 and is tried again at the next look.
    m_offset += chunk.size();
    SpotComposer composer;
    const auto take = [&](QByteArrayView bytes) {
        const AllWspr::Line line = AllWspr::readLine(QString::fromLatin1(bytes));
        switch (line.kind) {
        case AllWspr::LineKind::Skipped:
            ++m_skipped;
            return;
        case AllWspr::LineKind::Refused:
            m_refusals.refuse(line.refusal);
            return;
        case AllWspr::LineKind::Decode:
            break;
        }
        if (std::optional<Spot> spot = AllWspr::spotOf(line.decode, m_rxCall, m_rxGrid, composer))
            spots << ReceivedSpot{std::move(*spot), ReceiverSource::AllWspr, m_path, false};
    };
    // A line longer than any decode is refused once, its rest passed over.
    const auto overlong = [&] {
        m_refusals.refuse(QStringLiteral("the line is longer than any wsprd writes"));
        m_partial.clear();
        m_skipToLineEnd = true;
    };
    // Chunks "ab" and "c\nd" give one line: "ab" is held, "c" completes it to "abc", and "d" is
    // held for the next chunk.
    qsizetype from = 0;
    while (from < chunk.size()) {
        const qsizetype end = chunk.indexOf('\n', from);
        if (end < 0) {
            // While a line is passed over, its bytes are dropped and the flag stays set for the
            // next chunk.
            if (!m_skipToLineEnd) {
                m_partial.append(chunk.constData() + from, chunk.size() - from);
                // One byte over the limit is let through for the \r of a CRLF line end, which
                // readLine() cuts off.
                if (m_partial.size() > AllWspr::MaxLineLength + 1)
                    overlong();
            }
            break;
        }
        const QByteArrayView piece(chunk.constData() + from, end - from);
        from = end + 1;
        // This line end closes the passed-over line; the next byte begins a whole one.
        if (m_skipToLineEnd) {
            m_skipToLineEnd = false;
            continue;
        }
        if (m_partial.isEmpty()) {
            take(piece);
            continue;
        }
        m_partial.append(piece);
        if (m_partial.size() > AllWspr::MaxLineLength + 1) {
            overlong();
            // The overlong line's end is already found: left set, the flag would drop the next
            // line too.
            m_skipToLineEnd = false;
        } else {
            take(m_partial);
        }
        m_partial.clear();
    }
}

void AllWsprFollower::tellRefusals(qint64 nowSeconds)
{
    if (const std::optional<QString> told =
            m_refusals.due(nowSeconds, m_path, QStringLiteral("line(s)"))) {
        // Stored without setState(), so that a telling worded like the current state is still
        // emitted.
        m_state = *told;
        emit stateChanged(*told);
    }
}

void AllWsprFollower::setState(const QString &state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

} // namespace spotmira
