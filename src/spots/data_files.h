#pragma once

#include "platform/background_jobs.h"

#include <QObject>
#include <QStringList>

#include <deque>
#include <mutex>

namespace spotmira {

// Every rewrite of a data file goes through here, so that each is reported the same way: a
// failure shows in the status line and the log until a later write of the same file works.
class DataFiles : public QObject {
    Q_OBJECT
public:
    explicit DataFiles(QObject *parent = nullptr);
    // Writes what is still waiting.
    ~DataFiles() override = default;

    // Rewrites the file whole and atomically; false (with `error`) when it could not be. A
    // later write of the file waiting on the writer thread is made first.
    bool write(const QString &path, const QStringList &lines, QString *error = nullptr);
    // The same on the writer thread, so that the caller never waits for the disk; `written`
    // follows on this object's thread. Of several writes of a file still waiting, the last
    // one is made.
    void writeLater(const QString &path, const QStringList &lines);
    // Waits until every write asked for has been made.
    void finishWrites();
    // After the closing steps nothing more is written; what waits is written first.
    void close();
    bool isClosed() const { return m_closed; }

signals:
    // An empty error: the file was written.
    void written(const QString &path, const QString &error);

private:
    struct Pending {
        QString path;
        QStringList lines;
    };
    // The oldest write waiting, on the writer lane.
    void writeNext();
    // Whether a write of `path` waits or is being made; the lock is held.
    bool busyWith(const QString &path) const;

    bool m_closed = false;
    // The waiting writes, shared with the writer lane.
    std::mutex m_mutex;
    std::deque<Pending> m_pending;
    QString m_writing;
    // Last, so that it goes first: its lane writes what waits while the rest is still there.
    BackgroundJobs m_jobs;
    // One job per waiting write, in the order asked for.
    BackgroundJobs::Lane &m_writer;
};

} // namespace spotmira
