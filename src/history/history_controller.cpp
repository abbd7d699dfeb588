/*
 * Fetched spots are queued in memory and written to the history file by one writer lane, while
 * charts, counts, prunes and exports run as background jobs that each open the file for
 * themselves. storeFetch fills the queue and writeQueued empties it, holding back what a failed
 * write could not store. m_mutex guards the queue, the held reads and the prune counts. Results go
 * back as continuations or posted calls, which emit the signals. What is still queued at close
 * goes to a pending file, which readPendingFiles takes up at a later start.
 */
#include "history/history_controller.h"

#include "history/clickhouse_client.h"
#include "history/clickhouse_history.h"
#include "history/history_pending.h"
#include "history/history_store.h"
#include "platform/data_folder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace spotmira {

namespace {

// A failure as the status line tells it: the history is off until the next try. A reason
// that says so already is not told twice.
QString historyOff(const QString &failure)
{
    return failure.endsWith(QLatin1String("history off"))
               ? failure
               : failure + QStringLiteral("; history off");
}

} // namespace

HistoryController::HistoryController(const QString &folder, int days, QObject *parent)
    : QObject(parent), m_path(QDir(folder).filePath(HistoryStore::fileName())),
      m_pendingPath(QDir(folder).filePath(QStringLiteral("Spotmira-history-pending-%1.tsv")
                                              .arg(QCoreApplication::applicationPid()))),
      m_days(std::max(0, days)), m_now([] { return QDateTime::currentSecsSinceEpoch(); }),
      m_holdUntil(QDeadlineTimer(StartReadHoldMs)), m_writer(m_jobs.newLane())
{
    qRegisterMetaType<HistoryCharts>();
    m_writerStore.setStop([this] { return m_closing.load(); });
    // With a retention of 0 days the pending files are neither read nor removed.
    if (m_days > 0)
        readPendingFiles();
    // m_tryWrite is set here only when a pending file was read; its spots are then written without
    // waiting for a fetch.
    if (m_tryWrite)
        m_writer.queue([this](const std::atomic_bool &) {
            writeQueued();
            return BackgroundJobs::Continuation();
        });

    m_pruneTimer = new QTimer(this);
    m_pruneTimer->setInterval(PruneIntervalMs);
    connect(m_pruneTimer, &QTimer::timeout, this, &HistoryController::prune);
    m_pruneTimer->start();
    // The timer first fires after a whole interval, so the start prunes by itself.
    prune();
}

HistoryController::~HistoryController()
{
    // Every wait for the file gives up now: the jobs' statements are interrupted and the
    // write waiting for another program's lock ends; what it could not write is kept.
    m_closing = true;
    // The order matters: the jobs end first, then the writer's store closes, and only then can
    // writePendingFile read the queue without the lock.
    m_jobs.close();
    m_writerStore.close();
    writePendingFile();
}

void HistoryController::setNow(std::function<qint64()> now)
{
    m_now = std::move(now);
}

// Negative days count as 0, which makes the prune below remove everything and storeFetch ignore
// new spots. An unchanged value starts no prune.
void HistoryController::setRetentionDays(int days)
{
    days = std::max(0, days);
    if (days == m_days)
        return;
    m_days = days;
    prune();
}

void HistoryController::readPendingFiles()
{
    const QDir folder = QFileInfo(m_path).dir();
    std::lock_guard lock(m_mutex);
    for (const QString &name : folder.entryList({pendingPattern()}, QDir::Files, QDir::Name)) {
        QString failure;
        Queued fetch;
        fetch.pendingFile = folder.filePath(name);
        fetch.spots = std::make_shared<const QList<HistorySpot>>(
            HistoryPending::read(fetch.pendingFile, &failure));
        // A file that cannot be read is skipped and stays on disk.
        if (!failure.isEmpty())
            continue;
        // Ids rise in queue order; writeQueued relies on this to tell which entries its batch
        // covered.
        fetch.id = ++m_lastId;
        // Written with the first fetch, or alone at start.
        fetch.tried = true;
        m_queue.push_back(std::move(fetch));
        m_tryWrite = true;
    }
}

void HistoryController::writePendingFile()
{
    // The writer has ended: the queue is this thread's alone.
    if (m_queue.empty())
        return;
    QList<HistorySpot> spots;
    for (const Queued &fetch : m_queue)
        spots += fetch.spots ? *fetch.spots : spotsOf(fetch);
    // When the write fails, the older pending files stay, as they still hold their spots.
    if (!HistoryPending::write(m_pendingPath, spots).isEmpty())
        return;
    // Their spots are in this copy's file now.
    for (const Queued &fetch : m_queue) {
        // A file of an earlier run can bear this process's number and so be m_pendingPath itself,
        // just written above; removing it would lose the spots.
        if (!fetch.pendingFile.isEmpty() && fetch.pendingFile != m_pendingPath)
            QFile::remove(fetch.pendingFile);
    }
}

