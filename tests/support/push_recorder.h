#pragma once

// The recording HTTP server (push_recorder.py) for the length of a test: what each request
// carried, read back from its records file.
#include "support/python_server.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTemporaryDir>

namespace spotmira::testing {

class PushRecorder {
public:
    explicit PushRecorder(const QStringList &arguments = {})
        : m_server(QStringLiteral(SPOTMIRA_SOURCE_DIR "/tests/support/push_recorder.py"),
                   QStringList{QStringLiteral("--records"), file()} + arguments)
    {
    }

    int port() const { return m_server.port(); }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

    // Each request so far: "method", "path", "headers" (lower-case names), "body".
    QList<QJsonObject> records() const
    {
        QFile records(file());
        QList<QJsonObject> list;
        if (!records.open(QIODevice::ReadOnly))
            return list;
        for (const QByteArray &line : records.readAll().split('\n')) {
            if (!line.isEmpty())
                list << QJsonDocument::fromJson(line).object();
        }
        return list;
    }
    qsizetype count() const { return records().size(); }

private:
    QString file() const { return m_dir.filePath(QStringLiteral("records.jsonl")); }

    QTemporaryDir m_dir;
    PythonServer m_server;
};

} // namespace spotmira::testing
