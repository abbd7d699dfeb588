/*
 * Keeps spots in an SQLite file and reads them back as charts, scans, counts and export batches.
 * open() comes first: it sets the handlers, checks the schema version, migrates and prepares the
 * insert that store() reuses; without a connection the other methods return a failure or an empty
 * value. fail() turns SQLite's last error into text and rolls back an open transaction, so an
 * error path can return its result directly. The busy and progress handlers ask stopped(), which
 * ends waits and long reads early. store() numbers the rows of each call, and the stored reader
 * follows those numbers from the place an export reached.
 */
#include "history/history_store.h"

#include <QDeadlineTimer>

#include <sqlite3.h>

#include <algorithm>
#include <climits>

namespace spotmira {

namespace {

// Each step takes the schema from the version before it to its own; a file is brought up
// step by step, so a step, once released, never changes.
struct Migration {
    // Steps stand in rising order in the array: migrate() runs them as they come and passes over
    // those the file already has.
    int version;
    const char *sql;
};

// The key makes one row of a spot that arrives in two fetches: same time, calls and band. Rows
// from before step 2 get `stored` 0 and so come ahead of every numbered write, whose numbers start
// at 1.
constexpr Migration Migrations[] = {
    {1, "CREATE TABLE spots ("
        " time INTEGER NOT NULL," // UTC seconds since the epoch
        " tx_sign TEXT NOT NULL, tx_loc TEXT NOT NULL,"
        " rx_sign TEXT NOT NULL, rx_loc TEXT NOT NULL,"
        " frequency INTEGER NOT NULL," // Hz
        " band INTEGER NOT NULL,"
        " snr INTEGER NOT NULL, drift INTEGER NOT NULL, power INTEGER NOT NULL,"
        " distance INTEGER NOT NULL,"
        " source INTEGER NOT NULL,"
        " PRIMARY KEY (time, tx_sign, rx_sign, band)) WITHOUT ROWID;"
        // The charts ask for a call or a band over a time range; pruning uses the key.
        "CREATE INDEX spots_tx ON spots (tx_sign, time);"
        "CREATE INDEX spots_rx ON spots (rx_sign, time);"
        "CREATE INDEX spots_band ON spots (band, time);"},
    // The order the spots were stored in, so that an export sends what a server lacks
    // whatever the spots' times: each fetch's write numbers its spots, and the places the
    // exports reached are kept per server.
    {2, "ALTER TABLE spots ADD COLUMN stored INTEGER NOT NULL DEFAULT 0;"
        "CREATE INDEX spots_stored ON spots (stored);"
        "CREATE TABLE exports ("
        " server TEXT PRIMARY KEY,"
        " stored INTEGER NOT NULL, time INTEGER NOT NULL,"
        " tx_sign TEXT NOT NULL, rx_sign TEXT NOT NULL, band INTEGER NOT NULL);"},
};

// A prepared statement that finalises itself.
struct Statement {
    // Stays null when the SQL could not be prepared; the error text then waits in the connection
    // for fail().
    sqlite3_stmt *handle = nullptr;
    Statement(sqlite3 *db, const QString &sql)
    {
        const QByteArray text = sql.toUtf8();
        sqlite3_prepare_v2(db, text.constData(), int(text.size()), &handle, nullptr);
    }
    ~Statement() { sqlite3_finalize(handle); }
    // A copy would finalise the same handle twice.
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    explicit operator bool() const { return handle != nullptr; }
};

void bindText(sqlite3_stmt *statement, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, as `utf8` is gone when this returns. A null
    // QString is bound as empty text, not as NULL, which the NOT NULL columns would refuse.
    sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

QString columnText(sqlite3_stmt *statement, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                             sqlite3_column_bytes(statement, column));
}

// A text column read into `into`, in the text's own buffer when no one else holds it: a scan
// reads millions of calls and locators, nearly all plain ASCII.
void readColumnText(sqlite3_stmt *statement, int column, QString &into)
{
    // The pointer belongs to SQLite and holds until the next step of the statement, so the text is
    // copied out here.
    const unsigned char *text = sqlite3_column_text(statement, column);
    const int bytes = sqlite3_column_bytes(statement, column);
    for (int i = 0; i < bytes; ++i) {
        // In UTF-8 a byte from 0x80 up is part of a longer character: the whole text is then
        // decoded into a new string. Without one, each byte is one character and can be copied as
        // it is.
        if (text[i] >= 0x80) {
            into = QString::fromUtf8(reinterpret_cast<const char *>(text), bytes);
            return;
        }
    }
    // Keeps the buffer when its capacity is enough. If someone copied the string of the row
    // before, Qt's sharing gives `into` a buffer of its own, and that copy keeps its text.
    into.resize(bytes);
    QChar *out = into.data();
    for (int i = 0; i < bytes; ++i)
        out[i] = QLatin1Char(char(text[i]));
}

// A row of "SELECT time, tx_sign, tx_loc, rx_sign, rx_loc, frequency, band, snr, drift, power,
// distance, source" into `spot`.
void readSpotRow(sqlite3_stmt *row, HistorySpot &spot)
{
    // The positions are fixed: a SELECT read through here lists these twelve columns first and in
    // this order. The stored reader adds its number behind them as column 12.
    spot.time = sqlite3_column_int64(row, 0);
    readColumnText(row, 1, spot.txSign);
    readColumnText(row, 2, spot.txLoc);
    readColumnText(row, 3, spot.rxSign);
    readColumnText(row, 4, spot.rxLoc);
    spot.hertz = sqlite3_column_int64(row, 5);
    spot.band = sqlite3_column_int(row, 6);
    spot.snr = sqlite3_column_int(row, 7);
    spot.drift = sqlite3_column_int(row, 8);
    spot.power = sqlite3_column_int(row, 9);
    spot.distance = sqlite3_column_int(row, 10);
    spot.source = SpotSource(sqlite3_column_int(row, 11));
}

QString subjectCondition(HistorySubject subject)
{
    switch (subject) {
    case HistorySubject::Transmitter:
        return QStringLiteral("tx_sign = ?1");
    case HistorySubject::Reporter:
        return QStringLiteral("rx_sign = ?1");
    case HistorySubject::Band:
        break;
    }
    // Shared by the band and by any value outside the enum. ?1 is a number here and a text in the
    // other two, which charts() heeds when it binds.
    return QStringLiteral("band = ?1");
}

// The partner counted per hour: the reporters of a transmitter or band, the transmitters
// of a reporter.
QString partner(HistorySubject subject)
{
    return subject == HistorySubject::Reporter ? QStringLiteral("tx_sign")
                                               : QStringLiteral("rx_sign");
}

} // namespace

HistoryStore::HistoryStore() = default;

HistoryStore::~HistoryStore()
{
    close();
}

QString HistoryStore::fail(const QString &what)
{
    // Taken before the rollback, which would replace the connection's last error with its own
    // outcome.
    const QString reason = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : what;
    // Autocommit is off just while a transaction is open. SQLite ends one by itself after some
    // errors, and then there is nothing to roll back.
    if (m_db && sqlite3_get_autocommit(m_db) == 0)
        exec("ROLLBACK");
    // With `what` "schema 2" and the error "disk I/O error" this gives "schema 2: disk I/O error".
    return what.isEmpty() || !m_db ? reason : what + QStringLiteral(": ") + reason;
}

// Runs all the statements in `sql` up to the first that fails and drops any rows. The error text
// stays in the connection for fail().
bool HistoryStore::exec(const char *sql)
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

QString HistoryStore::open(const QString &path)
{
    // A second open() replaces the first connection instead of leaking it.
    close();
    m_path = path;
    const QByteArray file = path.toUtf8();
    // SQLite usually hands out a connection even when opening fails: it carries the error text and
    // still has to be closed.
    if (sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        const QString failure = fail(QString());
        close();
        return failure;
    }
    // A busy handler of our own instead of sqlite3_busy_timeout: the same wait, given up at
    // once when the program closes.
    sqlite3_busy_handler(m_db, &HistoryStore::busyWait, this);
    // The handler is asked about every 1000 instructions of SQLite's virtual machine. It is
    // installed here alone, so `m_stopped` has to be set before open() if a stop is to end a long
    // step.
    if (m_stopped)
        sqlite3_progress_handler(m_db, 1000, &HistoryStore::interruptWhenStopped, this);

    // The version is read before anything is written: a newer file stays as it is.
    int version = -1;
    {
        // The block finalises the statement before migrate() changes the journal mode, which
        // SQLite refuses while a read is under way. A new file answers 0; -1 remains when the
        // version could not be read.
        Statement read(m_db, QStringLiteral("PRAGMA user_version"));
        if (read && sqlite3_step(read.handle) == SQLITE_ROW)
            version = sqlite3_column_int(read.handle, 0);
    }
    QString failure;
    if (version < 0) {
        failure = fail(QString());
    } else if (version > SchemaVersion) {
        failure = QStringLiteral("made by a newer Spotmira (schema %1; this one knows up to "
                                 "%2); left unchanged, history off")
                      .arg(version)
                      .arg(SchemaVersion);
    } else {
        failure = migrate(version);
    }
    if (!failure.isEmpty()) {
        // With the connection gone, later calls find the store not open and leave the file alone.
        close();
        return failure;
    }
    // OR IGNORE passes over a row whose key is already there, so the first stored form of a spot
    // stays. The numbered parameters match the bindings in store().
    sqlite3_prepare_v2(m_db,
                       "INSERT OR IGNORE INTO spots (time, tx_sign, tx_loc, rx_sign, rx_loc, "
                       "frequency, band, snr, drift, power, distance, source, stored) VALUES (?1, "
                       "?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
                       -1, &m_insert, nullptr);
    if (!m_insert) {
        // Before close(), since the error text lives in the connection.
        failure = fail(QString());
        close();
    }
    return failure;
}

QString HistoryStore::migrate(int version)
{
    // WAL lets readers and one writer of several copies go on side by side; NORMAL
    // synchronisation keeps every committed transaction through a crash of the program.
    if (const QString failure = enterWal(); !failure.isEmpty())
        return failure;
    // This and the mapping size belong to the connection, not to the file, so they are set before
    // the early return for a current schema.
    exec("PRAGMA synchronous = NORMAL");
    // The file is read with read(), never through a mapping, which faults (SIGBUS) when the
    // file's disk goes away or turns read-only.
    exec("PRAGMA mmap_size = 0");
    // A file of this schema needs no write: opening it never waits for another copy's write
    // (nor for another program holding the file in a long transaction).
    if (version == SchemaVersion)
        return {};
    // IMMEDIATE takes the write lock at the start, where the busy handler can wait for it. A plain
    // BEGIN would take it at the first write, and SQLite can refuse that without a wait if another
    // copy wrote after this one's read.
    if (!exec("BEGIN IMMEDIATE"))
        return fail(QString());
    // Read again inside the transaction: another copy may have migrated meanwhile.
    {
        Statement read(m_db, QStringLiteral("PRAGMA user_version"));
        if (!read || sqlite3_step(read.handle) != SQLITE_ROW)
            return fail(QString());
        version = sqlite3_column_int(read.handle, 0);
    }
    // A new file has version 0 and takes both steps; one at 1 takes the second. If another copy
    // finished first, all are passed over and the commit changes nothing.
    for (const Migration &step : Migrations) {
        if (step.version <= version)
            continue;
        if (!exec(step.sql))
            return fail(QStringLiteral("schema %1").arg(step.version));
        const QByteArray set =
            QByteArrayLiteral("PRAGMA user_version = ") + QByteArray::number(step.version);
        if (!exec(set.constData()))
            return fail(QString());
    }
    if (!exec("COMMIT"))
        return fail(QString());
    return {};
}

QString HistoryStore::enterWal()
{
    // Turning a new file to WAL upgrades a read lock to an exclusive one, and SQLite refuses
    // that at once, without the busy handler, while another copy reads it (several copies
    // starting together on a new file): wait for the busy time-out as the handler would.
    const QDeadlineTimer deadline(m_busyTimeoutMs);
    for (;;) {
        // Prepared anew each round and finalised at its end, so no half-run statement is held
        // during the next try.
        Statement mode(m_db, QStringLiteral("PRAGMA journal_mode = WAL"));
        const int step = mode ? sqlite3_step(mode.handle) : SQLITE_ERROR;
        if (step == SQLITE_ROW && columnText(mode.handle, 0) == QLatin1String("wal"))
            return {};
        // The low byte is the primary code: SQLITE_BUSY_RECOVERY is 261, and 261 & 0xff is 5,
        // SQLITE_BUSY. Without the mask such a form would count as a final failure.
        if ((step & 0xff) != SQLITE_BUSY || deadline.hasExpired() || stopped())
            return fail(QStringLiteral("no WAL journal"));
        sqlite3_sleep(RetryPauseMs);
    }
}

int HistoryStore::busyWait(void *self, int tries)
{
    auto *store = static_cast<HistoryStore *>(self);
    // SQLite counts `tries` from 0 for each lock it waits for, so each wait starts with the full
    // time-out.
    if (tries == 0)
        store->m_busyDeadline.setRemainingTime(store->m_busyTimeoutMs);
    // 0 makes SQLite give up the lock, and the waiting call returns SQLITE_BUSY.
    if (store->stopped() || store->m_busyDeadline.hasExpired())
        return 0;
    // Short pauses, so that a stop is seen within a few milliseconds.
    sqlite3_sleep(std::min<int>(tries + 1, 10));
    // Nonzero makes SQLite try the lock again. The pauses before it grow from 1 ms by 1 ms a try
    // and stay at 10.
    return 1;
}

// Nonzero ends the running statement with SQLITE_INTERRUPT; its loop sees a step that is neither a
// row nor done.
int HistoryStore::interruptWhenStopped(void *self)
{
    return static_cast<HistoryStore *>(self)->stopped() ? 1 : 0;
}

// Can be called again or on a store that was never opened: finalising null does nothing and the
// pointers are cleared.
void HistoryStore::close()
{
    sqlite3_finalize(m_insert);
    m_insert = nullptr;
    // The v2 form accepts statements still open, such as that of a stored reader, and releases the
    // connection when the last of them is finalised.
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

// All of `spots` or none: a failure at any row rolls back the earlier ones and reports 0 added.
// Spots already in the file are no failure; they are just not counted.
HistoryStore::Written HistoryStore::store(const QList<HistorySpot> &spots)
{
    Written result;
    if (!m_db)
        return {QStringLiteral("not open"), 0};
    if (!exec("BEGIN IMMEDIATE"))
        return {fail(QString()), 0};
    // The fetch's number, inside its transaction: the writes of all copies take turns.
    qint64 number = 0;
    {
        // An empty table gives 1; with 41 as the highest number, every row of this call gets 42.
        Statement next(m_db, QStringLiteral("SELECT coalesce(max(stored), 0) + 1 FROM spots"));
        if (!next || sqlite3_step(next.handle) != SQLITE_ROW)
            return {fail(QString()), 0};
        number = sqlite3_column_int64(next.handle, 0);
    }
    for (const HistorySpot &spot : spots) {
        // All thirteen parameters are bound anew for each spot, so nothing of the row before is
        // left over.
        sqlite3_bind_int64(m_insert, 1, spot.time);
        bindText(m_insert, 2, spot.txSign);
        bindText(m_insert, 3, spot.txLoc);
        bindText(m_insert, 4, spot.rxSign);
        bindText(m_insert, 5, spot.rxLoc);
        sqlite3_bind_int64(m_insert, 6, spot.hertz);
        sqlite3_bind_int(m_insert, 7, spot.band);
        sqlite3_bind_int(m_insert, 8, spot.snr);
        sqlite3_bind_int(m_insert, 9, spot.drift);
        sqlite3_bind_int(m_insert, 10, spot.power);
        sqlite3_bind_int(m_insert, 11, spot.distance);
        sqlite3_bind_int(m_insert, 12, int(spot.source));
        sqlite3_bind_int64(m_insert, 13, number);
        const int step = sqlite3_step(m_insert);
        // Reset before the result is looked at, so that the shared statement is ready for the next
        // spot and does not stay half-run on the error path.
        sqlite3_reset(m_insert);
        if (step != SQLITE_DONE)
            return {fail(QString()), 0};
        // 1 for a new row, 0 for an ignored one: 100 spots of which 30 were known add 70.
        result.added += sqlite3_changes(m_db);
    }
    if (!exec("COMMIT"))
        return {fail(QString()), 0};
    return result;
}

// Deletes the rows strictly older than `cutoff`, a batch a step. No transaction surrounds the
// loop, so each batch is committed by itself: a stop or a failure keeps what is already deleted,
// and the count says how much that was.
HistoryStore::Pruned HistoryStore::prune(qint64 cutoff, const std::atomic_bool *stop)
{
    Pruned result;
    if (!m_db)
        return {QStringLiteral("not open"), 0};
    // The batch is picked by key in a subquery, since a DELETE with a LIMIT of its own needs a
    // special build of SQLite and this table has no rowid.
    Statement remove(m_db, QStringLiteral("DELETE FROM spots WHERE (time, tx_sign, rx_sign, band) "
                                          "IN (SELECT time, tx_sign, rx_sign, band FROM spots "
                                          "WHERE time < ?1 LIMIT %1)")
                               .arg(PruneBatch));
    if (!remove)
        return {fail(QString()), 0};
    // Back to back: a writer waiting for the lock takes it between two steps (each step
    // holds it for one batch), and larger steps rewrite fewer pages than many small ones.
    while ((!stop || !stop->load()) && !stopped()) {
        sqlite3_bind_int64(remove.handle, 1, cutoff);
        const int step = sqlite3_step(remove.handle);
        sqlite3_reset(remove.handle);
        if (step != SQLITE_DONE)
            return {fail(QString()), result.deleted};
        const int deleted = sqlite3_changes(m_db);
        result.deleted += deleted;
        // A batch that is not full was the last. When the old rows fill the last batch exactly,
        // one more step finds 0 and ends the loop.
        if (deleted < PruneBatch)
            break;
    }
    return result;
}

// The order counts: charts() tells by the index which list a row belongs to. All three take the
// same ?1 to ?3.
QStringList HistoryStore::chartStatements(HistorySubject subject)
{
    const QString where = QStringLiteral(" FROM spots WHERE %1 AND time >= ?2 AND time < ?3 ")
                              .arg(subjectCondition(subject));
    // The whole-number division drops the minutes: 7325 / 3600 is 2, times 3600 gives 7200, the
    // start of the hour. The third statement sorts newest first, so its limit drops the oldest
    // points.
    return {QStringLiteral("SELECT time / 3600 * 3600 AS hour, band, count(*)") + where +
                QStringLiteral("GROUP BY hour, band ORDER BY hour, band"),
            QStringLiteral("SELECT time / 3600 * 3600 AS hour, max(distance), count(DISTINCT %1)")
                    .arg(partner(subject)) +
                where + QStringLiteral("GROUP BY hour ORDER BY hour"),
            QStringLiteral("SELECT time, snr, band, tx_sign, rx_sign, frequency, distance") +
                where +
                QStringLiteral("ORDER BY time DESC LIMIT %1").arg(HistoryCharts::MaxPoints)};
}

HistoryCharts HistoryStore::charts(const HistoryQuery &query)
{
    HistoryCharts charts;
    charts.query = query;
    if (!m_db) {
        charts.failure = QStringLiteral("not open");
        return charts;
    }
    const QStringList statements = chartStatements(query.subject);
    // A month of a busy band reads millions of rows: the store's stop interrupts them (SQLite
    // asks it every thousand steps), so that a close need not wait for the answer.
    // One read transaction: the three answers see the same spots.
    exec("BEGIN");
    for (qsizetype i = 0; i < statements.size(); ++i) {
        Statement select(m_db, statements.at(i));
        if (!select) {
            charts.failure = fail(QString());
            exec("ROLLBACK");
            return charts;
        }
        // The type has to fit the column compared in ?1. Calls are stored in upper case, so the
        // one asked for is raised to match.
        if (query.subject == HistorySubject::Band)
            sqlite3_bind_int(select.handle, 1, query.band);
        else
            bindText(select.handle, 1, query.call.toUpper());
        sqlite3_bind_int64(select.handle, 2, query.from);
        sqlite3_bind_int64(select.handle, 3, query.to);
        int step = SQLITE_ROW;
        // `step` outlives the loop because its last value tells the end of the rows from an error
        // or a stop.
        while ((step = sqlite3_step(select.handle)) == SQLITE_ROW) {
            sqlite3_stmt *row = select.handle;
            if (i == 0) {
                charts.perHourBand.append({sqlite3_column_int64(row, 0), sqlite3_column_int(row, 1),
                                           sqlite3_column_int64(row, 2)});
            } else if (i == 1) {
                charts.perHour.append({sqlite3_column_int64(row, 0), sqlite3_column_int(row, 1),
                                       sqlite3_column_int64(row, 2)});
            } else {
                charts.points.append({sqlite3_column_int64(row, 0), sqlite3_column_int(row, 1),
                                      sqlite3_column_int(row, 2), columnText(row, 3),
                                      columnText(row, 4), sqlite3_column_int64(row, 5),
                                      sqlite3_column_int(row, 6)});
            }
        }
        if (step != SQLITE_DONE) {
            // Rows read before the break are thrown away, so that charts of part of the time range
            // are not taken for the whole.
            const bool stopped = this->stopped();
            charts = HistoryCharts{};
            charts.query = query;
            charts.failure = stopped ? QStringLiteral("cancelled") : fail(QString());
            // Needed after a stop, where fail() is not called and the read transaction is still
            // open. After an error fail() has already ended it; this one then fails unseen.
            exec("ROLLBACK");
            return charts;
        }
    }
    exec("COMMIT");
    charts.prepare();
    return charts;
}

HistoryStore::StoredReader::~StoredReader()
{
    // Covers a reader dropped before its last row; after the last row the handle is null and this
    // does nothing.
    sqlite3_finalize(m_statement);
}

// Gives one row a call. False means the end or a failure, told apart by failure(); `spot` and
// `place` then keep the last row's values. An error is worded by the store, so the store has to
// outlive its reader.
bool HistoryStore::StoredReader::next(HistorySpot &spot, StoredPlace &place)
{
    if (!m_statement)
        return false;
    const int step = sqlite3_step(m_statement);
    if (step == SQLITE_ROW) {
        readSpotRow(m_statement, spot);
        // The full sort key of this row: passed back as `after`, it continues right behind it,
        // even in the middle of one fetch's rows.
        place = {sqlite3_column_int64(m_statement, 12), spot.time, spot.txSign, spot.rxSign,
                 spot.band};
        return true;
    }
    if (step != SQLITE_DONE)
        m_failure = m_store->fail(QString());
    // Finalised as soon as the rows end, not with the reader: that gives up the read lock, and the
    // null handle makes further calls return false. fail() comes first because it needs the error
    // text.
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
    return false;
}

// Returns a reader in every case; a failure is kept inside it and next() then gives false at once.
// Places compare field by field: after number 7 at time 100 come number 7 at time 101 and number 8
// at any time.
std::unique_ptr<HistoryStore::StoredReader> HistoryStore::readStoredAfter(const StoredPlace &after,
                                                                          qint64 latest, int limit)
{
    std::unique_ptr<StoredReader> reader(new StoredReader);
    reader->m_store = this;
    if (!m_db) {
        reader->m_failure = QStringLiteral("not open");
        return reader;
    }
    // The index on the number holds the key after it: the order is read from the index.
    sqlite3_prepare_v2(m_db,
                       "SELECT time, tx_sign, tx_loc, rx_sign, rx_loc, frequency, band, snr, "
                       "drift, power, distance, source, stored FROM spots WHERE (stored, time, "
                       "tx_sign, rx_sign, band) > (?1, ?2, ?3, ?4, ?5) AND time <= ?6 ORDER BY "
                       "stored, time, tx_sign, rx_sign, band LIMIT ?7",
                       -1, &reader->m_statement, nullptr);
    sqlite3_stmt *select = reader->m_statement;
    if (!select) {
        reader->m_failure = fail(QString());
        return reader;
    }
    sqlite3_bind_int64(select, 1, after.stored);
    sqlite3_bind_int64(select, 2, after.time);
    bindText(select, 3, after.txSign);
    bindText(select, 4, after.rxSign);
    sqlite3_bind_int(select, 5, after.band);
    sqlite3_bind_int64(select, 6, latest);
    // To SQLite a negative limit means none.
    sqlite3_bind_int(select, 7, limit);
    return reader;
}

HistoryStore::StoredBatch HistoryStore::spotsStoredAfter(const StoredPlace &after, qint64 latest,
                                                         int limit, QString *failure)
{
    StoredBatch batch;
    const std::unique_ptr<StoredReader> reader = readStoredAfter(after, latest, limit);
    HistorySpot spot;
    // next() writes `batch.last` with each row, so after the loop it is the place of the last spot
    // in the batch; without rows it keeps its default.
    while (reader->next(spot, batch.last))
        batch.spots << spot;
    if (!reader->failure().isEmpty()) {
        *failure = reader->failure();
        // A part of a batch is not handed out, nor its place, so the caller cannot move on past
        // spots it did not get.
        batch = {};
    }
    return batch;
}

// Counts what the reader's `time <= latest` leaves out. 0 also stands for a failure.
qint64 HistoryStore::countAfter(qint64 latest)
{
    if (!m_db)
        return 0;
    Statement select(m_db, QStringLiteral("SELECT count(*) FROM spots WHERE time > ?1"));
    if (!select)
        return 0;
    sqlite3_bind_int64(select.handle, 1, latest);
    return sqlite3_step(select.handle) == SQLITE_ROW ? sqlite3_column_int64(select.handle, 0) : 0;
}

// An empty answer has two meanings: with `failure` untouched nothing is recorded for this server
// yet, with `failure` set the place could not be read. The caller passes in an empty string to
// tell them apart.
std::optional<HistoryStore::StoredPlace> HistoryStore::exportPlace(const QString &server,
                                                                   QString *failure)
{
    if (!m_db) {
        *failure = QStringLiteral("not open");
        return std::nullopt;
    }
    Statement select(m_db, QStringLiteral("SELECT stored, time, tx_sign, rx_sign, band FROM "
                                          "exports WHERE server = ?1"));
    if (!select) {
        *failure = fail(QString());
        return std::nullopt;
    }
    bindText(select.handle, 1, server);
    const int step = sqlite3_step(select.handle);
    if (step == SQLITE_DONE)
        return std::nullopt;
    if (step != SQLITE_ROW) {
        *failure = fail(QString());
        return std::nullopt;
    }
    StoredPlace place;
    place.stored = sqlite3_column_int64(select.handle, 0);
    place.time = sqlite3_column_int64(select.handle, 1);
    place.txSign = columnText(select.handle, 2);
    place.rxSign = columnText(select.handle, 3);
    place.band = sqlite3_column_int(select.handle, 4);
    return place;
}

QString HistoryStore::setExportPlace(const QString &server, const StoredPlace &place)
{
    if (!m_db)
        return QStringLiteral("not open");
    // The server is the key, so a new place replaces the old one. The values have no column names
    // and follow the order of the `exports` table in the second migration.
    Statement keep(m_db, QStringLiteral("INSERT OR REPLACE INTO exports VALUES (?1, ?2, ?3, ?4, "
                                        "?5, ?6)"));
    if (!keep)
        return fail(QString());
    bindText(keep.handle, 1, server);
    sqlite3_bind_int64(keep.handle, 2, place.stored);
    sqlite3_bind_int64(keep.handle, 3, place.time);
    bindText(keep.handle, 4, place.txSign);
    bindText(keep.handle, 5, place.rxSign);
    sqlite3_bind_int(keep.handle, 6, place.band);
    return sqlite3_step(keep.handle) == SQLITE_DONE ? QString() : fail(QString());
}

// Visits the spots from `from` up to but not including `to`, in key order. `visit` ends the scan
// by returning false, which counts as success. It gets the same object for each row, so it has to
// copy what it keeps.
QString HistoryStore::scan(std::optional<int> band, qint64 from, qint64 to,
                           const std::function<bool(const HistorySpot &)> &visit)
{
    if (!m_db)
        return QStringLiteral("not open");
    Statement select(m_db, QStringLiteral("SELECT time, tx_sign, tx_loc, rx_sign, rx_loc, "
                                          "frequency, band, snr, drift, power, distance, source "
                                          "FROM spots WHERE time >= ?1 AND time < ?2%1 "
                                          "ORDER BY time, tx_sign, rx_sign, band")
                               .arg(band ? QStringLiteral(" AND band = ?3") : QString()));
    if (!select)
        return fail(QString());
    sqlite3_bind_int64(select.handle, 1, from);
    sqlite3_bind_int64(select.handle, 2, to);
    // ?3 is in the SQL only when a band is asked for.
    if (band)
        sqlite3_bind_int(select.handle, 3, *band);
    sqlite3_stmt *row = select.handle;
    // One object for all rows, so that the text buffers are used again.
    HistorySpot spot;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(row)) == SQLITE_ROW) {
        readSpotRow(row, spot);
        if (!visit(spot))
            return {};
    }
    return step == SQLITE_DONE ? QString() : fail(QString());
}

