/*
 * Gives each job a thread and brings its continuation back through this object's event queue. The
 * list of jobs has no lock, so start belongs on the object's thread, where the queued calls also
 * reap; the mutex guards only the running count.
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
    cancelAll();
    for (const auto &job : m_jobs) {
        if (job->thread.joinable())
            job->thread.join();
    }
}

bool BackgroundJobs::start(Work work)
{
    if (isCancelled())
        return false;
    reapFinished();
    auto job = std::make_unique<Job>();
    // The Job stays at this address when its unique_ptr moves into the list, so the thread may
    // keep the pointer.
    Job *raw = job.get();
    {
        // Counted before the thread starts, so waitForAll cannot see zero for a job just begun.
        std::lock_guard lock(m_mutex);
        ++m_running;
    }
    raw->thread = std::thread([this, raw, work = std::move(work), cancelled = m_cancelled] {
        Continuation continuation = work(*cancelled);
        post(std::move(continuation));
        // Set after post, so the reap in that posted call may miss this job; a later reap or the
        // destructor joins it.
        raw->finished = true;
        std::lock_guard lock(m_mutex);
        --m_running;
        m_ended.notify_all();
    });
    m_jobs.push_back(std::move(job));
    return true;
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
            // Tested when the call runs, so cancelling also drops calls already queued.
            if (!isCancelled())
                call();
            reapFinished();
        },
        Qt::QueuedConnection);
}

void BackgroundJobs::cancelAll()
{
    m_cancelled->store(true);
}

bool BackgroundJobs::waitForAll(int milliseconds)
{
    std::unique_lock lock(m_mutex);
    return m_ended.wait_for(lock, std::chrono::milliseconds(milliseconds),
                            [this] { return m_running == 0; });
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
