/*
 * Each object owns one broker process, together with the folder that holds its configuration and,
 * for TLS, its keys and certificates. The constructor prepares the certificates, picks a port and
 * calls start(), which writes the configuration and waits until a TCP connection succeeds. stop()
 * ends the process but keeps port and files, so a later start() brings the broker back at the same
 * address. A failed setup shows only in isRunning(), so tests check that first. publish() runs a
 * separate client process against the current port.
 */
#pragma once

// Debian's mosquitto broker on 127.0.0.1 for the length of a test, on a free port, with
// anonymous access; with TLS, a throw-away CA made by openssl vouches for its certificate
// (127.0.0.1 and localhost). It can be stopped and started again on the same port, and
// publishes with mosquitto_pub.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace spotmira::testing {

class MosquittoBroker {
public:
    enum class Transport { Plain, Tls };

    // If the folder or the certificates cannot be made, m_port stays 0 and every later start()
    // refuses as well.
    explicit MosquittoBroker(Transport transport = Transport::Plain) : m_transport(transport)
    {
        if (!m_dir.isValid() || (m_transport == Transport::Tls && !makeCertificates()))
            return;
        // Chosen once and kept for the object's life, so that clients can reconnect after a
        // restart.
        m_port = freePort();
        start();
    }

    // Ends the process before m_dir deletes the files it uses.
    ~MosquittoBroker() { stop(); }

    MosquittoBroker(const MosquittoBroker &) = delete;
    MosquittoBroker &operator=(const MosquittoBroker &) = delete;

    // Whether the broker takes connections now.
    bool isRunning() const { return m_process.state() == QProcess::Running && m_ready; }
    int port() const { return m_port; }
    // "mqtt://127.0.0.1:PORT" or "mqtts://127.0.0.1:PORT".
    QString address() const
    {
        return QStringLiteral("%1://127.0.0.1:%2")
            .arg(m_transport == Transport::Tls ? QStringLiteral("mqtts") : QStringLiteral("mqtt"))
            .arg(m_port);
    }
    // The CA that vouches for a TLS broker's certificate.
    QString caFile() const { return m_dir.filePath(QStringLiteral("ca.pem")); }

