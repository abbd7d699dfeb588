#pragma once

// A test server written in Python, run with Debian's /usr/bin/python3 for the length of a
// test: started with its arguments, ready once it prints "PORT <n>", ended by closing its
// standard input (killed when it does not end within five seconds).
#include <QProcess>
#include <QStringList>

namespace spotmira::testing {

class PythonServer {
public:
    PythonServer(const QString &script, const QStringList &arguments)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"), QStringList{script} + arguments);
        if (!m_process.waitForStarted() || !m_process.waitForReadyRead(20000))
            return;
        const QByteArray line = m_process.readLine().trimmed();
        if (line.startsWith("PORT "))
            m_port = line.mid(5).toInt();
    }

    ~PythonServer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    PythonServer(const PythonServer &) = delete;
    PythonServer &operator=(const PythonServer &) = delete;

    // 0 until the server said its port.
    int port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};

} // namespace spotmira::testing
