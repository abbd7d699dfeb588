#include "net/http_client.h"
#include "notify/smtp_sender.h"
#include "support/smtp_server.h"

#include <QTest>
#include <QTimeZone>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

// Makes a login that the given server accepts. It includes the server's own CA file, without which
// its certificate would be refused; failures() clears that field to show this. Port 0 means the
// port the server listens on.
SmtpLogin account(const SmtpServer &server, int port = 0)
{
    return {QStringLiteral("127.0.0.1"), port ? port : server.port(),     QStringLiteral("alerts"),
            QStringLiteral("s3cret"),    QStringLiteral("shack.example"), server.caFile()};
}

// Two traps are built in: the subject carries a line break followed by a header name, and one body
// line is a single dot, which in SMTP ends the message unless it is doubled on the way.
const MailMessage Message{QStringLiteral("spotmira@example.org"),
                          QStringLiteral("op@example.net"),
                          QStringLiteral("Spotmira Alert 2026-12-15 10:28,Q1AAA,\r\nBcc: x@evil"),
                          {QStringLiteral("Spotmira Alerts:"), QStringLiteral("."),
                           QStringLiteral("2026-12-15 10:28,Q1AAA,50.294512,3dBm,Q9ZZZ,1000Km. ")}};

} // namespace

class TestSmtpSender : public QObject {
    Q_OBJECT
private:
    // The program's clock, at a fixed offset from UTC so that the Date line is the same in
    // every time zone the test runs in.
    FixedClock m_clock{
        QDateTime(QDate(2026, 12, 15), QTime(10, 28, 5), Qt::OffsetFromUTC, -(3 * 3600 + 1800))};

private slots:
    // Sets up the network library once for the process, before the first mail is sent.
    void initTestCase() { HttpClient::initialiseLibrary(); }

    // TLS is required on all of these ports except 25, where it is used if the server offers it.
    // 2525 is an ordinary port and is treated like 587.
    void securityByPort()
    {
        QCOMPARE(securityForPort(587), SmtpSecurity::StartTls);
        QCOMPARE(securityForPort(2525), SmtpSecurity::StartTls);
        QCOMPARE(securityForPort(465), SmtpSecurity::ImplicitTls);
        QCOMPARE(securityForPort(25), SmtpSecurity::StartTlsWhenOffered);
    }

    void ehloNamesTheComputer_data()
    {
        QTest::addColumn<QString>("hostName");
        QTest::addColumn<QString>("localAddress");
        QTest::addColumn<QString>("ehlo");
        QTest::newRow("host name") << "shack"
                                   << "192.0.2.1"
                                   << "shack";
        QTest::newRow("full name") << "shack.example.org."
                                   << "192.0.2.1"
                                   << "shack.example.org";
        QTest::newRow("blank, address literal") << ""
                                                << "192.0.2.1"
                                                << "[192.0.2.1]";
        QTest::newRow("underscore") << "my_pc"
                                    << "192.0.2.1"
                                    << "[192.0.2.1]";
        QTest::newRow("localhost") << "localhost"
                                   << "192.0.2.1"
                                   << "[192.0.2.1]";
        QTest::newRow("label too long") << QString(64, QLatin1Char('a')) << "192.0.2.1"
                                        << "[192.0.2.1]";
        QTest::newRow("line break") << "shack\r\nRCPT TO:<x@evil>"
                                    << "192.0.2.1"
                                    << "[192.0.2.1]";
        QTest::newRow("IPv6") << ""
                              << "2001:db8::1"
                              << "[IPv6:2001:db8::1]";
        QTest::newRow("nothing known") << ""
                                       << "not an address"
                                       << "[127.0.0.1]";
    }

    void ehloNamesTheComputer()
    {
        QFETCH(QString, hostName);
        QFETCH(QString, localAddress);
        QFETCH(QString, ehlo);
        QCOMPARE(ehloName(hostName, localAddress), ehlo);
    }

