#pragma once

// Another program holding an SQLite file: the sqlite3 shell inside a transaction of its own
// (the statements given) until it is let go. `isInstalled` tells whether the shell is there.
#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace spotmira::testing {

class SqliteHolder {
public:
    static bool isInstalled()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty();
    }

    SqliteHolder(const QString &path, const QByteArray &statements)
    {
        m_shell.start(QStringLiteral("sqlite3"), {path});
        m_shell.write(statements + "\nSELECT 'holding';\n");
        QByteArray said;
        while (!said.contains("holding") && m_shell.waitForReadyRead(10000))
            said += m_shell.readAllStandardOutput();
        m_holding = said.contains("holding");
    }
    ~SqliteHolder()
    {
        m_shell.write("COMMIT;\n.quit\n");
        m_shell.closeWriteChannel();
        if (!m_shell.waitForFinished(10000))
            m_shell.kill();
    }
    SqliteHolder(const SqliteHolder &) = delete;
    SqliteHolder &operator=(const SqliteHolder &) = delete;

    bool isHolding() const { return m_holding; }

private:
    QProcess m_shell;
    bool m_holding = false;
};

} // namespace spotmira::testing
