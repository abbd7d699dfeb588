#pragma once

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace spotmira {

// Runs blocking work (a network exchange) on threads of its own and continues on the thread
// this object lives in, so the window never waits. Work receives a flag that turns true
// when the jobs are cancelled; a cancelled job's continuation never runs.
class BackgroundJobs : public QObject {
    Q_OBJECT
public:
    explicit BackgroundJobs(QObject *parent = nullptr);
    // Cancels what still runs and waits for its threads.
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

    // Runs `call` on this object's thread, from any thread; dropped once cancelled.
    void post(Continuation call);

    // Asks every job to stop, drops every continuation still to come and refuses new work.
    void cancelAll();
    bool isCancelled() const { return m_cancelled->load(); }
    // Waits at most `milliseconds` for every job's thread to end; whether they all did.
    bool waitForAll(int milliseconds);
    int runningCount() const;

private:
    struct Job;
    void reapFinished();

    std::shared_ptr<std::atomic_bool> m_cancelled;
    std::list<std::unique_ptr<Job>> m_jobs;
    mutable std::mutex m_mutex;
    std::condition_variable m_ended;
    int m_running = 0;
};

} // namespace spotmira
