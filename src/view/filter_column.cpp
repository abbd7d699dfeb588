/*
 * Builds the column of filter, limit and alert controls and turns their changes into signals for
 * the code that shows the spots. The constructor creates the widgets, ties value boxes to their
 * sliders in bindValueBoxes, wires the signals in connectControls, and then hides what is not
 * shown at first. The bindings leave callbacks in two lists, which showSliderValues and
 * setDistanceScale run later, when no slider has moved. Immediate changes leave as filtersChanged,
 * moves of the time and distance sliders as sliderMoved, and Enter in a call-sign field as
 * callFilterEntered through an event filter.
 */
#include "view/filter_column.h"

#include "view/colour_scheme.h"
#include "view/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

namespace spotmira {

using namespace controls;

// The member pointers have no initial value, so a control must be created before anything reads
// it. The bindings, the connections and vhfDistanceControls all do, so new controls belong above
// the call to bindValueBoxes.
FilterColumn::FilterColumn(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("filterColumn"));

    QLabel *spottedCaption = label(this, QStringLiteral("Spotted"), {9, 44});
    spottedFilter = upperCaseEdit(
        this, QStringLiteral("Edit1"), {9, 59, 81, 21}, QStringLiteral("VK*"),
        QStringLiteral("Spotted field filter (eg VK for Australia) but can have multiple "
                       "prefixes (up to 6) separated by commas {no spaces} eg VK,ZL,FK"));
    spottedCaption->setBuddy(spottedFilter);
    spottedClear =
        button(this, QStringLiteral("Button2"), {54, 41, 38, 17}, QStringLiteral("Clear"),
               QStringLiteral("Clears the Spotted field value"));

    QLabel *logicCaption = label(this, QStringLiteral("Logic:"), {7, 81});
    logicSelector = dropDown(
        this, QStringLiteral("ComboBox3"), {7, 94, 73, 21},
        {QStringLiteral("AND"), QStringLiteral("OR")}, QStringLiteral("AND"),
        QStringLiteral(
            "Select whether one or both Spotter and Spotted filters are concurrently active"));

    logicCaption->setBuddy(logicSelector);
    QLabel *spotterCaption = label(this, QStringLiteral("Spotter"), {11, 119});
    spotterFilter =
        upperCaseEdit(this, QStringLiteral("Edit2"), {11, 134, 81, 21}, QStringLiteral("VK*"),
                      QStringLiteral("Spotter field filter (eg VK for Australia"));
    spotterCaption->setBuddy(spotterFilter);
    spotterClear =
        button(this, QStringLiteral("Button3"), {54, 116, 38, 17}, QStringLiteral("Clear"),
               QStringLiteral("Clears the Spotter field value"));

    QLabel *intervalCaption = label(this, QStringLiteral("Update Interval"), {8, 157});
    // The lowest position is 1, so the interval in minutes never reaches zero.
    intervalSlider = slider(this, QStringLiteral("ScrollBar1"), {8, 171, 81, 9}, 1, 120, 5,
                            QStringLiteral("Adjust update interval in one minute steps"));
    // The box shows the slider's position from the start: the schedule reads it, and a
    // stored value equal to the start position moves nothing.
    intervalBox = readOnlyBox(this, QStringLiteral("Edit7"), {5, 183, 25, 21},
                              QString::number(intervalSlider->value()),
                              QStringLiteral("Update interval in minutes"));
    intervalCaption->setBuddy(intervalSlider);
    label(this, QStringLiteral("Mins"), {33, 186})->setBuddy(intervalBox);

