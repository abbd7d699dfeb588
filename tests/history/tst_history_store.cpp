// The history store on real SQLite files: each spot kept once, bands from the band table,
// the schema version, index use, retention, and the faults a file meets (full disk,
// read-only folder, corrupt file, newer schema, two writers, a writer killed mid-write).
#include "history/history_controller.h"
#include "history/history_store.h"
#include "history_fixture.h"
#include "support/scratch_mount.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <signal.h>
#include <sqlite3.h>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A statement's answer read through SQLite directly, one text per row and column.
QStringList sqlRows(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    QStringList rows;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) ==
            SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                QStringList cells;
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

QString writerProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/history_writer");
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
    void eachSpotKeptOnce_data();
    void eachSpotKeptOnce();
    void scanReadsBackWhatWasStored();
    void schemaVersionStored();
    void newerSchemaRefusedUntouched();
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
};

void HistoryStoreTest::bandFromTheBandTable_data()
{
    QTest::addColumn<qint64>("hertz");
    QTest::addColumn<int>("code");
    QTest::newRow("2190 m") << qint64(137500) << -1;
    QTest::newRow("630 m") << qint64(475600) << 0;
    QTest::newRow("20 m") << qint64(14097100) << 14;
    QTest::newRow("22 m") << qint64(13553900) << 13;
    QTest::newRow("6 m") << qint64(50294500) << 50;
    QTest::newRow("220 (no wspr.live code)") << qint64(222100000) << 220;
    QTest::newRow("23 cm") << qint64(1296500000) << 1296;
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
    const auto read = historySpotOf(spotLine(spot), SpotSource::WsprLive);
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
    QTest::newRow("reporter grid missing moves the fields")
        << QStringLiteral("2024-05-01 10:00,Q1A,14.0971,-1,0,JO01,+37,5,K9X,100,62,");
    QTest::newRow("frequency text")
        << QStringLiteral("2024-05-01 10:00,Q1A,14.0x71,-1,0,JO01,+37,5,K9X,EN52,100,62,");
    QTest::newRow("snr out of range")
        << QStringLiteral("2024-05-01 10:00,Q1A,14.0971,-300,0,JO01,+37,5,K9X,EN52,100,62,");
}

void HistoryStoreTest::unreadableLinesLeftOut()
{
    QFETCH(QString, line);
    QVERIFY(!historySpotOf(line, SpotSource::Wsprnet));
}

