// The history store on real SQLite files: each spot kept once, bands from the band table,
// the schema version, index use, retention, and the faults a file meets (full disk,
// read-only folder, corrupt file, newer schema, two writers, a writer killed mid-write,
// another program holding the file, a folder turning read-only, an export that hangs).
#include "history/history_controller.h"
#include "history/history_pending.h"
#include "history/history_store.h"
#include "history_fixture.h"
#include "platform/data_folder.h"
#include "spots/spot_table_parser.h"
#include "support/listing_page.h"
#include "support/scratch_mount.h"
#include "support/sqlite_holder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

// An unreadable file and an empty one both come back as an empty array, so a caller that compares
// before and after must know that the first reading held something.
QByteArray fileBytes(const QString &path)
{
    // The file closes when it goes out of scope, so no handle is left open while the store works
    // on the same path.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A statement's answer read through SQLite directly, one text per row and column.
QStringList sqlRows(const QString &path, const QString &sql)
{
    // sqlite3_open_v2 can hand back a handle even when it fails, so the close at the end stands
    // outside the success branch. Closing or finalizing a null pointer does nothing.
    sqlite3 *db = nullptr;
    QStringList rows;
    // SQLITE_OPEN_CREATE makes a missing file instead of failing. The newer-schema test uses this
    // to build its file, but a query on a mistyped path also gives an empty list rather than an
    // error.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        // Just the first statement of the text is compiled; anything after its semicolon is
        // ignored. A statement that doesn't compile leaves the list empty.
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) ==
            SQLITE_OK) {
            // Any result other than a row ends the loop, a busy or damaged file as well as the
            // normal end. No busy timeout is set on this connection, so callers that read while a
            // controller may be writing repeat the query with QTRY_COMPARE.
            while (sqlite3_step(statement) == SQLITE_ROW) {
                QStringList cells;
                // A NULL column gives a null pointer, which fromUtf8 turns into an empty cell, so
                // NULL and an empty text look the same in the row.
                for (int i = 0; i < sqlite3_column_count(statement); ++i)
                    cells << QString::fromUtf8(
                        reinterpret_cast<const char *>(sqlite3_column_text(statement, i)));
                rows << cells.join(QLatin1Char('|'));
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

// The helper program has to be built into the same folder as this test, since its path is taken
// from the running executable and not from the working directory.
QString writerProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/history_writer");
}

qint64 spotCount(const QString &path)
{
    return sqlRows(path, QStringLiteral("SELECT count(*) FROM spots")).value(0).toLongLong();
}

// Spots of the last few hours, which the retention keeps.
QList<HistorySpot> recentSpots(int count, int salt)
{
    return fixtureSpots(count, QDateTime::currentSecsSinceEpoch() - 6 * 3600 + salt * 60, salt);
}

// A server on 127.0.0.1 that takes every connection and never answers.
class SilentServer {
public:
    SilentServer()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(m_socket, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
            ::listen(m_socket, 16) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_taker = std::thread([this] {
            for (int caller; (caller = ::accept(m_socket, nullptr, nullptr)) >= 0;) {
                std::lock_guard lock(m_mutex);
                m_callers.push_back(caller);
            }
        });
    }
    ~SilentServer()
    {
        ::shutdown(m_socket, SHUT_RDWR);
        if (m_taker.joinable())
            m_taker.join();
        ::close(m_socket);
        for (const int caller : m_callers)
            ::close(caller);
    }
    int port() const { return m_port; }
    int callers()
    {
        std::lock_guard lock(m_mutex);
        return int(m_callers.size());
    }

private:
    int m_socket = -1;
    int m_port = 0;
    std::thread m_taker;
    std::mutex m_mutex;
    std::vector<int> m_callers;
};

QStringList pendingFiles(const QString &folder)
{
    return QDir(folder).entryList({HistoryController::pendingPattern()}, QDir::Files);
}

} // namespace

class HistoryStoreTest : public QObject {
    Q_OBJECT
private slots:
    void bandFromTheBandTable_data();
    void bandFromTheBandTable();
    void unreadableLinesLeftOut_data();
    void unreadableLinesLeftOut();
    void compoundCallWithoutGrid();
    void listingRowsOfEveryForm_data();
    void listingRowsOfEveryForm();
    void eachSpotKeptOnce_data();
    void eachSpotKeptOnce();
    void receiverSourcesKeptInThePendingFile();
    void scanReadsBackWhatWasStored();
    void schemaVersionStored();
    void newerSchemaRefusedUntouched();
    void fileOfTheFirstSchemaKeepsItsSpots();
    void chartQueriesUseIndexes_data();
    void chartQueriesUseIndexes();
    void retentionPrunes();
    void noDaysKeepsNothing();
    void unwritableFileReported_data();
    void unwritableFileReported();
    void corruptFileReportedUntouched();
    void openWaitsForAnotherCopysWrite();
    void twoProcessesWriteAtOnce();
    void killedWriterLosesNoCommittedFetch();
    void cancelledChartStopsAndLeavesTheFileFree();
    void closeWhileAnotherProgramHoldsTheFile_data();
    void closeWhileAnotherProgramHoldsTheFile();
    void folderTurnsReadOnlyDuringARun();
    void fetchesNeverWaitForALongJob_data();
    void fetchesNeverWaitForALongJob();
    void lookBackReadsOnlyTheWindowsPassingSpots_data();
    void lookBackReadsOnlyTheWindowsPassingSpots();
    void fetchStoredWhileAReplayAnExportAndAPruneRun();
    void retentionCatchesUpAFileDaysPastIt();
    void cancelledPruneLeavesTheRestForNextTime();
};

// A close interrupts a chart being read: it ends with nothing, its read transaction is ended,
// and the file answers the next chart and takes the next write.
void HistoryStoreTest::cancelledChartStopsAndLeavesTheFileFree()
{
    QTemporaryDir folder;
    std::atomic_bool cancelled{false};
    HistoryStore store;
    store.setStop([&cancelled] { return cancelled.load(); });
    QCOMPARE(store.open(folder.filePath(HistoryStore::fileName())), QString());
    const QList<HistorySpot> spots = fixtureSpots(20000, FixtureStart);
    QCOMPARE(store.store(spots).added, 20000);
    HistoryQuery query;
    query.subject = HistorySubject::Band;
    query.band = spots.first().band;
    query.from = FixtureStart - 86400;
    query.to = FixtureStart + 30 * 86400;

    cancelled = true;
    const HistoryCharts stopped = store.charts(query);
    QCOMPARE(stopped.failure, QStringLiteral("cancelled"));
    QVERIFY(stopped.isEmpty());
    QVERIFY(stopped.points.isEmpty());

    cancelled = false;
    const HistoryCharts charts = store.charts(query);
    QCOMPARE(charts.failure, QString());
    QVERIFY(charts.spotCount() > 0);
    // No transaction was left open: another copy's write goes through at once.
    HistoryStore other;
    QCOMPARE(other.open(folder.filePath(HistoryStore::fileName())), QString());
    QCOMPARE(other.store(fixtureSpots(10, FixtureStart + 40 * 86400, 7)).failure, QString());
}

