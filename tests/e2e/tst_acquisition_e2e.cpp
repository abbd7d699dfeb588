// Closing the built program while it waits on the network, on a message or on a history
// file another program holds: it exits at once, with its closing steps done and nothing
// after them.
#include "history/history_store.h"
#include "net/http_client.h"
#include "support/program_under_test.h"
#include "support/read_bytes.h"
#include "support/sqlite_holder.h"
#include "support/standin_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

// Splitting leaves an empty piece after the final newline, which is dropped here along with blank
// lines, and trimming removes the "\r" of each line end. So last() is the last line actually
// written and size() counts real lines only.
QList<QByteArray> logLines(const QString &path)
{
    QList<QByteArray> lines;
    for (const QByteArray &line : readBytes(path).split('\n')) {
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    return lines;
}

} // namespace

class TestAcquisitionEndToEnd : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<StandinServer> m_server;
    QTemporaryDir m_home;
    QTemporaryDir m_programs;
    QString m_program;

    // Spotmira in `folder`, against the stand-in, with its own settings and configuration.
    std::unique_ptr<QProcess> start(const QString &folder, const QStringList &arguments)
    {
        QFile config(m_home.filePath(QStringLiteral("spotmira.ini")));
        if (!config.open(QIODevice::WriteOnly))
            return {};
        config.write("[General]\nWsprnetHost=" + m_server->host().toLatin1() +
                     "\nEchoServiceAddress=" + m_server->url(QStringLiteral("/")).toLatin1() +
                     "\nRelayHost=relay.example.com\nRelayDomainWord=relay\n");
        // Closing flushes the buffered text to disk before the child process can read it.
        config.close();
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SPOTMIRA_CONFIG"), config.fileName());
        // The same folder as settingsFolder(), which lets a test seed the program's settings
        // before the start and read them after the exit.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settingsFolder());
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(folder);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(m_program, arguments);
        // Null when the program could not be started. On success the caller owns the process, and
        // QProcess kills a child that still runs when it is destroyed, so a test that fails early
        // leaves none behind.
        return process->waitForStarted() ? std::move(process) : nullptr;
    }

    QString settingsFolder() const { return m_home.filePath(QStringLiteral("config")); }
    QString settingsFile() const { return settingsFolder() + QStringLiteral("/Harnok.ini"); }

    // Sends the signal and waits for the exit; the time it took in ms, or -1.
    static qint64 terminate(QProcess &process)
    {
        QElapsedTimer timer;
        timer.start();
        ::kill(pid_t(process.processId()), SIGTERM);
        // A process killed by the signal itself reports CrashExit, so it gives -1 just as a
        // non-zero exit code or a 20 s timeout does. Callers therefore check for >= 0 before they
        // compare the time with a limit.
        if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            return -1;
        return timer.elapsed();
    }

