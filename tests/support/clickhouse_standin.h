#pragma once

// Runs tools/clickhouse_standin.py on 127.0.0.1 for the length of a test: a ClickHouse HTTP
// interface that answers each query with the bytes of a file chosen by a piece of the query.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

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
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral(SPOTMIRA_SOURCE_DIR "/tools/clickhouse_standin.py"),
                         QStringLiteral("--answers"), map.fileName(), QStringLiteral("--query-log"),
                         queryLog()});
        if (!m_process.waitForStarted() || !m_process.waitForReadyRead(20000))
            return;
        const QByteArray line = m_process.readLine().trimmed();
        if (line.startsWith("PORT "))
            m_port = line.mid(5).toInt();
    }

    ~ClickHouseStandin()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    bool isRunning() const { return m_port > 0; }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }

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
    QProcess m_process;
    int m_port = 0;
};

} // namespace spotmira::testing
