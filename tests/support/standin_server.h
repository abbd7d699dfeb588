/*
 * Starts a Python script as a local HTTP server and tells it to log its requests to a file in a
 * temporary folder. A test points its client at host() or url(), may change a setting with set(),
 * then reads back what was asked. The log file carries that record between the two processes, and
 * requests() parses it afresh on each call.
 */
#pragma once

// Runs tools/wsprnet_standin.py on 127.0.0.1 for the length of a test.
#include "net/http_client.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrlQuery>

#include "support/python_server.h"

#include <memory>

namespace spotmira::testing {

struct RecordedRequest {
    QString path;
    QString accept;
    QString userAgent;
    QString cookie;
    // When the server read the request, in seconds since the epoch.
    double time = 0;
};

class StandinServer {
public:
    explicit StandinServer(const QStringList &arguments = {})
    {
        m_server = std::make_unique<PythonServer>(
            QStringLiteral(SPOTMIRA_SOURCE_DIR "/tools/wsprnet_standin.py"),
            QStringList{QStringLiteral("--request-log"), requestLog()} + arguments);
    }

    bool isRunning() const { return m_server && m_server->port() > 0; }
    // Host and port, as the installation configuration names a server.
    QString host() const
    {
        return QStringLiteral("127.0.0.1:%1").arg(m_server ? m_server->port() : 0);
    }
    QString url(const QString &path) const { return QStringLiteral("http://") + host() + path; }

    // Changes a setting of the running server.
    bool set(const QString &name, const QString &value)
    {
        QUrlQuery query;
        query.addQueryItem(name, value);
        HttpClient client;
        // Percent-encoded, so a value such as "a b" travels as a%20b. The result is the outcome of
        // this single GET.
        return client.get(url(QStringLiteral("/__set?") + query.toString(QUrl::FullyEncoded))).ok;
    }

    QList<RecordedRequest> requests() const
    {
        QList<RecordedRequest> requests;
        QFile log(requestLog());
        if (!log.open(QIODevice::ReadOnly))
            return requests;
        while (!log.atEnd()) {
            // A line that is not a JSON object still adds an entry, with empty texts and time 0.
            const QJsonObject entry = QJsonDocument::fromJson(log.readLine()).object();
            // Filled by position: the order must match RecordedRequest's fields, and swapping two
            // of the texts would still compile.
            requests.append({entry.value(QStringLiteral("path")).toString(),
                             entry.value(QStringLiteral("accept")).toString(),
                             entry.value(QStringLiteral("user_agent")).toString(),
                             entry.value(QStringLiteral("cookie")).toString(),
                             entry.value(QStringLiteral("time")).toDouble()});
        }
        return requests;
    }

    QStringList requestPaths() const
    {
        QStringList paths;
        for (const RecordedRequest &request : requests())
            paths << request.path;
        return paths;
    }

    void clearRequests() { QFile::remove(requestLog()); }

private:
    QString requestLog() const { return m_dir.filePath(QStringLiteral("requests.jsonl")); }

    // Declared before m_server, so it is destroyed after it: the server goes first, then the
    // folder with its log.
    QTemporaryDir m_dir;
    std::unique_ptr<PythonServer> m_server;
};

} // namespace spotmira::testing