// Turns a fetch into rows with its source. Spots that historySpotOf gives no row for are left out,
// and a fetch without spots gives an empty list.
QList<HistorySpot> HistoryController::spotsOf(const Queued &fetch)
{
    QList<HistorySpot> rows;
    if (!fetch.fetched)
        return rows;
    rows.reserve(fetch.fetched->size());
    for (const Spot &spot : *fetch.fetched) {
        if (const std::optional<HistorySpot> row = historySpotOf(spot, fetch.source))
            rows << *row;
    }
    return rows;
}

void HistoryController::storeFetch(const Spots &spots, SpotSource source)
{
    if (m_days == 0)
        return;
    {
        std::lock_guard lock(m_mutex);
        Queued fetch;
        fetch.fetched = spots;
        fetch.source = source;
        fetch.id = ++m_lastId;
        m_queue.push_back(std::move(fetch));
        // From now on withStore holds no more reads back for the writer: the first fetch is in the
        // queue.
        m_fetchQueued = true;
        // While the file cannot be written the oldest fetches give way to new ones.
        qsizetype queued = 0;
        for (const Queued &each : m_queue)
            queued += each.spots ? each.spots->size() : each.fetched ? each.fetched->size() : 0;
        // The newest fetch always stays, even when it alone is over the limit. A dropped entry's
        // pending file is not removed from disk.
        while (queued > MaxQueuedSpots && m_queue.size() > 1) {
            const Queued &oldest = m_queue.front();
            queued -= oldest.spots     ? oldest.spots->size()
                      : oldest.fetched ? oldest.fetched->size()
                                       : 0;
            m_queue.pop_front();
        }
        m_tryWrite = true;
    }
    // One job is queued per fetch, but an earlier job may already have written it; m_tryWrite is
    // then false and the job ends at once.
    m_writer.queue([this](const std::atomic_bool &) {
        writeQueued();
        return BackgroundJobs::Continuation();
    });
}

// Runs on the writer lane, the one place where m_writerStore is used until the close. The lock is
// held for the queue and let go for conversion and file work, so storeFetch never waits for the
// disk.
void HistoryController::writeQueued()
{
    HistoryStore &store = m_writerStore;
    // Waits once, until the held reads are done or m_holdUntil has passed, whichever comes first.
    if (!m_startReadsWaited) {
        // The reads asked for before the first fetch see the file as this start found it.
        m_jobs.waitUntil(
            [this] {
                std::lock_guard lock(m_mutex);
                return m_heldReads == 0;
            },
            m_holdUntil);
        m_startReadsWaited = true;
    }
    std::unique_lock lock(m_mutex);
    while (m_tryWrite && !m_closing) {
        // One transaction a fetch; the fetches a failed write held back go with the next.
        std::vector<Queued> batch;
        // Takes the entries tried before and the first new one. With 1 and 2 tried and 3 and 4
        // new, the batch is 1, 2, 3. If it succeeds, 4 goes next; if it fails, 4 is still untried
        // and the next batch is 1 to 4. A failure of that one ends the loop until another fetch
        // comes.
        for (const Queued &fetch : m_queue) {
            batch.push_back(fetch);
            if (!fetch.tried)
                break;
        }
        // Cleared before the lock is let go, so that a fetch arriving during the write can set it
        // again.
        m_tryWrite = false;
        if (batch.empty())
            continue;
        lock.unlock();
        QList<HistorySpot> rows;
        for (Queued &fetch : batch) {
            // An entry kept from a failed write or a pending file has its rows already and is not
            // converted again.
            if (!fetch.spots)
                fetch.spots = std::make_shared<const QList<HistorySpot>>(spotsOf(fetch));
            rows += *fetch.spots;
        }
        QString failure = readOnlyFolder(m_path);
        // Nothing of the file stays open while its folder is read-only: SQLite's shared
        // memory (-shm) is a mapping of a file there, and the folder can come back only when
        // no file inside is held.
        if (!failure.isEmpty())
            store.close();
        else if (!store.isOpen())
            failure = store.open(m_path);
        qsizetype added = 0;
        if (failure.isEmpty()) {
            const HistoryStore::Written written = store.store(rows);
            failure = written.failure;
            added = written.added;
            // A file gone bad is opened afresh next time.
            if (!failure.isEmpty())
                store.close();
        }
        lock.lock();
        const quint64 last = batch.empty() ? 0 : batch.back().id;
        QStringList written;
        for (auto it = m_queue.begin(); it != m_queue.end();) {
            // Entries are matched by id, not by position: while the lock was off, storeFetch may
            // have added some at the back and dropped some at the front.
            if (it->id > last) {
                ++it;
            } else if (failure.isEmpty()) {
                if (!it->pendingFile.isEmpty())
                    written << it->pendingFile;
                it = m_queue.erase(it);
            } else {
                // Read once: kept as spots until written.
                for (const Queued &read : batch) {
                    if (read.id == it->id) {
                        it->spots = read.spots;
                        it->fetched.reset();
                    }
                }
                it->tried = true;
                ++it;
            }
        }
        // After a write the next fetch goes at once; after a failure the file is tried again
        // with the next fetch.
        if (failure.isEmpty() && !m_queue.empty())
            m_tryWrite = true;
        for (const Queued &fetch : m_queue)
            m_tryWrite = m_tryWrite || !fetch.tried;
        lock.unlock();
        // The pending files go only after their rows are stored, so a failed write leaves them for
        // the next start.
        for (const QString &file : written)
            QFile::remove(file);
        if (!m_closing) {
            // An empty text in fileWritten tells of a good write; `stored` follows only then, with
            // the number of rows added.
            m_jobs.post([this, failure, added] {
                emit fileWritten(m_path, failure.isEmpty() ? QString() : historyOff(failure));
                if (failure.isEmpty())
                    emit stored(added);
            });
        }
        lock.lock();
    }
}