void HistoryStoreTest::bandFromTheBandTable_data()
{
    QTest::addColumn<qint64>("hertz");
    QTest::addColumn<int>("code");
    // -1 and 0 are real band codes, so neither can serve as a mark for a missing band;
    // HistoryBand::Other has that part.
    QTest::newRow("2190 m") << qint64(137500) << -1;
    QTest::newRow("630 m") << qint64(475600) << 0;
    QTest::newRow("20 m") << qint64(14097100) << 14;
    QTest::newRow("22 m") << qint64(13553900) << 13;
    QTest::newRow("6 m") << qint64(50294500) << 50;
    // The code is not always the whole megahertz: 222100000 Hz gives 220, where dividing by a
    // million would give 222.
    QTest::newRow("220 (no wspr.live code)") << qint64(222100000) << 220;
    QTest::newRow("23 cm") << qint64(1296500000) << 1296;
    // The lower limit is exclusive: 14000000 Hz belongs to no band, while 14097100 Hz gives 14.
    QTest::newRow("edge of 20 m is outside") << qint64(14000000) << int(HistoryBand::Other);
    QTest::newRow("between bands") << qint64(99000000) << int(HistoryBand::Other);
}

void HistoryStoreTest::bandFromTheBandTable()
{
    QFETCH(qint64, hertz);
    QFETCH(int, code);
    QCOMPARE(HistoryBand::codeOf(hertz), code);
    HistorySpot spot = fixtureSpots(1).first();
    spot.hertz = hertz;
    const auto read = historySpotOf(Spot::fromLine(spotLine(spot)), SpotSource::WsprLive);
    QVERIFY(read);
    QCOMPARE(read->hertz, hertz);
    QCOMPARE(read->band, code);
    // The charts and their legend name a band by its selector text, 630 m as "630".
    if (code == 0)
        QCOMPARE(HistoryBand::label(code), QStringLiteral("630"));
    if (code == 14)
        QCOMPARE(HistoryBand::label(code), QStringLiteral("20"));
}

void HistoryStoreTest::unreadableLinesLeftOut_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("no time") << QStringLiteral("x,Q1A,14.0971,-1,0,JO01,+37,5,K9X,EN52,100,62,");
    // Without the reporter's grid the line has 12 fields instead of 13, and 100 stands where the
    // grid is expected. Reading on would store a distance as a grid and a bearing as a distance.
    QTest::newRow("reporter grid missing moves the fields")
        << QStringLiteral("2024-05-01 10:00,Q1A,14.0971,-1,0,JO01,+37,5,K9X,100,62,");
    QTest::newRow("frequency text")
        << QStringLiteral("2024-05-01 10:00,Q1A,14.0x71,-1,0,JO01,+37,5,K9X,EN52,100,62,");
    // The value is a well-formed number, so this row needs a range check and not just a failed
    // conversion.
    QTest::newRow("snr out of range")
        << QStringLiteral("2024-05-01 10:00,Q1A,14.0971,-300,0,JO01,+37,5,K9X,EN52,100,62,");
}

void HistoryStoreTest::unreadableLinesLeftOut()
{
    QFETCH(QString, line);
    QVERIFY(!historySpotOf(Spot::fromLine(line), SpotSource::Wsprnet));
}

void HistoryStoreTest::compoundCallWithoutGrid()
{
    const auto spot =
        historySpotOf(Spot::fromLine(QStringLiteral(
                          "2024-05-01 10:00,Q1A/P,14.097123,-1,0,+37,5.012,K9X,EN52,100,62,")),
                      SpotSource::Wsprnet);
    QVERIFY(spot);
    QCOMPARE(spot->txLoc, QString());
    QCOMPARE(spot->power, 37);
    QCOMPARE(spot->hertz, 14097123);
    QCOMPARE(spot->rxLoc, QStringLiteral("EN52"));
}

void HistoryStoreTest::listingRowsOfEveryForm_data()
{
    // The row as the page holds it; what the history keeps of it, "|"-joined: time, tx,
    // tx grid, Hz, SNR, dBm, rx, rx grid, km. Empty: the row is refused.
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("kept");
    const auto cells = [](const QString &grid, const QString &rxGrid) {
        return QStringList{QStringLiteral("2026-12-15 10:02"),
                           QStringLiteral("Q1ABC/P"),
                           QStringLiteral("14.097123"),
                           QStringLiteral("+4"),
                           QStringLiteral("-1"),
                           grid,
                           QStringLiteral("+23"),
                           QStringLiteral("0.200"),
                           QStringLiteral("K9XYZ"),
                           rxGrid,
                           QStringLiteral("7210"),
                           QStringLiteral("4480")};
    };
    const QString grid = QStringLiteral("JO01");
    const QString rxGrid = QStringLiteral("EN52");
    const QString spot = QStringLiteral("1797328920|Q1ABC/P|JO01|14097123|4|23|K9XYZ|EN52|7210");
    const QString noGrid = QStringLiteral("1797328920|Q1ABC/P||14097123|4|23|K9XYZ|EN52|7210");
    QTest::newRow("live page, real row") << RealListingRows.at(0)
                                         << QStringLiteral("1791982320|DL2NL|JO31|10140193|1|23|"
                                                           "DL2NL/1|JO31|0");
    QTest::newRow("live page, second real row")
        << RealListingRows.at(1)
        << QStringLiteral("1791982320|EA8BFK|IL38|14095600|-22|37|K1JT|FN20|5420");
    QTest::newRow("live page") << listingRowLine(cells(grid, rxGrid)) << spot;
    QTest::newRow("live page, a version")
        << listingRowLine(cells(grid, rxGrid) << ListingMode << QStringLiteral("2.7.0")) << spot;
    QTest::newRow("live page, no transmitter grid")
        << listingRowLine(cells(QString(), rxGrid)) << noGrid;
    QTest::newRow("live page, no transmitter grid, a version")
        << listingRowLine(cells(QString(), rxGrid) << ListingMode << QStringLiteral("2.7.0"))
        << noGrid;
    QTest::newRow("older page") << listingRowLine(cells(grid, rxGrid), true, true) << spot;
    QTest::newRow("older page, no transmitter grid")
        << listingRowLine(cells(QString(), rxGrid), true, true) << noGrid;
    // The mode would stand where the miles should, the miles where the km: refused rather
    // than kept with the wrong distance.
    QTest::newRow("live page, no reporter grid")
        << listingRowLine(cells(grid, QString())) << QString();
    QTest::newRow("older page, no reporter grid")
        << listingRowLine(cells(grid, QString()), true, true) << QString();
}