private slots:
    void initTestCase()
    {
        HttpClient::initialiseLibrary();
        m_server = std::make_unique<StandinServer>();
        QVERIFY(m_server->isRunning());
        // The folder behind this path is a member because QTemporaryDir deletes its folder when
        // destroyed, and every test starts the program from it.
        m_program = programUnderTest(m_programs.path());
        QVERIFY(!m_program.isEmpty());
    }

    // Qt Test runs this before each test function. Without it, saved settings, counted requests or
    // a hanging path would carry over, and checks such as "three requests" or "no request" would
    // depend on the order of the tests.
    void init()
    {
        QDir(settingsFolder()).removeRecursively();
        m_server->clearRequests();
        m_server->set(QStringLiteral("hang"), QString());
    }

    void closeDuringAHangingListingIsPrompt()
    {
        // Set before the start, since the program asks for the listing while starting up.
        m_server->set(QStringLiteral("hang"), QStringLiteral("/olddb"));
        QTemporaryDir dir;
        auto spotmira =
            start(dir.path(), {QStringLiteral("/mycall=q1abc"), QStringLiteral("/log")});
        QVERIFY(spotmira);
        // The listing request has reached the server, which holds it.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requestPaths().size(), 3, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(catchesSignal(spotmira->processId(), SIGTERM), 20000);

        const qint64 took = terminate(*spotmira);
        QVERIFY(took >= 0);
        // The 20 s in terminate() only stops a stuck run; this limit is what tests promptness. A
        // close that waited for the held reply would exceed it.
        QVERIFY2(took < 2000, qPrintable(QString::number(took)));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("Q1ABC-spots.txt"))));
        // init() removed the settings folder, so the key can only have been saved by this run.
        QVERIFY(
            QSettings(settingsFile(), QSettings::IniFormat).contains(QStringLiteral("WSPRBand1")));
        QVERIFY(
            logLines(dir.filePath(QStringLiteral("WSPRLog1.txt"))).last().endsWith("1: CLOSING"));
    }

    void closeWhileAMessageIsOpenRunsNothingAfterClosing()
    {
        // A relay account past its ration: the start-up opens its notice and waits there.
        QVERIFY(QDir().mkpath(settingsFolder()));
        {
            // The inner block ends the QSettings object, whose destructor writes the values to the
            // file before the program reads it.
            QSettings settings(settingsFile(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("WSPRRunCount1"), QStringLiteral("3"));
            settings.setValue(QStringLiteral("WSPREmailsCount"), QStringLiteral("51"));
            settings.setValue(QStringLiteral("WSPREmail1"), QStringLiteral("op@example.net"));
            // The same host as RelayHost in the configuration that start() writes.
            settings.setValue(QStringLiteral("VAVIDAZOHost1"), QStringLiteral("relay.example.com"));
        }
        QTemporaryDir dir;
        auto spotmira =
            start(dir.path(), {QStringLiteral("/mycall=q1abc"), QStringLiteral("/log")});
        QVERIFY(spotmira);
        QTRY_VERIFY_WITH_TIMEOUT(catchesSignal(spotmira->processId(), SIGTERM), 20000);
        // Held at the notice: for two seconds nothing is asked and the program stays.
        QVERIFY(!QTest::qWaitFor(
            [&] {
                // Either event ends the wait early with true, which the negation turns into a
                // failure. Passing takes the full two seconds.
                return !m_server->requestPaths().isEmpty() ||
                       spotmira->state() != QProcess::Running;
            },
            2000));

        QVERIFY(terminate(*spotmira) >= 0);
        const QList<QByteArray> lines = logLines(dir.filePath(QStringLiteral("WSPRLog1.txt")));
        QVERIFY(!lines.isEmpty());
        QVERIFY(lines.last().endsWith("1: CLOSING"));
        // CLOSING is the whole log: not even the command line, which /log otherwise records first,
        // was written before the notice.
        QCOMPARE(lines.size(), 1);
        // The start-up went no further: no request, no report file.
        QVERIFY(m_server->requestPaths().isEmpty());
        QVERIFY(QDir(dir.path()).entryList({QStringLiteral("WSPRRep*")}).isEmpty());
    }

    void closeWhileAnotherProgramHoldsTheHistory()
    {
        if (!SqliteHolder::isInstalled())
            QSKIP("the sqlite3 shell is not installed (scripts/install-deps.sh installs it)");
        QVERIFY(QDir().mkpath(settingsFolder()));
        // The temporary QSettings is destroyed at the end of the statement, so the value is on
        // disk before the program starts.
        QSettings(settingsFile(), QSettings::IniFormat)
            .setValue(QStringLiteral("WSPRHistoryDays1"), QStringLiteral("36500"));
        QTemporaryDir dir;
        const QString history = dir.filePath(HistoryStore::fileName());
        {
            // Makes sure there is a valid history file to lock. The block ends the store before
            // the holder opens the file, so the test's own connection is not in the way.
            HistoryStore store;
            QCOMPARE(store.open(history), QString());
        }
        // An exclusive SQLite transaction keeps other connections from writing until it ends. The
        // pointer lets the test release the lock midway with reset().
        auto holder = std::make_unique<SqliteHolder>(history, "BEGIN EXCLUSIVE;");
        QVERIFY(holder->isHolding());
        auto spotmira =
            start(dir.path(), {QStringLiteral("/mycall=q1abc"), QStringLiteral("/log")});
        QVERIFY(spotmira);
        // The listing's spots have gone to the history, which waits for the file.
        const QString log = dir.filePath(QStringLiteral("WSPRLog1.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(readBytes(log).contains("Get-HTTP result"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(catchesSignal(spotmira->processId(), SIGTERM), 20000);

        const qint64 took = terminate(*spotmira);
        qInfo("closed in %lld ms while another program held the history", took);
        QVERIFY(took >= 0);
        QVERIFY2(took < 2000, qPrintable(QString::number(took)));
        const QStringList pending = {QStringLiteral("Spotmira-history-pending-*.tsv")};
        // Spots that could not reach the locked history are kept in exactly one pending file at
        // the close.
        QCOMPARE(QDir(dir.path()).entryList(pending).size(), 1);
        QVERIFY(logLines(log).last().endsWith("1: CLOSING"));

        // Let go, and started again with no listing coming: the kept spots are written in.
        holder.reset();
        // With the listing held back, the second run receives no new spots, so those counted below
        // can only come from the pending file.
        m_server->set(QStringLiteral("hang"), QStringLiteral("/olddb"));
        spotmira = start(dir.path(), {QStringLiteral("/mycall=q1abc"), QStringLiteral("/log")});
        QVERIFY(spotmira);
        // Opens the file afresh on each try, so the test does not keep it open while the program
        // writes. A failed open gives -1, which never equals the expected count, and the wait goes
        // on.
        const auto count = [&history] {
            HistoryStore store;
            return store.open(history).isEmpty() ? store.count() : -1;
        };
        QTRY_COMPARE_WITH_TIMEOUT(count(), qint64(3), 20000);
        // Waited for separately, since the spots may be in the history a moment before the pending
        // file is removed.
        QTRY_VERIFY(QDir(dir.path()).entryList(pending).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(catchesSignal(spotmira->processId(), SIGTERM), 20000);
        QVERIFY(terminate(*spotmira) >= 0);
    }
};

// No GUI application is needed here, as the program runs in a process of its own. The .moc include
// below is required because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestAcquisitionEndToEnd)
#include "tst_acquisition_e2e.moc"