// Like scan(), but SQLite itself drops the rows outside the filter. From `vhfHertz` up a distance
// has to lie between the two VHF limits; below it, `farKm` is the least. A maximum under the
// minimum means no upper limit: with 500 and 0 a path of 2500 km passes, with 500 and 2000 it does
// not.
QString HistoryStore::scanPaths(qint64 from, qint64 to, const PathFilter &filter,
                                const std::function<bool(const HistorySpot &)> &visit)
{
    if (!m_db)
        return QStringLiteral("not open");
    Statement select(m_db, QStringLiteral("SELECT time, tx_sign, tx_loc, rx_sign, rx_loc, "
                                          "frequency, band, snr, drift, power, distance, source "
                                          "FROM spots WHERE time >= ?1 AND time < ?2 AND snr >= ?3 "
                                          "AND CASE WHEN frequency >= ?4 THEN distance >= ?5 AND "
                                          "(?6 < ?5 OR distance <= ?6) ELSE distance >= ?7 END "
                                          "ORDER BY time, tx_sign, rx_sign, band"));
    if (!select)
        return fail(QString());
    sqlite3_bind_int64(select.handle, 1, from);
    sqlite3_bind_int64(select.handle, 2, to);
    // INT_MIN lets every SNR through, so one statement serves with and without a minimum.
    sqlite3_bind_int(select.handle, 3, filter.minSnr ? *filter.minSnr : INT_MIN);
    sqlite3_bind_int64(select.handle, 4, filter.vhfHertz);
    sqlite3_bind_int(select.handle, 5, filter.vhfMinKm);
    sqlite3_bind_int(select.handle, 6, filter.vhfMaxKm);
    sqlite3_bind_int(select.handle, 7, filter.farKm);
    sqlite3_stmt *row = select.handle;
    HistorySpot spot;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(row)) == SQLITE_ROW) {
        readSpotRow(row, spot);
        if (!visit(spot))
            return {};
    }
    if (step == SQLITE_DONE)
        return {};
    // A stop gets a fixed word, so that the caller can tell it from a fault of the file.
    return stopped() ? QStringLiteral("cancelled") : fail(QString());
}

