// Alert announcements through the main window: the ten-second dispatch with tones and an
// e-mail through a real SMTP server, the user's script run by /bin/sh, the ration notice,
// the SMTP presets and the SMTP settings file.
#include "notify/smtp_sender.h"
#include "platform/host_name.h"
#include "platform/launcher.h"
#include "settings/password_protection.h"
#include "shell/main_window.h"
#include "support/notification_bus.h"
#include "support/smtp_server.h"
#include "support/window_test.h"
#include "view/message_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

// OldAlert is stored as the alert already announced and NewAlert is the later line that a dispatch
// must pick up. Both end in a space after the full stop. The stored last alert is compared with
// that space, the mail without it, hence the trimmed() in the checks on the mail.
const QByteArray OldAlert = "2026-12-15 09:00,Q0OLD,50.294,1dBm,Q9ZZZ,900Km. ";
const QByteArray NewAlert = "2026-12-15 10:28,Q1AAA,50.294512,3dBm,Q9ZZZ,1000Km. ";

// Writes one setting into the user's INI file that the window reads, so it has to run before
// started(). The QSettings object goes out of scope on return, which writes the value to disk.
void store(const char *name, const QString &value)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Harnok"));
    settings.setValue(QLatin1String(name), value);
}

// Returns an empty array both for an empty file and for one that can't be opened. A QTRY check can
// therefore poll for a file that a background process has yet to create.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Drives a real main window from stored settings and a prepared alert log to the outputs a user
// would notice: tones, mail, desktop notification, status line, script and settings files. A test
// stores its settings first, then opens the window through started(), then calls AlertDispatch()
// or clicks buttons as a user would. Message boxes are collected in m_messages, and the mail and
// notification checks look at what a test server or a private session bus received. Sending runs
// in the background, so the tests wait for isSendingEmail() to turn false before they count
// messages.
class TestNotifyWindow : public QObject, public WindowTest {
    Q_OBJECT
public:
    // The clock stands at 10:30:10 UTC on the day of the alerts, so NewAlert of 10:28 is 2 minutes
    // and 10 seconds old in each test.
    TestNotifyWindow()
        : WindowTest({.now = QDateTime(QDate(2026, 12, 15), QTime(10, 30, 10), Qt::UTC)})
    {
    }

private:
    // Boxes of the current test as "caption|text". init() empties the list, so its size is the
    // number of boxes since the test or data row began.
    QStringList m_messages;
    // One bus for the whole run. Its list of calls is not emptied between tests, so a test has to
    // count from the size it found at its start.
    std::unique_ptr<NotificationBus> m_bus;

    // `relayDomainWord`: the word that makes a host the installation's relay.
    std::unique_ptr<MainWindow> started(const QStringList &options = {}, const QString &caFile = {},
                                        Launcher *launcher = nullptr,
                                        const QString &relayDomainWord = QStringLiteral("127.0.0"))
    {
        InstallationConfig config;
        config.senderAddress = QStringLiteral("spotmira@example.org");
        config.relayHost = QStringLiteral("relay.example.com");
        config.relayUser = QStringLiteral("relayuser");
        config.relayPassword = QStringLiteral("relaypass");
        config.relayDomainWord = relayDomainWord;
        config.homeDomainWord = QStringLiteral("home.example");
        config.gmailHost = QStringLiteral("smtp.gmail.com");
        config.caFile = caFile;
        return start(QStringList{QStringLiteral("/log")} + options, config, launcher);
    }

