/*
 * Plays a tone through ALSA by computing all its samples first and then writing them to a blocking
 * device. The call holds its thread for the whole length of the tone.
 */
#include "platform/tone_output.h"

#include <alsa/asoundlib.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace spotmira {

namespace {

// alsa-lib prints its own complaints to stderr when there is no device.
void quietAlsa(const char *, int, const char *, int, const char *, ...) {}

constexpr unsigned SampleRate = 48000;

} // namespace

bool AlsaToneOutput::play(int frequencyHz, int milliseconds)
{
    snd_lib_error_set_handler(quietAlsa);
    snd_pcm_t *pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0)
        return false;
    // One channel, resampling allowed, and a latency of 100000 microseconds, a tenth of a second.
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, SampleRate,
                           1, 100000) < 0) {
        snd_pcm_close(pcm);
        return false;
    }
    // For example, 500 ms give 24000 frames. The wide type keeps the product from overflowing an
    // int.
    const auto frames = size_t(SampleRate) * size_t(milliseconds) / 1000;
    std::vector<short> samples(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double phase = 2 * std::numbers::pi * frequencyHz * double(i) / SampleRate;
        // The peak of 12000 is a bit over a third of the 16-bit range.
        samples[i] = short(std::lround(12000 * std::sin(phase)));
    }
    size_t written = 0;
    while (written < frames) {
        snd_pcm_sframes_t n = snd_pcm_writei(pcm, samples.data() + written, frames - written);
        // A successful recovery returns 0, so `written` stays put and the loop sends the same
        // samples again.
        if (n < 0)
            n = snd_pcm_recover(pcm, int(n), 1);
        if (n < 0)
            break;
        written += size_t(n);
    }
    // Waits until the queued samples have sounded; closing at once would cut the end off.
    snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
    return written == frames;
}

} // namespace spotmira
