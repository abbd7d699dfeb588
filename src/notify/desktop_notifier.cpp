#include "notify/desktop_notifier.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace spotmira {

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
// The desktop entry's icon name.
const QString IconName = QStringLiteral("spotmira");

} // namespace

DesktopNotifier::DesktopNotifier(LogFunction log, QObject *parent)
    : DesktopNotifier(QDBusConnection::sessionBus(), std::move(log), parent)
{
}

DesktopNotifier::DesktopNotifier(const QDBusConnection &bus, LogFunction log, QObject *parent)
    : QObject(parent), m_bus(bus), m_log(std::move(log))
{
}

bool DesktopNotifier::notify(const QString &summary, const QString &body)
{
    const QDBusConnectionInterface *busInterface =
        m_bus.isConnected() ? m_bus.interface() : nullptr;
    if (!busInterface || !busInterface->isServiceRegistered(Service).value()) {
        if (!m_missingLogged && m_log)
            m_log(m_bus.isConnected()
                      ? QStringLiteral("No desktop notification service: notifications skipped")
                      : QStringLiteral("No session bus: desktop notifications skipped"));
        m_missingLogged = true;
        return false;
    }
    m_missingLogged = false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the
    // server's default).
    call << QStringLiteral("Spotmira") << quint32(0) << IconName << summary << body << QStringList()
         << QVariantMap() << qint32(-1);
    // Plain text: the service may read markup in the body, and spot fields are outside text.
    return m_bus.send(call);
}

} // namespace spotmira