    // A configured account, the alert log with a new alert, Alerts and Alert Tones ticked.
    void prepareAccount(int port)
    {
        store("WSPRRunCount1", QStringLiteral("3"));
        // The starting value of the e-mail counter: one mail through the relay takes it from 4 to
        // 5.
        store("WSPREmailsCount", QStringLiteral("4"));
        store("WSPREmail1", QStringLiteral("op@example.net"));
        store("VAVIDAZOHost1", QStringLiteral("127.0.0.1"));
        store("VAVIDAZOport1", QString::number(port));
        store("WSPRSMPTUserName1", QStringLiteral("alerts"));
        store("VAVIDAZOpwd1", QStringLiteral("s3cret"));
        store("WSPRSigAlert1", QStringLiteral("1"));
        store("WSPRToneAlert1", QStringLiteral("1"));
        // The tone's frequency, which comes back as the first number of each "1500/100" that is
        // played.
        store("WSPRToneF1", QStringLiteral("1500"));
        // Marks OldAlert as already announced, which leaves NewAlert as the one line of the log
        // that is new.
        store("WSPRLastAlert1", QString::fromLatin1(OldAlert));
        QFile alerts(QStringLiteral("WSPR_Alerts1.txt"));
        // QVERIFY returns from this helper only. After a failure here the calling test is marked
        // as failed but still runs on.
        QVERIFY(alerts.open(QIODevice::WriteOnly));
        // The file is closed, and so flushed, when it goes out of scope at the end of this method.
        // The window opened afterwards finds both lines.
        alerts.write(OldAlert + "\r\n" + NewAlert + "\r\n");
    }

private slots:
    void initTestCase()
    {
        // The window's notifications go to a session bus of this test's own.
        m_bus = std::make_unique<NotificationBus>();
        QVERIFY(m_bus->isRunning());
        // Has to be set before the first window opens, because a process takes the session bus
        // address from its environment when it connects. Set later, the notifications would go to
        // the desktop of whoever runs the tests.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus->address().toUtf8());
        QVERIFY(m_bus->startService());
        setMessageHandler([this](const QString &caption, const QString &text) {
            m_messages << caption + QLatin1Char('|') + text;
        });
    }

    // Qt Test calls this before each test and before each row of a data-driven one, so every row
    // starts with a fresh folder and empty records.
    void init()
    {
        QVERIFY(enterFreshFolder(m_dir));
        m_messages.clear();
        m_tones.clear();
        m_launcher.started.clear();
    }

