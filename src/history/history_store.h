#pragma once

#include "history/history_charts.h"
#include "history/history_spot.h"

#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace spotmira {

// The spot history on an SQLite file: one row per spot, keyed by (time, transmitter,
// reporter, band) so that a spot fetched again or from the other source adds nothing. The
// file is shared by every running copy (WAL journal, writers wait their turn), so each
// fetch is one transaction. Not thread-safe: one thread uses one store.
class HistoryStore {
public:
    static constexpr int SchemaVersion = 2;
    // How long a write waits for another copy's transaction to end.
    static constexpr int BusyTimeoutMs = 15000;
    // How long a read waits: in WAL a reader waits only for a file held in exclusive locking
    // mode or under recovery, and the ones reading (charts, openings) must not hang on that.
    static constexpr int ReadBusyTimeoutMs = 1000;
    // The pause between two tries where SQLite does not wait by itself.
    static constexpr int RetryPauseMs = 5;
    static constexpr int PruneBatch = 5000;
    static QString fileName() { return QStringLiteral("Spotmira-history.sqlite"); }

    HistoryStore();
    ~HistoryStore();
    HistoryStore(const HistoryStore &) = delete;
    HistoryStore &operator=(const HistoryStore &) = delete;

    // Opens (or creates) the file and brings its schema up to date; the failure's text, empty
    // on success. A file of a newer schema is refused untouched, as is a file that is no
    // database.
    QString open(const QString &path);
    // How long each statement waits for another connection's lock (set before `open`).
    void setBusyTimeout(int milliseconds) { m_busyTimeoutMs = milliseconds; }
    // Once `stopped` answers true, waits for locks end and the statement under way is
    // interrupted: a closing program never waits out a time-out. Set before `open`.
    void setStop(std::function<bool()> stopped) { m_stopped = std::move(stopped); }
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }

    struct Written {
        QString failure;
        qsizetype added = 0;
    };
    // Adds the spots in one transaction: all of them or, on failure, none.
    Written store(const QList<HistorySpot> &spots);

    struct Pruned {
        QString failure;
        qint64 deleted = 0;
    };
    // Deletes the spots older than `cutoff` in small transactions (PruneBatch spots each), so
    // that writes of this and other copies wait little however large the backlog; stops
    // between two of them once `stop` (or the store's stop) is set.
    Pruned prune(qint64 cutoff, const std::atomic_bool *stop = nullptr);

    // Interrupted within a few milliseconds once the stop (setStop) says so.
    HistoryCharts charts(const HistoryQuery &query);

    // A place in the order the spots were stored: the number of the fetch that stored a spot
    // (spots of files from before the numbering have 0), then the spot's key.
    struct StoredPlace {
        qint64 stored = 0;
        qint64 time = -1;
        QString txSign;
        QString rxSign;
        int band = 0;
        friend bool operator==(const StoredPlace &, const StoredPlace &) = default;
    };
    struct StoredBatch {
        QList<HistorySpot> spots;
        // The place of the batch's last spot.
        StoredPlace last;
    };
    // The spots of `spotsStoredAfter` read one at a time, so that an export streams them as
    // it sends without holding a batch; its statement ends with it. Reads are not to
    // outlive the store.
    class StoredReader {
    public:
        ~StoredReader();
        StoredReader(const StoredReader &) = delete;
        StoredReader &operator=(const StoredReader &) = delete;
        // The next spot and its place; false at the end or on failure (`failure` set).
        bool next(HistorySpot &spot, StoredPlace &place);
        const QString &failure() const { return m_failure; }

    private:
        friend class HistoryStore;
        StoredReader() = default;
        HistoryStore *m_store = nullptr;
        sqlite3_stmt *m_statement = nullptr;
        QString m_failure;
    };
    std::unique_ptr<StoredReader> readStoredAfter(const StoredPlace &after, qint64 latest,
                                                  int limit);
    // Spots in the order they were stored after `after`, none dated after `latest`, at most
    // `limit`: the export's batches. An empty batch at the end or on failure (`failure` set).
    StoredBatch spotsStoredAfter(const StoredPlace &after, qint64 latest, int limit,
                                 QString *failure);
    // How many spots are dated after `latest`.
    qint64 countAfter(qint64 latest);
    // Where the export to `server` (an address without its login) stands: none when nothing
    // of this file went there yet, or on failure (`failure` set).
    std::optional<StoredPlace> exportPlace(const QString &server, QString *failure);
    // Keeps the export's place; the failure's text, empty when it was kept.
    QString setExportPlace(const QString &server, const StoredPlace &place);

    // The spots of [from, to) (UTC seconds), of one band code or of all, oldest first, in key
    // order; `visit` returns false to stop. The failure's text, empty when the scan worked.
    QString scan(std::optional<int> band, qint64 from, qint64 to,
                 const std::function<bool(const HistorySpot &)> &visit);
    // Which spots a look back for long paths needs: at `vhfHertz` and above those of
    // [vhfMinKm, vhfMaxKm] (open upwards when the maximum is below the minimum), below it
    // those from `farKm` on; with `minSnr`, only those heard at least that well.
    struct PathFilter {
        qint64 vhfHertz = 0;
        int vhfMinKm = 0;
        int vhfMaxKm = 0;
        int farKm = 0;
        std::optional<int> minSnr;
    };
    // The spots of [from, to) that pass `filter`, chosen by the file (the time range read
    // by the key), oldest first; as `scan` otherwise.
    QString scanPaths(qint64 from, qint64 to, const PathFilter &filter,
                      const std::function<bool(const HistorySpot &)> &visit);
    // The time of the oldest spot kept (of one band code or of all); none when there is none.
    std::optional<qint64> oldest(std::optional<int> band);

    // Runs one read statement: `bind` binds its parameters, `row` reads each row of it and
    // returns false to stop. The failure's text ("cancelled" once the stop says so), empty
    // when it ran through. For engines with statements of their own over the spots.
    QString select(const QString &sql, const std::function<void(sqlite3_stmt *)> &bind,
                   const std::function<bool(sqlite3_stmt *)> &row);

    qint64 count();
    // How many spots are older than `cutoff` (what prune(cutoff) would delete); -1 on failure.
    qint64 countBefore(qint64 cutoff);
    // The statements the charts run for a subject, with their parameters numbered
    // ?1 subject, ?2 from, ?3 to.
    static QStringList chartStatements(HistorySubject subject);

private:
    QString fail(const QString &what);
    QString migrate(int version);
    QString enterWal();
    bool exec(const char *sql);
    bool stopped() const { return m_stopped && m_stopped(); }
    static int busyWait(void *self, int tries);
    static int interruptWhenStopped(void *self);

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_insert = nullptr;
    QString m_path;
    int m_busyTimeoutMs = BusyTimeoutMs;
    std::function<bool()> m_stopped;
    QDeadlineTimer m_busyDeadline;
};

} // namespace spotmira
