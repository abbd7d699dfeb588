/*
 * Checks the counting of running processes by the name of their program file. Real processes are
 * used where possible: a copy of /bin/sleep under a name of its own is started several times,
 * counted, and counted again after a kill. Ownership and unreadable tables are tested on made-up
 * folders passed in place of the system's process table.
 */
#include "platform/process_list.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <unistd.h>
#include <vector>

using namespace spotmira;

namespace {

// Starts `count` copies of a program file named `name` that wait until they are killed.
std::vector<std::unique_ptr<QProcess>> startCopies(const QString &program, int count)
{
    // A QProcess can be neither copied nor moved, hence the pointers. Destroying one kills its
    // process, so the copies live no longer than this vector, also on the early return below.
    std::vector<std::unique_ptr<QProcess>> copies;
    for (int i = 0; i < count; ++i) {
        auto process = std::make_unique<QProcess>();
        process->start(program, {QStringLiteral("60")});
        if (!process->waitForStarted())
            return {};
        copies.push_back(std::move(process));
    }
    return copies;
}

} // namespace

class TestProcessList : public QObject {
    Q_OBJECT
private slots:
    void countsThisProcess()
    {
        QVERIFY(countProcessesNamed(ownExecutableName()) >= 1);
        QCOMPARE(ownExecutableName(), QStringLiteral("tst_process_list"));
    }

    void countsRunningCopiesIgnoringCase()
    {
        QTemporaryDir dir;
        // The process id in the name keeps test runs at the same time from counting each other's
        // copies.
        const QString name = QStringLiteral("Probe_%1").arg(QCoreApplication::applicationPid());
        const QString program = dir.filePath(name);
        // QFile::copy takes the permissions along, so the copy can be executed.
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), program));

        QCOMPARE(countProcessesNamed(name), 0);
        auto copies = startCopies(program, 3);
        QCOMPARE(int(copies.size()), 3);
        QCOMPARE(countProcessesNamed(name), 3);
        QCOMPARE(countProcessesNamed(name.toUpper()), 3);
        // One letter more must give zero: the whole name is compared, not its beginning.
        QCOMPARE(countProcessesNamed(name + QLatin1Char('x')), 0);

        // A program whose file was removed while it runs still counts.
        QVERIFY(QFile::remove(program));
        QCOMPARE(countProcessesNamed(name), 3);

        copies.back()->kill();
        // Waiting collects the ended child; until then it would remain in the process table as a
        // zombie.
        copies.back()->waitForFinished();
        QCOMPARE(countProcessesNamed(name), 2);
    }

    void countsOnlyThisUsersProcesses()
    {
        // A process table of two copies, one of them another user's.
        if (geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        QTemporaryDir proc;
        const QString program = proc.filePath(QStringLiteral("Spotmira"));
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        for (const char *pid : {"101", "202"}) {
            QVERIFY(QDir(proc.path()).mkdir(QLatin1String(pid)));
            // Each made-up process is a folder named by its number, with an exe link to the
            // program file, as in Linux's /proc.
            QVERIFY(
                QFile::link(program, proc.filePath(QLatin1String(pid) + QStringLiteral("/exe"))));
        }
        QCOMPARE(countProcessesNamed(QStringLiteral("Spotmira"), proc.path()), 2);
        const QByteArray other = proc.filePath(QStringLiteral("202")).toLocal8Bit();
        // lchown changes the owner of the folder 202 itself, and the count then drops from 2 to 1.
        QCOMPARE(::lchown(other.constData(), geteuid() + 1000, getegid()), 0);
        QCOMPARE(countProcessesNamed(QStringLiteral("Spotmira"), proc.path()), 1);
    }

    void unreadableProcessTableGivesZero()
    {
        QCOMPARE(countProcessesNamed(ownExecutableName(), QStringLiteral("/nonexistent/proc")), 0);
        // A table that exists but lists no process must give the same zero as a missing one.
        QTemporaryDir empty;
        QCOMPARE(countProcessesNamed(ownExecutableName(), empty.path()), 0);
    }
};

QTEST_GUILESS_MAIN(TestProcessList)
#include "tst_process_list.moc"
