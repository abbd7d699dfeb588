// Instance numbers held by a lock per number: which number a copy takes, that the kernel
// frees it with its holder, and that a program the copy starts does not keep it.
#include "platform/instance_claim.h"
#include "support/scratch_mount.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace spotmira;
using namespace spotmira::testing;

class TestInstanceClaim : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString folder() const { return m_dir.filePath(QStringLiteral("config")); }

    std::unique_ptr<InstanceClaim> claim(int counted) const
    {
        return std::make_unique<InstanceClaim>(folder(), QStringLiteral("Spotmira"), counted);
    }

private slots:
    // Copies take the lowest number free, whatever they counted; a number comes free when its
    // holder ends.
    void numbersByCountAndFreedByTheHolder()
    {
        auto first = claim(3);
        auto second = claim(3);
        auto third = claim(3);
        auto fourth = claim(3);
        QCOMPARE(first->number(), 1);
        QCOMPARE(second->number(), 2);
        QCOMPARE(third->number(), 3);
        QCOMPARE(fourth->number(), 4);
        for (const auto *held : {first.get(), second.get(), third.get(), fourth.get()}) {
            QVERIFY(held->isHeld());
            QVERIFY(held->failure().isEmpty());
        }
        QVERIFY(QFile::exists(InstanceClaim::lockFile(folder(), QStringLiteral("Spotmira"), 4)));

        // Copy 2 ended: the next copy takes its number.
        second.reset();
        const auto again = claim(4);
        QCOMPARE(again->number(), 2);
        // Copy 1 ended while copies 2 to 4 run: the new copy counts 4, and takes 1.
        first.reset();
        QCOMPARE(claim(4)->number(), 1);
        // Copies of another settings folder number their own.
        const InstanceClaim elsewhere(m_dir.filePath(QStringLiteral("other")),
                                      QStringLiteral("Spotmira"), 5);
        QCOMPARE(elsewhere.number(), 1);
    }

    // The list of processes could not be read: 0, as before, and nothing held.
    void noCountClaimsNothing()
    {
        const auto none = claim(0);
        QCOMPARE(none->number(), 0);
        QVERIFY(!none->isHeld());
        QVERIFY(none->failure().isEmpty());
    }

    // Windows of one process are one copy: they share its claim.
    void oneClaimPerProcess()
    {
        const auto a = InstanceClaim::forThisProcess(folder(), QStringLiteral("Other"), 1);
        const auto b = InstanceClaim::forThisProcess(folder(), QStringLiteral("Other"), 1);
        QCOMPARE(a.get(), b.get());
        QCOMPARE(b->number(), 1);
    }

    // A program started while the number is held must not keep it after the copy ends.
    void startedProgramsDoNotInheritTheLock()
    {
        auto held = claim(1);
        QCOMPARE(held->number(), 1);
        QProcess sleeper;
        sleeper.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
        QVERIFY(sleeper.waitForStarted());
        held.reset();
        QCOMPARE(claim(1)->number(), 1);
        sleeper.kill();
        sleeper.waitForFinished();
    }

    // A folder where no lock file can be made: the counted number, unheld, and why.
    void unwritableFolderGivesTheCountWithTheReason()
    {
        QVERIFY(QDir().mkpath(folder()));
        ScratchMount readOnly(folder(), ScratchMount::Kind::ReadOnly);
        if (!readOnly.isMounted())
            QSKIP("mounting needs root");
        const auto unheld = std::make_unique<InstanceClaim>(folder(), QStringLiteral("New"), 2);
        QCOMPARE(unheld->number(), 2);
        QVERIFY(!unheld->isHeld());
        QVERIFY2(unheld->failure().contains(QStringLiteral("New-instance-")),
                 qPrintable(unheld->failure()));
    }
};

QTEST_GUILESS_MAIN(TestInstanceClaim)
#include "tst_instance_claim.moc"