void HistoryStoreTest::compoundCallWithoutGrid()
{
    const auto spot = historySpotOf(
        QStringLiteral("2024-05-01 10:00,Q1A/P,14.097123,-1,0,+37,5.012,K9X,EN52,100,62,"),
        SpotSource::Wsprnet);
    QVERIFY(spot);
    QCOMPARE(spot->txLoc, QString());
    QCOMPARE(spot->power, 37);
    QCOMPARE(spot->hertz, 14097123);
    QCOMPARE(spot->rxLoc, QStringLiteral("EN52"));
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
        history.storeFetch(lines, SpotSource(sources[i]));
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
    QCOMPARE(store.scan(std::nullopt, 0, std::numeric_limits<qint64>::max(),
                        [&read](const HistorySpot &spot) {
                            read << spot;
                            return true;
                        }),
             QString());
    QCOMPARE(read.size(), spots.size());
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
    QCOMPARE(sqlRows(path, QStringLiteral("PRAGMA user_version")),
             QStringList{QString::number(HistoryStore::SchemaVersion)});
    QCOMPARE(sqlRows(path, QStringLiteral("PRAGMA journal_mode")), QStringList{"wal"});
    // Opened again, the file is taken as it is.
    store.close();
    QCOMPARE(store.open(path), QString());
    QCOMPARE(store.count(), 0);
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
    history.storeFetch(spotLines(fixtureSpots(10)), SpotSource::Wsprnet);
    QTRY_VERIFY(written.size() >= 2);
    const QString error = written.last().at(1).toString();
    QVERIFY2(error.contains(QLatin1String("newer Spotmira")) &&
                 error.contains(QLatin1String("schema 2")),
             qPrintable(error));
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
        HistoryStore store;
        QCOMPARE(store.open(path), QString());
        QList<HistorySpot> spots = fixtureSpots(3000);
        QCOMPARE(store.store(spots).added, 3000);
    }
    sqlRows(path, QStringLiteral("ANALYZE"));
    for (QString statement : HistoryStore::chartStatements(HistorySubject(subject))) {
        statement.replace(QLatin1String("?1"), subject == int(HistorySubject::Band)
                                                   ? QStringLiteral("14")
                                                   : QStringLiteral("'Q0TX1'"));
        statement.replace(QLatin1String("?2"), QString::number(FixtureStart));
        statement.replace(QLatin1String("?3"), QString::number(FixtureStart + 7 * 86400));
        const QStringList plan = sqlRows(path, QStringLiteral("EXPLAIN QUERY PLAN ") + statement);
        QVERIFY(!plan.isEmpty());
        const QString text = plan.join(QLatin1Char('\n'));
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
    history.storeFetch(spotLines(old + fresh), SpotSource::Wsprnet);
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
    history.storeFetch(spotLines(fixtureSpots(80)), SpotSource::Wsprnet);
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
    history.storeFetch(spotLines(spots), SpotSource::Wsprnet);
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
    history.storeFetch(spotLines(spots), SpotSource::Wsprnet);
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
    history.storeFetch(spotLines(fixtureSpots(20)), SpotSource::Wsprnet);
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
    QCOMPARE(
        sqlite3_exec(reader, "CREATE TABLE other (x); BEGIN IMMEDIATE;", nullptr, nullptr, nullptr),
        SQLITE_OK);
    QString failure = QStringLiteral("not run");
    std::unique_ptr<QThread> opener(QThread::create([&] {
        HistoryStore store;
        failure = store.open(path);
    }));
    opener->start();
    // While that transaction lasts the open can only wait (or, wrongly, fail at once).
    QVERIFY2(!opener->wait(QDeadlineTimer(300)), qPrintable(failure));
    QCOMPARE(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(reader);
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
    QProcess third;
    third.start(writerProgram(), {path, QString::number(Fetches), QString::number(Size),
                                  QStringLiteral("2"), QStringLiteral("0")});
    for (QProcess *writer : {&first, &second, &third}) {
        QVERIFY(writer->waitForFinished(120000));
        QVERIFY2(writer->exitCode() == 0, writer->readAllStandardError().constData());
        QCOMPARE(writer->readAllStandardOutput().count("committed"), Fetches);
    }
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
    writer.start(writerProgram(), {path, QStringLiteral("1000"), QString::number(Size),
                                   QStringLiteral("3"), QStringLiteral("0")});
    QVERIFY(writer.waitForStarted());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += writer.readAllStandardOutput()).count('\n') >= 3, 60000);
    ::kill(pid_t(writer.processId()), SIGKILL);
    QVERIFY(writer.waitForFinished());
    said += writer.readAllStandardOutput();
    const int committed = int(said.count("committed"));

    QCOMPARE(sqlRows(path, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
    HistoryStore store;
    QCOMPARE(store.open(path), QString());
    const qint64 count = store.count();
    // Every committed fetch is whole; the one under way is whole or absent.
    QVERIFY2(count == qint64(committed) * Size || count == qint64(committed + 1) * Size,
             qPrintable(QStringLiteral("%1 spots after %2 commits").arg(count).arg(committed)));
    for (int fetch = 0; fetch < committed; ++fetch) {
        const QStringList inFetch = sqlRows(
            path, QStringLiteral("SELECT count(*) FROM spots WHERE time >= %1 AND time < %2")
                      .arg(FixtureStart + fetch * 86400LL)
                      .arg(FixtureStart + (fetch + 1) * 86400LL));
        QCOMPARE(inFetch, QStringList{QString::number(Size)});
    }
}

QTEST_GUILESS_MAIN(HistoryStoreTest)
#include "tst_history_store.moc"
