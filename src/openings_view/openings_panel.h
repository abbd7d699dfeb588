#pragma once

#include "map/map_scene.h"
#include "openings/opening_detector.h"
#include "view/refresh_engine.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

class QWidget;

namespace spotmira {

class Clock;
class HistoryController;
class OpeningsController;
class OpeningsWindow;
struct FetchResult;

// What the main window holds of the openings: the controller fed by every fetch (after the
// history's last W minutes), the Openings window, made when first opened, and the replay,
// run on the history's thread.
class OpeningsPanel : public QObject {
    Q_OBJECT
public:
    // `history` is the history's controller, none without history; `settings` reads the
    // alert controls in effect.
    // When the history's look back is read: at once, by the settings given now, or once the
    // stored values are in effect (`readHistory`, or the first fetch at the latest).
    enum class HistoryRead { Now, AfterLoad };
    OpeningsPanel(const Clock &clock, HistoryController *history, const QString &wsprLiveAddress,
                  std::function<RefreshSettings()> settings, QWidget *parent,
                  HistoryRead read = HistoryRead::Now);
    ~OpeningsPanel() override;

    // The longest "Opening minutes".
    static constexpr int MaxOpeningMinutes = 240;

    OpeningsController *controller() const { return m_controller; }
    OpeningsWindow *window() const;

    void onFetch(const FetchResult &result);
    // Reads the history's look back once: the last "Opening minutes" of spots that pass the
    // alert rules in effect, chosen by the file; later calls do nothing.
    void readHistory();
    void open();
    // Runs the replay over the last `hours`; the window shows the answer. The ClickHouse
    // server chosen in the History window is asked for the part before the history file,
    // else wspr.live.
    void replay(int hours);
    // Ends the replay under way at once (its transfer, reading and replaying); a close
    // calls it before anything waits for the history's thread.
    void stopReplay();

    // An opening's paths as the map draws them, and their midpoints.
    static QVector<MapSpot> mapPaths(const Opening &opening);
    static QVector<GeoPoint> midpoints(const Opening &opening);
    static QString caption(const Opening &opening);

signals:
    // An opening was clicked in the list.
    void openingChosen(const spotmira::Opening &opening);
    void replayFinished();

private:
    bool m_historyAsked = false;

    const Clock &m_clock;
    QPointer<HistoryController> m_history;
    QString m_wsprLiveAddress;
    std::function<RefreshSettings()> m_settings;
    QWidget *m_parent;
    OpeningsController *m_controller;
    QPointer<OpeningsWindow> m_window;
    std::shared_ptr<std::atomic_bool> m_replayStop;
    // The count of the day's queries to wspr.live, kept in the data folder.
    QString m_budgetPath;
    // When the last replay's last query left: the next keeps the pause after it.
    std::shared_ptr<std::atomic<qint64>> m_lastQuery;
};

} // namespace spotmira
