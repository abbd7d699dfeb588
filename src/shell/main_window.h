#pragma once

#include "acquisition/acquisition.h"
#include "acquisition/beacon_watch.h"
#include "platform/clock.h"
#include "platform/installation_config.h"
#include "settings/diagnostic_log.h"
#include "spots/my_spots.h"
#include "spots/run_context.h"
#include "spots/spot_line.h"
#include "view/alert_log.h"
#include "view/cell_style.h"
#include "view/colour_scheme.h"
#include "view/refresh_engine.h"
#include "view/status_line.h"

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QTimer;

namespace spotmira {

class AddressSource;
class AddressWatcher;
class BackgroundJobs;
class DesktopNotifier;
class HttpGetter;
class Launcher;
class ToneOutput;
class FilterColumn;
class PasswordProtection;
class SettingsStore;
class FindPanel;
class MapWindow;
class HistoryPanel;
struct MapInput;
class SetupPanel;
class SpotGrid;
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

// The main window: every control, and the state of one running copy of the program.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `arguments` is the whole command line, the program path first.
    MainWindow(const QStringList &arguments, const MainWindowServices &services,
               QWidget *parent = nullptr);
    ~MainWindow() override;

    const RunContext &context() const { return m_context; }
    QString callSign() const { return m_callSign; }
    QString textEditor() const { return m_textEditor; }
    bool isStarted() const { return m_started; }
    const AlertList &alerts() const { return m_alerts; }
    const MySpotsList *mySpots() const { return m_mySpots ? &*m_mySpots : nullptr; }
    const SpotList &spots() const { return m_spots; }
    QString publicAddress() const { return m_acquisition->publicAddress(); }
    QDateTime nextUpdateTime() const { return m_acquisition->nextUpdate(); }
    // Started, the first requests made, and no request under way.
    bool isSettled() const { return m_networkStarted && !m_acquisition->isBusy(); }
    bool isSendingEmail() const;
    // What the status line shows.
    QString statusText() const;
    // Closes the window as its close button does, also while a modal message is open:
    // the message ends and the closing steps run once, after it.
    void requestClose();
    bool spotsParsed() const { return m_spotsParsed; }
    bool isRefreshPending() const { return m_deferredPending; }
    QString currentAlert() const { return m_currentAlert; }
    const QStringList &alertBody() const { return m_alertBody; }
    const ColourScheme &colours() const { return m_colours; }

    // One tick of the one-second timer; the timer calls it, tests may too.
    void onTimerTick();
    // Arms the refresh that runs a few ticks after the last change of a slider.
    void armDeferredRefresh();

    void WriteLog(const QString &message) const;

    // The routines of the update road and the settings store.
    void UpdateNow();
    // Announces the newest alert at a ten-second mark; `utc` when the tick read the time.
    void AlertDispatch(const std::optional<QDateTime> &utc);
    // `userAsked`: the "Email test" button, whose failure opens a message box.
    void SendAlertEmail(bool userAsked = false);
    void FetchSpots();
    void LookupPublicAddress();
    void RefreshView();
    void SaveAlertLog();
    // The find function on the grid.
    void showFindPanel(bool focusSearchField);
    void find();
    void findNext();
    // The panel's settings; the run state held in memory (run count, e-mail counter, last
    // alert sent) is read once at start by loadRunState and never rolled back.
    void LoadSettings();
    void SaveSettings();
    void ResetSettings();
    void SaveBandProfile(const QString &band);
    void LoadBandProfile(const QString &band);
    SettingsStore &settingsStore() { return *m_store; }
    int runCount() const { return m_runCount; }
    int toneFrequency() const { return m_toneFrequency; }
    int farAlertKm() const { return m_farAlertKm; }
    int distanceScale() const { return m_distanceScale; }
    QString smtpPassword() const { return m_smtpPassword; }
    int smtpPort() const { return m_smtpPort; }
    // The EHLO name of the next send: it follows the host in effect.
    QString greetingName() const;
    int emailCounter() const { return m_emailCounter; }
    QString lastAlertSent() const { return m_lastAlertSent; }
    const BeaconWatch &beaconWatch() const { return m_beaconWatch; }

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    // Places the controls by the font in use (the form's pixel places are minimums), then
    // the grid.
    void layOutByFont();
    // The grid takes the client area right of the filters and under the top bar, less the
    // find panel's strip while that is open.
    void placeGrid();
    void startUp();
    void loadRunState();
    void loadAlertLog();
    void trimAlertLog();
    void setUpGridLayout();
    void showVhfDistanceControls();
    QString UtcClockText(QDateTime *utc = nullptr) const;