    minDistanceLabel = label(this, QStringLiteral("Min KM"), {10, 204});
    minDistanceBox =
        readOnlyBox(this, QStringLiteral("Edit8"), {57, 200, 41, 21}, QStringLiteral("10"),
                    QStringLiteral("The Min distance in km for VHF Distance Mode"));
    minDistanceLabel->setBuddy(minDistanceBox);
    // The distance sliders count steps, not km. At the initial scale of 50 the positions 0 to 100
    // cover 0 to 5000 km, and the start position 1 stands for 50 km.
    minDistanceSlider = slider(this, QStringLiteral("ScrollBar2"), {10, 224, 88, 9}, 0, 100, 1,
                               QStringLiteral("The Min distance setting for VHF Distance Mode"));
    maxDistanceLabel = label(this, QStringLiteral("Max KM"), {10, 241});
    maxDistanceBox =
        readOnlyBox(this, QStringLiteral("Edit13"), {57, 237, 41, 21}, QStringLiteral("0"),
                    QStringLiteral("The Max distance in km for VHF Distance Mode"));
    maxDistanceLabel->setBuddy(maxDistanceBox);
    maxDistanceSlider = slider(this, QStringLiteral("ScrollBar6"), {9, 261, 88, 9}, 0, 100, 0,
                               QStringLiteral("The Max distance setting for VHF Distance Mode"));

    // These boxes lie over the area of the distance controls. The grid layouts switch this group,
    // while the distance controls are switched separately by setVhfDistanceControlsVisible, so a
    // caller has to keep the two from showing together.
    spotsBetweenLabel = label(this, QStringLiteral("Spots between:"), {7, 211});
    firstSpotTimeBox = readOnlyBox(this, QStringLiteral("Edit14"), {7, 226, 81, 21}, {},
                                   QStringLiteral("The first spot time value (UTC)"));
    lastSpotTimeBox = readOnlyBox(this, QStringLiteral("Edit15"), {8, 255, 81, 21}, {},
                                  QStringLiteral("The last spot time value (UTC)"));

    farAlertLabel = label(this, QStringLiteral("Far Alert K"), {4, 276});
    farAlertBox =
        lineEdit(this, QStringLiteral("Edit20"), {64, 272, 35, 21}, QStringLiteral("Edit20"),
                 QStringLiteral("The Far Alert distance in km"));
    farAlertLabel->setBuddy(farAlertBox);
    setBackground(farAlertBox, QColor(255, 251, 240));
    // The top position is derived from the longest distance: (20000 - 2000 + 25) / 50 gives 360,
    // and farAlertKm(360) gives 20000 again. Position 0 is 2000 km, not zero.
    farAlertSlider = slider(this, QStringLiteral("ScrollBar9"), {10, 294, 89, 9}, 0,
                            farAlertPosition(FarAlertMaxKm), 0,
                            QStringLiteral("The Far Alert distance setting"));

    timeBox = checkBox(this, QStringLiteral("CheckBox6"), {8, 311, 56, 17}, QStringLiteral("Time"),
                       QStringLiteral("The elapsed time from now to the last spot to be displayed "
                                      "is defined when  this is ticked"));
    elapsedTimeBox = readOnlyBox(this, QStringLiteral("Edit12"), {66, 305, 33, 21}, {},
                                 QStringLiteral("The elapsed time value in minutes"));
    elapsedTimeSlider = slider(this, QStringLiteral("ScrollBar5"), {9, 330, 88, 9}, 2, 120, 5,
                               QStringLiteral("The elapsed time setting in minutes"));

    // The row count takes the same place as "Time" and its box. The all-bands layout shows this
    // pair and the single-band layout the other, so neither covers the other.
    linesLabel = label(this, QStringLiteral("Lines:"), {7, 315});
    allBandsRowCount = readOnlyBox(this, QStringLiteral("Edit16"), {40, 312, 49, 21}, {},
                                   QStringLiteral("Rows in the all-bands table"));
    linesLabel->setBuddy(allBandsRowCount);

    entriesBox =
        checkBox(this, QStringLiteral("CheckBox7"), {7, 345, 56, 17}, QStringLiteral("Entries"),
                 QStringLiteral("The number of entries listed is limited to the value at "
                                "RHS when this is ticked"));
    linesBox = readOnlyBox(this, QStringLiteral("Edit11"), {63, 343, 33, 21}, {},
                           QStringLiteral("The number of entries to list"));
    linesSlider = slider(this, QStringLiteral("ScrollBar4"), {9, 367, 88, 9}, 5, 1000, 5,
                         QStringLiteral("Number of entries to list in the grid table - note that "
                                        "this sets the Maximum and not the Minimum lines"));

