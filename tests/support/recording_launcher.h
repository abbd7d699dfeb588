#pragma once

#include "platform/launcher.h"
#include "platform/tone_output.h"

#include <QList>
#include <QStringList>

namespace spotmira::testing {

// Records what would be started or opened, and starts nothing.
class RecordingLauncher final : public Launcher {
public:
    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        started << (QStringList{program} + arguments);
        return starts;
    }
    bool openUrl(const QString &address) override
    {
        opened << address;
        return true;
    }

    QList<QStringList> started;
    QStringList opened;
    // False acts as a program that cannot be started.
    bool starts = true;
};

// Records the tones instead of sounding them; `device` false acts as a machine without one.
class RecordingTones final : public ToneOutput {
public:
    bool play(int frequencyHz, int milliseconds) override
    {
        if (device)
            played << QStringLiteral("%1/%2").arg(frequencyHz).arg(milliseconds);
        return device;
    }

    bool device = true;
    QStringList played;
};

} // namespace spotmira::testing
