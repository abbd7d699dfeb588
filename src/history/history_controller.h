#pragma once

#include "history/clickhouse_client.h"
#include "history/history_charts.h"
#include "history/history_store.h"
#include "platform/background_jobs.h"
#include "spots/spot.h"
#include "spots/spot_fetch.h"

#include <QDeadlineTimer>
#include <QObject>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QTimer;

namespace spotmira {

struct HistorySpot;

// Keeps every fetched spot in the history file, prunes it to the retention and answers the
// charts, off the window thread: the window never waits for the disk. Fetches are written on
// one lane of jobs with a connection of its own, in order; every long job (pruning, charts,
// export, the work of `withStore`) runs on a thread and connection of its own, so a fetch
// never waits for one of them. A file that cannot be opened or written is reported through
// `fileWritten`; the spots not yet written stay queued and are tried again at the next
// fetch. At close the queued spots are kept in a pending file beside the history, written
// in at the next start, so that another program holding the file loses none of them.
class HistoryController : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultDays = 30;
    // Pruning runs at start, when the retention changes and then every hour.
    static constexpr int PruneIntervalMs = 3600 * 1000;
    // The most spots kept queued while the file cannot be written; the oldest fetches go
    // first beyond it.
    static constexpr qsizetype MaxQueuedSpots = 200000;
    // The first write waits at most this long for the reads asked for before any fetch
    // (the openings' look back), so that they see the file as this start found it.
    static constexpr int StartReadHoldMs = 2000;
    // The pending files of every copy: "Spotmira-history-pending-<process id>.tsv".
    static QString pendingPattern() { return QStringLiteral("Spotmira-history-pending-*.tsv"); }

    // The history file in `folder`; `days` of spots kept, 0 none.
    HistoryController(const QString &folder, int days, QObject *parent = nullptr);
    // Stops every job and the write waiting for the file at once, keeps the spots not yet
    // written in the pending file and closes.
    ~HistoryController() override;

    QString path() const { return m_path; }
    int retentionDays() const { return m_days; }
    void setRetentionDays(int days);
    // The time a retention of `days` keeps spots from: older ones are pruned (all for 0).
    qint64 cutoffOf(int days) const;
    // Counts the spots kept that a retention of `days` would delete, off this thread;
    // `answer` runs on this object's thread with the count (0 without a file, -1 when it
    // cannot be read) and the cutoff it was counted at.
    void countPrunable(int days, std::function<void(qint64 spots, qint64 cutoff)> answer);
    // The time that retention counts back from (tests set it).
    void setNow(std::function<qint64()> now);

    // Every spot of a fetch, in one transaction.
    void storeFetch(const Spots &spots, SpotSource source);
    // Answers with `chartsReady`.
    void requestCharts(const HistoryQuery &query);
    // Copies to the user's ClickHouse server what it lacks of the history; answers with
    // `exportFinished`, whose summary says what was sent.
    void exportTo(const QString &address, const ClickHouseLogin &login = {});
    // The user's own ClickHouse server chosen in the History window, which its charts,
    // export and Replay ask; an empty address chooses none (wspr.live is asked instead).
    void setServer(const QString &address, const ClickHouseLogin &login);
    QString serverAddress() const { return m_serverAddress; }
    const ClickHouseLogin &serverLogin() const { return m_serverLogin; }
    void prune();
    // Runs `work` on a thread of its own with a connection of its own to the file, or with
    // none when there is no file or it cannot be opened (no file is made for it). `work`
    // must not reach this object; the store's statements fail once the history closes, and
    // `cancelled` turns true then.
    void withStore(std::function<void(HistoryStore *store)> work);
    void
    withStore(std::function<void(HistoryStore *store, const std::atomic_bool &cancelled)> work);

signals:
    // The file's state after each write: an empty error when it worked.
    void fileWritten(const QString &path, const QString &error);
    // A fetch's spots were stored; `added` are new to the file.
    void stored(qsizetype added);
    void chartsReady(const spotmira::HistoryCharts &charts);
    void exportProgress(qint64 sent);
    void exportFinished(const QString &failure, qint64 sent, const QString &summary);

private:
    // A fetch not yet in the file: its spots (shared with the fetch) until the writer takes
    // the history's rows of them.
    struct Queued {
        Spots fetched;
        SpotSource source = SpotSource::Wsprnet;
        std::shared_ptr<const QList<HistorySpot>> spots;
        // The pending file it was read from, removed once it is written.
        QString pendingFile;
        quint64 id = 0;
        // A write of it failed (or it waited in a pending file): it goes with the next.
        bool tried = false;
    };
    using Job = std::function<BackgroundJobs::Continuation(
        HistoryStore *store, const QString &openFailure, const std::atomic_bool &cancelled)>;

    // Charts and the export see the retention applied: they begin after the prunes asked
    // for before them. The openings' look back and the replay never wait for a prune.
    enum class JobOrder { Any, Prune, AfterPrunes };
    // Runs `job` with a connection of its own, opened when the file exists.
    bool runJob(Job job, int busyTimeoutMs, JobOrder order);
    // On the writer lane: writes what is queued, a transaction a fetch, until the queue
    // waits for the next fetch.
    void writeQueued();
    void readPendingFiles();
    void writePendingFile();
    static QList<HistorySpot> spotsOf(const Queued &fetch);
    // Why the file's folder cannot be written, empty when it can.
    static QString readOnlyFolder(const QString &path);

    QString m_path;
    QString m_pendingPath;
    int m_days;
    std::function<qint64()> m_now;
    QTimer *m_pruneTimer = nullptr;
    QString m_serverAddress;
    ClickHouseLogin m_serverLogin;

    // The writer's queue, shared with the writer lane under `m_mutex`.
    std::mutex m_mutex;
    std::deque<Queued> m_queue;
    bool m_tryWrite = false;
    bool m_fetchQueued = false;
    quint64 m_lastId = 0;
    int m_heldReads = 0;
    quint64 m_prunesStarted = 0;
    quint64 m_prunesDone = 0;
    QDeadlineTimer m_holdUntil;
    std::atomic_bool m_closing{false};
    // The writer lane's connection, used by its jobs alone (one at a time).
    HistoryStore m_writerStore;
    // Whether the writer has waited for the reads held at start; the writer lane's alone.
    bool m_startReadsWaited = false;
    // Last, so that it goes first: its threads are joined while everything they reach is
    // still there.
    BackgroundJobs m_jobs;
    // Writes the fetches one after another.
    BackgroundJobs::Lane &m_writer;
};

} // namespace spotmira

Q_DECLARE_METATYPE(spotmira::HistoryCharts)
