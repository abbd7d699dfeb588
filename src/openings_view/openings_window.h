#pragma once

#include "openings/opening_detector.h"
#include "openings/replay.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace spotmira {

class OpeningsController;

// The Openings window: the openings under way first, then those of the last day; the
// detector's settings and the bands whose openings are announced; and "Replay", which lists what
// the alert rules in effect would have fired over a past range. A click on an opening asks for its
// paths on the map.
class OpeningsWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int RangeHours[] = {24, 7 * 24, 30 * 24};

    OpeningsWindow(OpeningsController *openings, QWidget *parent = nullptr);

    // Fills the list again from the controller.
    void refresh();
    // The replay's answer.
    void showReplay(const ReplayResult &result);
    // How far the replay under way has come.
    void showProgress(const ReplayProgress &progress);
    qsizetype rowCount() const;
    // The range chosen for a replay, in hours.
    int replayHours() const;

signals:
    void openingChosen(qint64 id);
    void replayRequested(int hours);
    void replayStopRequested();

protected:
    // Closing the window stops the replay under way.
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void applySettings();

    OpeningsController *m_openings;
    QList<qint64> m_ids;
    QTableWidget *m_table = nullptr;
    QSpinBox *m_pathsBox = nullptr;
    QSpinBox *m_minutesBox = nullptr;
    QSpinBox *m_limitBox = nullptr;
    QListWidget *m_bandsList = nullptr;
    QComboBox *m_rangeBox = nullptr;
    QPushButton *m_replayButton = nullptr;
    QPushButton *m_stopButton = nullptr;
    QLabel *m_replaySummary = nullptr;
    QTableWidget *m_replayTable = nullptr;
};

} // namespace spotmira