void HistoryStoreTest::listingRowsOfEveryForm()
{
    QFETCH(QString, row);
    QFETCH(QString, kept);
    const std::optional<HistorySpot> spot =
        historySpotOf(Spot::fromLine(ParseSpotRow(row)), SpotSource::Wsprnet);
    if (kept.isEmpty()) {
        QVERIFY(!spot);
        return;
    }
    QVERIFY(spot);
    QCOMPARE(QStringList({QString::number(spot->time), spot->txSign, spot->txLoc,
                          QString::number(spot->hertz), QString::number(spot->snr),
                          QString::number(spot->power), spot->rxSign, spot->rxLoc,
                          QString::number(spot->distance)})
                 .join(QLatin1Char('|')),
             kept);
}

void HistoryStoreTest::eachSpotKeptOnce_data()
{
    QTest::addColumn<QList<int>>("fetches"); // spots of the fixture per fetch, from 0
    QTest::addColumn<QList<int>>("sources");
    QTest::addColumn<int>("distinct");
    QTest::newRow("one fetch") << QList<int>{300} << QList<int>{0} << 300;
    QTest::newRow("the same fetch twice") << QList<int>{300, 300} << QList<int>{0, 0} << 300;
    QTest::newRow("both sources") << QList<int>{300, 300} << QList<int>{0, 1} << 300;
    QTest::newRow("a later fetch overlapping")
        << QList<int>{200, 350, 100} << QList<int>{0, 1, 0} << 350;
    // The user's receiver heard them first; WSPRnet lists them later.
    QTest::newRow("the receiver, then the listing")
        << QList<int>{300, 300} << QList<int>{int(SpotSource::Wsjtx), 0} << 300;
    QTest::newRow("ALL_WSPR.TXT, then PSK Reporter")
        << QList<int>{200, 300} << QList<int>{int(SpotSource::AllWspr), int(SpotSource::Pskr)}
        << 300;
}

void HistoryStoreTest::eachSpotKeptOnce()
{
    QFETCH(QList<int>, fetches);
    QFETCH(QList<int>, sources);
    QFETCH(int, distinct);
    QTemporaryDir folder;
    HistoryController history(folder.path(), 30);
    history.setNow([] { return FixtureStart; });
    QSignalSpy stored(&history, &HistoryController::stored);
    QSignalSpy written(&history, &HistoryController::fileWritten);
    const QList<HistorySpot> spots = fixtureSpots(400);
    for (qsizetype i = 0; i < fetches.size(); ++i) {
        SpotList lines = spotLines(spots.first(fetches[i]));
        // A listing repeats a spot now and then.
        lines << lines.first();
        history.storeFetch(sharedSpotsOf(lines), SpotSource(sources[i]));
    }
    QTRY_COMPARE(stored.size(), fetches.size());
    for (const QList<QVariant> &signal : written)
        QCOMPARE(signal.at(1).toString(), QString());
    qsizetype added = 0;
    for (const QList<QVariant> &signal : stored)
        added += signal.at(0).value<qsizetype>();
    QCOMPARE(added, distinct);
    QCOMPARE(sqlRows(history.path(), QStringLiteral("SELECT count(*) FROM spots")),
             QStringList{QString::number(distinct)});
    // The first source to bring a spot is the one kept.
    QVERIFY(
        sqlRows(history.path(),
                QStringLiteral("SELECT count(*) FROM spots WHERE source = %1").arg(sources.first()))
            .first()
            .toInt() >= fetches.first());
}

void HistoryStoreTest::receiverSourcesKeptInThePendingFile()
{
    QTemporaryDir folder;
    QList<HistorySpot> spots = fixtureSpots(3);
    const QList<SpotSource> sources = {SpotSource::Wsjtx, SpotSource::AllWspr, SpotSource::Pskr};
    for (qsizetype i = 0; i < spots.size(); ++i)
        spots[i].source = sources.at(i);
    const QString path = folder.filePath(QStringLiteral("pending.tsv"));
    QCOMPARE(HistoryPending::write(path, spots), QString());
    QString failure;
    const QList<HistorySpot> kept = HistoryPending::read(path, &failure);
    QCOMPARE(failure, QString());
    QCOMPARE(kept.size(), 3);
    for (qsizetype i = 0; i < kept.size(); ++i)
        QCOMPARE(kept.at(i).source, sources.at(i));
}

void HistoryStoreTest::scanReadsBackWhatWasStored()
{
    // Texts long and short in turn (a reader that reuses its buffers must not keep a tail),
    // empty, and not ASCII.
    QTemporaryDir folder;
    HistoryStore store;
    QCOMPARE(store.open(folder.filePath(HistoryStore::fileName())), QString());
    QList<HistorySpot> spots = fixtureSpots(6);
    spots[0].txSign = QStringLiteral("Q1ABCDEFG/P");
    spots[1].txSign = QStringLiteral("Q2");
    spots[2].rxLoc = QString();
    spots[3].rxSign = QStringLiteral("Ö1ÄB");
    spots[4].txLoc = QStringLiteral("JO01xx");
    QCOMPARE(store.store(spots).added, spots.size());
    QList<HistorySpot> read;
    // The callback returns true for each spot, since the scan is expected to deliver all six. The
    // time range runs from 0 to the largest qint64 so that it leaves nothing out.
    QCOMPARE(store.scan(std::nullopt, 0, std::numeric_limits<qint64>::max(),
                        [&read](const HistorySpot &spot) {
                            read << spot;
                            return true;
                        }),
             QString());
    QCOMPARE(read.size(), spots.size());
    // Just the four texts and the time are compared. A null and an empty QString join to the same
    // text, so the emptied rxLoc matches whichever of the two comes back.
    const auto texts = [](const HistorySpot &spot) {
        return QStringList{spot.txSign, spot.txLoc, spot.rxSign, spot.rxLoc,
                           QString::number(spot.time)};
    };
    QStringList expected;
    QStringList got;
    for (const HistorySpot &spot : std::as_const(spots))
        expected << texts(spot).join(QLatin1Char('|'));
    for (const HistorySpot &spot : std::as_const(read))
        got << texts(spot).join(QLatin1Char('|'));
    // Both lists are sorted because the order of the scan is not part of what is checked here.
    expected.sort();
    got.sort();
    QCOMPARE(got, expected);
}

