/*
 * Searches two folders in a fixed order, so a copy in the working folder wins. The absolute result
 * stays valid if the working folder changes later.
 */
#include "platform/program_locator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace spotmira {

QString findCompanionProgram(const QString &fileName)
{
    for (const QString &folder : {QDir::currentPath(), QCoreApplication::applicationDirPath()}) {
        const QFileInfo candidate(QDir(folder).filePath(fileName));
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
    return {};
}

} // namespace spotmira
