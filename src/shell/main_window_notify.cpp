// The main window's alert announcements: dispatch, e-mail, tones, the user's script, and
// the SMTP account presets and settings file.
#include "shell/main_window.h"

#include "notify/alert_dispatch.h"
#include "notify/desktop_notifier.h"
#include "notify/smtp_sender.h"
#include "notify/smtp_settings_file.h"
#include "platform/background_jobs.h"
#include "platform/launcher.h"
#include "platform/tone_output.h"
#include "settings/password_protection.h"
#include "settings/setup_panel.h"
#include "shell/top_bar.h"
#include "spots/text_file.h"
#include "view/filter_column.h"
#include "view/message_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtDebug>

namespace spotmira {

namespace {

// An empty word recognises nothing.
bool containsWord(const QString &text, const QString &word)
{
    return !word.isEmpty() && text.contains(word);
}

} // namespace

// Connects the account buttons of the setup panel and the test e-mail button. Each account button
// follows the same order: set the show-password box, fill the fields, then work out the mask
// again. The box's own toggled signal cannot replace that last call, because it fires before the
// new host and password are in the fields, and not at all when the box already had that state.
void MainWindow::connectNotifications()
{
    connect(m_setup->defaultTlsButton, &QPushButton::clicked, this, [this] {
        m_setup->showPassword->setChecked(false);
        applyRelayPreset(587);
        updatePasswordMask();
    });
    connect(m_setup->defaultSslButton, &QPushButton::clicked, this, [this] {
        m_setup->showPassword->setChecked(false);
        applyRelayPreset(465);
        updatePasswordMask();
    });
    connect(m_setup->gmailButton, &QPushButton::clicked, this, [this] {
        m_setup->showPassword->setChecked(true);
        m_setup->portSelector->setEditText(QStringLiteral("587"));
        applyGmailPreset();
        updatePasswordMask();
    });
    connect(m_setup->customButton, &QPushButton::clicked, this, [this] {
        m_setup->showPassword->setChecked(true);
        loadSmtpSettingsFile();
        // The loaded host or password may be one that is never shown.
        updatePasswordMask();
    });
    // The stored host follows the server field at once.
    connect(m_setup->smtpHost, &QLineEdit::textChanged, this,
            [this](const QString &host) { m_smtpHost = host; });
    connect(m_setup->password, &QLineEdit::textEdited, this, &MainWindow::updatePasswordMask);
    connect(m_topBar->emailTestButton, &QPushButton::clicked, this, [this] {
        // The text becomes the end of the mail's subject, as SendAlertEmail takes the subject from
        // m_currentAlert and the body from whatever m_alertBody holds. With the alerts box
        // unticked the test sends nothing.
        m_currentAlert = QStringLiteral("Test alert email");
        SendAlertEmail(true);
    });
}

QString MainWindow::greetingName() const
{
    return greetingNameFor(m_smtpHost);
}

bool MainWindow::isRelayHost(const QString &host) const
{
    // Only the host is lower-cased here, so the configured word matches only if it is in lower
    // case itself. With no word configured, no host counts as the relay.
    return containsWord(host.toLower(), m_config.relayDomainWord);
}

void MainWindow::AlertDispatch(const std::optional<QDateTime> &utc)
{
    if (m_closing)
        return;
    // The plan is only a proposal: the current alert, its body, the last alert sent and whether to
    // announce. The members are not changed until the beacon-watch alert has had its chance to
    // replace parts of it.
    DispatchPlan plan = planDispatch(m_alerts, utc, m_filters->intervalSlider->value(),
                                     m_tickCounter, m_lastAlertSent);
    // A beacon-watch alert is announced at the first mark after it, whatever the list holds.
    if (!m_beaconAlert.isEmpty()) {
        plan.currentAlert = m_beaconAlert;
        plan.body = {QStringLiteral("Spotmira Alerts:"), m_beaconAlert};
        // Compared with the member, which still holds the alert sent before this call; the
        // assignment from the plan comes later. A repeat of that same alert is shown in the status
        // line but not announced again.
        plan.announce = m_beaconAlert != m_lastAlertSent;
        m_status.alertAnnounced(m_clock.nowLocal().time(), m_beaconAlert);
        showStatus();
        // Emptied whether or not it is announced, so one beacon-watch alert takes over one
        // dispatch only.
        m_beaconAlert.clear();
    }
    m_currentAlert = plan.currentAlert;
    m_lastAlertSent = plan.lastAlertSent;
    m_alertBody = plan.body;
    if (plan.announce) {
        WriteLog(m_context.instanceText() + QStringLiteral(": Timer Alert - ") + m_currentAlert);
        // Set before any action, so that a failed e-mail is not tried again.
        m_lastAlertSent = m_currentAlert;
        m_status.alertAnnounced(m_clock.nowLocal().time(), m_currentAlert);
        showStatus();
        if (m_setup->desktopNotifyBox->isChecked())
            m_desktopNotifier->notify(QStringLiteral("Spotmira alert"), m_currentAlert);
        // An address with an @ selects e-mail; the script is the alternative for users without one
        // and never runs beside it.
        if (m_setup->emailAddress->text().contains(QLatin1Char('@'))) {
            // A body of one line or none sends no mail and plays no tones. The beacon-watch body
            // has two lines, the title and the alert, so it passes.
            if (m_alertBody.size() > 1) {
                // isVisibleTo asks whether the box would show if the window did, so tones still
                // play while the window itself is hidden, but not when the box has been hidden
                // along with the alerts.
                if (m_filters->alertTonesBox->isChecked() &&
                    m_filters->alertTonesBox->isVisibleTo(this))
                    PlayAlertTones();
                SendAlertEmail();
                // Counted when the mail is handed over, before its outcome is known.
                // CheckEmailRation compares this counter with the ration.
                if (isRelayHost(m_smtpHost))
                    ++m_emailCounter;
                // Cleared only after SendAlertEmail has returned, because it builds the message
                // from these two members.
                m_alertBody.clear();
                m_currentAlert.clear();
            }
        } else if (m_filters->alertsBox->isChecked()) {
            RunAlertBatch();
        }
    }
    m_currentAlert.clear();
}

// Checks the account, copies all the send needs into values, and queues the send on m_mailJobs.
// The result comes back as a string, where empty means success. `userAsked` decides whether
// problems also open a message box, and it holds for a failure that arrives later too.
void MainWindow::SendAlertEmail(bool userAsked)
{
    if (!m_filters->alertsBox->isChecked() || m_closing)
        return;
    const QString recipient = m_setup->emailAddress->text();
    const QString n = m_context.instanceText();
    // Only what the user asked for just now opens a message box: an unattended program
    // must not stack them, so alerts report in the status line.
    const auto report = [this, userAsked](const QString &text) {
        if (userAsked)
            showMessage(this, QStringLiteral("Spotmira"), text);
        m_status.emailFailed(m_clock.nowLocal().time(), text);
        showStatus();
    };
    // This catches the untouched placeholders: "Your SMTP Host address" has no dot and "Your
    // email" has no @. It is no full check of either value.
    if (!m_smtpHost.contains(QLatin1Char('.')) || !recipient.contains(QLatin1Char('@'))) {
        report(QStringLiteral("Email values not yet set up"));
        return;
    }
    m_topBar->emailingShape->show();
    m_topBar->emailingLabel->show();

    // The fields are read here, before the job starts, because widgets may be used only from the
    // GUI thread. Later edits in the panel do not affect a mail already queued.
    const SmtpAccount account{m_smtpHost,
                              m_smtpPort,
                              m_setup->userName->text(),
                              m_setup->password->text(),
                              greetingNameFor(m_smtpHost),
                              m_config.caFile};
    const MailMessage message{m_config.senderAddress, recipient,
                              QStringLiteral("Spotmira Alert ") + m_currentAlert, m_alertBody};
    // A count and not a flag, since a second mail can be queued before the first has finished. If
    // two are under way and both succeed, the first brings it to 1 and leaves the e-mailing sign
    // up, and the second brings it to 0 and hides it.
    ++m_emailsUnderWay;
    BackgroundJobs *jobs = m_mailJobs;
    // The send runs on a worker: it is dated by the window's clock as it is queued.
    const FixedClock queuedAt(m_clock.nowLocal());
    m_mailJobs->run<QString>(
        [account, message, jobs, n, queuedAt, this](const std::atomic_bool &cancelled) {
            // Called from the worker, so it posts the line through the jobs object instead of
            // calling WriteLog directly. Line and instance text are captured by value, as the
            // worker may have moved on when the post runs.
            const auto log = [jobs, n, this](const QString &line) {
                jobs->post([this, n, line] { WriteLog(n + QStringLiteral(": ") + line); });
            };
            return SmtpSender(queuedAt).send(account, message, log, &cancelled);
        },
        [this, n, report](const QString &error) {
            --m_emailsUnderWay;
            if (error.isEmpty()) {
                // A null time and an empty text replace the failure that an earlier mail may have
                // left in the status line.
                m_status.emailFailed({}, {});
                showStatus();
                if (m_emailsUnderWay == 0) {
                    m_topBar->emailingShape->hide();
                    m_topBar->emailingLabel->hide();
                }
                return;
            }
            WriteLog(n + QStringLiteral(": SMTP Secure Send error ") + error);
            report(error);
        });
}

bool MainWindow::isSendingEmail() const
{
    return m_emailsUnderWay > 0;
}

void MainWindow::PlayAlertTones()
{
    // After one failed tone the flag stops all later attempts, so a machine without a sound device
    // gets one log line and not one for each alert.
    if (m_toneDeviceMissing)
        return;
    for (int i = 0; i < 3; ++i) {
        if (!m_tones.play(m_toneFrequency, 100)) {
            m_toneDeviceMissing = true;
            WriteLog(m_context.instanceText() + QStringLiteral(": Alert tones: no sound device"));
            return;
        }
    }
}

// Starts runcode.sh from the current directory, if it exists, and does not wait for it. The script
// is given to the shell as a file to read, so it needs no execute permission, and it finds the
// alert text in $1.
void MainWindow::RunAlertBatch()
{
    const QString script = QDir::current().filePath(QStringLiteral("runcode.sh"));
    if (!QFile::exists(script))
        return;
    // The alert text came over the network: it is one element of the argument vector, so
    // no character of it can end the argument or add a command.
    m_launcher.startDetached(QStringLiteral("/bin/sh"), {script, m_currentAlert});
}

void MainWindow::CheckEmailRation()
{
    const QString recipient = m_setup->emailAddress->text().toLower();
    // The 51st counted mail is the first to bring up the message. Recipients in the home domain
    // are exempt; with no home domain word configured nobody is.
    if (m_emailCounter > 50 && isRelayHost(m_smtpHost) &&
        !containsWord(recipient, m_config.homeDomainWord.toLower()))
        showMessage(this, QStringLiteral("SMTP Quota Exceeded"),
                    QStringLiteral("You have now exceeded the inbuilt ration of email alerts via "
                                   "the default SMTP service.<br>It is time to change to your own "
                                   "SMTP server (eg GMail) to provide alert messages."));
}

// Fills the fields for the configured relay. The address becomes a placeholder without an @, so no
// mail goes out until the user enters a real one. Setting the host also updates m_smtpHost through
// textChanged, while the port member has to be set here. A relay password that cannot be revealed
// leaves the field empty.
void MainWindow::applyRelayPreset(int port)
{
    m_setup->emailAddress->setText(QStringLiteral("Your email"));
    m_setup->smtpHost->setText(m_config.relayHost);
    m_setup->userName->setText(m_config.relayUser);
    m_setup->password->setText(m_passwords->reveal(m_config.relayPassword).value_or(QString()));
    m_smtpPort = port;
    m_setup->portSelector->setEditText(QString::number(port));
}

void MainWindow::applyGmailPreset()
{
    m_setup->emailAddress->setText(QStringLiteral("Your Gmail email"));
    m_setup->smtpHost->setText(m_config.gmailHost);
    m_setup->userName->setText(m_setup->emailAddress->text());
    m_setup->password->setText(QStringLiteral("GMail Password"));
    m_smtpPort = 587;
    m_setup->portSelector->setEditText(QStringLiteral("587"));
}

// The password is readable only if the box is ticked, the password is not on the configured
// protected list, and the host contains neither the relay word nor the home domain word. One
// failed test is enough to mask it, so ticking the box does not reveal the relay's password.
void MainWindow::updatePasswordMask()
{
    const QString host = m_setup->smtpHost->text();
    const bool shown = m_setup->showPassword->isChecked() &&
                       !m_config.protectedPasswords.contains(m_setup->password->text()) &&
                       !containsWord(host, m_config.relayDomainWord) &&
                       !containsWord(host, m_config.homeDomainWord);
    m_setup->password->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
}

// Copies the settings file into the panel, field by field; an entry the file lacks leaves its
// field alone. A missing or unreadable file changes nothing. The values reach the settings store
// only when the panel is saved.
void MainWindow::loadSmtpSettingsFile()
{
    const QString path = SmtpSettingsFile::fileName(m_context.filePrefix);
    if (!QFile::exists(path))
        return;
    const auto lines = TextFile::readLines(path);
    if (!lines)
        return;
    const SmtpSettingsFile file = SmtpSettingsFile::fromLines(*lines);
    if (file.emailTo)
        m_setup->emailAddress->setText(*file.emailTo);
    if (file.server)
        m_setup->smtpHost->setText(*file.server);
    if (file.userName)
        m_setup->userName->setText(*file.userName);
    // The stored password is taken over only while the show-password box is ticked, which is why
    // the custom button ticks it before calling this.
    if (file.storedPassword && m_setup->showPassword->isChecked())
        m_setup->password->setText(m_passwords->reveal(*file.storedPassword).value_or(QString()));
    if (file.port) {
        m_setup->portSelector->setEditText(*file.port);
        // A port that is no whole number leaves the port in effect as it was.
        bool ok = false;
        const int port = file.port->trimmed().toInt(&ok);
        if (ok)
            m_smtpPort = port;
    }
}

// Returns false only after telling the user why, and saveAndCloseSetup then keeps the panel open.
// For the relay and for hosts containing "gmail" no file is kept: an existing one is removed and
// the call succeeds.
bool MainWindow::saveSmtpSettingsFile()
{
    const QString host = m_setup->smtpHost->text();
    const QString path = SmtpSettingsFile::fileName(m_context.filePrefix);
    if (isRelayHost(host) || host.toLower().contains(QLatin1String("gmail"))) {
        QFile::remove(path);
        return true;
    }
    int port = m_smtpPort;
    const QString box = m_setup->portSelector->currentText();
    // The member's port stands unless the box holds another whole number. With 465 in effect, a
    // box reading 2525 gives 2525, while a box reading "abc" or 587 gives 465.
    if (box != QLatin1String("587")) {
        bool ok = false;
        const int boxPort = box.trimmed().toInt(&ok);
        if (ok)
            port = boxPort;
    }
    // Done before the file is touched, so a password that cannot be protected leaves the previous
    // file as it was.
    const auto stored = m_passwords->protect(m_setup->password->text());
    if (!stored) {
        showMessage(this, QStringLiteral("Spotmira"),
                    QStringLiteral("The password could not be protected; the SMTP settings file "
                                   "was not written."));
        return false;
    }
    SmtpSettingsFile file;
    file.emailTo = m_setup->emailAddress->text();
    file.server = host;
    file.userName = m_setup->userName->text();
    file.storedPassword = *stored;
    file.port = QString::number(port);
    QString error;
    if (!TextFile::writeLines(path, file.lines(), &error)) {
        showMessage(this, QStringLiteral("Spotmira"), error);
        return false;
    }
    // Taken over only after the write succeeded, so a failed save does not change the port in
    // effect.
    m_smtpPort = port;
    return true;
}

} // namespace spotmira