void HistoryStoreTest::schemaVersionStored()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(HistoryStore::fileName());
    HistoryStore store;
    QCOMPARE(store.open(path), QString());
    // The query goes through a second connection while the store still has the file open, so it
    // reads what was really written and not a value the store remembers.
    QCOMPARE(sqlRows(path, QStringLiteral("PRAGMA user_version")),
             QStringList{QString::number(HistoryStore::SchemaVersion)});
    QCOMPARE(sqlRows(path, QStringLiteral("PRAGMA journal_mode")), QStringList{"wal"});
    // Opened again, the file is taken as it is.
    store.close();
    QCOMPARE(store.open(path), QString());
    QCOMPARE(store.count(), 0);
}

// A file of the first schema (no order of storing): brought up with its spots as they were,
// counted as stored before the numbering; the next fetch's spots get the first number.
void HistoryStoreTest::fileOfTheFirstSchemaKeepsItsSpots()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(HistoryStore::fileName());
    for (const char *sql :
         {"CREATE TABLE spots (time INTEGER NOT NULL, tx_sign TEXT NOT NULL, tx_loc TEXT NOT "
          "NULL, rx_sign TEXT NOT NULL, rx_loc TEXT NOT NULL, frequency INTEGER NOT NULL, band "
          "INTEGER NOT NULL, snr INTEGER NOT NULL, drift INTEGER NOT NULL, power INTEGER NOT "
          "NULL, distance INTEGER NOT NULL, source INTEGER NOT NULL, PRIMARY KEY (time, "
          "tx_sign, rx_sign, band)) WITHOUT ROWID",
          "INSERT INTO spots VALUES (1714521600, 'Q1A', 'JO01', 'K9X', 'EN52', 14097100, 14, "
          "-5, 0, 37, 6500, 0)",
          "PRAGMA user_version = 1"})
        sqlRows(path, QLatin1String(sql));
    HistoryStore store;
    QCOMPARE(store.open(path), QString());
    QCOMPARE(sqlRows(path, QStringLiteral("PRAGMA user_version")),
             QStringList{QString::number(HistoryStore::SchemaVersion)});
    QCOMPARE(store.store(fixtureSpots(3)).added, 3);
    QCOMPARE(sqlRows(path, QStringLiteral("SELECT tx_sign, distance FROM spots WHERE stored = 0")),
             QStringList{"Q1A|6500"});
    QCOMPARE(sqlRows(path, QStringLiteral("SELECT stored, count(*) FROM spots GROUP BY stored")),
             (QStringList{"0|1", "1|3"}));
    QString failure;
    const HistoryStore::StoredBatch batch =
        store.spotsStoredAfter({}, FixtureStart + 86400, 10, &failure);
    QCOMPARE(failure, QString());
    QCOMPARE(batch.spots.size(), 4);
    QCOMPARE(batch.spots.first().txSign, QStringLiteral("Q1A"));
    QCOMPARE(batch.last.stored, qint64(1));
}

void HistoryStoreTest::newerSchemaRefusedUntouched()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(HistoryStore::fileName());
    QVERIFY(sqlRows(path, QStringLiteral("CREATE TABLE future (x)")).isEmpty());
    sqlRows(path, QStringLiteral("PRAGMA user_version = %1").arg(HistoryStore::SchemaVersion + 1));
    const QByteArray before = fileBytes(path);
    QVERIFY(!before.isEmpty());

    HistoryController history(folder.path(), 30);
    QSignalSpy written(&history, &HistoryController::fileWritten);
    history.storeFetch(fetchOf(fixtureSpots(10)), SpotSource::Wsprnet);
    QTRY_VERIFY(written.size() >= 2);
    const QString error = written.last().at(1).toString();
    QVERIFY2(error.contains(QLatin1String("newer Spotmira")) &&
                 error.contains(QStringLiteral("schema %1").arg(HistoryStore::SchemaVersion + 1)),
             qPrintable(error));
    // The reason tells once that the history is off.
    QCOMPARE(error.count(QLatin1String("history off")), 1);
    QCOMPARE(fileBytes(path), before);
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
}

void HistoryStoreTest::chartQueriesUseIndexes_data()
{
    QTest::addColumn<int>("subject");
    QTest::addColumn<QString>("index");
    QTest::newRow("call as transmitter") << int(HistorySubject::Transmitter) << "spots_tx";
    QTest::newRow("call as reporter") << int(HistorySubject::Reporter) << "spots_rx";
    QTest::newRow("band") << int(HistorySubject::Band) << "spots_band";
}

void HistoryStoreTest::chartQueriesUseIndexes()
{
    QFETCH(int, subject);
    QFETCH(QString, index);
    QTemporaryDir folder;
    const QString path = folder.filePath(HistoryStore::fileName());
    {
        // The inner block closes the store before ANALYZE and the plans run on other connections.
        HistoryStore store;
        QCOMPARE(store.open(path), QString());
        QList<HistorySpot> spots = fixtureSpots(3000);
        QCOMPARE(store.store(spots).added, 3000);
    }
    // ANALYZE gives the planner statistics on the 3000 spots, so the plans below are chosen from
    // real figures and not from its defaults for an unmeasured table.
    sqlRows(path, QStringLiteral("ANALYZE"));
    for (QString statement : HistoryStore::chartStatements(HistorySubject(subject))) {
        // sqlRows binds no parameters, so the values are written into the text: the band as a
        // number, a call in quotes. A quoted band could be compared as text and change the plan.
        statement.replace(QLatin1String("?1"), subject == int(HistorySubject::Band)
                                                   ? QStringLiteral("14")
                                                   : QStringLiteral("'Q0TX1'"));
        statement.replace(QLatin1String("?2"), QString::number(FixtureStart));
        statement.replace(QLatin1String("?3"), QString::number(FixtureStart + 7 * 86400));
        const QStringList plan = sqlRows(path, QStringLiteral("EXPLAIN QUERY PLAN ") + statement);
        QVERIFY(!plan.isEmpty());
        const QString text = plan.join(QLatin1Char('\n'));
        // SCAN means that the whole table is read. It is ruled out for the complete plan, because
        // a statement with several parts could search in one and scan in another.
        QVERIFY2(!text.contains(QLatin1String("SCAN spots")), qPrintable(text));
        QVERIFY2(
            text.contains(QStringLiteral("SEARCH spots USING INDEX %1 (").arg(index)) ||
                text.contains(QStringLiteral("SEARCH spots USING COVERING INDEX %1 (").arg(index)),
            qPrintable(text));
    }
    // Pruning goes by the key's time.
    const QString plan =
        sqlRows(path, QStringLiteral("EXPLAIN QUERY PLAN SELECT time FROM spots WHERE time < 5"))
            .join(QLatin1Char('\n'));
    QVERIFY2(plan.contains(QLatin1String("SEARCH spots USING")), qPrintable(plan));
}

