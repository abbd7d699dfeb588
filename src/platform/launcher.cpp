#include "platform/launcher.h"

#include <QProcess>
#include <QUrl>

namespace spotmira {

bool SystemLauncher::startDetached(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

bool SystemLauncher::openUrl(const QString &address)
{
    // xdg-open hands the address to the desktop's browser; a detached start never waits.
    return QProcess::startDetached(QStringLiteral("xdg-open"),
                                   {QUrl(address).toString(QUrl::FullyEncoded)});
}

} // namespace spotmira
