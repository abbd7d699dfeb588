#pragma once

// A private session bus (dbus-daemon --session) with, on request, the test's own desktop
// notification service, which records every Notify call as a JSON line.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace spotmira::testing {

class NotificationBus {
public:
    NotificationBus()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1"),
                        QStringLiteral("--address=unix:dir=") + m_dir.path()});
        if (!m_daemon.waitForStarted() ||
            !QTest::qWaitFor([this] { return m_daemon.canReadLine(); }, 10000))
            return;
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    }

    ~NotificationBus()
    {
        stopService();
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }

    bool isRunning() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }

    bool startService()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        m_service.setProcessEnvironment(env);
        m_service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_service.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(SPOTMIRA_SOURCE_DIR "/tests/support/notification_service.py"),
             recordFile()});
        if (!m_service.waitForStarted())
            return false;
        QDBusConnection probe = QDBusConnection::connectToBus(m_address, QStringLiteral("probe"));
        const bool up = QTest::qWaitFor(
            [&probe] {
                return probe.interface()
                    ->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications"))
                    .value();
            },
            10000);
        QDBusConnection::disconnectFromBus(QStringLiteral("probe"));
        return up;
    }

    void stopService()
    {
        if (m_service.state() == QProcess::NotRunning)
            return;
        m_service.terminate();
        m_service.waitForFinished();
    }

    // Asks the service a question through the program's session bus connection and waits for
    // the answer: a Notify sent on that connection before has been recorded by then, for the
    // bus keeps one sender's messages in order and the service answers them in turn.
    bool handledAllSent() const
    {
        QDBusMessage question =
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                           QStringLiteral("/org/freedesktop/Notifications"),
                                           QStringLiteral("org.freedesktop.Notifications"),
                                           QStringLiteral("GetServerInformation"));
        return QDBusConnection::sessionBus().call(question, QDBus::Block, 20000).type() ==
               QDBusMessage::ReplyMessage;
    }

    QString recordFile() const { return m_dir.filePath(QStringLiteral("notifications.jsonl")); }

    // Every Notify call so far.
    QList<QJsonObject> calls() const
    {
        QList<QJsonObject> result;
        QFile file(recordFile());
        if (!file.open(QIODevice::ReadOnly))
            return result;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                result << QJsonDocument::fromJson(line).object();
        }
        return result;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QProcess m_service;
    QString m_address;
};

} // namespace spotmira::testing
