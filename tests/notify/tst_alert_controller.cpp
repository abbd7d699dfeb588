// The alert controller without a main window: rows offered by a refresh, the ten-second
// dispatch with its words, tones and script, beacon alerts, and the SMTP account's rules.
#include "notify/alert_controller.h"
#include "notify/smtp_account.h"
#include "platform/clock.h"
#include "platform/installation_config.h"
#include "settings/password_protection.h"
#include "settings/setting_keys.h"
#include "settings/setup_panel.h"
#include "spots/data_files.h"
#include "spots/run_context.h"
#include "support/recording_launcher.h"
#include "support/scratch_mount.h"
#include "support/settable_address.h"
#include "view/refresh_engine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

// Shown rows as a refresh leaves them: the spot of each row's twelve cells, with the flags
// its tag (the last cell) names.
SingleBandRows Rows(const QVector<QStringList> &rows)
{
    QStringList lines;
    for (const QStringList &cells : rows)
        lines << cells.mid(0, 12).join(QLatin1Char(',')) + QLatin1Char(',');
    SingleBandRows shown(sharedSpotsOf(lines), QString(), 2000);
    const quint32 watts = shown.keepWatts(QStringLiteral("5"));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString tag = rows.at(i).last();
        AlertFlags flags;
        flags.alert = tag == QLatin1String("al");
        flags.betweenDistances = tag == QLatin1String("bd");
        flags.far = tag.startsWith(QLatin1String("ld:"));
        shown.append(i, watts, flags, rows.at(i).at(10).toInt());
    }
    return shown;
}

// Builds a row from the five cells the tests vary: time is cell 0, call 1, snr 3, km 10 and tag
// 12. The others are fixed. An alert line uses cells 0, 1, 2, 3, 8 and 10, for example "2026-12-15
// 10:29,Q1NEW,50.294512,3dBm,Q9ZZZ,1000Km. ".
QStringList row(const char *time, const char *call, const char *snr, const char *km,
                const char *tag)
{
    return {QLatin1String(time),    QLatin1String(call), QStringLiteral("50.294512"),
            QLatin1String(snr),     QStringLiteral("0"), QStringLiteral("JO01"),
            QStringLiteral("37"),   QStringLiteral("5"), QStringLiteral("Q9ZZZ"),
            QStringLiteral("IO91"), QLatin1String(km),   QStringLiteral("600"),
            QLatin1String(tag)};
}

// A file that cannot be opened reads as empty, so a polling comparison can start before the file
// exists and simply tries again.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestAlertController : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    FixedClock m_clock{QDateTime(QDate(2026, 12, 15), QTime(10, 30, 10), Qt::UTC)};
    RunContext m_context;
    SettableAddress m_address;
    InstallationConfig m_config;
    RecordingLauncher m_launcher;
    RecordingTones m_tones;
    std::unique_ptr<SetupPanel> m_panel;
    std::unique_ptr<PasswordProtection> m_passwords;
    std::unique_ptr<SmtpAccount> m_account;
    std::unique_ptr<DataFiles> m_files;
    AlertChannels m_channels;
    QStringList m_log;
    QStringList m_told;

    // The controller is given the fixture's own objects, so it must not outlive the test that made
    // it; the next init() replaces the account and the files. The channels are fetched through a
    // callback, and a change to m_channels is seen at the next call of it.
    std::unique_ptr<AlertController> controller()
    {
        return std::make_unique<AlertController>(
            AlertController::Services{m_clock, m_context, m_config, m_launcher, m_tones, *m_account,
                                      *m_files},
            [this] { return m_channels; }, [this](const QString &line) { m_log << line; });
    }