void HistoryStoreTest::retentionPrunes()
{
    QTemporaryDir folder;
    // Three batches' worth of old spots, 12,000 over about two days, and newer ones.
    const QList<HistorySpot> old = fixtureSpots(12000, FixtureStart);
    const QList<HistorySpot> fresh = fixtureSpots(500, FixtureStart + 20 * 86400, 1);
    {
        HistoryStore store;
        QCOMPARE(store.open(folder.filePath(HistoryStore::fileName())), QString());
        QCOMPARE(store.store(old + fresh).added, 12500);
    }
    const qint64 now = FixtureStart + 25 * 86400;
    HistoryController history(folder.path(), 10);
    history.setNow([now] { return now; });
    // The start-up pruning counted from the real clock, which keeps nothing this old.
    QTRY_COMPARE(sqlRows(history.path(), QStringLiteral("SELECT count(*) FROM spots")),
                 QStringList{"0"});

    QSignalSpy stored(&history, &HistoryController::stored);
    history.storeFetch(fetchOf(old + fresh), SpotSource::Wsprnet);
    QTRY_COMPARE(stored.size(), 1);
    history.prune();
    QTRY_COMPARE(sqlRows(history.path(), QStringLiteral("SELECT count(*) FROM spots")),
                 QStringList{"500"});
    QCOMPARE(
        sqlRows(history.path(),
                QStringLiteral("SELECT count(*) FROM spots WHERE time < %1").arg(now - 10 * 86400)),
        QStringList{"0"});
}

void HistoryStoreTest::noDaysKeepsNothing()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(HistoryStore::fileName());
    {
        HistoryStore store;
        QCOMPARE(store.open(path), QString());
        QCOMPARE(store.store(fixtureSpots(50)).added, 50);
    }
    HistoryController history(folder.path(), 0);
    QSignalSpy written(&history, &HistoryController::fileWritten);
    history.storeFetch(fetchOf(fixtureSpots(80)), SpotSource::Wsprnet);
    QSignalSpy charts(&history, &HistoryController::chartsReady);
    history.requestCharts({});
    QTRY_COMPARE(charts.size(), 1);
    QCOMPARE(sqlRows(path, QStringLiteral("SELECT count(*) FROM spots")), QStringList{"0"});
    QCOMPARE(written.size(), 0);

    // Without a fetch to keep, no file is made.
    QTemporaryDir empty;
    HistoryController none(empty.path(), 30);
    QSignalSpy noCharts(&none, &HistoryController::chartsReady);
    none.requestCharts({});
    QTRY_COMPARE(noCharts.size(), 1);
    QVERIFY(noCharts.first().at(0).value<HistoryCharts>().isEmpty());
    QVERIFY(QDir(empty.path()).isEmpty());
}

void HistoryStoreTest::unwritableFileReported_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("read-only folder") << int(ScratchMount::Kind::ReadOnly);
    QTest::newRow("full disk") << int(ScratchMount::Kind::Full);
}

void HistoryStoreTest::unwritableFileReported()
{
    QFETCH(int, kind);
    QTemporaryDir base;
    const QString folder = base.filePath(QStringLiteral("data"));
    QDir().mkpath(folder);
    const QList<HistorySpot> spots = fixtureSpots(200);
    if (kind == int(ScratchMount::Kind::ReadOnly)) {
        // A file with spots already in it, then the folder turns read-only.
        HistoryStore store;
        QCOMPARE(store.open(QDir(folder).filePath(HistoryStore::fileName())), QString());
        QCOMPARE(store.store(spots.first(100)).added, 100);
    }
    auto mount = std::make_unique<ScratchMount>(folder, ScratchMount::Kind(kind));
    if (!mount->isMounted())
        QSKIP("mounting needs root");

    HistoryController history(folder, 30);
    QSignalSpy written(&history, &HistoryController::fileWritten);
    QSignalSpy stored(&history, &HistoryController::stored);
    history.storeFetch(fetchOf(spots), SpotSource::Wsprnet);
    QTRY_VERIFY(!written.isEmpty() &&
                written.last().at(1).toString().endsWith(QLatin1String("; history off")));
    QCOMPARE(stored.size(), 0);
    // The charts say why there are none; nothing waits or crashes.
    QSignalSpy charts(&history, &HistoryController::chartsReady);
    history.requestCharts({});
    QTRY_COMPARE(charts.size(), 1);
    QVERIFY(!charts.first().at(0).value<HistoryCharts>().failure.isEmpty());

    // With the fault gone the next fetch is kept, and so is everything before it.
    mount.reset();
    written.clear();
    history.storeFetch(fetchOf(spots), SpotSource::Wsprnet);
    QTRY_COMPARE(stored.size(), 1);
    QCOMPARE(written.last().at(1).toString(), QString());
    QCOMPARE(sqlRows(history.path(), QStringLiteral("SELECT count(*) FROM spots")),
             QStringList{"200"});
}

void HistoryStoreTest::corruptFileReportedUntouched()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(HistoryStore::fileName());
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
    }
    const QByteArray before = fileBytes(path);
    HistoryController history(folder.path(), 30);
    QSignalSpy written(&history, &HistoryController::fileWritten);
    history.storeFetch(fetchOf(fixtureSpots(20)), SpotSource::Wsprnet);
    QTRY_VERIFY(written.size() >= 2);
    QVERIFY2(written.last().at(1).toString().contains(QLatin1String("not a database")),
             qPrintable(written.last().at(1).toString()));
    QCOMPARE(fileBytes(path), before);
}

void HistoryStoreTest::openWaitsForAnotherCopysWrite()
{
    // Another copy is writing the new file, still in the rollback journal, while this one
    // opens it (two copies starting together): turning it to WAL must wait for that
    // transaction to end, not fail at once.
    QTemporaryDir folder;
    const QString path = folder.filePath(HistoryStore::fileName());
    sqlite3 *reader = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &reader), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first change. The table
    // is created before it in a transaction of its own, so the file already has content in
    // rollback mode.
    QCOMPARE(
        sqlite3_exec(reader, "CREATE TABLE other (x); BEGIN IMMEDIATE;", nullptr, nullptr, nullptr),
        SQLITE_OK);
    QString failure = QStringLiteral("not run");
    // The open runs on a thread of its own because it blocks, while the COMMIT that frees it has
    // to come from this one.
    std::unique_ptr<QThread> opener(QThread::create([&] {
        HistoryStore store;
        failure = store.open(path);
    }));
    opener->start();
    // While that transaction lasts the open can only wait (or, wrongly, fail at once).
    QVERIFY2(!opener->wait(QDeadlineTimer(300)), qPrintable(failure));
    QCOMPARE(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(reader);
    // The wait has to outlast the store's own busy timeout; with a shorter one a slow but correct
    // open would count as a failure. The error text is compared after the thread has ended.
    QVERIFY(opener->wait(QDeadlineTimer(HistoryStore::BusyTimeoutMs * 2)));
    QCOMPARE(failure, QString());
    QCOMPARE(sqlRows(path, QStringLiteral("PRAGMA journal_mode")), QStringList{"wal"});
}

