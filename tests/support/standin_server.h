/*
 * Starts a local HTTP server process for a test, steers it while it runs and shows which requests
 * it got. The constructor takes the port from the script's first output line; it stays 0 on
 * failure, so isRunning() comes first. Settings go in over HTTP through set(), while the record
 * comes back through a log file in a temporary folder, which requests() parses anew at each call.
 */
#pragma once

// Runs tools/wsprnet_standin.py on 127.0.0.1 for the length of a test.
#include "net/http_client.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrlQuery>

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
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        QStringList{QStringLiteral(SPOTMIRA_SOURCE_DIR "/tools/wsprnet_standin.py"),
                                    QStringLiteral("--request-log"), requestLog()} +
                            arguments);
        if (!m_process.waitForStarted() || !m_process.waitForReadyRead(20000))
            return;
        const QByteArray line = m_process.readLine().trimmed();
        if (line.startsWith("PORT "))
            m_port = line.mid(5).toInt();
    }

    ~StandinServer()
    {
        // Ends the script by closing its input, with a kill after 5 seconds so that a test does
        // not hang on it.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    bool isRunning() const { return m_port > 0; }
    // Host and port, as the installation configuration names a server.
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString url(const QString &path) const { return QStringLiteral("http://") + host() + path; }

    // Changes a setting of the running server.
    bool set(const QString &name, const QString &value)
    {
        // The setting travels as a query, percent-encoded so that blanks and the like survive: the
        // value "a b" is sent as a%20b.
        QUrlQuery query;
        query.addQueryItem(name, value);
        HttpClient client;
        return client.get(url(QStringLiteral("/__set?") + query.toString(QUrl::FullyEncoded))).ok;
    }

    QList<RecordedRequest> requests() const
    {
        QList<RecordedRequest> requests;
        QFile log(requestLog());
        if (!log.open(QIODevice::ReadOnly))
            return requests;
        while (!log.atEnd()) {
            const QJsonObject entry = QJsonDocument::fromJson(log.readLine()).object();
            // Filled by position, so these keys must stay in the order of RecordedRequest's
            // fields: the first four are all strings, and a swap would still compile. A missing
            // key gives an empty string or 0.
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

    // Deletes the log itself, so requests() gives an empty list until the file exists again.
    void clearRequests() { QFile::remove(requestLog()); }

private:
    QString requestLog() const { return m_dir.filePath(QStringLiteral("requests.jsonl")); }

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

} // namespace spotmira::testing
