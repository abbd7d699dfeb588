#pragma once

#include "platform/background_jobs.h"
#include "spots/my_spots.h"
#include "spots/spot.h"
#include "view/cell_style.h"
#include "view/colour_scheme.h"
#include "view/refresh_engine.h"

#include <QDateTime>
#include <QObject>

#include <deque>
#include <memory>
#include <optional>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QWidget;

namespace spotmira {

class Clock;
class DataFiles;
class FilterColumn;
class FindPanel;
class SpotGrid;
struct RunContext;

// The controls the spot view reads and fills.
struct SpotViewControls {
    SpotGrid *grid = nullptr;
    FilterColumn *filters = nullptr;
    FindPanel *find = nullptr;
    QComboBox *bandSelector = nullptr;
    QLineEdit *exclusionField = nullptr;
    QLabel *noSpotsLabel = nullptr;
    // With "/diagcol": the refresh's diagnostic words.
    QLineEdit *diagnosticBox = nullptr;
    // Takes the focus after a refresh.
    QWidget *afterRefresh = nullptr;
    // The parent of message boxes.
    QWidget *window = nullptr;
};

// The fetched spots and what the grid makes of them: the refresh in both layouts, the
// user's own spots, the cell colours, the click that chooses a band, and find. A refresh
// runs off the window thread, on one ordered lane: the window thread reads the controls
// into settings, hands them with the spots and the time to the lane, and shows the ready
// result. A refresh asked for while an earlier one is under way supersedes it: the earlier
// result is not shown (its own spots are kept all the same).
class SpotViewController : public QObject {
    Q_OBJECT
public:
    SpotViewController(const SpotViewControls &controls, const Clock &clock,
                       const RunContext &context, DataFiles &files, QObject *parent = nullptr);

    // The user's call sign: own spots are kept in its spots file.
    void startOwnSpots(const QString &callSign);
    QString callSign() const { return m_callSign; }
    const MySpotsList *mySpots() const { return m_mySpots ? &*m_mySpots : nullptr; }
    // Writes the spots file (at least two spots, unless `always`): with `always` at once, else
    // on the data files' writer thread (true when asked for).
    bool saveMySpots(bool always = false, QString *error = nullptr);
    // After a fetch: writes the spots file on the writer thread and tells the count, once the
    // own spots of every refresh asked for so far are in (at once when none is under way).
    void saveMySpotsAfterRefreshes();

    // A good listing replaces what the grid shows; `band` is the band it was asked for.
    void showSpots(const Spots &spots, bool parsed, const QString &band);
    // The band the last listing was asked for.
    QString lastFetchBand() const { return m_lastFetchBand; }
    void setLastFetchBand(const QString &band) { m_lastFetchBand = band; }
    const Spots &spots() const { return m_spots; }
    // The spots of the user's own receivers and live feeds (newest first, each marked with
    // its source): each refresh shows them among the fetched ones, a spot that both bring
    // once. A fetch does not replace them; they show before any listing came.
    void setReceivedSpots(const Spots &spots);
    const Spots &receivedSpots() const { return m_received; }
    bool spotsParsed() const { return m_spotsParsed; }
    void clearSpots();
    // What the last refresh showed: the single-band rows, or the all-bands spots and the cells
    // that list them; none for the other layout.
    const std::shared_ptr<const SingleBandRows> &shownRows() const { return m_shownRows; }
    const std::shared_ptr<const AllBandsTable::Shown> &allBandsShown() const
    {
        return m_allBandsShown;
    }

    void setDistanceScale(int scale) { m_distanceScale = scale; }
    int distanceScale() const { return m_distanceScale; }
    const ColourScheme &colours() const { return m_colours; }
    void setColours(const ColourScheme &colours);

    RefreshSettings readSettings() const;
    // Hands a refresh to the background; its result is shown when ready (refreshed).
    void refresh();
    // Refreshes, repaints and gives the grid the focus (or not).
    void refreshAndFocus(bool focusGrid = true);
    // A refresh was asked for and its result is not shown yet.
    bool isRefreshing() const { return !m_pending.empty(); }
    // Waits for the refreshes under way and takes in what they found (at close).
    void finishRefreshes();
    void setUpLayout();

    CellStyle paintCell(int column, int row);
    void showFindPanel(bool focusSearchField);
    void find();
    void findNext();
    // Ctrl+F and F3 wherever the window has the focus; true when the key was one of them.
    bool handleFindKey(const QKeyEvent *event);

signals:
    // The grid shows other rows (the map follows).
    void rowsChanged();
    // A click on an all-bands column chose its band.
    void bandChosen(const QString &band);
    // A single-band refresh: the rows shown, for the alert list, and the e-mail lines;
    // `alertLines` are the rows' alert-list lines the refresh chose (alertRowLines).
    void alertRowsShown(const std::shared_ptr<const SingleBandRows> &rows, const QString &band,
                        bool farTicked, bool farAllBands, int linesSlider,
                        const QString &currentAlert, const QStringList &body,
                        const QStringList &alertLines);
    void mySpotsCounted(qsizetype count);
    // The newest refresh asked for is shown and none is under way.
    void refreshed();

private:
    struct Outcome;
    // A refresh handed to the lane, in the order asked for.
    struct Pending {
        std::shared_ptr<const Outcome> outcome;
        quint64 number = 0;
        bool repaint = false;
    };
    void queueRefresh(bool repaint);
    // Takes in, in order, the refreshes the lane has finished.
    void takeReady();
    void showSingleBand(const Outcome &outcome);
    void showAllBands(const Outcome &outcome);
    void addMySpots(const Outcome &outcome);
    void saveAndCountMySpots();
    void finishRefresh();
    void clearShown();
    void onCellSelected(int column, int row);
    void showFoundCell(int column, int row);
    void notFound();
    void connectFind();

    SpotViewControls m_controls;
    const Clock &m_clock;
    const RunContext &m_context;
    DataFiles &m_files;

    QString m_callSign;
    std::optional<MySpotsList> m_mySpots;
    Spots m_spots = std::make_shared<const QList<Spot>>();
    Spots m_received = std::make_shared<const QList<Spot>>();
    // Grows between fetches; touched only by the lane's jobs, in order.
    std::shared_ptr<AllBandsTable> m_allBands = std::make_shared<AllBandsTable>();
    // The user's own spots as the lane merges them (a large list takes its time); the
    // window's m_mySpots is the copy of the newest refresh taken in. Touched only by the
    // lane's jobs.
    struct LaneOwnSpots {
        QString callSign;
        std::optional<MySpotsList> spots;
    };
    std::shared_ptr<LaneOwnSpots> m_laneOwnSpots = std::make_shared<LaneOwnSpots>();
    // The next all-bands refresh starts the table afresh (a new listing came).
    bool m_allBandsRestart = true;
    std::deque<Pending> m_pending;
    // The number of the newest refresh asked for; one with a lower number is superseded.
    quint64 m_requested = 0;
    // The refresh after whose own spots the spots file is written (0: none waits).
    quint64 m_saveAfter = 0;
    std::shared_ptr<const SingleBandRows> m_shownRows;
    std::shared_ptr<const AllBandsTable::Shown> m_allBandsShown;
    bool m_spotsParsed = false;
    QString m_lastFetchBand;
    int m_distanceScale = 50;
    ColourScheme m_colours;

    bool m_findActive = false;
    int m_findColumn = 0;
    int m_findRow = 0;

    // Last, so that its threads end before anything their work may reach.
    BackgroundJobs m_jobs;
    BackgroundJobs::Lane &m_lane;
};

} // namespace spotmira