    snrAlertBox =
        checkBox(this, QStringLiteral("CheckBox4"), {8, 379, 90, 17}, QStringLiteral("SNR alert"),
                 QStringLiteral("Use SNR Alert mode - displays signals above the "
                                "threshold in a different colour"));
    snrSlider = slider(this, QStringLiteral("ScrollBar3"), {8, 400, 89, 9}, 0, 60, 30,
                       QStringLiteral("The SNR threshold setting"));
    snrBox = readOnlyBox(this, QStringLiteral("Edit10"), {8, 412, 41, 21}, QStringLiteral("dBm"),
                         QStringLiteral("The SNR threshold setting in dB"));
    snrUnitLabel = label(this, QStringLiteral("dB"), {53, 416});
    snrUnitLabel->setBuddy(snrBox);

    vhfDistModeBox = checkBox(this, QStringLiteral("CheckBox9"), {4, 438, 100, 17},
                              QStringLiteral("VHF Dist Mode"),
                              QStringLiteral("Use Min/Max distances and Sig levels to generate "
                                             "alerts"));
    sortByKmBox =
        checkBox(this, QStringLiteral("CheckBox1"), {3, 456, 100, 17}, QStringLiteral("Sort by KM"),
                 QStringLiteral("Retrieve from WSPRNET in distance order (note does "
                                "not change existing data display)"));
    historicalBox =
        checkBox(this, QStringLiteral("CheckBox3"), {4, 473, 100, 17}, QStringLiteral("Historical"),
                 QStringLiteral("Retrieve 5000 entries from WSPRNET for historical "
                                "research"));
    hideTxMiBox =
        checkBox(this, QStringLiteral("CheckBox2"), {4, 490, 100, 17}, QStringLiteral("Hide TX/Mi"),
                 QStringLiteral("Hide TxPwr and Miles columns"));
    alertsBox =
        checkBox(this, QStringLiteral("CheckBox5"), {5, 509, 56, 17}, QStringLiteral("Alerts"),
                 QStringLiteral("Create alerts when in distance mode and parameters are "
                                "met"));
    farBox = checkBox(this, QStringLiteral("CheckBox17"), {60, 509, 46, 17}, QStringLiteral("Far"),
                      QStringLiteral("Add the option of generating Far Distance alerts once "
                                     "Alerts is set on"));
    farAllBandsBox = checkBox(this, QStringLiteral("FarAllBandsBox"), {5, 527, 100, 17},
                              QStringLiteral("Far on all bands"),
                              QStringLiteral("Record Far Distance alerts on every band, not only "
                                             "on 6, 4, 2 and 432"));
    alertTonesBox = checkBox(this, QStringLiteral("CheckBox8"), {5, 545, 100, 17},
                             QStringLiteral("Alert Tones"),
                             QStringLiteral("Sound an alert on the PC with 3 sequential tones"));
    // A position is a frequency in hundreds of Hz: 4 is 400 Hz and 20 is 2000 Hz.
    toneSlider = slider(this, QStringLiteral("ScrollBar7"), {8, 567, 89, 9}, 4, 20, 4,
                        QStringLiteral("Alert Tone Freq 400-2000Hz"));
    toneLabel = label(this, QStringLiteral("2000 Hz"), {8, 578});
    toneLabel->setObjectName(QStringLiteral("toneLabel"));
    toneLabel->setBuddy(toneSlider);
    const auto showTone = [this](int position) {
        toneLabel->setText(QStringLiteral("%1 Hz").arg(position * 100));
    };
    // valueChanged reports only later moves, so the label needs this call to replace its first
    // text with the start position's 400 Hz.
    showTone(toneSlider->value());
    connect(toneSlider, &QScrollBar::valueChanged, toneLabel, showTone);
    // The label takes its visibility from the slider, which is why the code below hides and shows
    // the slider alone.
    followVisibility(toneSlider, toneLabel);

    // Qt runs the slots of a signal in the order they were connected. Binding first means that
    // whatever the bindings attach to a slider runs before the sliderMoved connection made in
    // connectControls.
    bindValueBoxes();
    connectControls();