std::optional<qint64> HistoryStore::oldest(std::optional<int> band)
{
    if (!m_db)
        return std::nullopt;
    Statement select(m_db, band ? QStringLiteral("SELECT min(time) FROM spots WHERE band = ?1")
                                : QStringLiteral("SELECT min(time) FROM spots"));
    if (!select)
        return std::nullopt;
    if (band)
        sqlite3_bind_int(select.handle, 1, *band);
    // min() over no rows still gives one row, holding NULL. Read as a number that would be 0, a
    // valid time, so the type is tested.
    if (sqlite3_step(select.handle) != SQLITE_ROW ||
        sqlite3_column_type(select.handle, 0) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_int64(select.handle, 0);
}

// Runs a caller's own SQL with this store's stop and error handling. `row` sees the statement at
// its current row, whose texts hold only until the next step; returning false ends the read as a
// success.
QString HistoryStore::select(const QString &sql, const std::function<void(sqlite3_stmt *)> &bind,
                             const std::function<bool(sqlite3_stmt *)> &row)
{
    if (!m_db)
        return QStringLiteral("not open");
    Statement statement(m_db, sql);
    if (!statement)
        return fail(QString());
    // `bind` may be empty for SQL without parameters; `row` is called without a test and has to be
    // set.
    if (bind)
        bind(statement.handle);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement.handle)) == SQLITE_ROW) {
        if (!row(statement.handle))
            return {};
    }
    if (step == SQLITE_DONE)
        return {};
    return stopped() ? QStringLiteral("cancelled") : fail(QString());
}

// -1 marks a failure, since 0 is the true count of an empty table.
qint64 HistoryStore::count()
{
    if (!m_db)
        return -1;
    Statement select(m_db, QStringLiteral("SELECT count(*) FROM spots"));
    if (!select || sqlite3_step(select.handle) != SQLITE_ROW)
        return -1;
    return sqlite3_column_int64(select.handle, 0);
}

// Uses the same `time < cutoff` as prune(), so it counts the rows a prune at that cutoff would
// delete; a spot exactly at the cutoff stays.
qint64 HistoryStore::countBefore(qint64 cutoff)
{
    if (!m_db)
        return -1;
    Statement select(m_db, QStringLiteral("SELECT count(*) FROM spots WHERE time < ?1"));
    if (!select)
        return -1;
    sqlite3_bind_int64(select.handle, 1, cutoff);
    if (sqlite3_step(select.handle) != SQLITE_ROW)
        return -1;
    return sqlite3_column_int64(select.handle, 0);
}

} // namespace spotmira
