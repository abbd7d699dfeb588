/*
 * Rewrites text files either at once on the caller's thread or through a queue that the writer
 * lane empties, and reports each finished attempt through one signal. A queued path stands in
 * m_pending, then in m_writing while its file is written; m_mutex guards both, and a direct write
 * waits until its path is in neither.
 */
#include "spots/data_files.h"

#include "spots/text_file.h"

#include <algorithm>

namespace spotmira {

DataFiles::DataFiles(QObject *parent) : QObject(parent), m_writer(m_jobs.newLane()) {}

bool DataFiles::busyWith(const QString &path) const
{
    return m_writing == path ||
           std::any_of(m_pending.begin(), m_pending.end(),
                       [&path](const Pending &pending) { return pending.path == path; });
}

bool DataFiles::write(const QString &path, const QStringList &lines, QString *error)
{
    if (m_closed) {
        if (error)
            *error = QStringLiteral("the program is closing");
        return false;
    }
    // A write waiting on the writer lane must not land after this one.
    m_jobs.waitUntil([&] {
        std::lock_guard lock(m_mutex);
        return !busyWith(path);
    });
    QString failure;
    const bool ok = TextFile::writeLines(path, lines, &failure);
    if (error)
        *error = failure;
    emit written(path, failure);
    return ok;
}

void DataFiles::writeLater(const QString &path, const QStringList &lines)
{
    // After close() the request is dropped without a signal.
    if (m_closed)
        return;
    {
        std::lock_guard lock(m_mutex);
        const auto waiting =
            std::find_if(m_pending.begin(), m_pending.end(),
                         [&path](const Pending &pending) { return pending.path == path; });
        // The entry keeps its place and its job: A, B, then A again makes two jobs, the first
        // writing A's newer lines. A path already being written has left the queue and gets a new
        // entry.
        if (waiting != m_pending.end()) {
            waiting->lines = lines;
            return;
        }
        m_pending.push_back({path, lines});
    }
    m_writer.queue([this](const std::atomic_bool &) {
        writeNext();
        return BackgroundJobs::Continuation();
    });
}

void DataFiles::writeNext()
{
    Pending next;
    {
        std::lock_guard lock(m_mutex);
        if (m_pending.empty())
            return;
        next = std::move(m_pending.front());
        m_pending.pop_front();
        // Set under the lock that removed the entry, so busyWith() never misses the path between
        // the two.
        m_writing = next.path;
    }
    QString failure;
    TextFile::writeLines(next.path, next.lines, &failure);
    m_jobs.post([this, path = next.path, failure] { emit written(path, failure); });
    {
        std::lock_guard lock(m_mutex);
        // Cleared before the wake, so that a waiting write() finds the path free when it checks
        // again.
        m_writing.clear();
    }
    m_jobs.wake();
}

void DataFiles::finishWrites()
{
    m_writer.waitUntilDone();
}

void DataFiles::close()
{
    finishWrites();
    m_closed = true;
}

} // namespace spotmira
