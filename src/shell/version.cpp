/*
 * Builds the window caption from the compiled-in version and the executable's modification date.
 */
#include "shell/version.h"

#include "platform/date_time_text.h"

#include <QFileInfo>

namespace spotmira {

QString versionText()
{
    return QStringLiteral(SPOTMIRA_VERSION_TEXT);
}

QString versionCaption(const QString &executablePath)
{
    QString caption = QStringLiteral("Spotmira for Linux V") + versionText();
    const QFileInfo executable(executablePath);
    // A path that names no existing file leaves the caption at name and version.
    if (executable.exists())
        caption +=
            QStringLiteral("  Build ") + DateTimeText::date(executable.lastModified().date());
    return caption;
}

} // namespace spotmira