QString HistoryController::readOnlyFolder(const QString &path)
{
    return isOnReadOnlyMount(QFileInfo(path).absolutePath())
               ? QStringLiteral("the data folder is read-only")
               : QString();
}

// Runs a job with a store of its own. The job gets a null store and an empty failure when there is
// no file yet, and a null store with a reason when the file cannot be opened. Returns false when
// the job was not started.
bool HistoryController::runJob(Job job, int busyTimeoutMs, JobOrder order)
{
    quint64 prunesBefore = 0;
    {
        std::lock_guard lock(m_mutex);
        // A job that must follow the prunes notes how many were started so far. With 2 started and
        // 1 done it waits for the second; a third one started later does not hold it up.
        if (order == JobOrder::AfterPrunes)
            prunesBefore = m_prunesStarted;
        else if (order == JobOrder::Prune)
            ++m_prunesStarted;
    }
    return m_jobs.start([this, job = std::move(job), busyTimeoutMs, order,
                         prunesBefore](const std::atomic_bool &cancelled) {
        if (prunesBefore > 0) {
            m_jobs.waitUntil([this, prunesBefore] {
                std::lock_guard lock(m_mutex);
                return m_prunesDone >= prunesBefore;
            });
        }
        HistoryStore store;
        store.setBusyTimeout(busyTimeoutMs);
        // The store's waits and statements end when the job is cancelled.
        store.setStop([&cancelled] { return cancelled.load(); });
        QString failure;
        if (QFileInfo::exists(m_path)) {
            failure = readOnlyFolder(m_path);
            if (failure.isEmpty())
                failure = store.open(m_path);
        }
        BackgroundJobs::Continuation then =
            job(store.isOpen() ? &store : nullptr, failure, cancelled);
        // Counted after a failed prune too, or the jobs waiting for it would never go on.
        if (order == JobOrder::Prune) {
            {
                std::lock_guard lock(m_mutex);
                ++m_prunesDone;
            }
            // Called without the lock, as the waiting jobs' conditions take it themselves.
            m_jobs.wake();
        }
        return then;
    });
}

void HistoryController::prune()
{
    // Without a file there is nothing to prune; the file a fetch makes meanwhile holds only
    // what the retention asks for.
    if (!QFileInfo::exists(m_path))
        return;
    // Worked out at the call, so a later change of the retention does not alter a prune already
    // started.
    const qint64 cutoff = cutoffOf(m_days);
    runJob(
        [this, cutoff](HistoryStore *store, const QString &openFailure,
                       const std::atomic_bool &cancelled) -> BackgroundJobs::Continuation {
            QString failure = openFailure;
            if (failure.isEmpty() && store)
                failure = store->prune(cutoff, &cancelled).failure;
            // A prune that went well emits nothing; only a failure reaches the status line.
            if (failure.isEmpty())
                return {};
            return [this, failure] { emit fileWritten(m_path, historyOff(failure)); };
        },
        HistoryStore::BusyTimeoutMs, JobOrder::Prune);
}

// Spots before this time are out of the retention: 7 days at a clock of 1000000 give 395200. For 0
// days it is the largest time, so all spots count as old. The days are widened first, since 24856
// days in seconds would overflow an int.
qint64 HistoryController::cutoffOf(int days) const
{
    return days <= 0 ? std::numeric_limits<qint64>::max() : m_now() - qint64(days) * 24 * 3600;
}

