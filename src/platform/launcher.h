#pragma once

#include <QString>
#include <QStringList>

namespace spotmira {

// Starts other programs and opens addresses without waiting for them.
class Launcher {
public:
    virtual ~Launcher() = default;
    // Runs `program` with `arguments` as they are: never through a shell.
    virtual bool startDetached(const QString &program, const QStringList &arguments) = 0;
    // Opens a web address in the desktop's browser.
    virtual bool openUrl(const QString &address) = 0;
};

class SystemLauncher final : public Launcher {
public:
    bool startDetached(const QString &program, const QStringList &arguments) override;
    bool openUrl(const QString &address) override;
};

} // namespace spotmira