    // Starts the broker on its port (again, after stop()); true once it takes connections.
    bool start()
    {
        // Cleared first, so a restart that fails halfway does not leave the broker marked as
        // ready. Call stop() before starting again: QProcess does not start a second process while
        // one is running.
        m_ready = false;
        if (m_port == 0 || !writeConfig())
            return false;
        // The broker logs to stderr; merging the channels lets readAll() below include those lines
        // in the warning.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("/usr/sbin/mosquitto"),
                        {QStringLiteral("-c"), m_dir.filePath(QStringLiteral("mosquitto.conf"))});
        if (!m_process.waitForStarted(10000))
            return false;
        // The condition also turns true when the process has died, which ends the wait at once
        // instead of after 15 seconds. That is why the state is checked again afterwards: a broker
        // that rejects its configuration leaves the wait with true, but m_ready becomes false.
        m_ready = QTest::qWaitFor(
                      [this] {
                          if (m_process.state() != QProcess::Running)
                              return true;
                          return takesConnections(m_port);
                      },
                      15000) &&
                  m_process.state() == QProcess::Running;
        if (!m_ready)
            qWarning().noquote() << "mosquitto did not start:" << m_process.readAll();
        return m_ready;
    }

    void stop()
    {
        m_ready = false;
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        // The broker gets 5 seconds to end by itself. After kill(), the second wait makes sure
        // that the process is gone, so start() may follow directly.
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Publishes `payload` on `topic` with mosquitto_pub (QoS 0); true when it was sent.
    bool publish(const QString &topic, const QByteArray &payload) const
    {
        // With -s the client takes all of its standard input as one message, so the payload may
        // hold line breaks or zero bytes and never appears on the command line.
        QStringList arguments{QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                              QStringLiteral("-p"), QString::number(m_port),
                              QStringLiteral("-t"), topic,
                              QStringLiteral("-s")};
        // The client checks the broker's certificate against this CA, and the address it connects
        // to against the names in the certificate.
        if (m_transport == Transport::Tls)
            arguments << QStringLiteral("--cafile") << caFile();
        QProcess publisher;
        // The client's error messages show up in the test's own output.
        publisher.setProcessChannelMode(QProcess::ForwardedChannels);
        publisher.start(QStringLiteral("/usr/bin/mosquitto_pub"), arguments);
        if (!publisher.waitForStarted(10000))
            return false;
        publisher.write(payload);
        // The end of input marks the end of the message; without it the client would keep waiting
        // for more.
        publisher.closeWriteChannel();
        // This wait does not run the event loop, so a subscriber living in the same thread handles
        // the message only once the test processes events again.
        return publisher.waitForFinished(20000) && publisher.exitStatus() == QProcess::NormalExit &&
               publisher.exitCode() == 0;
    }

private:
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

    bool writeConfig()
    {
        QFile config(path("mosquitto.conf"));
        if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        // Without persistence, retained messages and sessions are lost over stop() and start().
        // Naming the address after the port keeps the listener on the loopback interface.
        QByteArray text = "per_listener_settings false\nallow_anonymous true\npersistence false\n"
                          "log_dest stderr\nlog_type error\nlog_type warning\n"
                          "listener " +
                          QByteArray::number(m_port) + " 127.0.0.1\n";
        // Started as root, mosquitto would run as its own user, which cannot read this folder.
        if (::geteuid() == 0)
            text += "user root\n";
        // These options belong to the listener named before them, so they must follow its line.
        if (m_transport == Transport::Tls)
            text += "cafile " + QFile::encodeName(caFile()) + "\ncertfile " +
                    QFile::encodeName(path("server.pem")) + "\nkeyfile " +
                    QFile::encodeName(path("server.key")) + "\n";
        // A partial write counts as a failure, so the broker is not started with a cut-off
        // configuration.
        return config.write(text) == text.size();
    }

    bool openssl(const QStringList &arguments)
    {
        QProcess run;
        // Lets the arguments use bare file names such as "ca.pem", which then resolve inside the
        // temporary folder.
        run.setWorkingDirectory(m_dir.path());
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QStringLiteral("openssl"), arguments);
        // waitForFinished() is also false when the program cannot be started, so a missing openssl
        // makes the TLS setup fail.
        return run.waitForFinished(30000) && run.exitCode() == 0;
    }

    bool makeCertificates()
    {
        QFile extensions(path("ext.cnf"));
        if (!extensions.open(QIODevice::WriteOnly))
            return false;
        extensions.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n");
        // Closing flushes the text to disk before openssl reads it in the last step.
        extensions.close();
        const auto s = [](const char *text) { return QString::fromLatin1(text); };
        // Three steps, each needing the files of those before: a self-signed CA, a key and signing
        // request for the server, and the certificate the CA issues for that request. A failure
        // skips the rest. -nodes leaves the keys unencrypted, so nothing asks for a passphrase.
        const bool made =
            openssl({s("req"), s("-x509"), s("-newkey"), s("rsa:2048"), s("-nodes"), s("-keyout"),
                     s("ca.key"), s("-out"), s("ca.pem"), s("-days"), s("1"), s("-subj"),
                     s("/CN=Spotmira Test CA")}) &&
            openssl({s("req"), s("-newkey"), s("rsa:2048"), s("-nodes"), s("-keyout"),
                     s("server.key"), s("-out"), s("server.csr"), s("-subj"),
                     s("/CN=localhost")}) &&
            openssl({s("x509"), s("-req"), s("-in"), s("server.csr"), s("-CA"), s("ca.pem"),
                     s("-CAkey"), s("ca.key"), s("-CAcreateserial"), s("-out"), s("server.pem"),
                     s("-days"), s("1"), s("-extfile"), s("ext.cnf")});
        // The broker may run as another user than the one that made the key.
        QFile::setPermissions(path("server.key"), QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ReadOther | QFile::ReadGroup);
        return made;
    }

    // Whether something listens on the port of 127.0.0.1.
    static bool takesConnections(int port)
    {
        const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(quint16(port));
        // Only the TCP connection is tried, so for a TLS broker this shows that it listens, not
        // that a handshake works.
        const bool connected =
            ::connect(probe, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        ::close(probe);
        return connected;
    }

    // A port of 127.0.0.1 that nothing listens on just now.
    static int freePort()
    {
        const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // Stays 0 when bind() or getsockname() fails, which start() takes as having no port.
        int port = 0;
        if (::bind(probe, reinterpret_cast<sockaddr *>(&address), length) == 0 &&
            ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(probe);
        return port;
    }

    Transport m_transport;
    // Declared before m_process, so the folder outlives the process object.
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    // Set once a connection has succeeded. isRunning() also asks for the process state, so a
    // broker that ends unexpectedly does not count as running.
    bool m_ready = false;
};

} // namespace spotmira::testing
