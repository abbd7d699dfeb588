/*
 * Constructing the object starts a private server process, and destroying it stops the process and
 * drops its data. The constructor writes the server's two XML files, starts it, polls until a
 * query is answered, then creates the database and table. It throws nothing on failure, so a test
 * checks isRunning() before it relies on the server. Every statement passes through run(), which
 * starts one curl process and blocks until it ends. fill() and rowCount() are built on it.
 */
#pragma once

// Runs Debian's clickhouse-server on 127.0.0.1 for the length of a test, with a
// configuration of its own in a temporary folder and a wspr.rx table of wspr.live's
// documented columns.
#include "support/free_port.h"

#include "net/http_client.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace spotmira::testing {

// One row of wspr.rx as the fixture writes it.
struct WsprRxRow {
    // Sent as a plain number, which a DateTime column reads as a Unix timestamp. The column holds
    // 32 bits unsigned, so negative times do not fit.
    qint64 time = 0; // seconds since the epoch, UTC
    int band = 14;
    QString rxSign;
    QString rxLoc;
    QString txSign;
    QString txLoc;
    // The column is UInt16: 0 to 65535.
    int distance = 0;
    qint64 frequency = 0; // Hz
    // Power, SNR and drift go into Int8 columns, so each must lie between -128 and 127.
    int power = 0;
    int snr = 0;
    int drift = 0;
    QString version = QStringLiteral("2.6");
};

class ClickHouseServer {
public:
    static constexpr const char *Program = "/usr/sbin/clickhouse-server";

    static bool isInstalled() { return QFile::exists(QLatin1String(Program)); }

    ClickHouseServer()
    {
        // An early return here or below leaves m_running false, which is how callers learn that
        // the setup failed.
        if (!isInstalled() || !m_dir.isValid())
            return;
        m_httpPort = freePort();
        // The native protocol gets its own port too, so that it does not collide with a server
        // already on the default one. Only the configuration needs the number, so it is not kept.
        const int tcpPort = freePort();
        const QString folder = m_dir.path();
        QDir().mkpath(folder + QStringLiteral("/data"));
        QDir().mkpath(folder + QStringLiteral("/tmp"));
        // run() sends no credentials and so acts as the "default" user, whose password must stay
        // empty. The "spotter" entry has to agree with PasswordUser and Password below.
        writeFile(QStringLiteral("users.xml"),
                  "<yandex>\n"
                  " <profiles><default></default></profiles>\n"
                  " <users><default><password></password>\n"
                  "  <networks><ip>127.0.0.1</ip></networks>\n"
                  "  <profile>default</profile><quota>default</quota></default>\n"
                  " <spotter><password>Spotter-pw-7</password>\n"
                  "  <networks><ip>127.0.0.1</ip></networks>\n"
                  "  <profile>default</profile><quota>default</quota></spotter></users>\n"
                  " <quotas><default></default></quotas>\n"
                  "</yandex>\n");
        // The folder is filled in last because each arg() call searches the text made so far: a
        // "%1" within the path would otherwise be taken for a marker. One call replaces all three
        // "%3".
        writeFile(QStringLiteral("config.xml"),
                  QStringLiteral("<yandex>\n"
                                 " <logger><level>warning</level><console>1</console></logger>\n"
                                 " <http_port>%1</http_port>\n"
                                 " <tcp_port>%2</tcp_port>\n"
                                 " <listen_host>127.0.0.1</listen_host>\n"
                                 " <path>%3/data/</path>\n"
                                 " <tmp_path>%3/tmp/</tmp_path>\n"
                                 " <users_config>%3/users.xml</users_config>\n"
                                 " <default_profile>default</default_profile>\n"
                                 " <default_database>default</default_database>\n"
                                 " <mark_cache_size>5368709120</mark_cache_size>\n"
                                 "</yandex>\n")
                      .arg(m_httpPort)
                      .arg(tcpPort)
                      .arg(folder)
                      .toUtf8());
        // Both settings must precede start(). With the channels merged, the server's error output
        // lands in server.log as well, where log() can read it even while the server runs.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(m_dir.filePath(QStringLiteral("server.log")));
        m_process.start(QLatin1String(Program),
                        {QStringLiteral("--config-file=") + m_dir.filePath("config.xml")});
        if (!m_process.waitForStarted())
            return;
        // Until the server listens, curl fails to connect and the query is simply tried again, for
        // about 30 seconds.
        m_running = QTest::qWaitFor([this] { return run(QStringLiteral("SELECT 1")).ok; }, 30000);
        // The chain stops at the first failure and leaves m_running false. The column order
        // matters: fill() names no columns and sends its fields in this order.
        m_running = m_running && run(QStringLiteral("CREATE DATABASE wspr")).ok &&
                    run(QStringLiteral("CREATE TABLE wspr.rx (time DateTime, band Int16, "
                                       "rx_sign String, rx_loc String, tx_sign String, "
                                       "tx_loc String, distance UInt16, frequency UInt64, "
                                       "power Int8, snr Int8, drift Int8, version String) "
                                       "ENGINE = MergeTree() ORDER BY time"))
                        .ok;
    }