    // Hidden at first; the layouts and the filter handling show them. "VHF Dist Mode" itself
    // shows until start-up decides by the band.
    for (QWidget *hidden : vhfDistanceControls()) {
        if (hidden != vhfDistModeBox)
            hidden->hide();
    }
    // The list type is spelled out because the pointers are of different widget classes, from
    // which the loop could not deduce a common type.
    for (QWidget *hidden : std::initializer_list<QWidget *>{
             spotsBetweenLabel, firstSpotTimeBox, lastSpotTimeBox, linesLabel, snrSlider, snrBox,
             snrUnitLabel, alertTonesBox, toneSlider})
        hidden->hide();

    // Stays last, when all children exist and their first visibility is settled.
    restrictToChildren(this);
}

QList<QWidget *> FilterColumn::vhfDistanceControls() const
{
    // "VHF Dist Mode" belongs to the group, so setVhfDistanceControlsVisible hides the tick box
    // too. Hiding it does not untick it: the mode stays on until something calls setChecked.
    return {minDistanceLabel, minDistanceBox,    minDistanceSlider, maxDistanceLabel,
            maxDistanceBox,   maxDistanceSlider, vhfDistModeBox};
}

void FilterColumn::setVhfDistanceControlsVisible(bool visible)
{
    for (QWidget *control : vhfDistanceControls())
        control->setVisible(visible);
}

void FilterColumn::setDistanceScale(int scale)
{
    // Stored before the callbacks run, because the conversions made in bindValueBoxes read this
    // member at each call instead of keeping a copy. Position 3 means 150 km at scale 50 and 300
    // km at scale 100.
    m_distanceScale = scale;
    // The distance boxes' tool tips name their range at the new scale.
    for (const auto &show : m_distanceRanges)
        show();
}

// Setting a slider to the position it already has emits no valueChanged, so its box would keep its
// old text. Running the stored callbacks covers that case for all seven bound sliders; the tone
// label is not among them.
void FilterColumn::showSliderValues()
{
    for (const auto &show : m_showValues)
        show();
}

// Sees the keys of the two call-sign fields before the fields do, and only watches: the event goes
// on to the base class, so the field still handles the key itself.
bool FilterColumn::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == spottedFilter || watched == spotterFilter) &&
        event->type() == QEvent::KeyPress) {
        // Both fields may hold a comma list: the refresh joins them by the logic.
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Qt reports the main key as Key_Return and the keypad's as Key_Enter, so both are tested.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            emit callFilterEntered();
    }
    return QWidget::eventFilter(watched, event);
}

// Called once, from the constructor; a second call would double the connections. The signals used
// here also fire when code changes a control, so loading stored settings can emit filtersChanged
// just as a click does.
void FilterColumn::connectControls()
{
    spottedFilter->installEventFilter(this);
    spotterFilter->installEventFilter(this);
    // What changes the spots shown: a refresh at once, or a few ticks after the last move
    // of a slider.
    connect(spottedClear, &QPushButton::clicked, this, [this] {
        // The field is emptied before the signal goes out, so a directly connected receiver
        // already reads the empty filter.
        spottedFilter->clear();
        emit filtersChanged(true);
    });
    connect(spotterClear, &QPushButton::clicked, this, [this] {
        spotterFilter->clear();
        // Unlike the other controls, this one passes false, so the grid is not offered the focus
        // after the Spotter field is cleared.
        emit filtersChanged(false);
    });
    connect(logicSelector, &QComboBox::currentTextChanged, this,
            [this] { emit filtersChanged(true); });
    connect(timeBox, &QCheckBox::toggled, this, [this] { emit filtersChanged(true); });
    connect(entriesBox, &QCheckBox::toggled, this, [this] { emit filtersChanged(true); });
    // Moving a slider emits a signal for each step, so these use sliderMoved, which lets the
    // receiver wait for the last move instead of refreshing each time.
    for (QScrollBar *slider : {elapsedTimeSlider, minDistanceSlider, maxDistanceSlider})
        connect(slider, &QScrollBar::valueChanged, this, &FilterColumn::sliderMoved);
    connect(snrAlertBox, &QCheckBox::toggled, this, [this](bool on) {
        snrSlider->setVisible(on);
        snrBox->setVisible(on);
        snrUnitLabel->setVisible(on);
        emit filtersChanged(true);
    });
    // Ticking this while "Sort by KM" is ticked runs that box's handler inside this one, which
    // ticks "Time". If "Time" was off, filtersChanged is then emitted twice, once from there and
    // once at the end here, so receivers must tolerate repeats.
    connect(vhfDistModeBox, &QCheckBox::toggled, this, [this](bool on) {
        // The plain colour is read from the palette at each toggle, so unticking follows a palette
        // that has changed since start-up.
        const QColor colour =
            on ? ColourOfName(QStringLiteral("CustomLtBlue")) : palette().color(QPalette::Base);
        setBackground(minDistanceBox, colour);
        setBackground(maxDistanceBox, colour);
        if (on)
            sortByKmBox->setChecked(false);
        emit filtersChanged(true);
    });
    // Emits nothing itself. A refresh follows only if "Time" or "VHF Dist Mode" really changes
    // state, since setChecked with the present state emits no toggled; that also ends the mutual
    // calls between the two boxes.
    connect(sortByKmBox, &QCheckBox::toggled, this, [this](bool on) {
        timeBox->setChecked(!on);
        // Only ticking excludes VHF Dist Mode: unticking is what ticking VHF Dist Mode does
        // to this box, and must not untick it again.
        if (on)
            vhfDistModeBox->setChecked(false);
    });
    connect(alertsBox, &QCheckBox::toggled, this, [this](bool on) {
        alertTonesBox->setVisible(on);
        toneSlider->setVisible(alertTonesBox->isChecked());
    });
    connect(alertTonesBox, &QCheckBox::toggled, this,
            [this](bool on) { toneSlider->setVisible(on); });
}

