// The one way work runs off the calling thread: a lane keeps its jobs' order and finishes
// what it holds at close, a repeating job ticks until stopped, and a wait ends on a wake or
// on cancel.
#include "platform/background_jobs.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <mutex>
#include <thread>

using namespace spotmira;

class TestBackgroundJobs : public QObject {
    Q_OBJECT
private slots:
    void laneKeepsOrderAndFinishesAtClose()
    {
        std::mutex mutex;
        QList<int> ran;
        QList<int> continued;
        auto jobs = std::make_unique<BackgroundJobs>();
        BackgroundJobs::Lane &lane = jobs->newLane();
        bool overlapped = false;
        std::atomic_int running = 0;
        const auto job = [&](int n) {
            return [&, n](const std::atomic_bool &) -> BackgroundJobs::Continuation {
                overlapped = overlapped || ++running > 1;
                std::this_thread::yield();
                {
                    std::lock_guard lock(mutex);
                    ran << n;
                }
                --running;
                return [&continued, n] { continued << n; };
            };
        };
        for (int n = 0; n < 40; ++n)
            QVERIFY(lane.queue(job(n)));
        lane.waitUntilDone();
        QTRY_COMPARE(continued.size(), 40);
        QVERIFY(!overlapped);
        for (int n = 0; n < 40; ++n) {
            QCOMPARE(ran.at(n), n);
            QCOMPARE(continued.at(n), n);
        }

        // Closing runs what the lane holds, and drops the continuations.
        for (int n = 40; n < 80; ++n)
            lane.queue(job(n));
        jobs.reset();
        QCOMPARE(ran.size(), 80);
        QCOMPARE(ran.last(), 79);
        QCoreApplication::processEvents();
        QCOMPARE(continued.size(), 40);
    }

    void repeatingTicksUntilStopped()
    {
        BackgroundJobs jobs;
        std::atomic_int ticks = 0;
        const auto repeating = jobs.repeat(5, [&ticks] { ++ticks; });
        QVERIFY(repeating);
        QTRY_VERIFY(ticks >= 3);
        repeating->stop();
        const int stopped = ticks;
        QTest::qWait(30);
        QCOMPARE(int(ticks), stopped);
        QCOMPARE(jobs.runningCount(), 0);

        // Cancelled jobs end their ticks too, and start none.
        const auto again = jobs.repeat(5, [&ticks] { ++ticks; });
        jobs.cancelAll();
        QVERIFY(jobs.waitForAll(5000));
        QVERIFY(!jobs.repeat(5, [] {}));
    }

    void waitEndsOnWakeOrCancel()
    {
        BackgroundJobs jobs;
        std::atomic_bool ready = false;
        std::atomic_bool woke = false;
        jobs.start([&](const std::atomic_bool &) {
            woke = jobs.waitUntil([&ready] { return ready.load(); });
            return BackgroundJobs::Continuation();
        });
        QTest::qWait(20);
        QVERIFY(!woke);
        ready = true;
        jobs.wake();
        QVERIFY(jobs.waitForAll(5000));
        QVERIFY(woke);

        // A deadline gives up; a cancel ends the wait at once.
        QVERIFY(!jobs.waitUntil([] { return false; }, QDeadlineTimer(10)));
        jobs.start([&](const std::atomic_bool &) {
            jobs.waitUntil([] { return false; });
            return BackgroundJobs::Continuation();
        });
        jobs.cancelAll();
        QVERIFY(jobs.waitForAll(5000));
    }
};

QTEST_GUILESS_MAIN(TestBackgroundJobs)
#include "tst_background_jobs.moc"
