#pragma once

#include "view/alert_log.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace spotmira {

class BackgroundJobs;
class Clock;
class DataFiles;
class DesktopNotifier;
class SingleBandRows;
class Launcher;
class SettingValues;
class SmtpAccount;
class ToneOutput;
class ToneQueue;
struct InstallationConfig;
struct RunContext;

// What the window's controls say about the ways an alert goes out, read at each use.
struct AlertChannels {
    // "Alerts": e-mail and the script go out at all.
    bool alertsOn = false;
    // "Alert Tones", ticked and shown.
    bool tonesOn = false;
    bool desktopOn = true;
    QString emailAddress;
    int intervalMinutes = 2;
};

// The alert list and everything that announces it: the alert log, the ten-second dispatch
// of the newest alert, tones, the e-mail sent in the background, the user's script, desktop
// notifications and the beacon watch's alerts.
class AlertController : public QObject {
    Q_OBJECT
public:
    using Log = std::function<void(const QString &)>;
    using Channels = std::function<AlertChannels()>;

    struct Services {
        const Clock &clock;
        const RunContext &context;
        const InstallationConfig &config;
        Launcher &launcher;
        ToneOutput &tones;
        SmtpAccount &account;
        DataFiles &files;
    };

    AlertController(const Services &services, Channels channels, Log log,
                    QObject *parent = nullptr);
    ~AlertController() override;

    // Start: the alert log, with "/trimalerts" less its lines older than 7 days.
    void loadLog(bool trim);
    void load(const SettingValues &values);
    void save(SettingValues &values) const;

    const AlertList &alerts() const { return m_alerts; }
    QString currentAlert() const { return m_currentAlert; }
    const QStringList &body() const { return m_body; }
    QString lastAlertSent() const { return m_lastAlertSent; }
    int emailCounter() const { return m_emailCounter; }
    int toneFrequency() const { return m_toneFrequency; }
    void setToneFrequency(int hertz) { m_toneFrequency = hertz; }
    bool isSendingEmail() const { return m_emailsUnderWay > 0; }

    // A single-band refresh's alert rows and its e-mail lines: qualifying rows go into the
    // alert list, whatever the grid paints, and the log is saved.
    void offerRows(const SingleBandRows &rows, const QString &band, bool farTicked,
                   bool farAllBands, int linesSlider, const QString &currentAlert,
                   const QStringList &body);
    // The same with the rows' alert-list lines already chosen (alertRowLines), as the
    // refresh chooses them off the window thread.
    void offerAlertLines(const QStringList &lines, const QString &currentAlert,
                         const QStringList &body);
    // The current alert is cleared (a new update, a painting).
    void clearCurrentAlert() { m_currentAlert.clear(); }
    // A beacon-watch text: into the alert list and log; the next mark announces it.
    void raiseBeaconAlert(const QString &text);
    // A receiver watch's text (the receiver's decodes no longer reach WSPRnet): the same way
    // as a beacon-watch text, logged as the receiver's.
    void raiseReceiverAlert(const QString &text);
    // An opening's start: into the alert list and log; a later mark announces it, once (one a
    // mark).
    void announceOpening(const QString &text);
    // An opening's end: one line in the alert list and log, never announced.
    void logOpeningClosed(const QString &text);
    // Announces the newest alert; `tickCounter` suppresses the announcement of old alerts
    // in the first ticks after start.
    void dispatch(const std::optional<QDateTime> &utc, int tickCounter);
    // A dispatch mark: dispatched now, or, while a refresh is under way (`refreshing`), once
    // it ends (`dispatchWaiting`), as the alerts that refresh records belong to this mark. A
    // second mark meanwhile dispatches the first at once.
    void dispatchMark(const std::optional<QDateTime> &utc, int tickCounter, bool refreshing);
    // The refresh under way has ended: a mark that waited for it is dispatched.
    void dispatchWaiting();
    // `userAsked`: the "Email test" button, whose failure is told in a box.
    void sendEmail(bool userAsked = false);
    void sendTestEmail();
    // Rewrites the alert log on the data files' writer thread.
    void saveLog();
    // Nothing new starts; e-mails under way end.
    void close();

signals:
    // An alert went out, in words.
    void announced(const QTime &at, const QString &alertInWords);
    // A spot alert of the list went out: its line as the list holds it.
    void spotAlertAnnounced(const QString &line);
    void emailSendingChanged(bool sending);
    // An empty error: the last send worked. `userAsked`: the user is waiting for the answer.
    void emailFinished(const QTime &at, const QString &error, bool userAsked);

private:
    // Tells the current alert: the log, the status line, a desktop notification, then tones
    // and e-mail, or the user's script.
    void announceCurrent(const AlertChannels &channels);
    void playTones();
    void runScript();
    // A watch's own alert: logged with `label`, into the alert list and log, announced at
    // the next mark.
    void raiseWatchAlert(const QString &label, const QString &text);

    const Clock &m_clock;
    const RunContext &m_context;
    const InstallationConfig &m_config;
    Launcher &m_launcher;
    ToneOutput &m_tones;
    // Sounds the tones off the window thread, in the order asked for.
    ToneQueue *m_toneQueue = nullptr;
    SmtpAccount &m_account;
    DataFiles &m_files;
    Channels m_channels;
    Log m_log;
    BackgroundJobs *m_mailJobs = nullptr;
    DesktopNotifier *m_notifier = nullptr;

    AlertList m_alerts;
    QString m_currentAlert;
    QStringList m_body;
    QString m_lastAlertSent;
    // The newest line of the alert log as read at start.
    QString m_newestLoaded;
    // The beacon-watch alert line the next dispatch mark announces.
    QString m_beaconAlert;
    // Opening lines waiting for their marks.
    QStringList m_openingAlerts;
    int m_emailCounter = 0;
    int m_emailsUnderWay = 0;
    int m_toneFrequency = 1200;
    bool m_toneDeviceMissing = false;
    bool m_closing = false;
    struct WaitingDispatch {
        std::optional<QDateTime> utc;
        int tickCounter = 0;
    };
    std::optional<WaitingDispatch> m_waitingDispatch;
};

} // namespace spotmira
