#pragma once

#include "platform/clock.h"
#include "settings/diagnostic_log.h"
#include "spots/my_spots.h"
#include "spots/run_context.h"
#include "spots/spot_line.h"
#include "view/alert_log.h"
#include "view/colour_scheme.h"

#include <QDateTime>
#include <QMainWindow>

#include <optional>

class QPlainTextEdit;
class QTimer;

namespace spotmira {

class FilterColumn;
class FindPanel;
class SetupPanel;
class SpotGrid;
class TopBar;

// The main window: every control, and the state of one running copy of the program.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // `arguments` is the whole command line, the program path first.
    explicit MainWindow(const QStringList &arguments, const Clock &clock,
                        QWidget *parent = nullptr);
    ~MainWindow() override;

    const RunContext &context() const { return m_context; }
    QString callSign() const { return m_callSign; }
    QString textEditor() const { return m_textEditor; }
    bool isStarted() const { return m_started; }
    const AlertList &alerts() const { return m_alerts; }
    const MySpotsList *mySpots() const { return m_mySpots ? &*m_mySpots : nullptr; }

    void WriteLog(const QString &message) const;

    // The routines of the update road and the settings store.
    void UpdateNow();
    void RefreshView();
    void LoadSettings();
    void SaveSettings();
    void ResetSettings();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void startUp();
    void loadAlertLog();
    void trimAlertLog();
    void setUpGridLayout();
    void showVhfDistanceControls();
    void onTimerTick();
    QString utcClockText(QDateTime *utc = nullptr) const;
    void saveMySpots();
    void checkAddress();
    void applyRelayPreset(int port);
    void loadSmtpSettingsFile();
    void checkEmailRation();
    void closeDown();

    const Clock &m_clock;
    RunContext m_context;
    DiagnosticLog m_log;

    TopBar *m_topBar = nullptr;
    FilterColumn *m_filters = nullptr;
    SpotGrid *m_grid = nullptr;
    QPlainTextEdit *m_alertMemo = nullptr;
    SetupPanel *m_setup = nullptr;
    FindPanel *m_find = nullptr;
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
    int m_emailCounter = 0;
    int m_distanceScale = 50;
    int m_deferredStamp = 0;
    bool m_deferredPending = false;
    bool m_spotsParsed = false;
    int m_runCount = 0;
    QString m_currentAlert;
    QString m_lastAlertSent;
    int m_minVhfKm = 0;
    int m_maxVhfKm = 0;
    ColourScheme m_colours;

    SpotList m_spots;
    std::optional<MySpotsList> m_mySpots;
    AlertList m_alerts;

    bool m_started = false;
    bool m_closedDown = false;
};

} // namespace spotmira