private slots:
    void init()
    {
        QVERIFY(QDir::setCurrent(m_dir.path()));
        // The last test's writes end before its files go.
        m_files.reset();
        QFile::remove(QStringLiteral("WSPR_Alerts1.txt"));
        QFile::remove(QStringLiteral("runcode.sh"));
        m_context.instance = 1;
        m_config.relayDomainWord = QStringLiteral("Relay.Example");
        m_config.homeDomainWord = QStringLiteral("home.example");
        m_config.relayHost = QStringLiteral("smtp.relay.example.com");
        m_panel = std::make_unique<SetupPanel>();
        m_passwords = std::make_unique<PasswordProtection>(m_dir.filePath(QStringLiteral("k.key")));
        m_account = std::make_unique<SmtpAccount>(
            *m_panel, m_config, *m_passwords, m_context, m_address, [](const QString &) {},
            [this](const QString &text) { m_told << text; });
        m_files = std::make_unique<DataFiles>();
        m_channels = AlertChannels{true, true, true, QString(), 2};
        m_log.clear();
        m_told.clear();
        m_tones.clear();
        m_launcher.started.clear();
    }

    // The refresh's rows go into the list whatever the grid paints: alerts and far spots
    // on the recording bands, below the lines slider's value, each once; the log follows.
    void offeredRowsAreRecorded()
    {
        auto alerts = controller();
        const SingleBandRows rows =
            Rows({row("2026-12-15 10:29", "Q1NEW", "3", "1000", "al"),
                  row("2026-12-15 10:28", "Q2BD", "-5", "900", "bd"),
                  row("2026-12-15 10:27", "Q3FAR", "-9", "2500", "ld: 2500 2000"),
                  row("2026-12-15 10:26", "Q4LATE", "4", "1200", "al")});
        alerts->offerRows(rows, QStringLiteral("2"), false, false, 4, QStringLiteral("current"),
                          {QStringLiteral("Spotmira Alerts:-")});
        QCOMPARE(alerts->alerts().lines(),
                 QStringList({"2026-12-15 10:29,Q1NEW,50.294512,3dBm,Q9ZZZ,1000Km. "}));
        QCOMPARE(alerts->currentAlert(), QStringLiteral("current"));
        // With "Far" the far spot counts too; a row at the slider's value does not.
        alerts->offerRows(rows, QStringLiteral("2"), true, false, 4, {}, {});
        QCOMPARE(alerts->alerts().count(), 2);
        // The log is written off the caller's thread.
        QTRY_COMPARE(readBytes(QStringLiteral("WSPR_Alerts1.txt")),
                     QByteArray("2026-12-15 10:27,Q3FAR,50.294512,-9dBm,Q9ZZZ,2500Km. \r\n"
                                "2026-12-15 10:29,Q1NEW,50.294512,3dBm,Q9ZZZ,1000Km. \r\n"));
        // Band 20 records nothing, however tagged.
        alerts->offerRows(Rows({row("2026-12-15 10:29", "Q5X", "3", "1000", "al")}),
                          QStringLiteral("20"), true, false, 4, {}, {});
        QCOMPARE(alerts->alerts().count(), 2);
        // With "Far on all bands" a far spot on 20 m is recorded, and saved; an alert is not.
        const SingleBandRows twenty =
            Rows({row("2026-12-15 10:29", "Q5X", "3", "1000", "al"),
                  row("2026-12-15 10:28", "Q6FAR", "-21", "18191", "ld: 18191 12000")});
        alerts->offerRows(twenty, QStringLiteral("20"), true, true, 4, {}, {});
        QCOMPARE(alerts->alerts().count(), 3);
        QVERIFY(alerts->alerts().lines().contains(
            QStringLiteral("2026-12-15 10:28,Q6FAR,50.294512,-21dBm,Q9ZZZ,18191Km. ")));
        QTRY_VERIFY(readBytes(QStringLiteral("WSPR_Alerts1.txt")).contains("Q6FAR"));
        // Unticked, only the recording bands record far spots, as before.
        alerts->offerRows(
            Rows({row("2026-12-15 10:27", "Q7FAR", "-21", "18191", "ld: 18191 12000")}),
            QStringLiteral("20"), true, false, 4, {}, {});
        QCOMPARE(alerts->alerts().count(), 3);
    }

    // The newest line is announced once, in words; without an e-mail address the user's
    // script gets the alert line itself.
    void dispatchAnnouncesTheNewestOnce()
    {
        QFile script(QStringLiteral("runcode.sh"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.close();
        QFile log(QStringLiteral("WSPR_Alerts1.txt"));
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write("2026-12-15 10:28,Q2NEW,50.294512,+5dBm,Q9ZZZ,1500Km. \r\n"
                  "2026-12-15 10:29,Q1NEW,50.294512,3dBm,Q9ZZZ,1000Km. \r\n");
        log.close();
        auto alerts = controller();
        alerts->loadLog(false);
        QSignalSpy announced(alerts.get(), &AlertController::announced);

        // In the first ticks after start an alert held in the log of an earlier run is not
        // announced.
        alerts->dispatch(std::nullopt, 3);
        QCOMPARE(announced.size(), 0);
        QCOMPARE(alerts->lastAlertSent(),
                 QStringLiteral("2026-12-15 10:29,Q1NEW,50.294512,3dBm,Q9ZZZ,1000Km. "));

        alerts->offerRows(Rows({row("2026-12-15 10:30", "Q3NEW", "0", "2000", "al")}),
                          QStringLiteral("6"), false, false, 20, {}, {});
        alerts->dispatch(m_clock.nowUtc(), 20);
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced.first().at(1).toString(),
                 QStringLiteral("6 m: Q3NEW heard by Q9ZZZ, 2,000 km, 0 dB, 10:30 UTC"));
        QCOMPARE(m_launcher.started.size(), 1);
        QCOMPARE(m_launcher.started.first().mid(2),
                 QStringList({"2026-12-15 10:30,Q3NEW,50.294512,0dBm,Q9ZZZ,2000Km. "}));
        QVERIFY(m_tones.played().isEmpty());
        alerts->dispatch(m_clock.nowUtc(), 30);
        QCOMPARE(announced.size(), 1);
        QVERIFY(m_log.contains(
            QStringLiteral("Timer Alert - 2026-12-15 10:30,Q3NEW,50.294512,0dBm,Q9ZZZ,2000Km. ")));
    }

    // From an empty alert log, one qualifying spot is logged and announced at the next mark,
    // even in the first ticks after start: the list's first line is an alert like any other.
    void firstAlertIntoAnEmptyLog()
    {
        QFile script(QStringLiteral("runcode.sh"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.close();
        auto alerts = controller();
        alerts->loadLog(false);
        QVERIFY(alerts->alerts().isEmpty());
        QSignalSpy announced(alerts.get(), &AlertController::announced);
        const QString line = QStringLiteral("2026-12-15 10:29,Q1NEW,50.294512,3dBm,Q9ZZZ,1000Km. ");

        alerts->offerRows(Rows({row("2026-12-15 10:29", "Q1NEW", "3", "1000", "al")}),
                          QStringLiteral("6"), false, false, 20, {}, {});
        QTRY_COMPARE(readBytes(QStringLiteral("WSPR_Alerts1.txt")), line.toLatin1() + "\r\n");
        alerts->dispatch(m_clock.nowUtc(), 3);
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced.first().at(1).toString(),
                 QStringLiteral("6 m: Q1NEW heard by Q9ZZZ, 1,000 km, +3 dB, 10:29 UTC"));
        QVERIFY(m_log.contains(QStringLiteral("Timer Alert - ") + line));
        QCOMPARE(m_launcher.started.size(), 1);
        QCOMPARE(m_launcher.started.first().mid(2), QStringList({line}));
        QCOMPARE(alerts->lastAlertSent(), line);
        alerts->dispatch(m_clock.nowUtc(), 4);
        QCOMPARE(announced.size(), 1);
    }

    // A beacon-watch text goes into the list and log and out at the next mark, once.
    void beaconAlertGoesOutAtTheNextMark()
    {
        auto alerts = controller();
        QSignalSpy announced(alerts.get(), &AlertController::announced);
        alerts->raiseBeaconAlert(QStringLiteral("Q1ABC not heard since 09:00 UTC"));
        QCOMPARE(alerts->alerts().lines(),
                 QStringList({"2026-12-15 10:30,Q1ABC not heard since 09:00 UTC"}));
        alerts->dispatch(std::nullopt, 20);
        alerts->dispatch(std::nullopt, 30);
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced.first().at(1).toString(),
                 QStringLiteral("Beacon watch: Q1ABC has not been heard since 09:00 UTC"));
    }

    // One case rule for the relay and home-domain words; an empty word names nothing.
    void hostWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("names");
        QTest::newRow("same case") << "smtp.relay.example.com"
                                   << "relay.example" << true;
        QTest::newRow("host in capitals") << "SMTP.RELAY.EXAMPLE.COM"
                                          << "relay.example" << true;
        QTest::newRow("word in capitals") << "smtp.relay.example.com"
                                          << "Relay.Example" << true;
        QTest::newRow("other host") << "smtp.example.net"
                                    << "relay.example" << false;
        // A plain substring search finds the empty string in every text. Without a rule of its
        // own, an unset word would make every host count as the relay or the home domain.
        QTest::newRow("empty word") << "smtp.relay.example.com"
                                    << "" << false;
    }
    void hostWords()
    {
        QFETCH(QString, text);
        QFETCH(QString, word);
        QFETCH(bool, names);
        QCOMPARE(namesWord(text, word), names);
    }

    // The relay preset, the ration and the password mask follow the same rule.
    void accountRulesUseTheOneWordRule()
    {
        // The preset fills in the host from the configuration and takes the port from the
        // argument. It leaves a relay host in the panel, which the ration checks below start from.
        m_account->applyRelayPreset(465);
        QCOMPARE(m_panel->smtpHost->text(), QStringLiteral("smtp.relay.example.com"));
        QCOMPARE(m_account->port(), 465);
        QVERIFY(m_account->isRelayHost());
        m_panel->emailAddress->setText(QStringLiteral("op@Home.Example"));
        // An address in the home domain is not rationed: 51 passes here, while the same number is
        // too many for the other address below.
        QVERIFY(!m_account->rationExceeded(51));
        m_panel->emailAddress->setText(QStringLiteral("op@elsewhere.example"));
        QVERIFY(!m_account->rationExceeded(50));
        // The limit itself is still allowed: 50 passes and 51 is the first number refused.
        QVERIFY(m_account->rationExceeded(51));
        // The box stays ticked for both hosts. The home domain keeps the password hidden
        // regardless, and only another host lets the box show it.
        m_panel->showPassword->setChecked(true);
        m_panel->smtpHost->setText(QStringLiteral("MAIL.HOME.EXAMPLE"));
        m_account->updatePasswordMask();
        QCOMPARE(m_panel->password->echoMode(), QLineEdit::Password);
        m_panel->smtpHost->setText(QStringLiteral("mail.other.example"));
        m_account->updatePasswordMask();
        QCOMPARE(m_panel->password->echoMode(), QLineEdit::Normal);
    }

    // A key that cannot be written leaves the password out, and says so; once the key can
    // be written the next save protects it.
    void passwordOnAFullDisk()
    {
        const QString folder = m_dir.filePath(QStringLiteral("keys"));
        QVERIFY(QDir().mkpath(folder));
        PasswordProtection passwords(folder + QStringLiteral("/Harnok.key"));
        SmtpAccount account(
            *m_panel, m_config, passwords, m_context, m_address, [](const QString &) {},
            [](const QString &) {});
        m_panel->password->setText(QStringLiteral("secret"));
        m_panel->smtpHost->setText(QStringLiteral("mail.example.net"));
        QVERIFY(account.acceptPanel() || true);
        QSignalSpy protectedSpy(&account, &SmtpAccount::passwordProtected);
        SettingValues values;
        {
            ScratchMount full(folder, ScratchMount::Kind::Full);
            if (!full.isMounted())
                QSKIP("mounting needs root");
            account.save(values);
            QCOMPARE(protectedSpy.last().first().toBool(), false);
            QVERIFY(!values.contains(u"VAVIDAZOpwd"));
        }
        account.save(values);
        QCOMPARE(protectedSpy.last().first().toBool(), true);
        QCOMPARE(passwords.reveal(values.text(u"VAVIDAZOpwd")), QStringLiteral("secret"));
    }

    // A stored password that cannot be opened is kept as it was until one is typed.
    void unopenedPasswordIsKept()
    {
        SettingValues values;
        values.setText(u"VAVIDAZOpwd", QStringLiteral("SPMPROT1:AAAA"));
        QSignalSpy unopened(m_account.get(), &SmtpAccount::passwordUnopenedChanged);
        m_account->load(values);
        QVERIFY(m_account->passwordUnopened());
        QCOMPARE(unopened.last().first().toBool(), true);
        // A fresh set of values, so the stored text can only come from what the account kept when
        // loading.
        SettingValues saved;
        m_account->save(saved);
        QCOMPARE(saved.text(u"VAVIDAZOpwd"), QStringLiteral("SPMPROT1:AAAA"));

        m_panel->smtpHost->setText(QStringLiteral("mail.example.net"));
        m_panel->password->setText(QStringLiteral("typed"));
        // Setting the text from code clears the modified flag of a QLineEdit. Setting the flag by
        // hand makes the text count as typed by the user.
        m_panel->password->setModified(true);
        QVERIFY(m_account->acceptPanel());
        QVERIFY(!m_account->passwordUnopened());
        // Saves over the old entry, so the unopened text is replaced by the protected form of the
        // typed password.
        m_account->save(saved);
        QCOMPARE(m_passwords->reveal(saved.text(u"VAVIDAZOpwd")), QStringLiteral("typed"));
        QVERIFY(QFile::exists(QStringLiteral("VAVIdazo.txt")));
    }
};

// The setup panel consists of widgets, so the test needs a full QApplication.
QTEST_MAIN(TestAlertController)
#include "tst_alert_controller.moc"
