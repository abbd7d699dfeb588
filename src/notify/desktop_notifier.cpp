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

QString DesktopNotifier::plainBody(const QString &text)
{
    // Services read markup in the body (links, images, bold), and a spot's calls are
    // whatever a stranger sent, so the body is escaped to stay text.
    QString body;
    body.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            body += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            body += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            body += QLatin1String("&gt;");
        else
            body += c;
    }
    return body;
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
    call << QStringLiteral("Spotmira") << quint32(0) << IconName << summary << plainBody(body)
         << QStringList() << QVariantMap() << qint32(-1);
    return m_bus.send(call);
}

} // namespace spotmira
