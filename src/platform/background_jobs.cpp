/*
 * Runs blocking work on threads of its own and brings each result back to the object's thread as a
 * queued call. A started job returns a continuation, which is posted to that thread and dropped
 * there if a cancel came first. Ordered lanes and repeating ticks are built on the same single-job
 * start. One mutex guards the running count and the lanes' queues, and one condition variable
 * serves the waits; the list of jobs has no lock, so starting, reaping and closing belong on the
 * owning thread.
 */
#include "platform/background_jobs.h"

#include <chrono>

namespace spotmira {

struct BackgroundJobs::Job {
    std::thread thread;
    std::atomic_bool finished{false};
};

BackgroundJobs::BackgroundJobs(QObject *parent)
    : QObject(parent), m_cancelled(std::make_shared<std::atomic_bool>(false))
{
}

BackgroundJobs::~BackgroundJobs()
{
    close();
}

bool BackgroundJobs::start(Work work)
{
    if (isCancelled())
        return false;
    reapFinished();
    auto job = std::make_unique<Job>();
    Job *raw = job.get();
    {
        std::lock_guard lock(m_mutex);
        // Counted before the thread exists, so a wait for all jobs entered right after this call
        // cannot see zero too early.
        ++m_running;
    }
    raw->thread = std::thread([this, raw, work = std::move(work), cancelled = m_cancelled] {
        Continuation continuation = work(*cancelled);
        post(std::move(continuation));
        // Set after the posting, so the continuation may run and reap before this turns true; the
        // job then stays listed until a later reap or the close. A reaper that sees it true still
        // joins, which covers the lines below.
        raw->finished = true;
        std::lock_guard lock(m_mutex);
        --m_running;
        m_changed.notify_all();
    });
    m_jobs.push_back(std::move(job));
    return true;
}

BackgroundJobs::Lane &BackgroundJobs::newLane()
{
    m_lanes.push_back(std::unique_ptr<Lane>(new Lane(*this)));
    return *m_lanes.back();
}

// The push and the running flag change under the lock that the drain holds when it finds the lane
// empty, so new work is either taken by the current thread or starts another. The lock is released
// before the start, which takes the same mutex.
bool BackgroundJobs::Lane::queue(Work work)
{
    {
        std::lock_guard lock(m_jobs.m_mutex);
        if (m_jobs.isCancelled())
            return false;
        m_waiting.push_back(std::move(work));
        if (m_running)
            return true;
        m_running = true;
    }
    // One thread at a time drains the lane; the next burst gets a new one.
    if (m_jobs.start([this](const std::atomic_bool &cancelled) {
            drain(cancelled);
            return Continuation();
        }))
        return true;
    std::lock_guard lock(m_jobs.m_mutex);
    // A cancel came between the check above and the start: no thread will drain the lane, so the
    // flag must fall or a waiter would hang.
    m_waiting.clear();
    m_running = false;
    m_jobs.m_changed.notify_all();
    return false;
}

void BackgroundJobs::Lane::drain(const std::atomic_bool &cancelled)
{
    for (;;) {
        Work work;
        {
            std::lock_guard lock(m_jobs.m_mutex);
            if (m_waiting.empty()) {
                m_running = false;
                m_jobs.m_changed.notify_all();
                return;
            }
            work = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        // Posted one by one from this thread: they arrive in the lane's order.
        m_jobs.post(work(cancelled));
    }
}

void BackgroundJobs::Lane::waitUntilDone()
{
    std::unique_lock lock(m_jobs.m_mutex);
    m_jobs.waitLocked(
        lock, [this] { return !m_running && m_waiting.empty(); },
        QDeadlineTimer(QDeadlineTimer::Forever), false);
}

std::shared_ptr<BackgroundJobs::Repeating> BackgroundJobs::repeat(int intervalMs,
                                                                  std::function<void()> tick)
{
    auto repeating = std::shared_ptr<Repeating>(new Repeating(*this));
    const bool started =
        start([this, repeating, intervalMs, tick = std::move(tick)](const std::atomic_bool &) {
            // Each wait begins after the previous tick has returned: with an interval of 1000 ms
            // and ticks of 200 ms, they start about 1200 ms apart. A timeout answers false and
            // ticks; a stop or cancel answers true and ends the loop.
            while (!waitUntil([&repeating] { return repeating->m_stop.load(); },
                              QDeadlineTimer(intervalMs)))
                tick();
            repeating->m_ended = true;
            wake();
            return Continuation();
        });
    return started ? repeating : nullptr;
}

// Must not be called from the tick itself, which would then wait for its own return.
void BackgroundJobs::Repeating::stop()
{
    m_stop = true;
    std::unique_lock lock(m_jobs.m_mutex);
    m_jobs.m_changed.notify_all();
    m_jobs.waitLocked(
        lock, [this] { return m_ended.load(); }, QDeadlineTimer(QDeadlineTimer::Forever), false);
}

void BackgroundJobs::post(Continuation call)
{
    if (!call)
        return;
    // The object outlives every thread it starts (its destructor joins them), and a call
    // queued to an object is dropped when the object goes.
    QMetaObject::invokeMethod(
        this,
        [this, call = std::move(call)] {
            if (!isCancelled())
                call();
            reapFinished();
        },
        Qt::QueuedConnection);
}

bool BackgroundJobs::waitLocked(std::unique_lock<std::mutex> &lock,
                                const std::function<bool()> &ready, QDeadlineTimer deadline,
                                bool untilCancelled)
{
    const auto done = [&] { return (untilCancelled && isCancelled()) || ready(); };
    if (deadline.isForever()) {
        m_changed.wait(lock, done);
        return true;
    }
    return m_changed.wait_until(lock, deadline.deadline<std::chrono::steady_clock>(), done);
}

bool BackgroundJobs::waitUntil(const std::function<bool()> &ready, QDeadlineTimer deadline)
{
    std::unique_lock lock(m_mutex);
    return waitLocked(lock, ready, deadline, true);
}

void BackgroundJobs::wake()
{
    // Under the lock: a waiter between asking its condition and sleeping cannot miss it.
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
}

void BackgroundJobs::cancelAll()
{
    m_cancelled->store(true);
    wake();
}

void BackgroundJobs::close()
{
    cancelAll();
    // Joined without holding the mutex, since each ending job needs it to lower the running count.
    for (const auto &job : m_jobs) {
        if (job->thread.joinable())
            job->thread.join();
    }
    m_jobs.clear();
}

bool BackgroundJobs::waitForAll(int milliseconds)
{
    std::unique_lock lock(m_mutex);
    return waitLocked(
        lock, [this] { return m_running == 0; }, QDeadlineTimer(milliseconds), false);
}

int BackgroundJobs::runningCount() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

void BackgroundJobs::reapFinished()
{
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        if ((*it)->finished) {
            (*it)->thread.join();
            it = m_jobs.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace spotmira
