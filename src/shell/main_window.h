#pragma once

#include "acquisition/acquisition.h"
#include "notify/alert_controller.h"
#include "notify/smtp_account.h"
#include "platform/clock.h"
#include "platform/installation_config.h"
#include "settings/diagnostic_log.h"
#include "shell/acquisition_view.h"
#include "shell/receiver_link.h"
#include "shell/ticker.h"
#include "spots/run_context.h"
#include "view/spot_view_controller.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QScrollArea;

namespace spotmira {

class AddressSource;
class AddressWatcher;
class DataFiles;
class ExportActions;
class BandBox;
class FilterColumn;
class FindPanel;
class HistoryPanel;
class HttpGetter;
class InstanceClaim;
class Launcher;
class MapLink;
class WindowLayout;
class OpeningsPanel;
class PasswordProtection;
class SettingsBinder;
class SettingsStore;
class SetupPanel;
class SpotGrid;
class ToneOutput;
class TopBar;

// What the main window reaches the outside world through.
struct MainWindowServices {
    const Clock &clock;
    const AddressSource &addresses;
    HttpGetter &http;
    Launcher &launcher;
    ToneOutput &tones;
    InstallationConfig config;
};

// The main window: builds the panels, creates the controllers and connects them. What a
// running copy knows lives in the controllers; the window only starts, lays out and closes.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `arguments` is the whole command line, the program path first.
    MainWindow(const QStringList &arguments, const MainWindowServices &services,
               QWidget *parent = nullptr);
    ~MainWindow() override;

    const RunContext &context() const { return m_context; }
    bool isStarted() const { return m_started; }
    // Started, the first requests made, and no request, refresh or openings step under way.
    bool isSettled() const;
    // Closes the window as its close button does, also while a modal message is open:
    // the message ends and the closing steps run once, after it.
    void requestClose();
    int runCount() const;
    SettingsStore &settingsStore() { return *m_store; }
    // The least size of the form's arrangement; the window can be made smaller, down to the
    // compact arrangement's least size.
    QSize sizeHint() const override;

    // The controllers, for what drives or watches the window from outside.
    Acquisition &acquisition() { return *m_acquisition; }
    AlertController &alertController() { return *m_alerts; }
    SmtpAccount &smtpAccount() { return *m_smtp; }
    SpotViewController &spotView() { return *m_spotView; }
    Ticker &ticker() { return *m_ticker; }
    OpeningsPanel &openings() { return *m_openings; }
    // What the window's parts built beside it (such as the push channels) read and use.
    const Clock &clock() const { return m_clock; }
    const PasswordProtection &passwords() const { return *m_passwords; }
    SetupPanel &setupPanel() { return *m_setup; }
    AcquisitionView &acquisitionView() { return *m_acquisitionView; }
    // One line of the diagnostic log, after the instance number.
    void log(const QString &line) const;
    // The user's own receivers and live feeds.
    ReceiverLink &receivers() { return *m_receivers; }
    MapLink &mapLink() { return *m_mapLink; }

    // The same, read the way the window's tests have always read them.
    QString callSign() const { return m_spotView->callSign(); }
    QString textEditor() const;
    const AlertList &alerts() const { return m_alerts->alerts(); }
    const MySpotsList *mySpots() const { return m_spotView->mySpots(); }
    const QList<Spot> &spots() const { return *m_spotView->spots(); }
    bool spotsParsed() const { return m_spotView->spotsParsed(); }
    QString publicAddress() const { return m_acquisition->publicAddress(); }
    QDateTime nextUpdateTime() const { return m_acquisition->nextUpdate(); }
    bool isSendingEmail() const { return m_alerts->isSendingEmail(); }
    QString statusText() const { return m_acquisitionView->statusText(); }
    bool isRefreshPending() const { return m_ticker->isRefreshPending(); }
    QString currentAlert() const { return m_alerts->currentAlert(); }
    const QStringList &alertBody() const { return m_alerts->body(); }
    const ColourScheme &colours() const { return m_spotView->colours(); }
    int toneFrequency() const { return m_alerts->toneFrequency(); }
    int farAlertKm() const;
    int distanceScale() const { return m_spotView->distanceScale(); }
    QString smtpPassword() const { return m_smtp->password(); }
    int smtpPort() const { return m_smtp->port(); }
    QString greetingName() const { return m_smtp->greetingName(); }
    int emailCounter() const { return m_alerts->emailCounter(); }
    QString lastAlertSent() const { return m_alerts->lastAlertSent(); }
    const BeaconWatch &beaconWatch() const { return m_acquisition->beaconWatch(); }

    void onTimerTick() { m_ticker->tick(); }
    void armDeferredRefresh() { m_ticker->armDeferredRefresh(); }
    void WriteLog(const QString &message) const { m_log.write(message); }
    void UpdateNow();
    void RefreshView() { m_spotView->refresh(); }
    // Announces the newest alert at a ten-second mark; `utc` when the tick read the time.
    void AlertDispatch(const std::optional<QDateTime> &utc);

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void createControllers(const MainWindowServices &services);
    void startUp();
    void startNetwork();
    // Every data file write: a failure in the status line and the log until it is mended.
    void reportFileWrite(const QString &path, const QString &error);
    void connectControls();
    void connectAcquisition();
    void connectAlerts();
    void onFetchFinished(const FetchResult &result);
    void checkAddress();
    void setBandText(const QString &band);
    // The own call sign in effect from now on: own spots, "My Spots", "MyCall", the beacon
    // watch and "Summary" follow it; an empty call turns them off.
    void useCallSign(const QString &call);
    void bandSwitch();
    void closeDown();

    const Clock &m_clock;
    const InstallationConfig m_config;
    RunContext m_context;
    DiagnosticLog m_log;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<PasswordProtection> m_passwords;
    std::shared_ptr<const InstanceClaim> m_instanceClaim;

    TopBar *m_topBar = nullptr;
    FilterColumn *m_filters = nullptr;
    SpotGrid *m_grid = nullptr;
    QPlainTextEdit *m_alertMemo = nullptr;
    QLabel *m_passwordNotice = nullptr;
    QLabel *m_statusLabel = nullptr;
    SetupPanel *m_setup = nullptr;
    FindPanel *m_find = nullptr;
    std::unique_ptr<WindowLayout> m_layout;

    AddressWatcher *m_watcher = nullptr;
    DataFiles *m_files = nullptr;
    Acquisition *m_acquisition = nullptr;
    AcquisitionView *m_acquisitionView = nullptr;
    SmtpAccount *m_smtp = nullptr;
    AlertController *m_alerts = nullptr;
    SpotViewController *m_spotView = nullptr;
    ExportActions *m_exports = nullptr;
    MapLink *m_mapLink = nullptr;
    SettingsBinder *m_settings = nullptr;
    HistoryPanel *m_history = nullptr;
    OpeningsPanel *m_openings = nullptr;
    Ticker *m_ticker = nullptr;
    ReceiverLink *m_receivers = nullptr;
    BandBox *m_bandBox = nullptr;

    QString m_rememberedBand;
    bool m_started = false;
    bool m_networkStarted = false;
    // A close was asked for: nothing new starts.
    bool m_closing = false;
    bool m_closedDown = false;
};

} // namespace spotmira
