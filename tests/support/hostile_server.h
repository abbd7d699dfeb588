#pragma once

// Runs tests/support/hostile_http.py on 127.0.0.1 for the length of a test: a server that
// answers every request with the status, body and delay it is told.
#include "net/http_client.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrlQuery>

namespace spotmira::testing {

class HostileServer {
public:
    explicit HostileServer(const QStringList &arguments = {})
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(
            QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral(SPOTMIRA_SOURCE_DIR "/tests/support/hostile_http.py"),
                        QStringLiteral("--request-log"), requestLog()} +
                arguments);
        if (!m_process.waitForStarted() || !m_process.waitForReadyRead(20000))
            return;
        const QByteArray line = m_process.readLine().trimmed();
        if (line.startsWith("PORT "))
            m_port = line.mid(5).toInt();
    }

    ~HostileServer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    bool isRunning() const { return m_port > 0; }
    // The server's base address.
    QString address() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }

    // Changes a setting ("status", "text", "file", "hold") of the running server.
    bool set(const QString &name, const QString &value)
    {
        QUrlQuery query;
        query.addQueryItem(name, value);
        HttpClient client;
        return client.get(address() + QStringLiteral("__set?") + query.toString(QUrl::FullyEncoded))
            .ok;
    }

    // The requests read, oldest first.
    QList<QJsonObject> requests() const { return entries(false); }
    // The answers sent whole.
    QList<QJsonObject> answersSent() const { return entries(true); }

private:
    QString requestLog() const { return m_dir.filePath(QStringLiteral("requests.jsonl")); }

    QList<QJsonObject> entries(bool sent) const
    {
        QList<QJsonObject> found;
        QFile log(requestLog());
        if (!log.open(QIODevice::ReadOnly))
            return found;
        while (!log.atEnd()) {
            const QJsonObject entry = QJsonDocument::fromJson(log.readLine()).object();
            if (entry.contains(QStringLiteral("sent")) == sent)
                found << entry;
        }
        return found;
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

} // namespace spotmira::testing
