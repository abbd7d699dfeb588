#pragma once

#include <QDeadlineTimer>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace spotmira {

// The program's one way to run work off the window thread. Blocking work (a network
// exchange, a disk write, a tone) runs on threads of its own and continues on the thread
// this object lives in, by a queued call, so the window never waits. Work receives a flag
// that turns true when the jobs are cancelled; a cancelled job's continuation never runs.
// Beside single jobs there are lanes (jobs run one after another, in the order given) and
// repeating jobs (a tick every interval until stopped); jobs that wait for each other do so
// through `waitUntil` and `wake`.
class BackgroundJobs : public QObject {
    Q_OBJECT
public:
    explicit BackgroundJobs(QObject *parent = nullptr);
    // Cancels what still runs and waits for its threads (a lane first runs what it holds).
    ~BackgroundJobs() override;

    using Continuation = std::function<void()>;
    using Work = std::function<Continuation(const std::atomic_bool &cancelled)>;

    // Starts `work` on a new thread; the continuation it returns runs later on this
    // object's thread. Refused (false) once the jobs are cancelled.
    bool start(Work work);

    // `work` on a thread of its own, then `done` with its result on this object's thread.
    template <typename Result>
    bool run(std::function<Result(const std::atomic_bool &)> work, std::function<void(Result)> done)
    {
        return start([work = std::move(work),
                      done = std::move(done)](const std::atomic_bool &cancelled) -> Continuation {
            auto result = std::make_shared<Result>(work(cancelled));
            return [done, result] { done(std::move(*result)); };
        });
    }

    // An ordered lane: its jobs run one after another, each once the one before has ended,
    // in the order queued, and their continuations come in that order. A job queued runs
    // even when the jobs are cancelled before its turn (it sees the flag and may skip its
    // work), so that whatever a lane was given is done or dropped by its owner's rule, never
    // lost half-way. Owned by the jobs; it lives as long as they do.
    class Lane {
    public:
        // On the jobs' thread; refused (false) once the jobs are cancelled.
        bool queue(Work work);
        // Waits until every job queued has ended.
        void waitUntilDone();

    private:
        friend class BackgroundJobs;
        explicit Lane(BackgroundJobs &jobs) : m_jobs(jobs) {}
        void drain(const std::atomic_bool &cancelled);

        BackgroundJobs &m_jobs;
        // Under the jobs' lock.
        std::deque<Work> m_waiting;
        bool m_running = false;
    };
    Lane &newLane();

    // A job that ticks every interval until stopped or until the jobs are cancelled.
    class Repeating {
    public:
        // Ends the ticks and waits for the one under way.
        void stop();

    private:
        friend class BackgroundJobs;
        explicit Repeating(BackgroundJobs &jobs) : m_jobs(jobs) {}

        BackgroundJobs &m_jobs;
        std::atomic_bool m_stop{false};
        std::atomic_bool m_ended{false};
    };
    // Runs `tick` on a thread of its own every `intervalMs`, the first one interval from now;
    // null once the jobs are cancelled.
    std::shared_ptr<Repeating> repeat(int intervalMs, std::function<void()> tick);

    // Runs `call` on this object's thread, from any thread; dropped once cancelled.
    void post(Continuation call);

    // On a job's thread: waits until `ready` answers true (true), the jobs are cancelled
    // (true) or `deadline` passes (false). `ready` is asked again after each `wake`; it may
    // take its owner's locks but must not call these jobs.
    bool waitUntil(const std::function<bool()> &ready,
                   QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    // Makes every `waitUntil` ask its condition again: call it after changing what one
    // waits for.
    void wake();

    // Asks every job to stop, drops every continuation still to come and refuses new work.
    void cancelAll();
    bool isCancelled() const { return m_cancelled->load(); }
    // Cancels and waits for every thread to end.
    void close();
    // Waits at most `milliseconds` for every job's thread to end; whether they all did.
    bool waitForAll(int milliseconds);
    int runningCount() const;

private:
    struct Job;
    void reapFinished();
    // `ready` under the lock; ends early on cancel when `untilCancelled`.
    bool waitLocked(std::unique_lock<std::mutex> &lock, const std::function<bool()> &ready,
                    QDeadlineTimer deadline, bool untilCancelled);

    std::shared_ptr<std::atomic_bool> m_cancelled;
    // Touched on this object's thread only.
    std::list<std::unique_ptr<Job>> m_jobs;
    std::list<std::unique_ptr<Lane>> m_lanes;
    mutable std::mutex m_mutex;
    // Every change a wait may be for: a job ended, a lane moved on, a `wake`.
    std::condition_variable m_changed;
    int m_running = 0;
};

} // namespace spotmira
