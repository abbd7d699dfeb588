#pragma once

// Debian's mosquitto broker for the length of a test, on free ports of 127.0.0.1: a plain
// listener, and a TLS one when given a certificate; with a user and password when given them
// (anonymous clients refused then). Ready once it logs that it runs; it can be stopped and
// started again on the same ports. `publish` sends with mosquitto_pub, `received` and
// `subscribe` read the messages of a topic back with mosquitto_sub.
#include "support/free_port.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace spotmira::testing {

class MqttPeer {
public:
    struct Options {
        QString certFile;
        QString keyFile;
        QString user;
        QString password;
    };

    explicit MqttPeer(const Options &options = {}) : m_options(options)
    {
        m_port = freePort();
        // Run by root, mosquitto would become the user "mosquitto", who cannot read the
        // test's private folder.
        QByteArray config = "per_listener_settings false\nlog_dest stderr\nlog_type all\n"
                            "persistence false\n";
        if (::geteuid() == 0)
            config += "user root\n";
        if (!options.user.isEmpty()) {
            const QString passwords = m_dir.filePath(QStringLiteral("passwords"));
            QProcess make;
            make.start(QStringLiteral("mosquitto_passwd"),
                       {QStringLiteral("-b"), QStringLiteral("-c"), passwords, options.user,
                        options.password});
            if (!make.waitForFinished(20000) || make.exitCode() != 0)
                return;
            config += "allow_anonymous false\npassword_file " + passwords.toUtf8() + "\n";
        } else {
            config += "allow_anonymous true\n";
        }
        config += "listener " + QByteArray::number(m_port) + " 127.0.0.1\n";
        if (!options.certFile.isEmpty()) {
            m_tlsPort = freePort();
            config += "listener " + QByteArray::number(m_tlsPort) + " 127.0.0.1\ncertfile " +
                      options.certFile.toUtf8() + "\nkeyfile " + options.keyFile.toUtf8() + "\n";
        }
        QFile file(m_dir.filePath(QStringLiteral("mosquitto.conf")));
        if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size())
            return;
        file.close();
        m_configFile = file.fileName();
        start();
    }

    // Starts the broker on its ports (again, after stop()); true once it runs.
    bool start()
    {
        if (m_configFile.isEmpty())
            return false;
        m_log += m_process.readAll();
        const qsizetype from = m_log.size();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("/usr/sbin/mosquitto"),
                        {QStringLiteral("-c"), m_configFile});
        const QDeadlineTimer deadline(20000);
        while (m_log.indexOf(" running", from) < 0 && !deadline.hasExpired() &&
               m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(200);
            m_log += m_process.readAll();
        }
        m_running = m_log.indexOf(" running", from) >= 0;
        return m_running;
    }

    void stop()
    {
        m_running = false;
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
        m_log += m_process.readAll();
    }

    ~MqttPeer() { stop(); }
    MqttPeer(const MqttPeer &) = delete;
    MqttPeer &operator=(const MqttPeer &) = delete;

    bool isRunning() const { return m_running; }
    int port() const { return m_port; }
    int tlsPort() const { return m_tlsPort; }
    // "mqtt://127.0.0.1:PORT", and "mqtts://127.0.0.1:PORT" of the TLS listener.
    QString address() const { return QStringLiteral("mqtt://127.0.0.1:%1").arg(m_port); }
    QString tlsAddress() const { return QStringLiteral("mqtts://127.0.0.1:%1").arg(m_tlsPort); }

    // Publishes `payload` on `topic` with mosquitto_pub (QoS 0) on the plain listener; true
    // when it was sent.
    bool publish(const QString &topic, const QByteArray &payload) const
    {
        QStringList arguments{QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                              QStringLiteral("-p"), QString::number(m_port),
                              QStringLiteral("-t"), topic,
                              QStringLiteral("-s")};
        if (!m_options.user.isEmpty())
            arguments << QStringLiteral("-u") << m_options.user << QStringLiteral("-P")
                      << m_options.password;
        QProcess publisher;
        publisher.setProcessChannelMode(QProcess::ForwardedChannels);
        publisher.start(QStringLiteral("/usr/bin/mosquitto_pub"), arguments);
        if (!publisher.waitForStarted(10000))
            return false;
        publisher.write(payload);
        publisher.closeWriteChannel();
        return publisher.waitForFinished(20000) && publisher.exitStatus() == QProcess::NormalExit &&
               publisher.exitCode() == 0;
    }

    // The first `count` messages of `topic` as mosquitto_sub reads them (retained ones
    // included), one line each, "topic payload" with `withTopic`; waits at most 20 seconds.
    QStringList received(const QString &topic, int count, bool withTopic = false,
                         bool retainedOnly = false) const
    {
        QProcess sub;
        QStringList arguments{QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                              QStringLiteral("-p"), QString::number(m_port),
                              QStringLiteral("-t"), topic,
                              QStringLiteral("-C"), QString::number(count),
                              QStringLiteral("-W"), QStringLiteral("20")};
        if (withTopic)
            arguments << QStringLiteral("-v");
        if (retainedOnly)
            arguments << QStringLiteral("--retained-only");
        if (!m_options.user.isEmpty())
            arguments << QStringLiteral("-u") << m_options.user << QStringLiteral("-P")
                      << m_options.password;
        sub.start(QStringLiteral("mosquitto_sub"), arguments);
        if (!sub.waitForFinished(30000))
            return {};
        return QString::fromUtf8(sub.readAllStandardOutput())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // A subscriber started now, reading `topic` until `count` messages came; read with
    // `finish`.
    QProcess *subscribe(const QString &topic, int count)
    {
        auto *sub = new QProcess;
        m_subscribers.emplace_back(sub);
        QStringList arguments{QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                              QStringLiteral("-p"), QString::number(m_port),
                              QStringLiteral("-t"), topic,
                              QStringLiteral("-C"), QString::number(count),
                              QStringLiteral("-W"), QStringLiteral("30")};
        if (!m_options.user.isEmpty())
            arguments << QStringLiteral("-u") << m_options.user << QStringLiteral("-P")
                      << m_options.password;
        sub->start(QStringLiteral("mosquitto_sub"), arguments);
        return sub;
    }

    // The broker's log so far: a subscription shows there once the broker has it.
    QByteArray log()
    {
        m_log += m_process.readAll();
        return m_log;
    }

    // A port of 127.0.0.1 that nothing listens on just now.
    static int freePortForTests() { return freePort(); }

private:
    static int freePort() { return freeLoopbackPort(); }

    Options m_options;
    QTemporaryDir m_dir;
    QString m_configFile;
    QProcess m_process;
    QByteArray m_log;
    std::vector<std::unique_ptr<QProcess>> m_subscribers;
    int m_port = 0;
    int m_tlsPort = 0;
    bool m_running = false;
};

} // namespace spotmira::testing