void HistoryStoreTest::twoProcessesWriteAtOnce()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(HistoryStore::fileName());
    constexpr int Fetches = 30;
    constexpr int Size = 400;
    QProcess first;
    QProcess second;
    // The second writes the first's calls too, half its fetches over the first's.
    first.start(writerProgram(), {path, QString::number(Fetches), QString::number(Size),
                                  QStringLiteral("1"), QStringLiteral("0")});
    second.start(writerProgram(), {path, QString::number(Fetches), QString::number(Size),
                                   QStringLiteral("1"), QString::number(Fetches / 2)});
    // The third writer has 2 where the others have 1, and its spots are counted as wholly its own
    // in the total below.
    QProcess third;
    third.start(writerProgram(), {path, QString::number(Fetches), QString::number(Size),
                                  QStringLiteral("2"), QStringLiteral("0")});
    for (QProcess *writer : {&first, &second, &third}) {
        QVERIFY(writer->waitForFinished(120000));
        QVERIFY2(writer->exitCode() == 0, writer->readAllStandardError().constData());
        // Each writer must report all 30 fetches as committed, including those whose spots another
        // process had already stored.
        QCOMPARE(writer->readAllStandardOutput().count("committed"), Fetches);
    }
    // The first two cover fetches 0 to 29 and 15 to 44, together 45 of 400 spots, or 18,000. The
    // third adds 30 times 400, or 12,000, so 30,000 are expected.
    const int expected = (Fetches + Fetches / 2) * Size + Fetches * Size;
    QCOMPARE(sqlRows(path, QStringLiteral("SELECT count(*) FROM spots")),
             QStringList{QString::number(expected)});
    QCOMPARE(sqlRows(path, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
}

void HistoryStoreTest::killedWriterLosesNoCommittedFetch()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(HistoryStore::fileName());
    constexpr int Size = 5000;
    QProcess writer;
    // A thousand fetches are far more than the three waited for, so the writer is still at work
    // when it is killed.
    writer.start(writerProgram(), {path, QStringLiteral("1000"), QString::number(Size),
                                   QStringLiteral("3"), QStringLiteral("0")});
    QVERIFY(writer.waitForStarted());
    QByteArray said;
    // Each retry appends what has arrived since the last, so a line split between two reads is
    // still counted once it is complete.
    QTRY_VERIFY_WITH_TIMEOUT((said += writer.readAllStandardOutput()).count('\n') >= 3, 60000);
    ::kill(pid_t(writer.processId()), SIGKILL);
    QVERIFY(writer.waitForFinished());
    // Lines already in the pipe when the process died still count, as each stands for a fetch that
    // must be in the file.
    said += writer.readAllStandardOutput();
    const int committed = int(said.count("committed"));

    QCOMPARE(sqlRows(path, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
    HistoryStore store;
    QCOMPARE(store.open(path), QString());
    const qint64 count = store.count();
    // Every committed fetch is whole; the one under way is whole or absent.
    QVERIFY2(count == qint64(committed) * Size || count == qint64(committed + 1) * Size,
             qPrintable(QStringLiteral("%1 spots after %2 commits").arg(count).arg(committed)));
    // The total alone could hide a loss in one fetch made up by another. Each fetch has its own
    // day, so counting by day checks them one at a time.
    for (int fetch = 0; fetch < committed; ++fetch) {
        const QStringList inFetch = sqlRows(
            path, QStringLiteral("SELECT count(*) FROM spots WHERE time >= %1 AND time < %2")
                      .arg(FixtureStart + fetch * 86400LL)
                      .arg(FixtureStart + (fetch + 1) * 86400LL));
        QCOMPARE(inFetch, QStringList{QString::number(Size)});
    }
}

void HistoryStoreTest::closeWhileAnotherProgramHoldsTheFile_data()
{
    QTest::addColumn<QByteArray>("hold");
    QTest::newRow("write transaction") << QByteArray("BEGIN EXCLUSIVE;");
    // Not even a reader gets in.
    QTest::newRow("exclusive locking mode")
        << QByteArray("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM spots "
                      "WHERE time < 0;");
}

void HistoryStoreTest::closeWhileAnotherProgramHoldsTheFile()
{
    QFETCH(QByteArray, hold);
    if (!SqliteHolder::isInstalled())
        QSKIP("the sqlite3 shell is not installed (scripts/install-deps.sh installs it)");
    QTemporaryDir folder;
    const QString path = folder.filePath(HistoryStore::fileName());
    {
        HistoryStore store;
        QCOMPARE(store.open(path), QString());
        QCOMPARE(store.store(recentSpots(100, 0)).added, 100);
    }
    auto other = std::make_unique<SqliteHolder>(path, hold);
    QVERIFY(other->isHolding());

    // A write waits for the lock, and gives up as soon as it is told to stop.
    {
        std::atomic_bool stop{false};
        HistoryStore store;
        store.setStop([&stop] { return stop.load(); });
        QString failure = QStringLiteral("not run");
        std::unique_ptr<QThread> writer(QThread::create([&] {
            failure = store.open(path);
            if (failure.isEmpty())
                failure = store.store(recentSpots(10, 3)).failure;
        }));
        writer->start();
        QVERIFY2(!writer->wait(QDeadlineTimer(300)), qPrintable(failure));
        stop = true;
        QVERIFY(writer->wait(QDeadlineTimer(1000)));
        QVERIFY(!failure.isEmpty());
    }

    auto history = std::make_unique<HistoryController>(folder.path(), 30);
    // The openings' look back at start is answered at once, with the file or without it.
    std::atomic_bool lookedBack{false};
    history->withStore([&lookedBack](HistoryStore *) { lookedBack = true; });
    QTRY_VERIFY_WITH_TIMEOUT(lookedBack, 3000);
    QSignalSpy stored(history.get(), &HistoryController::stored);
    history->storeFetch(fetchOf(recentSpots(300, 1)), SpotSource::Wsprnet);
    history->storeFetch(fetchOf(recentSpots(50, 2)), SpotSource::WsprLive);
    // Whether the write waits for the lock by now or has not begun, its spots are kept.
    QElapsedTimer closing;
    closing.start();
    history.reset();
    const qint64 took = closing.elapsed();
    qInfo("closed in %lld ms while another program held the file", took);
    QVERIFY2(took < 2000, qPrintable(QString::number(took)));
    QCOMPARE(stored.size(), 0);

    // What could not be written waits beside the file, whole.
    const QStringList pending = pendingFiles(folder.path());
    QCOMPARE(pending.size(), 1);
    QString failure;
    const QList<HistorySpot> kept =
        HistoryPending::read(folder.filePath(pending.first()), &failure);
    QCOMPARE(failure, QString());
    QCOMPARE(kept.size(), 350);
    QCOMPARE(kept.last().source, SpotSource::WsprLive);
    other.reset();
    QCOMPARE(spotCount(path), 100);

    // The next start writes it in and removes it.
    HistoryController again(folder.path(), 30);
    QSignalSpy storedAgain(&again, &HistoryController::stored);
    QTRY_COMPARE(storedAgain.size(), 1);
    QCOMPARE(storedAgain.first().at(0).value<qsizetype>(), 350);
    QCOMPARE(spotCount(path), 450);
    QVERIFY(pendingFiles(folder.path()).isEmpty());
}

void HistoryStoreTest::folderTurnsReadOnlyDuringARun()
{
    QTemporaryDir base;
    const QString folder = base.filePath(QStringLiteral("data"));
    QDir().mkpath(folder);
    HistoryController history(folder, 30);
    QSignalSpy written(&history, &HistoryController::fileWritten);
    QSignalSpy stored(&history, &HistoryController::stored);
    QSignalSpy charts(&history, &HistoryController::chartsReady);
    history.storeFetch(fetchOf(recentSpots(300, 0)), SpotSource::Wsprnet);
    QTRY_COMPARE(stored.size(), 1);
    history.requestCharts({});
    QTRY_COMPARE(charts.size(), 1);

    // The file, its journal and its shared memory are open when the folder turns read-only.
    auto mount = std::make_unique<ScratchMount>(folder, ScratchMount::Kind::ReadOnly);
    if (!mount->isMounted())
        QSKIP("mounting needs root");
    const QString off = QStringLiteral("the data folder is read-only; history off");
    history.storeFetch(fetchOf(recentSpots(300, 1)), SpotSource::Wsprnet);
    QTRY_VERIFY(!written.isEmpty() && written.last().at(1).toString() == off);
    QCOMPARE(stored.size(), 1);
    history.requestCharts({});
    QTRY_COMPARE(charts.size(), 2);
    QVERIFY(
        charts.last().at(0).value<HistoryCharts>().failure.contains(QLatin1String("read-only")));
    history.prune();
    std::atomic_bool read{false};
    std::atomic_bool withFile{true};
    history.withStore([&](HistoryStore *store) {
        withFile = store != nullptr;
        read = true;
    });
    QTRY_VERIFY(read);
    QVERIFY(!withFile);

    // Nothing of the history holds the folder, so it can come back; the next fetch then
    // writes the spots held back and its own.
    mount->unmount();
    QVERIFY(!isOnReadOnlyMount(folder));
    written.clear();
    history.storeFetch(fetchOf(recentSpots(300, 2)), SpotSource::Wsprnet);
    QTRY_COMPARE(stored.size(), 2);
    QCOMPARE(written.last().at(1).toString(), QString());
    QCOMPARE(spotCount(history.path()), 900);
}

void HistoryStoreTest::fetchesNeverWaitForALongJob_data()
{
    QTest::addColumn<QString>("job");
    QTest::newRow("export to a server that never answers") << QStringLiteral("export");
    QTest::newRow("a replay that takes long") << QStringLiteral("replay");
}

void HistoryStoreTest::fetchesNeverWaitForALongJob()
{
    QFETCH(QString, job);
    SilentServer silent;
    QVERIFY(silent.port() > 0);
    QTemporaryDir folder;
    const QString path = folder.filePath(HistoryStore::fileName());
    {
        HistoryStore store;
        QCOMPARE(store.open(path), QString());
        QCOMPARE(store.store(recentSpots(100, 0)).added, 100);
    }
    auto history = std::make_unique<HistoryController>(folder.path(), 30);
    QSignalSpy exported(history.get(), &HistoryController::exportFinished);
    std::atomic_bool replaying{false};
    if (job == QLatin1String("export")) {
        history->exportTo(QStringLiteral("http://127.0.0.1:%1/").arg(silent.port()));
        QTRY_VERIFY(silent.callers() > 0);
    } else {
        // Reads until the history closes.
        history->withStore([&replaying](HistoryStore *store, const std::atomic_bool &cancelled) {
            replaying = store != nullptr;
            while (!cancelled)
                store->count();
        });
        QTRY_VERIFY(replaying);
    }

    QSignalSpy stored(history.get(), &HistoryController::stored);
    for (int fetch = 1; fetch <= 3; ++fetch) {
        history->storeFetch(fetchOf(recentSpots(200, fetch)), SpotSource::Wsprnet);
        QTRY_COMPARE(stored.size(), fetch);
    }
    QCOMPARE(spotCount(path), 700);
    QVERIFY(exported.isEmpty());

    QElapsedTimer closing;
    closing.start();
    history.reset();
    const qint64 took = closing.elapsed();
    qInfo("closed in %lld ms during the %s", took, qPrintable(job));
    QVERIFY2(took < 2000, qPrintable(QString::number(took)));
    QVERIFY(pendingFiles(folder.path()).isEmpty());
}

void HistoryStoreTest::fetchStoredWhileAReplayAnExportAndAPruneRun()
{
    SilentServer silent;
    QVERIFY(silent.port() > 0);
    QTemporaryDir folder;
    const QString path = folder.filePath(HistoryStore::fileName());
    // A backlog of two months past a 30-day retention: a prune of it takes many steps.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 oldEnd = now - 40 * 86400;
    {
        HistoryStore store;
        QCOMPARE(store.open(path), QString());
        QCOMPARE(store.store(fixtureSpots(150000, now - 90 * 86400)).added, 150000);
        QCOMPARE(store.store(recentSpots(100, 0)).added, 100);
    }
    const auto oldSpots = [&path, oldEnd] {
        return sqlRows(path,
                       QStringLiteral("SELECT count(*) FROM spots WHERE time < %1").arg(oldEnd))
            .value(0)
            .toLongLong();
    };
    auto history = std::make_unique<HistoryController>(folder.path(), 3650);
    QSignalSpy stored(history.get(), &HistoryController::stored);
    QSignalSpy exported(history.get(), &HistoryController::exportFinished);
    history->storeFetch(fetchOf(recentSpots(200, 1)), SpotSource::Wsprnet);
    QTRY_COMPARE(stored.size(), 1);

    // The export sends to a server that never answers; the replay holds a read transaction
    // open and reads on until the history closes.
    history->exportTo(QStringLiteral("http://127.0.0.1:%1/").arg(silent.port()));
    QTRY_VERIFY(silent.callers() > 0);
    std::atomic_bool replaying{false};
    history->withStore([&replaying](HistoryStore *store, const std::atomic_bool &cancelled) {
        store->select(QStringLiteral("SELECT time FROM spots"), {},
                      [&replaying, &cancelled](sqlite3_stmt *) {
                          replaying = true;
                          return !cancelled.load();
                      });
    });
    QTRY_VERIFY(replaying);
    history->setRetentionDays(30);
    QTRY_VERIFY(oldSpots() < 150000);

    // A fetch is stored while the prune is still under way (it waits for one step at most),
    // and the next ones beside the replay and the export.
    history->storeFetch(fetchOf(recentSpots(200, 2)), SpotSource::Wsprnet);
    QTRY_COMPARE(stored.size(), 2);
    QVERIFY2(oldSpots() > 0, "the store waited for the whole prune");
    for (int fetch = 3; fetch <= 4; ++fetch) {
        history->storeFetch(fetchOf(recentSpots(200, fetch)), SpotSource::Wsprnet);
        QTRY_COMPARE(stored.size(), fetch);
    }
    QVERIFY(replaying);
    QVERIFY(exported.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(oldSpots(), 0, 60000);
    QCOMPARE(spotCount(path), 900);
    history.reset();
    QVERIFY(pendingFiles(folder.path()).isEmpty());
}

void HistoryStoreTest::retentionCatchesUpAFileDaysPastIt()
{
    // A program off for a week: its file's oldest spots are days past the 10-day retention.
    QTemporaryDir folder;
    const QString path = folder.filePath(HistoryStore::fileName());
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    {
        HistoryStore store;
        QCOMPARE(store.open(path), QString());
        QCOMPARE(store.store(fixtureSpots(30000, now - 17 * 86400)).added, 30000);
        QCOMPARE(store.store(recentSpots(300, 1)).added, 300);
    }
    HistoryController history(folder.path(), 10);
    QTRY_COMPARE_WITH_TIMEOUT(
        sqlRows(path, QStringLiteral("SELECT count(*) FROM spots WHERE time < %1")
                          .arg(now - 10 * 86400 - 60)),
        QStringList{"0"}, 30000);
    QCOMPARE(
        sqlRows(path,
                QStringLiteral("SELECT count(*) FROM spots WHERE time >= %1").arg(now - 86400)),
        QStringList{"300"});
}

void HistoryStoreTest::cancelledPruneLeavesTheRestForNextTime()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(HistoryStore::fileName());
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    {
        HistoryStore store;
        QCOMPARE(store.open(path), QString());
        QCOMPARE(store.store(fixtureSpots(150000, now - 90 * 86400)).added, 150000);
    }
    auto history = std::make_unique<HistoryController>(folder.path(), 30);
    // The start's prune is under way; the close stops it between two steps.
    QTRY_VERIFY(spotCount(path) < 150000);
    QElapsedTimer closing;
    closing.start();
    history.reset();
    QVERIFY2(closing.elapsed() < 2000, qPrintable(QString::number(closing.elapsed())));
    const qint64 left = spotCount(path);
    QVERIFY2(left > 0, "the prune ran to its end before the close");
    // Another copy writes at once: no transaction was left open.
    HistoryStore other;
    other.setBusyTimeout(0);
    QCOMPARE(other.open(path), QString());
    QCOMPARE(other.store(recentSpots(10, 3)).failure, QString());
    // The next start goes on from there.
    history = std::make_unique<HistoryController>(folder.path(), 30);
    QTRY_COMPARE_WITH_TIMEOUT(spotCount(path), 10, 60000);
}

void HistoryStoreTest::lookBackReadsOnlyTheWindowsPassingSpots_data()
{
    QTest::addColumn<int>("vhfMinKm");
    QTest::addColumn<int>("vhfMaxKm");
    QTest::addColumn<int>("farKm");
    QTest::addColumn<int>("minSnr");
    QTest::addColumn<QStringList>("read");
    // Spots "<call>": 20 m 2,500 km (A) and 1,500 km (B), 6 m 1,200 km (C), 3,000 km (D) and
    // 200 km (E), 2 m 800 km at -25 dB (F); the same as A but before the window (OLD), and
    // after its end (NEW).
    QTest::newRow("defaults") << 300 << 2000 << 2000 << -99 << QStringList{"A", "C", "F"};
    QTest::newRow("far from 1,000 km")
        << 300 << 2000 << 1000 << -99 << QStringList{"A", "B", "C", "F"};
    QTest::newRow("maximum below minimum: open upwards")
        << 1000 << 500 << 2000 << -99 << QStringList{"A", "C", "D"};
    QTest::newRow("SNR from -20 dB") << 300 << 2000 << 2000 << -20 << QStringList{"A", "C"};
}

void HistoryStoreTest::lookBackReadsOnlyTheWindowsPassingSpots()
{
    QFETCH(int, vhfMinKm);
    QFETCH(int, vhfMaxKm);
    QFETCH(int, farKm);
    QFETCH(int, minSnr);
    QFETCH(QStringList, read);
    QTemporaryDir folder;
    HistoryStore store;
    QCOMPARE(store.open(folder.filePath(HistoryStore::fileName())), QString());
    const qint64 from = FixtureStart + 3600;
    const qint64 to = from + 30 * 60;
    const auto spot = [](const char *call, qint64 time, qint64 hertz, int km, int snr) {
        HistorySpot made;
        made.time = time;
        made.txSign = QLatin1String(call);
        made.txLoc = QStringLiteral("JO01");
        made.rxSign = QStringLiteral("Q1RX");
        made.rxLoc = QStringLiteral("FN42");
        made.hertz = hertz;
        made.band = HistoryBand::codeOf(hertz);
        made.snr = snr;
        made.distance = km;
        return made;
    };
    QCOMPARE(
        store
            .store(
                {spot("A", from, 14097100, 2500, -10), spot("B", from + 60, 14097100, 1500, 0),
                 spot("C", from + 120, 50294500, 1200, -5),
                 spot("D", from + 180, 50294500, 3000, -5),
                 spot("E", from + 240, 50294500, 200, -5), spot("F", to - 60, 144490000, 800, -25),
                 spot("OLD", from - 60, 14097100, 2500, -10), spot("NEW", to, 14097100, 2500, -10)})
            .added,
        8);
    HistoryStore::PathFilter filter;
    filter.vhfHertz = 50000000;
    filter.vhfMinKm = vhfMinKm;
    filter.vhfMaxKm = vhfMaxKm;
    filter.farKm = farKm;
    if (minSnr > -99)
        filter.minSnr = minSnr;
    QStringList calls;
    QCOMPARE(store.scanPaths(from, to, filter,
                             [&calls](const HistorySpot &each) {
                                 calls << each.txSign;
                                 return true;
                             }),
             QString());
    QCOMPARE(calls, read);
}

// No widgets are used, so a core application is enough. It is still needed for the event loop that
// delivers the controller's signals and for applicationDirPath.
QTEST_GUILESS_MAIN(HistoryStoreTest)
#include "tst_history_store.moc"
