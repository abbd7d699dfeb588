#pragma once

namespace spotmira {

// Sounds a sine tone and returns when it has ended.
class ToneOutput {
public:
    virtual ~ToneOutput() = default;
    // False when no sound device could be opened: nothing sounded.
    virtual bool play(int frequencyHz, int milliseconds) = 0;
};

// The "default" ALSA device.
class AlsaToneOutput final : public ToneOutput {
public:
    bool play(int frequencyHz, int milliseconds) override;
};

} // namespace spotmira