// Each binding takes two conversions, from slider position to shown number and back, which must
// agree with each other. Its showValue callback is kept for showSliderValues.
void FilterColumn::bindValueBoxes()
{
    const auto same = [](int value) { return value; };
    m_showValues << bindValueBox(intervalSlider, intervalBox, same, same).showValue;
    m_showValues << bindValueBox(elapsedTimeSlider, elapsedTimeBox, same, same).showValue;
    m_showValues << bindValueBox(linesSlider, linesBox, same, same).showValue;
    // The slider runs from 0 to 60 because the threshold may be negative: position 0 is -30 dB,
    // the start position 30 is 0 dB and 60 is 30 dB.
    m_showValues << bindValueBox(
                        snrSlider, snrBox, [](int position) { return position - SnrOffset; },
                        [](int decibels) { return decibels + SnrOffset; })
                        .showValue;
    // A typed distance goes to the nearest 50 km step: 2530 gives (530 + 25) / 50 = 11, which
    // shows as 2550.
    m_showValues << bindValueBox(
                        farAlertSlider, farAlertBox,
                        [](int position) { return farAlertKm(position); },
                        [](int km) { return farAlertPosition(km); })
                        .showValue;
    const auto km = [this](int position) { return position * m_distanceScale; };
    const auto position = [this](int km) {
        // Adding half a step before the division rounds to the nearest position: at scale 50, 130
        // km gives 155 / 50 = 3, or 150 km. A scale of zero or less gives position 0, which avoids
        // dividing by zero.
        return m_distanceScale > 0 ? (km + m_distanceScale / 2) / m_distanceScale : 0;
    };
    for (const auto &[slider, box] : {std::pair(minDistanceSlider, minDistanceBox),
                                      std::pair(maxDistanceSlider, maxDistanceBox)}) {
        const ValueBoxBinding binding = bindValueBox(slider, box, km, position);
        m_showValues << binding.showValue;
        // Only the two distance ranges depend on the scale, so only these callbacks are kept for
        // setDistanceScale.
        m_distanceRanges << binding.showRange;
    }
}

// The whole trimmed name must match, with case: " 6 " counts, while "60", "U" and an empty name do
// not.
bool showsVhfDistanceControls(const QString &band, bool afterBandSwitch)
{
    static const QStringList VhfBands = {QStringLiteral("6"),   QStringLiteral("4"),
                                         QStringLiteral("2"),   QStringLiteral("220"),
                                         QStringLiteral("432"), QStringLiteral("u")};
    const QString trimmed = band.trimmed();
    return VhfBands.contains(trimmed) || (afterBandSwitch && trimmed == QLatin1String("8"));
}

} // namespace spotmira
