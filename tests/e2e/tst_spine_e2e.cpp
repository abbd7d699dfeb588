// Starts the built programs as processes in a scratch working folder and checks what a
// user sees of them: files, log lines and the exit status.
#include "support/program_under_test.h"
#include "support/scratch_mount.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <vector>

namespace {

// The programs under a name of this test's own, so that others running count no instance.
QString program(const char *name)
{
    // Static, so all calls share one folder that lasts until the test program ends. An ordinary
    // local would delete it on return, before the process could be started from it.
    static QTemporaryDir folder;
    return spotmira::testing::programUnderTest(folder.path(), QLatin1String(name));
}

// A file that cannot be opened reads as empty, which lets the waits below poll a log that does not
// exist yet.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QByteArray> logLines(const QString &path)
{
    // Only the empty piece after the final newline is removed; "\r" and blank lines stay.
    // "a\r\nb\r\n" gives "a\r" and "b\r", so tests can check the line ends. An absent file gives
    // an empty list.
    QList<QByteArray> lines = readBytes(path).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Waits until the log holds a line ending in `text`.
bool waitForLogLine(const QString &path, const QByteArray &text)
{
    return QTest::qWaitFor(
        [&] {
            // The whole log is read again on each try. Trimming drops the "\r", so callers pass
            // the text without a line end.
            for (const QByteArray &line : logLines(path)) {
                if (line.trimmed().endsWith(text))
                    return true;
            }
            return false;
        },
        20000);
}

// Returns without waiting for the process to come up, so callers check waitForStarted()
// themselves.
std::unique_ptr<QProcess> start(const QString &folder, const char *name, const QStringList &args)
{
    auto process = std::make_unique<QProcess>();
    process->setWorkingDirectory(folder);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program(name), args);
    return process;
}

// True only for an exit with code 0 within 20 s. If the signal arrives before its handler is
// installed, the process dies by the default action, which QProcess reports as CrashExit, and the
// result is false.
bool terminate(QProcess &process, int signalNumber = SIGTERM)
{
    ::kill(pid_t(process.processId()), signalNumber);
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

// Every test starts its processes in a temporary folder of its own, because log and spot files
// have fixed names that would clash. Where a test waits for catchesSignal() before terminate(), it
// makes sure that the close runs through the program's handler and not the signal's default
// action.
class TestSpineEndToEnd : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls the function of the same name without "_data" once per row, so each signal
    // gets a fresh folder and process. The casts match the int column that QFETCH reads.
    void closesOnSignalsWritingSpotsAndLog_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void closesOnSignalsWritingSpotsAndLog()
    {
        QFETCH(int, signalNumber);
        QTemporaryDir dir;
        auto spotmira = start(dir.path(), "Spotmira",
                              {QStringLiteral("/mycall=q1abc"), QStringLiteral("/log")});
        QVERIFY(spotmira->waitForStarted());
        const QString log = dir.filePath(QStringLiteral("WSPRLog1.txt"));
        QVERIFY(waitForLogLine(log, "1: CMD  /mycall=q1abc /log"));
        // The log line alone does not show that the handler is in place, so this is waited for as
        // well.
        QTRY_VERIFY_WITH_TIMEOUT(
            spotmira::testing::catchesSignal(spotmira->processId(), signalNumber), 20000);
        QVERIFY(terminate(*spotmira, signalNumber));

        // The call is given in lower case as q1abc, while the file name carries it in capitals.
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("Q1ABC-spots.txt"))));
        const QList<QByteArray> lines = logLines(log);
        // These lines are not trimmed, so the checks also cover the "\r" line ends. CLOSING must
        // be last: nothing may be logged after it.
        QVERIFY(lines.last().endsWith(" 1: CLOSING\r"));
        QVERIFY(lines.first().contains(" 1: CMD  /mycall=q1abc /log\r"));
    }

    void copiesGetInstanceNumbersInTurn()
    {
        QTemporaryDir dir;
        std::vector<std::unique_ptr<QProcess>> copies;
        // Each copy is started only after the one before has logged its number, which makes the
        // order certain: copy 2 must write "2: CMD  /log" into WSPRLog2.txt. All of them keep
        // running until the loop below.
        for (int n = 1; n <= 3; ++n) {
            copies.push_back(start(dir.path(), "Spotmira", {QStringLiteral("/log")}));
            QVERIFY(copies.back()->waitForStarted());
            const QString log = dir.filePath(QStringLiteral("WSPRLog%1.txt").arg(n));
            QVERIFY2(waitForLogLine(log, QStringLiteral("%1: CMD  /log").arg(n).toLatin1()),
                     qPrintable(log));
        }
        for (auto &copy : copies)
            QVERIFY(terminate(*copy));
        // entryList() sorts by name by default, so the list can be compared directly. The wide
        // pattern would also reveal a fourth log.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("WSPRLog*")}),
                 QStringList({QStringLiteral("WSPRLog1.txt"), QStringLiteral("WSPRLog2.txt"),
                              QStringLiteral("WSPRLog3.txt")}));
    }

    // Copies started at the same moment count each other alike; each must still get a
    // number of its own, so that none shares another's log, alert and report files.
    void copiesStartedTogetherGetOneToN()
    {
        constexpr int Copies = 4;
        QTemporaryDir config;
        // Nothing leaves the machine: both servers are a closed port on the loopback.
        QFile ini(config.filePath(QStringLiteral("spotmira.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[General]\nWsprnetHost=127.0.0.1:1\nEchoServiceAddress=http://127.0.0.1:1/\n"
                  "WsprLiveAddress=http://127.0.0.1:1/\n");
        ini.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SPOTMIRA_CONFIG"), ini.fileName());
        // Whether the copies collide depends on timing, so one good round proves little. Each
        // round has a new folder, so starts logged in earlier rounds are not counted.
        for (int round = 1; round <= 10; ++round) {
            QTemporaryDir dir;
            std::vector<std::unique_ptr<QProcess>> copies;
            for (int i = 0; i < Copies; ++i) {
                // All the processes are prepared before any is started, which keeps the starts in
                // the next loop as close together as possible.
                copies.push_back(std::make_unique<QProcess>());
                copies.back()->setProcessEnvironment(environment);
                copies.back()->setWorkingDirectory(dir.path());
                copies.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            }
            for (auto &copy : copies)
                copy->start(program("Spotmira"), {QStringLiteral("/log")});
            // Waited for in a loop of its own; waiting right after each start would space the
            // copies out and spoil the race.
            for (auto &copy : copies)
                QVERIFY(copy->waitForStarted());
            // Each start writes its "CMD" line into the log of the number it took.
            const auto starts = [&dir] {
                // Counts over all the logs without looking at the number, so the total reaches
                // four even if two copies share a file. That fault is then caught by the check of
                // each log below.
                int lines = 0;
                for (const QString &name :
                     QDir(dir.path()).entryList({QStringLiteral("WSPRLog*.txt")}))
                    for (const QByteArray &line : logLines(dir.filePath(name)))
                        lines += line.contains(": CMD  /log") ? 1 : 0;
                return lines;
            };
            QTRY_COMPARE_WITH_TIMEOUT(starts(), Copies, 30000);
            // No copy is closed until all four have logged their start, so they were all running
            // while the numbers were taken.
            for (auto &copy : copies) {
                QTRY_VERIFY_WITH_TIMEOUT(
                    spotmira::testing::catchesSignal(copy->processId(), SIGTERM), 20000);
                QVERIFY(terminate(*copy));
            }
            // Each number's log holds one start, under that number. (A copy above 3 later
            // logs as 0, which the fetch schedule makes of such numbers.)
            for (int n = 1; n <= Copies; ++n) {
                const QString name = QStringLiteral("WSPRLog%1.txt").arg(n);
                const QByteArray number = QByteArray::number(n);
                int starts = 0;
                for (const QByteArray &line : logLines(dir.filePath(name))) {
                    // Skips the first 20 bytes, which stand ahead of the number. In WSPRLog2.txt
                    // the rest must begin with "2:" or "2 ", so a line from another copy fails,
                    // and so does one too short to hold a number.
                    const QByteArray message = line.mid(20);
                    QVERIFY2(message.startsWith(number + ':') || message.startsWith(number + ' '),
                             line.constData());
                    starts += message.startsWith(number + ": CMD  /log") ? 1 : 0;
                }
                // Exactly one: zero starts means the number was left out, two mean that copies
                // shared it.
                QVERIFY2(starts == 1, qPrintable(QStringLiteral("round %1, %2: %3 starts")
                                                     .arg(round)
                                                     .arg(name)
                                                     .arg(starts)));
            }
        }
    }

    void readOnlyFolderAndOddArguments()
    {
        QTemporaryDir dir;
        // Written before the mount, since nothing can be created in the folder afterwards. Its
        // content is the reference for the last check.
        QFile spots(dir.filePath(QStringLiteral("Q1ABC-spots.txt")));
        QVERIFY(spots.open(QIODevice::WriteOnly));
        spots.write("2026-12-15 10:02,Q1ABC,14.0971,-12,Q2XYZ,CD34,1234,\r\n");
        spots.close();
        // Root ignores file modes: a read-only mount makes every write fail for real.
        using spotmira::testing::ScratchMount;
        ScratchMount readOnly(dir.path(), ScratchMount::Kind::ReadOnly);
        if (!readOnly.isMounted())
            QSKIP("mounting needs root");

        // With /mycall and /log the program has both a spots file and a log to write here, and
        // neither can succeed. The other arguments are control and non-ASCII characters, a bare
        // pair of quotes and an option with only blanks as its value.
        auto spotmira = start(dir.path(), "Spotmira",
                              {QStringLiteral("/mycall=q1abc"), QStringLiteral("/log"),
                               QString::fromLatin1("\xff\x01\x7f"), QStringLiteral("\"\""),
                               QStringLiteral("/texteditor=   ")});
        QVERIFY(spotmira->waitForStarted());
        // No log can appear in a read-only folder, so the signal handler is the only sign that the
        // start-up has come this far.
        QTRY_VERIFY_WITH_TIMEOUT(spotmira::testing::catchesSignal(spotmira->processId(), SIGTERM),
                                 20000);
        // Neither the failed writes nor the odd arguments may have ended the program by itself.
        QCOMPARE(spotmira->state(), QProcess::Running);
        QVERIFY(terminate(*spotmira));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Q1ABC-spots.txt.new"))));
        // Unmounted first, so the comparison reads the file in the folder itself. It must match
        // byte for byte, "\r\n" included.
        readOnly.unmount();
        QCOMPARE(readBytes(spots.fileName()),
                 QByteArray("2026-12-15 10:02,Q1ABC,14.0971,-12,Q2XYZ,CD34,1234,\r\n"));
    }

    void summaryProgramStartsAndCloses()
    {
        QTemporaryDir dir;
        auto summary = start(dir.path(), "Spotmira_summary", {QStringLiteral("-spots.txt")});
        QVERIFY(summary->waitForStarted());
        // This test looks at no file, so the installed handler serves as the sign of readiness.
        // After it the program must still be running and then exit with code 0 on SIGTERM.
        QTRY_VERIFY_WITH_TIMEOUT(spotmira::testing::catchesSignal(summary->processId(), SIGTERM),
                                 20000);
        QCOMPARE(summary->state(), QProcess::Running);
        QVERIFY(terminate(*summary));
    }
};

// The test only starts processes and reads files, so it needs an event loop but no GUI.
QTEST_GUILESS_MAIN(TestSpineEndToEnd)
#include "tst_spine_e2e.moc"
