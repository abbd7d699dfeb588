#pragma once

// A self-signed certificate for 127.0.0.1 (its own authority), made with openssl at test
// time in a folder of its own: for TLS servers that a client is told to trust, or not.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace spotmira::testing {

class TestCertificate {
public:
    TestCertificate()
    {
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                       QStringLiteral("-keyout"), keyFile(), QStringLiteral("-out"), certFile(),
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1")});
        m_made = openssl.waitForFinished(60000) && openssl.exitCode() == 0;
    }

    bool isMade() const { return m_made; }
    QString certFile() const { return m_dir.filePath(QStringLiteral("cert.pem")); }
    QString keyFile() const { return m_dir.filePath(QStringLiteral("key.pem")); }

private:
    QTemporaryDir m_dir;
    bool m_made = false;
};

} // namespace spotmira::testing
