#include "platform/process_list.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace spotmira {

namespace {

// The kernel keeps only the first 15 characters of a process name in "comm".
constexpr int CommLength = 15;

bool isProcessFolder(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

QString executableFileName(const QString &processFolder)
{
    QString target = QFile::symLinkTarget(processFolder + QStringLiteral("/exe"));
    // A running program whose file was replaced shows as "/path/name (deleted)".
    const QLatin1String deleted(" (deleted)");
    if (target.endsWith(deleted))
        target.chop(deleted.size());
    return QFileInfo(target).fileName();
}

QString commandName(const QString &processFolder)
{
    QFile comm(processFolder + QStringLiteral("/comm"));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

// The settings and data files are per user, so only the user's own copies share them.
bool ownedByThisUser(const QString &processFolder)
{
    return QFileInfo(processFolder).ownerId() == uint(geteuid());
}

bool sameName(const QString &a, const QString &b)
{
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QString ownExecutableName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

int countProcessesNamed(const QString &executableName, const QString &procRoot)
{
    QDir proc(procRoot);
    if (executableName.isEmpty() || !proc.exists())
        return 0;
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (entries.isEmpty())
        return 0;

    int count = 0;
    for (const QString &entry : entries) {
        if (!isProcessFolder(entry))
            continue;
        const QString folder = proc.filePath(entry);
        if (!ownedByThisUser(folder))
            continue;
        // The executable link of another user's process cannot be read; its short
        // command name can.
        const QString exeName = executableFileName(folder);
        if (sameName(exeName, executableName)) {
            ++count;
        } else if (exeName.isEmpty() &&
                   sameName(commandName(folder), executableName.left(CommLength))) {
            ++count;
        }
    }
    return count;
}

} // namespace spotmira
