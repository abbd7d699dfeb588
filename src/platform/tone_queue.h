#pragma once

#include "platform/background_jobs.h"

#include <QObject>

namespace spotmira {

class ToneOutput;

// Sounds tones off the calling thread, one request after another in the order asked for:
// `play` returns at once, whatever the device does meanwhile. Closing drops the requests
// not begun; the tone under way ends on its own (a tone lasts a fraction of a second).
class ToneQueue : public QObject {
    Q_OBJECT
public:
    // `output` must outlive the queue; it is used by one job at a time.
    explicit ToneQueue(ToneOutput &output, QObject *parent = nullptr);
    // Closes and waits for the tone under way.
    ~ToneQueue() override;

    // `times` tones of `frequencyHz` for `milliseconds` each, one after the other; the rest
    // of the request is skipped after a tone that could not sound.
    void play(int frequencyHz, int milliseconds, int times = 1);
    // Drops what has not begun and refuses new requests.
    void close();

signals:
    // A request ended: whether every tone of it sounded (false: no sound device).
    void played(bool sounded);

private:
    ToneOutput &m_output;
    BackgroundJobs m_jobs;
    BackgroundJobs::Lane &m_lane;
};

} // namespace spotmira
