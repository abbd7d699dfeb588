#include "notify/alert_controller.h"

#include "notify/alert_dispatch.h"
#include "notify/desktop_notifier.h"
#include "notify/smtp_account.h"
#include "notify/smtp_sender.h"
#include "platform/background_jobs.h"
#include "platform/clock.h"
#include "platform/date_time_text.h"
#include "platform/installation_config.h"
#include "platform/launcher.h"
#include "platform/tone_output.h"
#include "platform/tone_queue.h"
#include "settings/setting_keys.h"
#include "spots/data_files.h"
#include "spots/run_context.h"
#include "spots/text_file.h"

#include <QDir>
#include <QFile>
#include <QtDebug>

#include <utility>

namespace spotmira {

namespace {

// An alert-list line of a text of the program's own: its UTC time first.
QString timedLine(const QDateTime &utc, const QString &text)
{
    return DateTimeText::date(utc.date()) + QLatin1Char(' ') + DateTimeText::shortTime(utc.time()) +
           QLatin1Char(',') + text;
}

} // namespace

AlertController::AlertController(const Services &services, Channels channels, Log log,
                                 QObject *parent)
    : QObject(parent), m_clock(services.clock), m_context(services.context),
      m_config(services.config), m_launcher(services.launcher), m_tones(services.tones),
      m_account(services.account), m_files(services.files), m_channels(std::move(channels)),
      m_log(std::move(log))
{
    m_mailJobs = new BackgroundJobs(this);
    m_toneQueue = new ToneQueue(m_tones, this);
    connect(m_toneQueue, &ToneQueue::played, this, [this](bool sounded) {
        if (sounded || m_toneDeviceMissing)
            return;
        m_toneDeviceMissing = true;
        m_log(QStringLiteral("Alert tones: no sound device"));
    });
    m_notifier = new DesktopNotifier(m_log, this);
}

AlertController::~AlertController() = default;

void AlertController::loadLog(bool trim)
{
    QString error;
    if (const auto lines = TextFile::readLines(m_context.alertLogFile(), &error))
        m_alerts.assign(*lines);
    else
        qWarning().noquote() << "Alert log not read:" << error;
    if (trim && m_alerts.count() >= 2) {
        trimAlertLines(m_alerts, m_clock.nowUtc());
        m_files.write(m_context.alertLogFile(), m_alerts.lines());
    }
    m_newestLoaded = m_alerts.isEmpty() ? QString() : m_alerts.last();
}

void AlertController::load(const SettingValues &values)
{
    m_emailCounter = values.integer(u"WSPREmailsCount");
    // Restored so that an alert sent before a restart is not sent again after it.
    m_lastAlertSent = values.text(u"WSPRLastAlert");
    m_toneFrequency = values.integer(u"WSPRToneF");
}

void AlertController::save(SettingValues &values) const
{
    values.setInteger(u"WSPREmailsCount", m_emailCounter);
    values.setText(u"WSPRLastAlert", m_lastAlertSent);
    values.setInteger(u"WSPRToneF", m_toneFrequency);
}

void AlertController::saveLog()
{
    // Refreshes and alerts rewrite the log often: on the writer thread, so that the window
    // never waits for the disk.
    m_files.writeLater(m_context.alertLogFile(), m_alerts.lines());
}

void AlertController::offerRows(const SingleBandRows &rows, const QString &band, bool farTicked,
                                bool farAllBands, int linesSlider, const QString &currentAlert,
                                const QStringList &body)
{
    offerAlertLines(alertRowLines(rows, band, farTicked, farAllBands, linesSlider), currentAlert,
                    body);
}

void AlertController::offerAlertLines(const QStringList &lines, const QString &currentAlert,
                                      const QStringList &body)
{
    m_currentAlert = currentAlert;
    m_body = body;
    // Saved whenever a line was added, the list's first included.
    if (recordAlertLines(m_alerts, lines) > 0)
        saveLog();
}

void AlertController::raiseBeaconAlert(const QString &text)
{
    raiseWatchAlert(QStringLiteral("Beacon watch: "), text);
}

void AlertController::raiseReceiverAlert(const QString &text)
{
    raiseWatchAlert(QStringLiteral("Receiver: "), text);
}

void AlertController::raiseWatchAlert(const QString &label, const QString &text)
{
    const QDateTime utc = m_clock.nowUtc();
    const QString line = DateTimeText::date(utc.date()) + QLatin1Char(' ') +
                         DateTimeText::shortTime(utc.time()) + QLatin1Char(',') + text;
    m_log(label + text);
    m_alerts.add(line);
    saveLog();
    m_beaconAlert = line;
}

void AlertController::announceOpening(const QString &text)
{
    m_log(QStringLiteral("Opening: ") + text);
    // Openings queue up, unlike beacon alerts: three that start together are announced at three
    // marks, in order.
    m_openingAlerts << timedLine(m_clock.nowUtc(), text);
    m_alerts.add(m_openingAlerts.last());
    saveLog();
}

void AlertController::logOpeningClosed(const QString &text)
{
    m_log(QStringLiteral("Opening: ") + text);
    m_alerts.add(timedLine(m_clock.nowUtc(), text));
    saveLog();
}

void AlertController::dispatch(const std::optional<QDateTime> &utc, int tickCounter)
{
    if (m_closing)
        return;
    const AlertChannels channels = m_channels();
    // The alerts of the list are planned from it; the program's own alerts (the beacon
    // watch's, an opening's start) go out from their queue, each once, at the first mark
    // after them. The plan never takes an opening's line for the newest alert, so none goes
    // out twice, and an opening's end, one line in the list, never goes out.
    const DispatchPlan plan = planDispatch(m_alerts, utc, channels.intervalMinutes, tickCounter,
                                           m_lastAlertSent, m_newestLoaded);
    m_lastAlertSent = plan.lastAlertSent;
    QString own = std::exchange(m_beaconAlert, QString());
    // A beacon-watch line is the last alert sent, as the plan may take it for the newest; an
    // opening's line, which the plan passes over, only ends the rule of the first ticks after
    // start, which an alert told since has served.
    bool toldBefore = false;
    if (!own.isEmpty()) {
        toldBefore = own == m_lastAlertSent;
        m_lastAlertSent = own;
    } else if (!m_openingAlerts.isEmpty()) {
        own = m_openingAlerts.takeFirst();
    }
    if (toldBefore) {
        // The status line shows it even when it went out before.
        emit announced(m_clock.nowUtc().time(), alertInWords(own));
    } else if (!own.isEmpty()) {
        // A spot alert due as well goes out at the next mark.
        if (m_lastAlertSent.isEmpty())
            m_lastAlertSent = own;
        m_currentAlert = own;
        m_body = {QStringLiteral("Spotmira Alerts:"), own};
        announceCurrent(channels);
    } else {
        m_currentAlert = plan.currentAlert;
        m_body = plan.body;
        if (plan.announce) {
            // Set before any action, so that a failed e-mail is not tried again.
            m_lastAlertSent = m_currentAlert;
            emit spotAlertAnnounced(m_currentAlert);
            announceCurrent(channels);
        }
    }
    m_currentAlert.clear();
}

void AlertController::dispatchMark(const std::optional<QDateTime> &utc, int tickCounter,
                                   bool refreshing)
{
    if (!refreshing) {
        dispatch(utc, tickCounter);
        return;
    }
    if (m_waitingDispatch)
        dispatch(m_waitingDispatch->utc, m_waitingDispatch->tickCounter);
    m_waitingDispatch = WaitingDispatch{utc, tickCounter};
}

void AlertController::dispatchWaiting()
{
    if (!m_waitingDispatch)
        return;
    const WaitingDispatch waiting = *std::exchange(m_waitingDispatch, std::nullopt);
    dispatch(waiting.utc, waiting.tickCounter);
}

void AlertController::announceCurrent(const AlertChannels &channels)
{
    m_log(QStringLiteral("Timer Alert - ") + m_currentAlert);
    const QString words = alertInWords(m_currentAlert);
    emit announced(m_clock.nowUtc().time(), words);
    if (channels.desktopOn)
        m_notifier->notify(QStringLiteral("Spotmira alert"), words);
    if (channels.emailAddress.contains(QLatin1Char('@'))) {
        if (m_body.size() > 1) {
            if (channels.tonesOn)
                playTones();
            sendEmail();
            if (m_account.isRelayHost())
                ++m_emailCounter;
            m_body.clear();
            m_currentAlert.clear();
        }
    } else if (channels.alertsOn) {
        runScript();
    }
}

void AlertController::sendTestEmail()
{
    // Ends up in the subject, after "Spotmira Alert "; the mail's body is whatever m_body holds.
    m_currentAlert = QStringLiteral("Test alert email");
    sendEmail(true);
}

void AlertController::sendEmail(bool userAsked)
{
    const AlertChannels channels = m_channels();
    if (!channels.alertsOn || m_closing)
        return;
    const QString recipient = channels.emailAddress;
    if (!m_account.host().contains(QLatin1Char('.')) || !recipient.contains(QLatin1Char('@'))) {
        emit emailFinished(m_clock.nowUtc().time(), QStringLiteral("Email values not yet set up"),
                           userAsked);
        return;
    }
    const SmtpLogin login = m_account.login();
    const MailMessage message{m_account.senderAddress(), recipient,
                              QStringLiteral("Spotmira Alert ") + m_currentAlert, m_body};
    ++m_emailsUnderWay;
    emit emailSendingChanged(true);
    BackgroundJobs *jobs = m_mailJobs;
    const Log log = m_log;
    // The send runs on a worker: it is dated by the program's clock as it is queued.
    const FixedClock queuedAt(m_clock.nowLocal());
    m_mailJobs->run<QString>(
        [login, message, jobs, log, queuedAt](const std::atomic_bool &cancelled) {
            const auto status = [jobs, log](const QString &line) {
                jobs->post([log, line] { log(line); });
            };
            return SmtpSender(queuedAt).send(login, message, status, &cancelled);
        },
        [this, userAsked](const QString &error) {
            // After a failure the lamp stays lit until a send works.
            if (--m_emailsUnderWay == 0 && error.isEmpty())
                emit emailSendingChanged(false);
            if (!error.isEmpty())
                m_log(QStringLiteral("SMTP Secure Send error ") + error);
            emit emailFinished(m_clock.nowUtc().time(), error, userAsked);
        });
}

void AlertController::playTones()
{
    if (m_toneDeviceMissing)
        return;
    m_toneQueue->play(m_toneFrequency, 100, 3);
}

void AlertController::runScript()
{
    // Looked up in the working directory at each alert, so a script added while the program runs
    // is found.
    const QString script = QDir::current().filePath(QStringLiteral("runcode.sh"));
    if (!QFile::exists(script))
        return;
    // The alert text came over the network: it is one element of the argument vector, so
    // no character of it can end the argument or add a command.
    m_launcher.startDetached(QStringLiteral("/bin/sh"), {script, m_currentAlert});
}

void AlertController::close()
{
    m_closing = true;
    m_mailJobs->cancelAll();
    m_toneQueue->close();
}

} // namespace spotmira