    // The server must be gone before m_dir removes the folder it writes to. It gets 15 seconds to
    // shut down by itself before it is killed.
    ~ClickHouseServer()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(15000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // A user of the server who signs in with a password.
    static constexpr const char *PasswordUser = "spotter";
    static constexpr const char *Password = "Spotter-pw-7";

    // The outcome of the constructor; it is not updated if the process ends later.
    bool isRunning() const { return m_running; }
    // The address of its HTTP interface, as the installation configuration names it.
    QString address() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_httpPort); }
    QString log() const
    {
        QFile file(m_dir.filePath(QStringLiteral("server.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Runs one statement through the HTTP interface (a POST, which may write).
    HttpResponse run(const QString &statement, const QByteArray &data = {})
    {
        QProcess curl;
        // The statement travels in the address ("SELECT 1" as "SELECT%201") and the data as the
        // body, which --data-binary passes on with its line breaks intact. --fail turns an HTTP
        // error status into a non-zero exit code, but also withholds the server's message, so look
        // in log() for the reason. --noproxy keeps a proxy set in the environment out of the way.
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-sS"), QStringLiteral("--fail"), QStringLiteral("--noproxy"),
                    QStringLiteral("*"), QStringLiteral("--data-binary"), QStringLiteral("@-"),
                    address() + QStringLiteral("?query=") +
                        QString::fromLatin1(QUrl::toPercentEncoding(statement))});
        curl.write(data);
        // curl reads its body up to the end of input, so it would wait on without this, even when
        // `data` is empty.
        curl.closeWriteChannel();
        HttpResponse response;
        if (!curl.waitForFinished(30000))
            return response;
        response.body = curl.readAllStandardOutput();
        response.error = QString::fromUtf8(curl.readAllStandardError());
        // The exit code means something only after a normal exit, so a crash is ruled out first.
        response.ok = curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0;
        return response;
    }

    // Empties wspr.rx and fills it with `rows`.
    bool fill(const QList<WsprRxRow> &rows)
    {
        if (!run(QStringLiteral("TRUNCATE TABLE wspr.rx")).ok)
            return false;
        // The truncated table is already the wanted result, so no INSERT without data is sent.
        if (rows.isEmpty())
            return true;
        QByteArray data;
        for (const WsprRxRow &row : rows) {
            // Twelve fields in the column order of the CREATE TABLE statement; a new column needs
            // a change in both places and in WsprRxRow.
            const QStringList fields = {
                QString::number(row.time),     QString::number(row.band),
                escaped(row.rxSign),           escaped(row.rxLoc),
                escaped(row.txSign),           escaped(row.txLoc),
                QString::number(row.distance), QString::number(row.frequency),
                QString::number(row.power),    QString::number(row.snr),
                QString::number(row.drift),    escaped(row.version)};
            data += fields.join(QLatin1Char('\t')).toUtf8() + '\n';
        }
        return run(QStringLiteral("INSERT INTO wspr.rx FORMAT TabSeparated"), data).ok;
    }

    qint64 rowCount()
    {
        const HttpResponse answer = run(QStringLiteral("SELECT count() FROM wspr.rx"));
        // The body is a number and a line break, such as "3\n", hence the trimming. -1 marks a
        // failed query, as 0 is a valid count.
        return answer.ok ? answer.body.trimmed().toLongLong() : -1;
    }

private:
    // A port of 127.0.0.1 that nothing listens on just now.
    static int freePort() { return freeLoopbackPort(); }

    // Tab-separated values: backslash, tab and line break escaped.
    static QString escaped(QString text)
    {
        // Backslashes go first. Were they last, a tab already turned into "\t" would have its
        // backslash doubled and be read back as a backslash and a "t".
        return text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('\t'), QLatin1String("\\t"))
            .replace(QLatin1Char('\n'), QLatin1String("\\n"));
    }

    void writeFile(const QString &name, const QByteArray &text)
    {
        QFile file(m_dir.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }

    // Declared before m_process, so it is destroyed after it.
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_httpPort = 0;
    bool m_running = false;
};

} // namespace spotmira::testing