// Counts the spots a retention of `days` would remove, and removes none. The answer gets -1 when
// the file cannot be opened and 0 when there is none, with the cutoff the count was made for.
void HistoryController::countPrunable(int days,
                                      std::function<void(qint64 spots, qint64 cutoff)> answer)
{
    const qint64 cutoff = cutoffOf(days);
    runJob(
        [cutoff, answer = std::move(answer)](HistoryStore *store, const QString &openFailure,
                                             const std::atomic_bool &) {
            const qint64 spots = !openFailure.isEmpty() ? -1
                                 : store                ? store->countBefore(cutoff)
                                                        : 0;
            return BackgroundJobs::Continuation([answer, spots, cutoff] { answer(spots, cutoff); });
        },
        HistoryStore::ReadBusyTimeoutMs, JobOrder::AfterPrunes);
}

void HistoryController::withStore(std::function<void(HistoryStore *store)> work)
{
    withStore(
        [work = std::move(work)](HistoryStore *store, const std::atomic_bool &) { work(store); });
}

// Hands the work a null store both when there is no file and when it cannot be opened. A read
// asked for before the first fetch, within the hold time, is counted in m_heldReads, and the first
// write waits for it.
void HistoryController::withStore(
    std::function<void(HistoryStore *store, const std::atomic_bool &cancelled)> work)
{
    bool held = false;
    {
        std::lock_guard lock(m_mutex);
        held = !m_fetchQueued && !m_holdUntil.hasExpired();
        if (held)
            ++m_heldReads;
    }
    // Has to run exactly once for a held read, in the job or below when the job never started;
    // otherwise the writer waits until the hold time is over.
    const auto release = [this, held] {
        if (!held)
            return;
        {
            std::lock_guard lock(m_mutex);
            --m_heldReads;
        }
        m_jobs.wake();
    };
    const bool started = runJob(
        [work = std::move(work), release](HistoryStore *store, const QString &openFailure,
                                          const std::atomic_bool &cancelled) {
            work(openFailure.isEmpty() ? store : nullptr, cancelled);
            release();
            return BackgroundJobs::Continuation();
        },
        HistoryStore::ReadBusyTimeoutMs, JobOrder::Any);
    if (!started)
        release();
}

// Answers through chartsReady in all cases: with a failure, with empty charts when there is no
// file, or with the store's numbers. It waits for the prunes already started, so the charts do not
// show spots about to go.
void HistoryController::requestCharts(const HistoryQuery &query)
{
    runJob(
        // The job's store stops with the job: a close interrupts the chart's statements.
        [this, query](HistoryStore *store, const QString &openFailure,
                      const std::atomic_bool &) -> BackgroundJobs::Continuation {
            HistoryCharts charts;
            charts.query = query;
            if (!openFailure.isEmpty())
                charts.failure = openFailure;
            else if (store)
                charts = store->charts(query);
            return [this, charts] { emit chartsReady(charts); };
        },
        HistoryStore::ReadBusyTimeoutMs, JobOrder::AfterPrunes);
}

void HistoryController::setServer(const QString &address, const ClickHouseLogin &login)
{
    m_serverAddress = address.trimmed();
    m_serverLogin = login;
}

void HistoryController::exportTo(const QString &address, const ClickHouseLogin &login)
{
    // The clock is read once, so the limit for spots dated ahead stays the same for the whole
    // export.
    const qint64 now = m_now();
    runJob(
        [this, address, login,
         now](HistoryStore *store, const QString &openFailure,
              const std::atomic_bool &cancelled) -> BackgroundJobs::Continuation {
            if (!openFailure.isEmpty())
                return [this, openFailure] { emit exportFinished(openFailure, 0, QString()); };
            if (!store)
                return [this] {
                    emit exportFinished(QStringLiteral("no spots kept yet"), 0, QString());
                };
            // Its own connection: the fetches go on being written while the server is slow
            // or silent, and a close cancels the exchange under way.
            const ClickHouseClient server(address, login);
            // Progress is posted while the job still runs; a continuation would come only after
            // its end.
            const ClickHouseHistory::Exported exported = ClickHouseHistory::exportStore(
                *store, server, now, &cancelled,
                [this](qint64 sent) { m_jobs.post([this, sent] { emit exportProgress(sent); }); });
            return [this, exported] {
                // A failed export also reports how many rows were sent before it stopped.
                emit exportFinished(exported.failure, exported.sent, exported.summary());
            };
        },
        HistoryStore::ReadBusyTimeoutMs, JobOrder::AfterPrunes);
}

} // namespace spotmira
