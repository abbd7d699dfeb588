#pragma once

// Runs tools/clickhouse_standin.py on 127.0.0.1 for the length of a test: a ClickHouse HTTP
// interface that answers each query with the bytes of a file chosen by a piece of the query.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "support/python_server.h"

#include <memory>

namespace spotmira::testing {

class ClickHouseStandin {
public:
    // `answers` maps a piece of query text to the answer's bytes; "*" matches every query.
    explicit ClickHouseStandin(const QList<QPair<QString, QByteArray>> &answers)
    {
        QJsonObject files;
        for (qsizetype i = 0; i < answers.size(); ++i) {
            const QString path = m_dir.filePath(QStringLiteral("answer%1").arg(i));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(answers.at(i).second) < 0)
                return;
            files.insert(answers.at(i).first, path);
        }
        QFile map(m_dir.filePath(QStringLiteral("answers.json")));
        if (!map.open(QIODevice::WriteOnly))
            return;
        map.write(QJsonDocument(files).toJson());
        map.close();
        m_server = std::make_unique<PythonServer>(
            QStringLiteral(SPOTMIRA_SOURCE_DIR "/tools/clickhouse_standin.py"),
            QStringList{QStringLiteral("--answers"), map.fileName(), QStringLiteral("--query-log"),
                        queryLog()});
    }

    bool isRunning() const { return m_server && m_server->port() > 0; }
    QString address() const
    {
        return QStringLiteral("http://127.0.0.1:%1/").arg(m_server ? m_server->port() : 0);
    }

    // The queries asked so far, in order.
    QStringList queries() const
    {
        QStringList queries;
        QFile log(queryLog());
        if (!log.open(QIODevice::ReadOnly))
            return queries;
        while (!log.atEnd())
            queries << QJsonDocument::fromJson(log.readLine())
                           .object()
                           .value(QStringLiteral("query"))
                           .toString();
        return queries;
    }

private:
    QString queryLog() const { return m_dir.filePath(QStringLiteral("queries.log")); }

    QTemporaryDir m_dir;
    std::unique_ptr<PythonServer> m_server;
};

} // namespace spotmira::testing
