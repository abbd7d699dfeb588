#pragma once

// Runs tests/support/hostile_http.py on 127.0.0.1 for the length of a test: a server that
// answers every request with the status, body and delay it is told.
#include "net/http_client.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrlQuery>

#include "support/python_server.h"

#include <memory>

namespace spotmira::testing {

class HostileServer {
public:
    explicit HostileServer(const QStringList &arguments = {})
    {
        m_server = std::make_unique<PythonServer>(
            QStringLiteral(SPOTMIRA_SOURCE_DIR "/tests/support/hostile_http.py"),
            QStringList{QStringLiteral("--request-log"), requestLog()} + arguments);
    }

    bool isRunning() const { return m_server && m_server->port() > 0; }
    // The server's base address.
    QString address() const
    {
        return QStringLiteral("http://127.0.0.1:%1/").arg(m_server ? m_server->port() : 0);
    }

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
    std::unique_ptr<PythonServer> m_server;
};

} // namespace spotmira::testing