    void senderRule_data()
    {
        QTest::addColumn<QString>("fromField");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("sender");
        QTest::newRow("Email FROM") << " shack@example.org "
                                    << "me@example.com"
                                    << "shack@example.org";
        QTest::newRow("user name") << ""
                                   << "me@example.com"
                                   << "me@example.com";
        QTest::newRow("user name no address") << ""
                                              << "alerts"
                                              << "op@example.net";
        QTest::newRow("Email FROM no address") << "shack"
                                               << "alerts"
                                               << "op@example.net";
        QTest::newRow("header in Email FROM") << "a@example.org\r\nBcc: x@evil"
                                              << "alerts"
                                              << "op@example.net";
        QTest::newRow("display name") << "Op <a@example.org>"
                                      << "alerts"
                                      << "op@example.net";
    }

    void senderRule()
    {
        QFETCH(QString, fromField);
        QFETCH(QString, userName);
        QFETCH(QString, sender);
        QCOMPARE(senderAddressFor(fromField, userName, QStringLiteral("op@example.net")), sender);
    }

    void dateHasANumericOffset_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("date");
        const QDate day(2026, 12, 15);
        const QTime time(10, 28, 5);
        // Berlin is one hour ahead of UTC in December. The row needs the time zone data of the
        // system.
        QTest::newRow("CET") << QDateTime(day, time, QTimeZone("Europe/Berlin"))
                             << "Tue, 15 Dec 2026 10:28:05 +0100";
        QTest::newRow("UTC") << QDateTime(day, time, Qt::UTC) << "Tue, 15 Dec 2026 10:28:05 +0000";
        // The offset is -12600 seconds, three and a half hours. The sign must cover the minutes
        // too, which gives -0330.
        QTest::newRow("west, half hours")
            << QDateTime(day, time, Qt::OffsetFromUTC, -(3 * 3600 + 1800))
            << "Tue, 15 Dec 2026 10:28:05 -0330";
    }

    void dateHasANumericOffset()
    {
        QFETCH(QDateTime, when);
        QFETCH(QString, date);
        QCOMPARE(mailDate(when), date);
    }

    void sendsOverStartTls()
    {
        SmtpServer server(QStringLiteral("starttls"));
        QVERIFY(server.isRunning());
        QStringList log;
        const QString error = SmtpSender(m_clock).send(account(server), Message,
                                                       [&log](const QString &l) { log << l; });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(server.messageCount(), 1);
        const QByteArray mail = server.message(1);
        QVERIFY(mail.contains("\r\nFrom: spotmira@example.org\r\n"));
        // Dated by the program's clock, not the machine's.
        QVERIFY2(mail.contains("\r\nDate: Tue, 15 Dec 2026 10:28:05 -0330\r\n") ||
                     mail.startsWith("Date: Tue, 15 Dec 2026 10:28:05 -0330\r\n"),
                 mail.constData());
        QVERIFY(mail.contains("To: \"op@example.net\" <op@example.net>\r\n"));
        // The line break of the alert text cannot add a header.
        QVERIFY(mail.contains("Subject: Spotmira Alert 2026-12-15 10:28,Q1AAA,  Bcc: x@evil\r\n"));
        QVERIFY(!mail.contains("\nBcc:"));
        QVERIFY(mail.contains("Priority: urgent\r\nX-Priority: 2\r\nImportance: high\r\n"));
        QVERIFY(mail.contains("\r\n\r\nSpotmira Alerts:\r\n.\r\n2026-12-15 10:28,Q1AAA,"));
        const QJsonObject envelope = server.envelope(1);
        QCOMPARE(envelope.value(QStringLiteral("from")).toString(),
                 QStringLiteral("spotmira@example.org"));
        QCOMPARE(envelope.value(QStringLiteral("ehlo")).toString(),
                 QStringLiteral("shack.example"));
        QVERIFY(envelope.value(QStringLiteral("tls")).toBool());

        const QString all = log.join(QLatin1Char('\n'));
        QVERIFY(all.contains(QStringLiteral("SMTP status STARTTLS")));
        QVERIFY(all.contains(QStringLiteral("SSLIO status Verify Peer")));
        QVERIFY(all.contains(QStringLiteral("TLS status ")));
        // Neither the password nor its base64 form is logged.
        QVERIFY(!all.contains(QStringLiteral("s3cret")));
        QVERIFY(!all.contains(QStringLiteral("czNjcmV0")));
    }

    // An installation's sender with a display name: the name in the header, the address
    // alone in the envelope.
    void displayNameStaysInTheHeader()
    {
        SmtpServer server(QStringLiteral("starttls"));
        QVERIFY(server.isRunning());
        MailMessage message = Message;
        message.from = QStringLiteral("Spotmira alerts <alerts@example.org>");
        const QString error =
            SmtpSender(m_clock).send(account(server), message, [](const QString &) {});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(server.message(1).contains("\r\nFrom: Spotmira alerts <alerts@example.org>\r\n"));
        QCOMPARE(server.envelope(1).value(QStringLiteral("from")).toString(),
                 QStringLiteral("alerts@example.org"));
    }

    void failures()
    {
        // This server does not offer TLS and does not listen on port 25, so the sender must give
        // up and not go on unencrypted.
        SmtpServer noTls(QStringLiteral("notls"));
        QVERIFY(noTls.isRunning());
        QStringList log;
        QString error = SmtpSender(m_clock).send(account(noTls), Message,
                                                 [&log](const QString &l) { log << l; });
        QVERIFY(!error.isEmpty());
        QVERIFY(log.contains(QStringLiteral("SMTP status TLS not available")));
        QCOMPARE(noTls.messageCount(), 0);

        SmtpServer server(QStringLiteral("starttls"));
        SmtpLogin wrong = account(server);
        wrong.password = QStringLiteral("wrong");
        error = SmtpSender(m_clock).send(wrong, Message, [](const QString &) {});
        // The refusal may be worded by the client library or carry the server's reply code 535;
        // either will do.
        QVERIFY2(error.contains(QStringLiteral("Login denied")) ||
                     error.contains(QStringLiteral("535")),
                 qPrintable(error));

        // A certificate from a CA nobody trusts is refused.
        SmtpLogin untrusted = account(server);
        untrusted.caFile.clear();
        error = SmtpSender(m_clock).send(untrusted, Message, [](const QString &) {});
        QVERIFY2(error.contains(QStringLiteral("certificate"), Qt::CaseInsensitive),
                 qPrintable(error));
        // Covers the wrong password and the refused certificate, which both went to this server.
        QCOMPARE(server.messageCount(), 0);
    }

    void fixedPorts_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("tls");
        QTest::newRow("465 implicit TLS") << "implicit" << 465 << "alerts" << true << true;
        QTest::newRow("25 STARTTLS offered") << "starttls" << 25 << "alerts" << true << true;
        // The login would cross the network readable: nothing is sent.
        QTest::newRow("25 no TLS offered") << "plain" << 25 << "alerts" << false << false;
        // With no user name there is no password to expose, so port 25 may be used without TLS.
        QTest::newRow("25 no TLS, no login") << "plain" << 25 << "" << true << false;
    }

    void fixedPorts()
    {
        QFETCH(QString, mode);
        QFETCH(int, port);
        QFETCH(QString, user);
        QFETCH(bool, sent);
        QFETCH(bool, tls);
        SmtpServer server(mode, port);
        // Binding ports below 1024 usually needs special rights, and the port may also be taken
        // already.
        if (!server.isRunning())
            QSKIP("the port cannot be bound here");
        SmtpLogin login = account(server);
        login.userName = user;
        QStringList log;
        const QString error =
            SmtpSender(m_clock).send(login, Message, [&log](const QString &l) { log << l; });
        if (!sent) {
            QVERIFY2(error.contains(QStringLiteral("offers no TLS")), qPrintable(error));
            QCOMPARE(server.messageCount(), 0);
            // The sender has to stop before the login starts; a refusal after it would come too
            // late to protect the password.
            QVERIFY(!log.contains(QStringLiteral("SMTP status AUTH LOGIN")));
            return;
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Shows that port 25 did switch to TLS when it was offered, and that the mail without a
        // login went out unencrypted.
        QCOMPARE(server.envelope(1).value(QStringLiteral("tls")).toBool(), tls);
    }
};

QTEST_GUILESS_MAIN(TestSmtpSender)
#include "tst_smtp_sender.moc"
