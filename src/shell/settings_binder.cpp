/*
 * Carries the settings between the store, the controls and the parts of the program that use them.
 * A table of bindings covers most controls and serves both the stored settings and the band
 * profiles; window place, colours, openings and counters are handled by hand in load() and save().
 * loadRunState() has to come before countRun() and load(), which use the counters it reads.
 * Setup's controls mostly take effect as they change, and accepting the panel stores everything.
 */
#include "shell/settings_binder.h"

#include "acquisition/acquisition.h"
#include "notify/alert_controller.h"
#include "notify/smtp_account.h"
#include "openings/openings_controller.h"
#include "settings/settings_store.h"
#include "settings/setup_panel.h"
#include "shell/top_bar.h"
#include "spots/data_files.h"
#include "spots/run_context.h"
#include "spots/text_file.h"
#include "view/controls.h"
#include "view/filter_column.h"
#include "view/spot_view_controller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>

namespace spotmira {

namespace {

// How far a further copy of the program opens from each one running: about a title bar.
constexpr int CopyOffset = 32;

} // namespace

// Controls are bound and connected here but not filled; their stored values arrive with load().
SettingsBinder::SettingsBinder(const Parts &parts, QObject *parent)
    : QObject(parent), m_parts(parts)
{
    bindControls();
    connectSetup();
}

// Reads what earlier runs left behind: the run count, the alerts' state, the openings already told
// and the beacon watch's last state. It sets no control itself, and save() writes the same values
// back.
void SettingsBinder::loadRunState()
{
    const SettingValues stored = SettingValues::load(m_parts.store, m_parts.context.instance);
    m_runCount = stored.integer(u"WSPRRunCount");
    m_parts.alerts.load(stored);
    // The openings part may be absent; it is then skipped here, in load() and in save().
    if (m_parts.openings)
        m_parts.openings->restoreTold(toldOpeningsOf(stored.text(u"WSPROpeningsTold")));
    m_parts.acquisition.beaconWatch().restore(BeaconWatch::State::fromText(
        stored.text(u"WSPRBeaconHeard"), stored.flag(u"WSPRBeaconSilent")));
}

// Adds this run and tells whether it is the first. A count of 0 shows 1 and returns true; a count
// of 4 shows 5 and returns false. The new count reaches the store only with the next save().
bool SettingsBinder::countRun()
{
    m_parts.setup.runCount->setText(QString::number(m_runCount + 1));
    return ++m_runCount == 1;
}

void SettingsBinder::reset()
{
    resetStoredSettings(m_parts.store);
    // Written out at once: a deletion still pending would undo values another window of
    // this program (the map) writes meanwhile.
    m_parts.store.sync();
}

// Each row gives the name in the stored settings, the name in a band profile, and the control or a
// pair of functions to set and read it. A null name leaves the control out of that side.
void SettingsBinder::bindControls()
{
    FilterColumn &f = m_parts.filters;
    ControlBindings &b = m_bindings;
    // In the order the controls have always been set: some controls' changes move others.
    b.bind("WSPRLastSet", nullptr, m_parts.topBar.useLastBox);
    // The band is set through the supplied function, so whatever it does beyond changing the
    // selector also happens on a load; it is read straight from the selector.
    b.bind(
        "WSPRBand", nullptr, [this](const QString &band) { m_parts.setBandText(band); },
        [this] { return m_parts.topBar.bandSelector->currentText(); });
    b.bind("WSPRSpotted", "Spotted", f.spottedFilter);
    b.bind("WSPRSpotter", "Spotter", f.spotterFilter);
    b.bind("WSPRLogic", "Logic", f.logicSelector);
    b.bind("WSPRNoSpot", nullptr, m_parts.topBar.exclusionField);
    b.bind("WSPRUpdInterval", "UI", f.intervalSlider);
    b.bind("WSPRDist", "MinDVal", f.minDistanceSlider);
    // This slider has two rows, one for the profile here and one for the stored settings further
    // down, which gives it a different place in the order of each.
    b.bind(nullptr, "MaxDVal", f.maxDistanceSlider);
    b.bind("WSPRLDThresh", nullptr, f.farAlertSlider);
    b.bind("WSPRdBmVal", "SNRVal", f.snrSlider);
    b.bind("WSPRGridNos", "ECVal", f.linesSlider);
    b.bind("WSPRet", "ETVal", f.elapsedTimeSlider);
    b.bind("WSPRMaxD", nullptr, f.maxDistanceSlider);
    // Only the profile has this row. The stored tone is a frequency, which load() turns into a
    // slider position itself.
    b.bind(nullptr, "ATNVal", f.toneSlider);
    b.bind("WSPRSortDistance", "SKMOn", f.sortByKmBox);
    b.bind("WSPRHideCols", "HTXOn", f.hideTxMiBox);
    b.bind("WSPRHistorical", nullptr, f.historicalBox);
    b.bind("WSPRdBmAlert", "SNROn", f.snrAlertBox);
    b.bind("WSPRDistAlert", nullptr, f.farBox);
    b.bind("WSPRFarAllBands", nullptr, f.farAllBandsBox);
    b.bind("WSPRSigAlert", "ALOn", f.alertsBox);
    b.bind("WSPRToneAlert", "ALTOn", f.alertTonesBox);
    b.bind("WSPRDesktopNotify", nullptr, m_parts.setup.desktopNotifyBox);
    b.bind("WSPRTimeSet", "TIMESELOn", f.timeBox);
    b.bind("WSPRLinesSet", "ECOn", f.entriesBox);
    b.bind("WSPRDistMode", "VDMOn", f.vhfDistModeBox);
    b.bind("WSPRMyCall", nullptr, m_parts.setup.myCall);
    // Set and read through the panel, so what is saved is the path it accepted rather than text
    // still being typed.
    b.bind(
        "WSPRAllWsprFile", nullptr,
        [this](const QString &path) { m_parts.setup.setAllWsprFile(path); },
        [this] { return m_parts.setup.acceptedAllWsprFile(); });
    b.bind("WSPRPskrFeed", nullptr, m_parts.setup.pskrFeedBox);
    b.bind(
        "WSPRSource", nullptr,
        [this](const QString &source) {
            // Empty or unreadable text converts to 0, which selects the first source. The number
            // is the position in the selector, so the order of its entries is part of the stored
            // format.
            m_parts.setup.sourceSelector->setCurrentIndex(source.toInt());
        },
        [this] { return QString::number(m_parts.setup.sourceSelector->currentIndex()); });
    b.bind(
        "WSPRWsjtxAddress", nullptr,
        [this](const QString &address) { m_parts.setup.setWsjtxAddress(address); },
        [this] { return m_parts.setup.acceptedWsjtxAddress(); });
    b.bind(
        "WSPRBeaconWatch", nullptr,
        [this](const QString &minutes) {
            // The minutes are checked on the way in and on the way out, so a value below the
            // watch's least, such as 5, is neither shown nor stored as it stands.
            m_parts.setup.beaconWatchBox->setValue(BeaconWatch::validMinutes(minutes.toInt()));
        },
        [this] {
            return QString::number(
                BeaconWatch::validMinutes(m_parts.setup.beaconWatchBox->value()));
        });
}

// Fills the window, the controls and the parts from the store. The order matters: the bindings set
// the check boxes that decide which tone controls are visible, and the counters shown come from
// loadRunState().
void SettingsBinder::load()
{
    const int instance = m_parts.context.instance;
    const SettingValues values = SettingValues::load(m_parts.store, instance);
    // The place kept is the client area's, never the frame's: the frame's size is known only
    // once the window manager has framed the window, so mixing the two would move the window
    // by the frame's height at every start.
    // The copies running (instances 1 to this one's less one) opened by the same rule from
    // their stored places: each further copy keeps apart from all of them.
    QPoint corner;
    QList<QPoint> taken;
    // With instance 3, copies 1 and 2 are placed first and their corners noted, then this one is
    // placed apart from both. The last turn leaves this window's corner, so the instance must be
    // at least 1.
    for (int copy = 1; copy <= instance; ++copy) {
        const SettingValues place =
            copy == instance ? values : SettingValues::load(m_parts.store, copy);
        corner = controls::placedApart(
            QPoint(place.integer(u"SpotmiraLeft"), place.integer(u"SpotmiraTop")), taken,
            CopyOffset);
        taken << corner;
    }
    QWidget &window = m_parts.window;
    // A first start opens in the form's arrangement, where the screen holds it.
    const QSize size =
        values.isStored(u"SpotmiraWidth") && values.isStored(u"SpotmiraHeight")
            ? QSize(values.integer(u"SpotmiraWidth"), values.integer(u"SpotmiraHeight"))
            : window.sizeHint();
    // Width and height are raised separately: 300 by 900 with a least size of 640 by 480 becomes
    // 640 by 900.
    const QRect stored(corner, size.expandedTo(window.minimumSize()));
    // The window's frame (once shown) and its least size count: what is fitted is what shows.
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    // The frame's thickness on each side. With the outer top at 100 and the inner top at 130, the
    // upper margin is 30; while both rectangles are equal, all margins are 0.
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    const QScreen *screen = window.screen();
    // The frame is added for the fitting and taken off again. A client area stored at height 0
    // under a 30 pixel title bar is fitted as a rectangle starting at -30, so the bar is brought
    // onto the screen too. Without a screen the stored place is used as it is.
    const QRect place = screen ? controls::fittedInside(stored.marginsAdded(frame),
                                                        controls::availableArea(*screen))
                                     .marginsRemoved(frame)
                               : stored;
    // This sets the client area, the same rectangle save() reads, so the place does not drift from
    // run to run.
    window.setGeometry(place);
    m_parts.setup.runCount->setText(QString::number(m_runCount));
    m_parts.setup.distanceScaleSlider->setValue(values.integer(u"SpotmiraDScale"));
    // The scale is read back from the slider, which holds it within its range. It is handed on
    // directly because the slider gives no signal when the stored value equals the one it already
    // has.
    m_parts.spotView.setDistanceScale(m_parts.setup.distanceScaleSlider->value());
    m_parts.filters.setDistanceScale(m_parts.setup.distanceScaleSlider->value());
    m_parts.setup.distanceScaleBox->setText(
        QString::number(m_parts.setup.distanceScaleSlider->value()));
    m_parts.smtp.load(values);
    if (m_parts.openings)
        m_parts.openings->setSettings({values.integer(u"WSPROpeningPaths"),
                                       values.integer(u"WSPROpeningMinutes"),
                                       values.integer(u"WSPROpeningLimit"),
                                       openingBandsOf(values.text(u"WSPROpeningBands"))});
    // The counter comes from the alerts, which loadRunState() has filled, not from the values read
    // here.
    m_parts.setup.emailCount->setText(QString::number(m_parts.alerts.emailCounter()));
    // From here on the bound controls hold their stored values; the lines below read some of them.
    m_bindings.load(values);
    m_parts.filters.showSliderValues();
    m_parts.filters.alertTonesBox->setVisible(m_parts.filters.alertsBox->isChecked());
    // The slider's move, if any, sets the frequency in hundreds of hertz, as it always has.
    m_parts.alerts.setToneFrequency(values.integer(u"WSPRToneF"));
    // Whole hundreds only: 850 Hz puts the slider at 8. If the slider does not move, the exact
    // frequency set just before stays in force.
    m_parts.filters.toneSlider->setValue(values.integer(u"WSPRToneF") / 100);
    // Asks whether the box would show once the window does. A plain visibility test would say no
    // while the window is still hidden, and the slider would be hidden with it.
    m_parts.filters.toneSlider->setVisible(
        m_parts.filters.alertTonesBox->isVisibleTo(&m_parts.window));

    ColourScheme colours;
    for (int i = 0; i < ColourScheme::FontCount; ++i) {
        // The names count from 1: the first font has its colour in "WSPRF1" and its bold flag in
        // "WSPRF1B". save() builds the same names.
        const QString font = QStringLiteral("WSPRF%1").arg(i + 1);
        colours.fontColour[i] = values.text(font);
        colours.bold[i] = values.flag(QString(font + QLatin1Char('B')));
    }
    colours.oddLines = values.text(u"WSPROddLine");
    colours.evenLines = values.text(u"WSPREvenLine");
    colours.highlightLines = values.text(u"WSPRHighlightLine");
    // The panel and the view get the same scheme; save() later takes it from the view.
    m_parts.setup.showColours(colours);
    m_parts.spotView.setColours(colours);
}

// Gathers everything into one set of values and writes it under this copy's instance in one go. A
// setting read in load() or loadRunState() must be put in here as well, under the same name.
void SettingsBinder::save()
{
    SettingValues values;
    values.setInteger(u"SpotmiraLeft", m_parts.window.geometry().x());
    values.setInteger(u"SpotmiraTop", m_parts.window.geometry().y());
    values.setInteger(u"SpotmiraWidth", m_parts.window.width());
    values.setInteger(u"SpotmiraHeight", m_parts.window.height());
    values.setText(u"SpotmiraFolder", QDir::currentPath() + QDir::separator());
    values.setInteger(u"SpotmiraDScale", m_parts.setup.distanceScaleSlider->value());
    values.setInteger(u"WSPRRunCount", m_runCount);
    const QDateTime lastRetrieval = m_parts.acquisition.lastRetrieval();
    // A retrieval on 5 March 2024 at 07:08:09 is stored as "05-03-24 07:08:09", and none yet as an
    // empty text.
    values.setText(u"SpotmiraLastGet",
                   lastRetrieval.isValid()
                       ? lastRetrieval.toString(QStringLiteral("dd-MM-yy HH:mm:ss"))
                       : QString());
    m_bindings.save(values);
    m_parts.smtp.save(values);
    m_parts.alerts.save(values);
    if (m_parts.openings) {
        const OpeningDetector::Settings openings = m_parts.openings->settings();
        values.setInteger(u"WSPROpeningPaths", openings.paths);
        values.setInteger(u"WSPROpeningMinutes", openings.minutes);
        values.setInteger(u"WSPROpeningLimit", openings.hourlyLimit);
        // Bands not set stand for all of them, so the full list of names is written out.
        values.setText(u"WSPROpeningBands",
                       openingBandsText(openings.bands.value_or(allBandNames())));
        values.setText(u"WSPROpeningsTold", toldOpeningsText(m_parts.openings->told()));
    }
    // The beacon watch's state is stored too, so a silence already announced is still known as
    // such after a restart.
    const BeaconWatch::State beacon = m_parts.acquisition.beaconWatch().state();
    values.setText(u"WSPRBeaconHeard", beacon.lastHeardText());
    values.setFlag(u"WSPRBeaconSilent", beacon.silenceAnnounced);
    const ColourScheme &colours = m_parts.spotView.colours();
    for (int i = 0; i < ColourScheme::FontCount; ++i) {
        const QString font = QStringLiteral("WSPRF%1").arg(i + 1);
        values.setText(font, colours.fontColour[i]);
        values.setFlag(QString(font + QLatin1Char('B')), colours.bold[i]);
    }
    values.setText(u"WSPROddLine", colours.oddLines);
    values.setText(u"WSPREvenLine", colours.evenLines);
    values.setText(u"WSPRHighlightLine", colours.highlightLines);
    values.save(m_parts.store, m_parts.context.instance);
    // Makes the store write now instead of at some later moment.
    m_parts.store.sync();
}

void SettingsBinder::saveBandProfile(const QString &band)
{
    // The profile takes the bound controls as they are now, into one file for each band and file
    // prefix.
    m_parts.files.write(BandProfile::fileName(m_parts.context.filePrefix, band),
                        m_bindings.profile().lines());
}

void SettingsBinder::loadBandProfile(const QString &band)
{
    const QString file = BandProfile::fileName(m_parts.context.filePrefix, band);
    // A band without a profile leaves the controls as they are, and so does a file that cannot be
    // read.
    if (!QFile::exists(file))
        return;
    if (const auto lines = TextFile::readLines(file))
        m_bindings.loadProfile(BandProfile::fromLines(*lines));
}

void SettingsBinder::connectSetup()
{
    connect(m_parts.topBar.setupButton, &QPushButton::clicked, this, &SettingsBinder::openSetup);
    connect(m_parts.setup.showRegistryButton, &QPushButton::clicked, this, [this] {
        // The report is built at each click, with the scale in effect at that moment.
        m_parts.setup.registryView->setPlainText(settingsReport(m_parts.store,
                                                                m_parts.context.instance,
                                                                m_parts.spotView.distanceScale())
                                                     .join(QLatin1Char('\n')));
    });
    connect(m_parts.setup.saveCloseButton, &QPushButton::clicked, this,
            &SettingsBinder::acceptSetup);
    // New colours show in the grid at once; they are stored only with the next save().
    connect(&m_parts.setup, &SetupPanel::coloursChanged, &m_parts.spotView,
            &SpotViewController::setColours);
    // Runs for the user's moves and for a change made by load(), so the grid and the filters keep
    // the same scale.
    connect(m_parts.setup.distanceScaleSlider, &QScrollBar::valueChanged, this, [this](int scale) {
        m_parts.spotView.setDistanceScale(scale);
        m_parts.filters.setDistanceScale(scale);
    });
    // The selector's position is taken as the source's number, so its entries must stand in the
    // order of SpotSource.
    connect(m_parts.setup.sourceSelector, &QComboBox::currentIndexChanged, &m_parts.acquisition,
            [this](int source) { m_parts.acquisition.setSource(SpotSource(source)); });
    connect(m_parts.setup.beaconWatchBox, &QSpinBox::valueChanged, this,
            [this](int minutes) { m_parts.acquisition.beaconWatch().setMinutes(minutes); });
    // Minutes between 1 and 9 are below the watch's least: the box shows what is kept.
    connect(m_parts.setup.beaconWatchBox, &QSpinBox::editingFinished, this, [this] {
        // If the check changes the number, setting it fires the value signal above, and the watch
        // gets the corrected minutes as well.
        m_parts.setup.beaconWatchBox->setValue(
            BeaconWatch::validMinutes(m_parts.setup.beaconWatchBox->value()));
    });
}

void SettingsBinder::openSetup()
{
    // The panel shows what is in effect now: reloading the stored values here would undo
    // what the user set in the main window since the last save.
    m_parts.setup.runCount->setText(QString::number(m_runCount));
    // The alerts may have raised this count since the panel was last shown.
    m_parts.setup.emailCount->setText(QString::number(m_parts.alerts.emailCounter()));
    m_parts.smtp.updatePasswordMask();
    // Taken from the view, so the panel starts from the colours now on screen.
    m_parts.setup.showColours(m_parts.spotView.colours());
    m_parts.setup.show();
    m_parts.setup.raise();
}

void SettingsBinder::acceptSetup()
{
    // A settings file that cannot be written keeps the panel open and saves nothing.
    if (!m_parts.smtp.acceptPanel())
        return;
    // Saved before the panel hides and the signal goes out, so listeners find the accepted values
    // already in the store.
    save();
    m_parts.setup.hide();
    emit setupAccepted();
}

} // namespace spotmira
