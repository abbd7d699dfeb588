#pragma once

// A folder whose writes fail for real: a tiny full tmpfs or a read-only bind mount over
// it. Root ignores file modes, so a chmod would prove nothing. Needs the right to mount
// (root here and in CI); `isMounted` tells, and the folder is unmounted on destruction.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace spotmira::testing {

class ScratchMount {
public:
    enum class Kind { ReadOnly, Full };

    ScratchMount(const QString &folder, Kind kind) : m_folder(folder)
    {
        if (kind == Kind::Full) {
            m_mounted = run({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                             QStringLiteral("size=16k"), QStringLiteral("tmpfs"), folder});
            // Fill it, so that the next write finds no room.
            if (m_mounted)
                QProcess::execute(QStringLiteral("dd"),
                                  {QStringLiteral("if=/dev/zero"),
                                   QStringLiteral("of=") + folder + QStringLiteral("/filler"),
                                   QStringLiteral("bs=4k"), QStringLiteral("status=none")});
        } else {
            m_mounted = run({QStringLiteral("--bind"), folder, folder}) &&
                        run({QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), folder});
        }
    }
    ~ScratchMount() { unmount(); }
    ScratchMount(const ScratchMount &) = delete;
    ScratchMount &operator=(const ScratchMount &) = delete;

    bool isMounted() const { return m_mounted; }
    void unmount()
    {
        if (!m_mounted)
            return;
        // A working folder inside would keep the mount busy.
        if (QDir::currentPath().startsWith(m_folder))
            QDir::setCurrent(QFileInfo(m_folder).absolutePath());
        QProcess::execute(QStringLiteral("umount"), {m_folder});
        m_mounted = false;
    }

private:
    static bool run(const QStringList &arguments)
    {
        return QProcess::execute(QStringLiteral("mount"), arguments) == 0;
    }

    QString m_folder;
    bool m_mounted = false;
};

} // namespace spotmira::testing
