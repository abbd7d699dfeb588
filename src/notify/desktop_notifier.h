#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

namespace spotmira {

// Shows alerts as desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications) on a D-Bus connection, the session bus by default. The
// call is sent without waiting for its answer, so a slow service never holds the window.
// Without a bus or a service the notification is skipped; that is logged once until a
// notification gets through again.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    using LogFunction = std::function<void(const QString &line)>;

    explicit DesktopNotifier(LogFunction log, QObject *parent = nullptr);
    DesktopNotifier(const QDBusConnection &bus, LogFunction log, QObject *parent = nullptr);

    // Returns whether the call was sent. The body is sent as text: "&", "<" and ">" escaped.
    bool notify(const QString &summary, const QString &body);

    // `text` as a notification body that no service reads as markup.
    static QString plainBody(const QString &text);

private:
    QDBusConnection m_bus;
    LogFunction m_log;
    bool m_missingLogged = false;
};

} // namespace spotmira
