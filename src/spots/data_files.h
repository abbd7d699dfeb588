#pragma once

#include <QObject>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace spotmira {

// Every rewrite of a data file goes through here, so that each is reported the same way: a
// failure shows in the status line and the log until a later write of the same file works.
class DataFiles : public QObject {
    Q_OBJECT
public:
    explicit DataFiles(QObject *parent = nullptr);
    // Writes what is still waiting.
    ~DataFiles() override;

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
    void run();
    // Whether a write of `path` waits or is being made; the lock is held.
    bool busyWith(const QString &path) const;

    bool m_closed = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Pending> m_pending;
    QString m_writing;
    bool m_stopping = false;
    std::thread m_writer;
};

} // namespace spotmira
