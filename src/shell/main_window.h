#pragma once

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

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <optional>

class QPlainTextEdit;
class QTimer;

namespace spotmira {

class AddressSource;
class AddressWatcher;
class HttpGetter;
class Launcher;
class ToneOutput;
class FilterColumn;
class PasswordProtection;
class SettingsStore;
class FindPanel;
class MapWindow;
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
    QString publicAddress() const { return m_publicAddress; }
    QDateTime nextUpdateTime() const { return m_nextUpdate; }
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
    void SendAlertEmail();
    void FetchSpots();
    void LookupPublicAddress();
    void RefreshView();
    void SaveAlertLog();
    // The find function on the grid.
    void showFindPanel(bool focusSearchField);
    void find();
    void findNext();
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
    QString greetingName() const { return m_greetingName; }
    int emailCounter() const { return m_emailCounter; }
    QString lastAlertSent() const { return m_lastAlertSent; }

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void startUp();
    void loadAlertLog();
    void trimAlertLog();
    void setUpGridLayout();
    void showVhfDistanceControls();
    QString UtcClockText(QDateTime *utc = nullptr) const;

    void onIntervalChanged(int minutes);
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
    void saveSmtpSettingsFile();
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
    HttpGetter &m_http;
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
    SetupPanel *m_setup = nullptr;
    FindPanel *m_find = nullptr;
    QPointer<MapWindow> m_map;
    QTimer *m_timer = nullptr;

    // Start-up state.
    QString m_callSign;
    QString m_textEditor;
    QString m_lastFetchBand;
    QString m_localAddress;
    QString m_publicAddress;
    int m_farAlertKm = 2000;
    int m_toneFrequency = 1200;
    bool m_showAddress = false;
    int m_findColumn = 0;
    int m_findRow = 0;
    bool m_findActive = false;
    int m_tickCounter = 0;
    // Handled ticks since start, never reset: measures the deferred refresh's delay.
    qint64 m_ticksHandled = 0;
    QDateTime m_lastRetrieval;
    QDateTime m_nextUpdate; // invalid: long past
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
    int m_smtpPort = 587;
    QString m_greetingName;
    QString m_currentAlert;
    QString m_lastAlertSent;
    int m_minVhfKm = 0;
    int m_maxVhfKm = 0;
    ColourScheme m_colours;

    QStringList m_alertBody;
    AllBandsTable m_allBands;
    SpotList m_spots;
    std::optional<MySpotsList> m_mySpots;
    AlertList m_alerts;

    bool m_started = false;
    bool m_closedDown = false;
};

} // namespace spotmira
