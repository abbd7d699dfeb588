/*
 * Gives a test a mail server process that lives as long as the object. The constructor makes the
 * certificates in a temporary folder, starts the script with them and takes the port from the
 * first line it prints; a failure on the way leaves the port at 0. That folder is also the
 * script's output directory, and the message accessors read numbered files from it afresh on each
 * call.
 */
#pragma once

// Runs tools/smtp_standin.py on 127.0.0.1 with a throw-away CA made by openssl.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace spotmira::testing {

class SmtpServer {
public:
    // mode: "starttls", "implicit", "plain" or "notls"; port 0 for any free port; the one
    // login accepted is `user` with the password "s3cret".
    explicit SmtpServer(const QString &mode, int port = 0,
                        const QString &user = QStringLiteral("alerts"))
    {
        if (!makeCertificates())
            return;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral(SPOTMIRA_SOURCE_DIR "/tools/smtp_standin.py"),
                         QStringLiteral("--mode"), mode, QStringLiteral("--cert"),
                         path("server.pem"), QStringLiteral("--key"), path("server.key"),
                         QStringLiteral("--outdir"), m_dir.path(), QStringLiteral("--port"),
                         QString::number(port), QStringLiteral("--user"), user});
        if (!m_process.waitForStarted() || !m_process.waitForReadyRead(20000))
            return;
        const QByteArray line = m_process.readLine().trimmed();
        // "PORT 2525" gives 2525; a line without the prefix, or with no number after it, leaves 0.
        if (line.startsWith("PORT "))
            m_port = line.mid(5).toInt();
    }

    ~SmtpServer()
    {
        // Closing its standard input asks the script to end; after five seconds it is killed, and
        // the second wait collects it before the folder is removed.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Tells that a port was announced at the start, not that the process is still alive.
    bool isRunning() const { return m_port > 0; }
    int port() const { return m_port; }
    QString caFile() const { return path("ca.pem"); }

    // The n-th accepted message (from 1), as received.
    QByteArray message(int n) const
    {
        QFile file(m_dir.filePath(QStringLiteral("%1.eml").arg(n)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The JSON object stored beside message `n`; empty when the file is missing or does not parse.
    QJsonObject envelope(int n) const
    {
        QFile file(m_dir.filePath(QStringLiteral("%1.json").arg(n)));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }
    int messageCount() const
    {
        return int(QDir(m_dir.path()).entryList({QStringLiteral("*.eml")}).size());
    }

private:
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

    bool openssl(const QStringList &arguments)
    {
        QProcess run;
        // Lets the arguments name keys and certificates by bare file name.
        run.setWorkingDirectory(m_dir.path());
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QStringLiteral("openssl"), arguments);
        return run.waitForFinished(30000) && run.exitCode() == 0;
    }

    bool makeCertificates()
    {
        QFile extensions(path("ext.cnf"));
        if (!extensions.open(QIODevice::WriteOnly))
            return false;
        extensions.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n");
        // Closing flushes the text to disk before openssl reads it.
        extensions.close();
        const auto s = [](const char *text) { return QString::fromLatin1(text); };
        // The order matters: the CA first, then the server's key and request, then the CA's
        // signature on it. The first failure skips the rest. "-nodes" leaves the keys without a
        // passphrase, so nothing prompts for one.
        return openssl({s("req"), s("-x509"), s("-newkey"), s("rsa:2048"), s("-nodes"),
                        s("-keyout"), s("ca.key"), s("-out"), s("ca.pem"), s("-days"), s("1"),
                        s("-subj"), s("/CN=Spotmira Test CA")}) &&
               openssl({s("req"), s("-newkey"), s("rsa:2048"), s("-nodes"), s("-keyout"),
                        s("server.key"), s("-out"), s("server.csr"), s("-subj"),
                        s("/CN=localhost")}) &&
               openssl({s("x509"), s("-req"), s("-in"), s("server.csr"), s("-CA"), s("ca.pem"),
                        s("-CAkey"), s("ca.key"), s("-CAcreateserial"), s("-out"), s("server.pem"),
                        s("-days"), s("1"), s("-extfile"), s("ext.cnf")});
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

} // namespace spotmira::testing