    void onIntervalChanged(int minutes);
    void connectAcquisition();
    void startNetwork();
    void updateLamp();
    void onListingRequested(const QString &band);
    void onFetchFinished(const FetchResult &result);
    void showSchedule();
    void onLookupFinished(bool ok, const QString &failure);
    void showFileWrite(const QString &path, const QString &error);
    // Rewrites a data file; a failure shows in the status line until a later write works.
    bool writeDataFile(const QString &path, const QStringList &lines);
    void showStatus();
    void connectControls();
    void connectFilterControls();
    void connectSetupPanel();
    void setBandText(const QString &band);
    void bandSwitch();
    void refreshAndFocus(bool focusGrid = true);
    bool checkCommaLists();
    void onSpotFilterKey(QKeyEvent *event);
    void openSetup();
    void showRegistry();
    void saveAndCloseSetup();
    void updatePasswordMask();
    // False when the file could not be written; the port in effect is then unchanged.
    bool saveSmtpSettingsFile();
    RefreshSettings readRefreshSettings() const;
    void refreshSingleBandView();
    void refreshAllBandsView();
    void finishRefresh();
    CellStyle paintCell(int column, int row);
    void onCellSelected(int column, int row);
    void showFoundCell(int column, int row);
    void notFound();
    void openAlertsHistory();
    void onFontColourChanged(int font);
    void onBackgroundChanged(QString ColourScheme::*setting, const QString &name);
    void onBoldClicked(int font, bool bold);
    void onOnlineChanged(bool online);
    void showPublicAddress();
    void setLamp(const QColor &colour);
    void saveMySpots();
    void checkAddress();
    void connectNotifications();
    void connectExports();
    // The spot map window: opened by its button, fed at each refresh.
    void connectMap();
    // The spot source and the own-beacon watch: setup controls, stored values, alerts.
    void connectSourceAndBeacon();
    SpotSource spotSource() const;
    void loadSourceSettings();
    void saveSourceSettings();
    // Hands a fetch's spots to the beacon watch, then asks it about the silence.
    void watchBeacon(const SpotList *spots);
    // Puts a beacon-watch text into the alert list and the alert log; the next ten-second
    // mark announces it.
    void raiseBeaconAlert(const QString &text);
    void openMap();
    MapInput mapInput() const;
    void ExportGridCsv();
    void OpenAllSpotsReport();
    bool saveMySpotsShowingErrors();
    void OpenMySpots();
    void StartSummaryViewer();
    void OpenUpdateLink();
    void OpenWsprnetLink();
    void applyRelayPreset(int port);
    void applyGmailPreset();
    void loadSmtpSettingsFile();
    void CheckEmailRation();
    void PlayAlertTones();
    void RunAlertBatch();
    bool isRelayHost(const QString &host) const;
    void closeDown();

    const Clock &m_clock;
    const InstallationConfig m_config;
    Launcher &m_launcher;
    ToneOutput &m_tones;
    bool m_toneDeviceMissing = false;
    AddressWatcher *m_watcher = nullptr;
    RunContext m_context;
    DiagnosticLog m_log;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<PasswordProtection> m_passwords;

    TopBar *m_topBar = nullptr;
    FilterColumn *m_filters = nullptr;
    SpotGrid *m_grid = nullptr;
    QPlainTextEdit *m_alertMemo = nullptr;
    QLabel *m_passwordNotice = nullptr;
    SetupPanel *m_setup = nullptr;
    FindPanel *m_find = nullptr;
    QPointer<MapWindow> m_map;
    HistoryPanel *m_history = nullptr;
    QTimer *m_timer = nullptr;

    // Start-up state.
    QString m_callSign;
    QString m_textEditor;
    QString m_lastFetchBand;
    QString m_localAddress;
    int m_farAlertKm = 2000;
    int m_toneFrequency = 1200;
    bool m_showAddress = false;
    int m_findColumn = 0;
    int m_findRow = 0;
    bool m_findActive = false;
    int m_tickCounter = 0;
    // Handled ticks since start, never reset: measures the deferred refresh's delay.
    qint64 m_ticksHandled = 0;
    int m_emailCounter = 0;
    int m_distanceScale = 50;
    qint64 m_deferredStamp = 0;
    bool m_deferredPending = false;
    bool m_spotsParsed = false;
    int m_runCount = 0;
    QString m_rememberedBand;
    bool m_bandFromCode = false;
    // The SMTP account in effect.
    QString m_smtpHost;
    QString m_smtpPassword;
    // The stored text of a password that could not be opened: kept as it is until the user
    // enters a new password.
    std::optional<QString> m_unopenedPassword;
    int m_smtpPort = 587;
    QString m_currentAlert;
    QString m_lastAlertSent;
    BeaconWatch m_beaconWatch;
    // The beacon-watch alert line the next dispatch mark announces.
    QString m_beaconAlert;
    int m_minVhfKm = 0;
    int m_maxVhfKm = 0;
    ColourScheme m_colours;

    QStringList m_alertBody;
    AllBandsTable m_allBands;
    SpotList m_spots;
    std::optional<MySpotsList> m_mySpots;
    AlertList m_alerts;

    Acquisition *m_acquisition = nullptr;
    BackgroundJobs *m_mailJobs = nullptr;
    DesktopNotifier *m_desktopNotifier = nullptr;
    // Room kept right of and below the grid, in pixels of the font in use.
    QSize m_gridMargin;
    StatusLine m_status;
    QLabel *m_statusLabel = nullptr;
    QString m_fetchFailure;
    int m_emailsUnderWay = 0;

    bool m_started = false;
    bool m_networkStarted = false;
    // A close was asked for: nothing new starts.
    bool m_closing = false;
    bool m_closedDown = false;
    bool m_inCloseDown = false;
};

} // namespace spotmira
