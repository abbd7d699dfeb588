/*
 * Writes data files whole, either at once on the caller's thread or from a queue that a single
 * writer thread empties. The mutex guards the queue, the path being written and the stop flag, and
 * one condition variable wakes both the writer and the callers waiting for it. Either way the
 * outcome goes out through the written signal.
 */
#include "spots/data_files.h"

#include "spots/text_file.h"

#include <algorithm>

namespace spotmira {

DataFiles::DataFiles(QObject *parent) : QObject(parent) {}

DataFiles::~DataFiles()
{
    {
        // Set under the lock, so that the writer cannot miss it between testing its condition and
        // going to sleep.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_writer.joinable())
        m_writer.join();
}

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
    {
        // A write waiting on the writer thread must not land after this one.
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !busyWith(path); });
    }
    QString failure;
    const bool ok = TextFile::writeLines(path, lines, &failure);
    if (error)
        *error = failure;
    emit written(path, failure);
    return ok;
}

void DataFiles::writeLater(const QString &path, const QStringList &lines)
{
    if (m_closed)
        return;
    {
        std::lock_guard lock(m_mutex);
        const auto waiting =
            std::find_if(m_pending.begin(), m_pending.end(),
                         [&path](const Pending &pending) { return pending.path == path; });
        // New lines take over the waiting entry and its place in the queue; a write already under
        // way has left the queue, so a new entry follows it.
        if (waiting != m_pending.end())
            waiting->lines = lines;
        else
            m_pending.push_back({path, lines});
        if (!m_writer.joinable())
            m_writer = std::thread([this] { run(); });
    }
    m_changed.notify_all();
}

void DataFiles::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_pending.empty(); });
        // Empty here means stopping, so the thread ends only once the queue is drained.
        if (m_pending.empty())
            return;
        Pending next = std::move(m_pending.front());
        m_pending.pop_front();
        // Named before the lock is released, so that busyWith and finishWrites still see a write
        // that has left the queue.
        m_writing = next.path;
        lock.unlock();
        QString failure;
        TextFile::writeLines(next.path, next.lines, &failure);
        QMetaObject::invokeMethod(
            this, [this, path = next.path, failure] { emit written(path, failure); },
            Qt::QueuedConnection);
        lock.lock();
        m_writing.clear();
        m_changed.notify_all();
    }
}

void DataFiles::finishWrites()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_pending.empty() && m_writing.isEmpty(); });
}

void DataFiles::close()
{
    finishWrites();
    m_closed = true;
}

} // namespace spotmira
