#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace spotmira {

// Whether a band shows the VHF distance controls. A band switch also counts "8"; start-up and
// the all-bands click do not, as they always did.
bool showsVhfDistanceControls(const QString &band, bool afterBandSwitch);

// The filter column at the window's left edge: call-sign filters, logic, update interval,
// distance window, time and line limits, SNR, alert and display options.
class FilterColumn : public QWidget {
    Q_OBJECT
public:
    explicit FilterColumn(QWidget *parent = nullptr);

    // The VHF distance controls: both distance sliders with their boxes and labels, and
    // "VHF Dist Mode".
    QList<QWidget *> vhfDistanceControls() const;
    void setVhfDistanceControlsVisible(bool visible);
    // Every value box shows its slider's value again (after a load that may not have moved
    // a slider).
    void showSliderValues();
    // The distance boxes show a slider's position times this scale, in km.
    void setDistanceScale(int scale);

    // The SNR threshold in dB is the SNR slider's position less this.
    static constexpr int SnrOffset = 30;
    static constexpr int FarAlertBaseKm = 2000;
    static constexpr int FarAlertStepKm = 50;
    // Half the Earth's circumference: no path is longer.
    static constexpr int FarAlertMaxKm = 20000;
    // The far-alert distance of a far-alert slider position.
    static constexpr int farAlertKm(int position)
    {
        return FarAlertBaseKm + FarAlertStepKm * position;
    }
    // The slider position nearest a far-alert distance.
    static constexpr int farAlertPosition(int km)
    {
        return (km - FarAlertBaseKm + FarAlertStepKm / 2) / FarAlertStepKm;
    }

    QLineEdit *spottedFilter;
    QPushButton *spottedClear;
    QComboBox *logicSelector;
    QLineEdit *spotterFilter;
    QPushButton *spotterClear;
    QScrollBar *intervalSlider;
    QLineEdit *intervalBox;
    QLabel *minDistanceLabel;
    QLineEdit *minDistanceBox;
    QScrollBar *minDistanceSlider;
    QLabel *maxDistanceLabel;
    QLineEdit *maxDistanceBox;
    QScrollBar *maxDistanceSlider;
    QLabel *spotsBetweenLabel;
    QLineEdit *firstSpotTimeBox;
    QLineEdit *lastSpotTimeBox;
    QLabel *farAlertLabel;
    QLineEdit *farAlertBox;
    QScrollBar *farAlertSlider;
    QCheckBox *timeBox;
    QLineEdit *elapsedTimeBox;
    QScrollBar *elapsedTimeSlider;
    QLabel *linesLabel;
    QLineEdit *allBandsRowCount;
    QCheckBox *entriesBox;
    QLineEdit *linesBox;
    QScrollBar *linesSlider;
    QCheckBox *snrAlertBox;
    QScrollBar *snrSlider;
    QLineEdit *snrBox;
    QLabel *snrUnitLabel;
    QCheckBox *vhfDistModeBox;
    QCheckBox *sortByKmBox;
    QCheckBox *historicalBox;
    QCheckBox *hideTxMiBox;
    QCheckBox *alertsBox;
    QCheckBox *farBox;
    QCheckBox *farAllBandsBox;
    QCheckBox *alertTonesBox;
    QScrollBar *toneSlider;
    // The tone frequency in Hz, under the tone slider and shown with it.
    QLabel *toneLabel;

signals:
    // A filter changed: the spots are shown anew (and the grid may take the focus).
    void filtersChanged(bool focusGrid);
    // A slider moved: the spots are shown anew a moment after the last move.
    void sliderMoved();
    // Enter in a call-sign filter: the spots are fetched and shown anew.
    void callFilterEntered();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectControls();
    // Every slider's value box follows it, and moves it when a number is typed into it.
    void bindValueBoxes();

    int m_distanceScale = 50;
    QList<std::function<void()>> m_showValues;
    QList<std::function<void()>> m_distanceRanges;
};

} // namespace spotmira