    void newAlertIsMailedOnceWithTones()
    {
        // The server has to run before the account is prepared, as its port goes into the settings
        // and its CA file into the window's configuration.
        SmtpServer server(QStringLiteral("starttls"));
        QVERIFY(server.isRunning());
        prepareAccount(server.port());
        auto window = started({}, server.caFile());
        QVERIFY(window);

        window->AlertDispatch(std::nullopt);
        // The macro keeps the event loop running while it waits. The three entries are one tone of
        // the stored 1500 repeated three times.
        QTRY_COMPARE(m_tones.played(), QStringList({"1500/100", "1500/100", "1500/100"}));
        // The send runs in the background while the window goes on.
        QVERIFY(window->isSendingEmail());
        // A real SMTP conversation with STARTTLS can outlast the macro's default of five seconds,
        // hence the longer limit.
        QTRY_VERIFY_WITH_TIMEOUT(!window->isSendingEmail(), 20000);
        QCOMPARE(server.messageCount(), 1);
        const QByteArray mail = server.message(1);
        QVERIFY(mail.contains("Subject: Spotmira Alert " + NewAlert.trimmed()));
        QVERIFY(mail.contains("Spotmira Alerts:\r\n" + NewAlert.trimmed()));
        // The whole line is remembered, trailing space included, since it is later compared with
        // lines of the alert log.
        QCOMPARE(window->lastAlertSent(), QString::fromLatin1(NewAlert));
        // Counted: the host is the relay.
        QCOMPARE(window->emailCounter(), 5);
        // Shape1 is the sign of a failed send: it stays hidden here and shows in
        // failedSendIsShownAndLogged().
        QVERIFY(!control(*window, "Shape1")->isVisible());
        QVERIFY(m_messages.isEmpty());
        QVERIFY(readBytes(QStringLiteral("WSPRLog1.txt"))
                    .contains(" 1: Timer Alert - " + NewAlert + "\r\n"));

        // The next mark sees nothing new.
        window->AlertDispatch(std::nullopt);
        QCOMPARE(server.messageCount(), 1);

        // The test button sends the body as it stands.
        auto testWindow = started({QStringLiteral("/emailtest")}, server.caFile());
        button(*testWindow, "Email test")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!testWindow->isSendingEmail(), 20000);
        // The test button is not held back by the rule that an alert is mailed once: a second
        // message arrives although the alert log has not changed.
        QCOMPARE(server.messageCount(), 2);
        QVERIFY(server.message(2).contains("Subject: Spotmira Alert Test alert email\r\n"));
    }

    // Without an e-mail address the announced alert still reaches the desktop and the status
    // line; the setup panel's switch, kept per instance, turns the notifications off.
    void alertOnTheDesktopAndInTheStatusLine()
    {
        // Earlier tests may have sent notifications over the same bus, so only the increase from
        // here on counts.
        const qsizetype before = m_bus->calls().size();
        store("WSPRSigAlert1", QStringLiteral("1"));
        store("WSPRLastAlert1", QString::fromLatin1(OldAlert));
        QFile alerts(QStringLiteral("WSPR_Alerts1.txt"));
        QVERIFY(alerts.open(QIODevice::WriteOnly));
        alerts.write(OldAlert + "\r\n" + NewAlert + "\r\n");
        // Closed by hand because the QFile lives until the end of the test, while the window below
        // already needs the lines on disk.
        alerts.close();
        {
            // The inner block destroys the first window before the settings are read back and a
            // second window is opened on them.
            auto window = started();
            QVERIFY(window);
            QVERIFY(checkBox(*window, "Desktop notifications")->isChecked());
            window->AlertDispatch(std::nullopt);
            QTRY_COMPARE(m_bus->calls().size(), before + 1);
            const QJsonObject call = m_bus->calls().last();
            QCOMPARE(call.value(QStringLiteral("summary")).toString(),
                     QStringLiteral("Spotmira alert"));
            // The alert in words where the user reads it; the log keeps the alert line.
            const QString words = QStringLiteral("6 m: Q1AAA heard by Q9ZZZ, 1,000 km, +3 dB, "
                                                 "10:28 UTC");
            // The words come from NewAlert field by field: 50.294512 MHz gives "6 m", 3dBm gives
            // "+3 dB", 1000Km gives "1,000 km" and the time of day gives "10:28 UTC".
            QCOMPARE(call.value(QStringLiteral("body")).toString(), words);
            const QString status = control<QLabel>(*window, "StatusLine")->text();
            QVERIFY2(status.contains(QStringLiteral("Alert at ")) && status.contains(words),
                     qPrintable(status));
            checkBox(*window, "Desktop notifications")->setChecked(false);
            window->close();
        }
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Harnok"));
        QCOMPARE(settings.value(QStringLiteral("WSPRDesktopNotify1")).toString(),
                 QStringLiteral("0"));

        // The first window has moved the last alert on to NewAlert. Without this reset the second
        // window would have nothing to announce, and the missing notification would prove nothing
        // about the switch.
        store("WSPRLastAlert1", QString::fromLatin1(OldAlert));
        auto window = started();
        QVERIFY(window);
        QVERIFY(!checkBox(*window, "Desktop notifications")->isChecked());
        window->AlertDispatch(std::nullopt);
        // Shows that the alert was announced in this window too, so the unchanged count below is
        // due to the switch alone.
        QVERIFY(
            control<QLabel>(*window, "StatusLine")->text().contains(QStringLiteral("Alert at ")));
        // Has to come before the count: a notification still on its way to the bus would otherwise
        // go unnoticed.
        QVERIFY(m_bus->handledAllSent());
        QCOMPARE(m_bus->calls().size(), before + 1);
    }

    // The sender named in the From header and in MAIL FROM, and the EHLO name, of a send
    // through the setup panel's account.
    void senderAndGreetingOfTheSend_data()
    {
        QTest::addColumn<bool>("relay");
        QTest::addColumn<QString>("fromField");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("sender");
        // The blanks around the address are deliberate: the mail and the stored setting must both
        // carry it trimmed.
        QTest::newRow("Email FROM") << false << " shack@example.org "
                                    << "alerts"
                                    << "shack@example.org";
        QTest::newRow("user name that is an address") << false << ""
                                                      << "op.smtp@example.com"
                                                      << "op.smtp@example.com";
        QTest::newRow("else Email TO") << false << ""
                                       << "alerts"
                                       << "op@example.net";
        // The installation's relay sends for the installation's sender.
        QTest::newRow("relay") << true << ""
                               << "alerts"
                               << "spotmira@example.org";
        QTest::newRow("Email FROM through the relay") << true << "shack@example.org"
                                                      << "alerts"
                                                      << "shack@example.org";
    }

    void senderAndGreetingOfTheSend()
    {
        QFETCH(bool, relay);
        QFETCH(QString, fromField);
        QFETCH(QString, userName);
        QFETCH(QString, sender);
        // The server is given the row's user name, so the login has to match what the window
        // sends.
        SmtpServer server(QStringLiteral("starttls"), 0, userName);
        QVERIFY(server.isRunning());
        prepareAccount(server.port());
        // Replaces the "alerts" that prepareAccount() has just stored, so it must come after that
        // call.
        store("WSPRSMPTUserName1", userName);
        auto window =
            started({QStringLiteral("/emailtest")}, server.caFile(), nullptr,
                    relay ? QStringLiteral("127.0.0") : QStringLiteral("relay.example.com"));
        QVERIFY(window);
        button(*window, "Setup")->click();
        auto *from = control<QLineEdit>(*window, "EditEmailFrom");
        QVERIFY(from && from->isVisible());
        // The sender is typed into the panel and saved, not stored beforehand, so the panel's
        // check and its trimming are tested along with the send.
        from->setText(fromField);
        button(*window, "Save/Close")->click();
        QVERIFY(!control(*window, "Panel1")->isVisible());
        QVERIFY(m_messages.isEmpty());
        button(*window, "Email test")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window->isSendingEmail(), 20000);
        QVERIFY2(server.messageCount() == 1, qPrintable(m_messages.join(QLatin1Char('\n'))));
        // The line breaks on both sides pin the whole header line, so a display name or a leftover
        // blank would fail the check.
        QVERIFY2(server.message(1).contains("\r\nFrom: " + sender.toLatin1() + "\r\n"),
                 server.message(1).constData());
        const QJsonObject envelope = server.envelope(1);
        // The envelope's sender is a value of its own in SMTP, separate from the From header, so
        // both are checked.
        QCOMPARE(envelope.value(QStringLiteral("from")).toString(), sender);
        // The computer's name, never a piece of the server's address.
        const QString ehlo = envelope.value(QStringLiteral("ehlo")).toString();
        QCOMPARE(ehlo, ehloName(computerName(), m_address.localAddress()));
        QCOMPARE(window->greetingName(), ehlo);
        QVERIFY(ehlo != QLatin1String("0.0.1"));

        // Kept per instance.
        window->close();
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Harnok"));
        QCOMPARE(settings.value(QStringLiteral("WSPREmailFrom1")).toString(), fromField.trimmed());
    }

    // What is no address is refused with the reason, and the panel stays open.
    void emailFromThatIsNoAddressIsRefused()
    {
        auto window = started();
        QVERIFY(window);
        button(*window, "Setup")->click();
        // A line break inside an address would end the From header and turn the rest into a header
        // of its own, here a Bcc with another recipient.
        control<QLineEdit>(*window, "EditEmailFrom")
            ->setText(QStringLiteral("shack@example.org\r\nBcc: x@evil.example"));
        button(*window, "Save/Close")->click();
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().contains(QStringLiteral("\"Email FROM\" must be one e-mail "
                                                            "address")),
                 qPrintable(m_messages.first()));
        QVERIFY(control(*window, "Panel1")->isVisible());
    }

    void failedSendIsShownAndLogged()
    {
        SmtpServer server(QStringLiteral("starttls"));
        // Port 1 takes the place of the server's own port, so the connection fails. The server is
        // started only for its CA file.
        prepareAccount(1);
        auto window = started({}, server.caFile());
        QVERIFY(window);
        window->AlertDispatch(std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!window->isSendingEmail(), 20000);
        // Unattended: the status line says it, no box waits for a click.
        QVERIFY(m_messages.isEmpty());
        QVERIFY2(window->statusText().contains(QStringLiteral("E-mail failed at ")),
                 qPrintable(window->statusText()));
        QVERIFY(control(*window, "Shape1")->isVisible());
        QVERIFY(readBytes(QStringLiteral("WSPRLog1.txt")).contains(": SMTP Secure Send error "));
        // Not tried again.
        window->AlertDispatch(std::nullopt);
        QVERIFY(!window->isSendingEmail());

        // The user's own test shows the failure in a box as well.
        auto testWindow = started({QStringLiteral("/emailtest")}, server.caFile());
        button(*testWindow, "Email test")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!testWindow->isSendingEmail(), 20000);
        // The single box belongs to the button's send: the list was still empty after the failed
        // dispatch above.
        QCOMPARE(m_messages.size(), 1);
    }

    void scriptGetsTheAlertAsOneArgument()
    {
        prepareAccount(587);
        store("WSPREmail1", QStringLiteral("none"));
        // Each piece would leave a file behind if a shell read it. The quote would close a quoted
        // argument so that "touch pwned" runs as a command, while $( ) and the backticks are
        // expanded even inside double quotes.
        const QByteArray alert = "2026-12-15 10:29,Q1\"; touch pwned; $(touch pwned2) `touch "
                                 "pwned3` | > x,5dBm,Q9,1Km. ";
        QFile alerts(QStringLiteral("WSPR_Alerts1.txt"));
        // Appended to the two lines of prepareAccount(), which makes this the latest alert and the
        // one the script has to end up with.
        QVERIFY(alerts.open(QIODevice::Append));
        alerts.write(alert + "\r\n");
        alerts.close();
        QFile script(QStringLiteral("runcode.sh"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script also writes down the command line of the process that started it.
        script.write("tr '\\000' ' ' < /proc/$PPID/cmdline > parent.txt\n"
                     "printf '%s' \"$1\" > received.txt\n");
        script.close();

        // The real launcher, so that an actual /bin/sh process receives the argument.
        SystemLauncher launcher;
        auto window = started({}, {}, &launcher);
        QVERIFY(window);
        window->AlertDispatch(std::nullopt);
        QVERIFY(m_tones.played().isEmpty());
        QTRY_COMPARE(readBytes(QStringLiteral("received.txt")), alert);
        // No shell read the text as a command line: it would be the script's parent, and would
        // run what follows the text's quote once the script ends.
        const QByteArray parent = readBytes(QStringLiteral("parent.txt"));
        QVERIFY2(!parent.contains(" -c "), parent.constData());
        // The names are relative and init() has moved to a fresh folder, so a file found here
        // could only come from this run.
        QVERIFY(!QFile::exists(QStringLiteral("pwned")));
        QVERIFY(!QFile::exists(QStringLiteral("pwned2")));
        QVERIFY(!QFile::exists(QStringLiteral("pwned3")));
    }

    void rationNotice_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("shown");
        // The limit lies between the first two rows: a count of 50 is still within the ration and
        // 51 exceeds it.
        QTest::newRow("50") << "50"
                            << "op@example.net" << false;
        QTest::newRow("51") << "51"
                            << "op@example.net" << true;
        // The configured home word is "home.example", so this row also shows that the letter case
        // of the address does not matter.
        QTest::newRow("51 at home") << "51"
                                    << "op@HOME.example" << false;
    }

    void rationNotice()
    {
        QFETCH(QString, count);
        QFETCH(QString, email);
        QFETCH(bool, shown);
        prepareAccount(587);
        store("WSPREmailsCount", count);
        store("WSPREmail1", email);
        auto window = started();
        QVERIFY(window);
        QCOMPARE(m_messages.size(), shown ? 1 : 0);
        if (shown)
            QVERIFY(m_messages.first().startsWith(
                QStringLiteral("SMTP Quota Exceeded|You have now exceeded the inbuilt ration of "
                               "email alerts via the default SMTP service.<br>It is time")));
    }

    // Walks one window through the presets and repeated saves, each step building on the fields
    // and the file left by the one before, so the order matters. Edit21 holds the address, Edit22
    // the server, Edit23 the password, Edit26 the user name and ComboBox2 the port.
    void presetsAndSettingsFile()
    {
        auto window = started({QStringLiteral("/custom")});
        QVERIFY(window);
        // First run: the relay preset.
        QCOMPARE(control<QLineEdit>(*window, "Edit22")->text(),
                 QStringLiteral("relay.example.com"));
        QCOMPARE(control<QLineEdit>(*window, "Edit26")->text(), QStringLiteral("relayuser"));
        QCOMPARE(window->smtpPort(), 587);

        button(*window, "Setup")->click();
        button(*window, "Gmail")->click();
        QCOMPARE(control<QLineEdit>(*window, "Edit21")->text(), QStringLiteral("Your Gmail email"));
        // The Gmail preset shows the password field in clear text, and the "Default SSL" preset
        // below has to mask it again.
        QCOMPARE(control<QLineEdit>(*window, "Edit23")->echoMode(), QLineEdit::Normal);
        button(*window, "Default SSL")->click();
        QCOMPARE(window->smtpPort(), 465);
        QCOMPARE(control<QComboBox>(*window, "ComboBox2")->currentText(), QStringLiteral("465"));
        QCOMPARE(control<QLineEdit>(*window, "Edit23")->echoMode(), QLineEdit::Password);

        // A custom account keeps the port in effect when the box shows 587.
        control<QLineEdit>(*window, "Edit21")->setText(QStringLiteral("me@example.org"));
        control<QLineEdit>(*window, "Edit22")->setText(QStringLiteral("mail.example.org"));
        control<QLineEdit>(*window, "Edit23")->setText(QStringLiteral("custompw"));
        control<QComboBox>(*window, "ComboBox2")->setEditText(QStringLiteral("587"));
        button(*window, "Save/Close")->click();
        QByteArray file = readBytes(QStringLiteral("VAVIdazo.txt"));
        QVERIFY(file.startsWith("EmailTo,me@example.org\r\nSMTPServer,mail.example.org\r\n"));
        // The 465 comes from the "Default SSL" click above, not from the 587 typed into the box.
        QVERIFY(file.endsWith("SMTPPortNo,465\r\n"));
        QVERIFY(!file.contains("custompw"));
        // The marker in front of the value tells a protected password from one in plain text.
        QVERIFY(file.contains(QByteArray("SMTPUserPwd,") + PasswordProtection::Marker.latin1()));

        control<QComboBox>(*window, "ComboBox2")->setEditText(QStringLiteral("2525"));
        button(*window, "Save/Close")->click();
        // Unlike 587, a typed 2525 is taken as it stands, both in the file and as the port in
        // effect.
        QVERIFY(readBytes(QStringLiteral("VAVIdazo.txt")).endsWith("SMTPPortNo,2525\r\n"));
        QCOMPARE(window->smtpPort(), 2525);

        // "Custom" loads the file, the password too since it ticks "Show".
        control<QLineEdit>(*window, "Edit23")->setText(QStringLiteral("typed"));
        button(*window, "Custom")->click();
        QCOMPARE(control<QLineEdit>(*window, "Edit23")->text(), QStringLiteral("custompw"));

        // A home-domain password stays masked when "Custom" loads it with "Show" ticked.
        control<QLineEdit>(*window, "Edit22")->setText(QStringLiteral("mail.home.example"));
        button(*window, "Save/Close")->click();
        button(*window, "Setup")->click();
        // The field is moved off the home domain first, since "Show" has to unmask the password
        // for the check that follows.
        control<QLineEdit>(*window, "Edit22")->setText(QStringLiteral("other.example.org"));
        // Unticked and ticked again because setting a box to the state it already has emits no
        // signal.
        checkBox(*window, "Show")->setChecked(false);
        checkBox(*window, "Show")->setChecked(true);
        // The password is readable at this point, so the masking checked after "Custom" must come
        // from loading the home-domain host.
        QCOMPARE(control<QLineEdit>(*window, "Edit23")->echoMode(), QLineEdit::Normal);
        button(*window, "Custom")->click();
        QCOMPARE(control<QLineEdit>(*window, "Edit22")->text(),
                 QStringLiteral("mail.home.example"));
        QCOMPARE(control<QLineEdit>(*window, "Edit23")->text(), QStringLiteral("custompw"));
        QCOMPARE(control<QLineEdit>(*window, "Edit23")->echoMode(), QLineEdit::Password);

        // A Gmail host is never written to the file.
        control<QLineEdit>(*window, "Edit22")->setText(QStringLiteral("smtp.gmail.com"));
        button(*window, "Save/Close")->click();
        // The file existed from the saves before, so saving a Gmail host removes the old file as
        // well as writing no new one.
        QVERIFY(!QFile::exists(QStringLiteral("VAVIdazo.txt")));
    }

    void unwritableSettingsFileKeepsThePanelOpen()
    {
        prepareAccount(587);
        // Replaces the relay address with a custom server, the kind of account whose settings go
        // into the file.
        store("VAVIDAZOHost1", QStringLiteral("mail.example.org"));
        auto window = started();
        QVERIFY(window);
        // A folder in the way of the file makes its write fail.
        QVERIFY(QDir().mkdir(QStringLiteral("VAVIdazo.txt")));
        button(*window, "Setup")->click();
        control<QLineEdit>(*window, "Edit22")->setText(QStringLiteral("mail.example.net"));
        control<QLineEdit>(*window, "Edit23")->setText(QStringLiteral("newpw"));
        control<QComboBox>(*window, "ComboBox2")->setEditText(QStringLiteral("2525"));
        button(*window, "Save/Close")->click();
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(control(*window, "Panel1")->isVisible());
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Harnok"));
        // The failed write must leave everything as it was: host, password and port keep their old
        // values in the settings and in the running window. A save therefore may not take over the
        // new values before the file is written.
        QCOMPARE(settings.value(QStringLiteral("VAVIDAZOHost1")).toString(),
                 QStringLiteral("mail.example.org"));
        QCOMPARE(window->smtpPassword(), QStringLiteral("s3cret"));
        QCOMPARE(window->smtpPort(), 587);

        // Once the file can be written, the same click saves and closes.
        QVERIFY(QDir().rmdir(QStringLiteral("VAVIdazo.txt")));
        // The panel still holds the values typed before the failure, so nothing has to be entered
        // again.
        button(*window, "Save/Close")->click();
        QVERIFY(!control(*window, "Panel1")->isVisible());
        QCOMPARE(window->smtpPassword(), QStringLiteral("newpw"));
        QCOMPARE(window->smtpPort(), 2525);
    }
};

// Creates the QApplication that widgets need and runs the private slots as tests. The moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestNotifyWindow)
#include "tst_notify_window.moc"
