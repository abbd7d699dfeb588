/*
 * Queues each request as one job on a single lane; the job calls the output, and its continuation
 * emits `played`.
 */
#include "platform/tone_queue.h"

#include "platform/tone_output.h"

namespace spotmira {

ToneQueue::ToneQueue(ToneOutput &output, QObject *parent)
    : QObject(parent), m_output(output), m_lane(m_jobs.newLane())
{
}

ToneQueue::~ToneQueue()
{
    m_jobs.close();
}

void ToneQueue::play(int frequencyHz, int milliseconds, int times)
{
    m_lane.queue([this, frequencyHz, milliseconds,
                  times](const std::atomic_bool &cancelled) -> BackgroundJobs::Continuation {
        bool sounded = true;
        // Checked before every tone: cancelling lets the sounding tone finish but starts no
        // further one.
        for (int i = 0; i < times && sounded && !cancelled; ++i)
            sounded = m_output.play(frequencyHz, milliseconds);
        return [this, sounded] { emit played(sounded); };
    });
}

void ToneQueue::close()
{
    m_jobs.cancelAll();
}

} // namespace spotmira
