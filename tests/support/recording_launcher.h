#pragma once

#include "platform/launcher.h"

#include <QList>
#include <QStringList>

namespace spotmira::testing {

// Records what would be started or opened, and starts nothing.
class RecordingLauncher final : public Launcher {
public:
    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        started << (QStringList{program} + arguments);
        return true;
    }
    bool openUrl(const QString &address) override
    {
        opened << address;
        return true;
    }

    QList<QStringList> started;
    QStringList opened;
};

} // namespace spotmira::testing
