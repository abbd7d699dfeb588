/*
 * Picks the folder for the data files and makes it the process's working folder, so that relative
 * paths opened afterwards land there. The choice is a pure function of three paths, and the
 * entering step feeds it the process's real ones. A separate check asks the file system whether a
 * folder is mounted read-only.
 */
#include "platform/data_folder.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <sys/statvfs.h>

namespace spotmira {

QString dataFolderFor(const QString &workingFolder, const QString &homeFolder,
                      const QString &xdgDataHome)
{
    const QString working = QDir::cleanPath(workingFolder);
    // With home "/home/u" and no XDG_DATA_HOME, a start in "/" gives
    // "/home/u/.local/share/Spotmira", while a start in "/home/u/logs" stays there.
    if (working != QDir::rootPath() && working != QDir::cleanPath(homeFolder))
        return working;
    // The XDG rule: a relative XDG_DATA_HOME is invalid and is ignored.
    const QString dataHome = !xdgDataHome.isEmpty() && QDir::isAbsolutePath(xdgDataHome)
                                 ? xdgDataHome
                                 : QDir::cleanPath(homeFolder) + QStringLiteral("/.local/share");
    return QDir::cleanPath(dataHome + QStringLiteral("/Spotmira"));
}

bool isOnReadOnlyMount(const QString &folder)
{
    // A failed query answers false, the same as a writable mount.
    struct statvfs status {};
    return ::statvfs(QFile::encodeName(folder).constData(), &status) == 0 &&
           (status.f_flag & ST_RDONLY) != 0;
}

QString enterDataFolder()
{
    const QString folder =
        dataFolderFor(QDir::currentPath(), QDir::homePath(), qEnvironmentVariable("XDG_DATA_HOME"));
    if (folder == QDir::cleanPath(QDir::currentPath()))
        return {};
    if (!QDir().mkpath(folder))
        return QStringLiteral("Cannot create the data folder %1").arg(folder);
    if (!QDir::setCurrent(folder))
        return QStringLiteral("Cannot enter the data folder %1").arg(folder);
    return {};
}

} // namespace spotmira
