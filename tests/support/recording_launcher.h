#pragma once

#include "platform/launcher.h"
#include "platform/tone_output.h"

#include <QList>
#include <QStringList>

#include <atomic>
#include <mutex>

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
// Tones are played off the window thread: the record is kept under a lock.
class RecordingTones final : public ToneOutput {
public:
    bool play(int frequencyHz, int milliseconds) override
    {
        if (device) {
            std::lock_guard lock(m_mutex);
            m_played << QStringLiteral("%1/%2").arg(frequencyHz).arg(milliseconds);
        }
        return device;
    }
    QStringList played() const
    {
        std::lock_guard lock(m_mutex);
        return m_played;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_played.clear();
    }

    std::atomic_bool device = true;

private:
    mutable std::mutex m_mutex;
    QStringList m_played;
};

} // namespace spotmira::testing
