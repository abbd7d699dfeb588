// The main window's stored settings, filter controls, band switch, band profiles and setup
// panel.
#include "shell/main_window.h"

#include "platform/date_time_text.h"
#include "settings/band_profile.h"
#include "settings/password_protection.h"
#include "settings/settings_store.h"
#include "settings/setup_panel.h"
#include "shell/top_bar.h"
#include "spots/text_file.h"
#include "view/controls.h"
#include "view/filter_column.h"
#include "view/grid_layout.h"
#include "view/message_box.h"
#include "view/spot_grid.h"
#include "view/spot_grid_model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtDebug>

namespace spotmira {

namespace {

// The five font colour settings; each bold flag is the name with "B" appended.
const char *const FontSettings[] = {"WSPRF1", "WSPRF2", "WSPRF3", "WSPRF4", "WSPRF5"};

} // namespace

// Connects the filter column and band selector to their effects. Boxes, buttons and the logic
// selector refresh the grid at once; the elapsed-time and distance sliders only arm the deferred
// refresh, since dragging one sends a stream of values. Several handlers tick or untick other
// boxes, which runs those boxes' handlers in turn before the next statement.
void MainWindow::connectFilterControls()
{
    FilterColumn &f = *m_filters;
    connect(m_topBar->bandSelector, &QComboBox::currentTextChanged, this, [this] {
        // Text set through setBandText must not count as the user's switch: that would save a
        // profile, start an update and change the remembered band.
        if (!m_bandFromCode)
            bandSwitch();
    });
    connect(f.spottedClear, &QPushButton::clicked, this, [this] {
        m_filters->spottedFilter->clear();
        refreshAndFocus();
    });
    connect(f.spotterClear, &QPushButton::clicked, this, [this] {
        m_filters->spotterFilter->clear();
        // False leaves the keyboard focus where it is instead of moving it to the grid.
        refreshAndFocus(false);
    });
    // Key presses in the two filter fields pass through the window's eventFilter before the fields
    // handle them.
    f.spottedFilter->installEventFilter(this);
    f.spotterFilter->installEventFilter(this);
    connect(f.logicSelector, &QComboBox::currentTextChanged, this, [this] { refreshAndFocus(); });
    connect(f.timeBox, &QCheckBox::toggled, this, [this] { refreshAndFocus(); });
    connect(f.entriesBox, &QCheckBox::toggled, this, [this] { refreshAndFocus(); });
    connect(f.elapsedTimeSlider, &QScrollBar::valueChanged, this, [this] { armDeferredRefresh(); });
    connect(f.snrAlertBox, &QCheckBox::toggled, this, [this](bool on) {
        m_filters->snrSlider->setVisible(on);
        m_filters->snrBox->setVisible(on);
        m_filters->snrUnitLabel->setVisible(on);
        refreshAndFocus();
    });
    connect(f.vhfDistModeBox, &QCheckBox::toggled, this, [this](bool on) {
        const QColor colour =
            on ? ColourOfName(QStringLiteral("CustomLtBlue")) : palette().color(QPalette::Base);
        controls::setBackground(m_filters->minDistanceBox, colour);
        controls::setBackground(m_filters->maxDistanceBox, colour);
        // Unticking the sort box runs its own handler, which ticks the time box. Its guard on `on`
        // stops the chain there, so VHF Dist Mode stays ticked.
        if (on)
            m_filters->sortByKmBox->setChecked(false);
        refreshAndFocus();
    });
    connect(f.minDistanceSlider, &QScrollBar::valueChanged, this, [this](int position) {
        // Slider positions count in steps of the distance scale: position 3 at a scale of 50 gives
        // 150 km.
        m_minVhfKm = position * m_distanceScale;
        armDeferredRefresh();
    });
    connect(f.maxDistanceSlider, &QScrollBar::valueChanged, this, [this](int position) {
        m_maxVhfKm = position * m_distanceScale;
        armDeferredRefresh();
    });
    connect(m_setup->distanceScaleSlider, &QScrollBar::valueChanged, this, [this](int scale) {
        m_distanceScale = scale;
        m_filters->setDistanceScale(scale);
    });
    connect(f.farAlertSlider, &QScrollBar::valueChanged, this,
            [this](int position) { m_farAlertKm = FilterColumn::farAlertKm(position); });
    connect(f.sortByKmBox, &QCheckBox::toggled, this, [this](bool on) {
        // Sorting by distance and the time box are kept opposite: ticking one here unticks the
        // other, and unticking it brings the time box back.
        m_filters->timeBox->setChecked(!on);
        // Only ticking excludes VHF Dist Mode: unticking is what ticking VHF Dist Mode does
        // to this box, and must not untick it again.
        if (on)
            m_filters->vhfDistModeBox->setChecked(false);
    });
    connect(f.alertsBox, &QCheckBox::toggled, this, [this](bool on) {
        m_filters->alertTonesBox->setVisible(on);
        m_filters->toneSlider->setVisible(m_filters->alertTonesBox->isChecked());
    });
    connect(f.alertTonesBox, &QCheckBox::toggled, this,
            [this](bool on) { m_filters->toneSlider->setVisible(on); });
    // The slider counts in hundreds, so position 12 gives a frequency of 1200. LoadSettings
    // divides by the same 100.
    connect(f.toneSlider, &QScrollBar::valueChanged, this,
            [this](int position) { m_toneFrequency = position * 100; });
    // Only a click of the user's writes the profile: a load that ticks the box must not
    // overwrite the band's profile with the controls of the moment.
    connect(m_topBar->useLastBox, &QCheckBox::clicked, this,
            [this] { SaveBandProfile(m_topBar->bandSelector->currentText().trimmed()); });
}

// Rebuilds the grid's rows and paints them at once with repaint, without waiting for the event
// loop to come round.
void MainWindow::refreshAndFocus(bool focusGrid)
{
    RefreshView();
    m_grid->viewport()->repaint();
    if (focusGrid)
        m_grid->setFocus();
}

// Sets the band from code. The flag is up just while the text changes, because the selector emits
// its signal inside setEditText and the connected handler reads the flag there. m_rememberedBand
// is left alone, so after this call it can name another band than the selector.
void MainWindow::setBandText(const QString &band)
{
    m_bandFromCode = true;
    m_topBar->bandSelector->setEditText(band);
    m_bandFromCode = false;
    // The VHF controls follow the band however it is set.
    m_filters->setVhfDistanceControlsVisible(showsVhfDistanceControls(band, true));
}

// Runs on a band change by the user, in an order that matters. The controls still hold the old
// band's values on entry, so they are saved under the old name before the new profile overwrites
// them. The update comes after the load, when band and filters belong together.
void MainWindow::bandSwitch()
{
    const QString band = m_topBar->bandSelector->currentText();
    // Empty until the first switch, when there is no earlier band to save for. The save does not
    // depend on the use-last box; only the load below does.
    if (!m_rememberedBand.isEmpty())
        SaveBandProfile(m_rememberedBand.trimmed());
    m_filters->setVhfDistanceControlsVisible(showsVhfDistanceControls(band, true));
    if (m_topBar->useLastBox->isChecked() && !band.isEmpty())
        LoadBandProfile(band);
    setUpGridLayout();
    UpdateNow();
    // Remembered last, so that the next switch saves the controls under this band.
    m_rememberedBand = band;
}

// Returns true if both filters held a comma, after telling the user and clearing the spotter
// filter. With "AA,BB" spotted and "CC" as spotter nothing happens; with "CC,DD" as spotter that
// field is emptied and the spotted list is kept.
bool MainWindow::checkCommaLists()
{
    const QLatin1Char comma(',');
    if (!m_filters->spottedFilter->text().contains(comma) ||
        !m_filters->spotterFilter->text().contains(comma))
        return false;
    showMessage(this, QStringLiteral("Oh-Oh"),
                QStringLiteral("Only ONE spot filter can contain multiple terms separated by "
                               "commas"));
    m_filters->spotterFilter->clear();
    return true;
}

// Every key runs the comma check; only Return and Enter go on to apply the filters.
void MainWindow::onSpotFilterKey(QKeyEvent *event)
{
    // Checked before the key takes effect, as the key goes down.
    checkCommaLists();
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return;
    // Cuts the grid to row 0 before new data is asked for, so rows found with the old filter do
    // not stay on view.
    m_grid->cells()->setRowCount(1);
    // With "All" selected no new request is made, and the refresh alone applies the filters to the
    // spots already held.
    if (m_topBar->bandSelector->currentText() != QLatin1String("All"))
        UpdateNow();
    refreshAndFocus();
}

// Writes the filter controls as they stand now under the given band's file name. The keys must
// match those in LoadBandProfile, or a value is saved and never read back. Slider positions are
// stored and not kilometres, so a profile loaded under another distance scale gives other
// distances.
void MainWindow::SaveBandProfile(const QString &band)
{
    const FilterColumn &f = *m_filters;
    BandProfile profile;
    profile.set(QStringLiteral("Spotted"), f.spottedFilter->text());
    profile.set(QStringLiteral("Spotter"), f.spotterFilter->text());
    profile.set(QStringLiteral("Logic"), f.logicSelector->currentText());
    profile.setNumber(QStringLiteral("UI"), f.intervalSlider->value());
    profile.setNumber(QStringLiteral("MinDVal"), f.minDistanceSlider->value());
    profile.setNumber(QStringLiteral("MaxDVal"), f.maxDistanceSlider->value());
    profile.setNumber(QStringLiteral("ETVal"), f.elapsedTimeSlider->value());
    profile.setNumber(QStringLiteral("ECVal"), f.linesSlider->value());
    profile.setNumber(QStringLiteral("SNRVal"), f.snrSlider->value());
    profile.setNumber(QStringLiteral("ATNVal"), f.toneSlider->value());
    profile.setFlag(QStringLiteral("VDMOn"), f.vhfDistModeBox->isChecked());
    profile.setFlag(QStringLiteral("SKMOn"), f.sortByKmBox->isChecked());
    profile.setFlag(QStringLiteral("HTXOn"), f.hideTxMiBox->isChecked());
    profile.setFlag(QStringLiteral("ALOn"), f.alertsBox->isChecked());
    profile.setFlag(QStringLiteral("ALTOn"), f.alertTonesBox->isChecked());
    profile.setFlag(QStringLiteral("TIMESELOn"), f.timeBox->isChecked());
    profile.setFlag(QStringLiteral("ECOn"), f.entriesBox->isChecked());
    profile.setFlag(QStringLiteral("SNROn"), f.snrAlertBox->isChecked());
    writeDataFile(BandProfile::fileName(m_context.filePrefix, band), profile.lines());
}

// Applies a stored profile to the filter controls. A band without a file, or with one that cannot
// be read, keeps the controls as they are, and so does each single key the file lacks. Setting a
// control runs its connected handler if the value changes, which brings the derived members such
// as m_minVhfKm and m_toneFrequency into line.
void MainWindow::LoadBandProfile(const QString &band)
{
    const QString file = BandProfile::fileName(m_context.filePrefix, band);
    if (!QFile::exists(file))
        return;
    const auto lines = TextFile::readLines(file);
    if (!lines)
        return;
    const BandProfile profile = BandProfile::fromLines(*lines);
    FilterColumn &f = *m_filters;
    if (const auto text = profile.text(QStringLiteral("Spotted")))
        f.spottedFilter->setText(*text);
    if (const auto text = profile.text(QStringLiteral("Spotter")))
        f.spotterFilter->setText(*text);
    if (const auto text = profile.text(QStringLiteral("Logic")))
        f.logicSelector->setEditText(*text);
    const std::pair<const char *, QScrollBar *> sliders[] = {
        {"UI", f.intervalSlider},         {"MinDVal", f.minDistanceSlider},
        {"MaxDVal", f.maxDistanceSlider}, {"ETVal", f.elapsedTimeSlider},
        {"ECVal", f.linesSlider},         {"SNRVal", f.snrSlider},
        {"ATNVal", f.toneSlider}};
    for (const auto &[key, slider] : sliders) {
        if (const auto value = profile.number(QLatin1String(key)))
            slider->setValue(*value);
    }
    // The order counts, because the handlers link these boxes. SKMOn comes before TIMESELOn: the
    // sort box's handler writes the time box, and the stored time value must have the last word.
    const std::pair<const char *, QCheckBox *> boxes[] = {
        {"VDMOn", f.vhfDistModeBox}, {"SKMOn", f.sortByKmBox},   {"HTXOn", f.hideTxMiBox},
        {"ALOn", f.alertsBox},       {"ALTOn", f.alertTonesBox}, {"TIMESELOn", f.timeBox},
        {"ECOn", f.entriesBox},      {"SNROn", f.snrAlertBox}};
    for (const auto &[key, box] : boxes) {
        if (const auto on = profile.flag(QLatin1String(key)))
            box->setChecked(*on);
    }
}

// Reads the values that belong to no control. LoadSettings shows the run and e-mail counts in the
// setup panel, so this has to run before it for the panel to show the stored numbers.
void MainWindow::loadRunState()
{
    const int n = m_context.instance;
    m_runCount = m_store->integer(QStringLiteral("WSPRRunCount"), n, 0);
    // The e-mail count is stored under the shared key, so all instances draw on one ration, while
    // run count and last alert are kept per instance.
    m_emailCounter = m_store->integer(QStringLiteral("WSPREmailsCount"), SettingsStore::Shared, 0);
    m_lastAlertSent = m_store->text(QStringLiteral("WSPRLastAlert"), n, QString());
}

// Reads this instance's settings into controls and members, with a default for each key not yet
// stored. Derived members and number boxes are also set directly, since a slider that already has
// the stored position sends no signal to update them.
void MainWindow::LoadSettings()
{
    SettingsStore &s = *m_store;
    const int n = m_context.instance;
    // The three helpers bind the store and the instance number, so that each line below names only
    // a key and its default.
    const auto integer = [&s, n](const char *base, int fallback) {
        return s.integer(QLatin1String(base), n, fallback);
    };
    const auto boolean = [&s, n](const char *base, bool fallback) {
        return s.boolean(QLatin1String(base), n, fallback);
    };
    const auto text = [&s, n](const char *base, const QString &fallback) {
        return s.text(QLatin1String(base), n, fallback);
    };
    FilterColumn &f = *m_filters;

    move(integer("SpotmiraLeft", 100), integer("SpotmiraTop", 100));
    resize(integer("SpotmiraWidth", 430), integer("SpotmiraHeight", 450));
    m_setup->runCount->setText(QString::number(m_runCount));
    // Comes before the distance sliders, whose kilometres are worked out from this scale. The
    // value is read back from the slider because the slider may clamp a stored number to its
    // range.
    m_setup->distanceScaleSlider->setValue(integer("SpotmiraDScale", 50));
    m_distanceScale = m_setup->distanceScaleSlider->value();
    m_filters->setDistanceScale(m_distanceScale);
    m_setup->distanceScaleBox->setText(QString::number(m_distanceScale));
    m_topBar->useLastBox->setChecked(boolean("WSPRLastSet", false));

    // Goes through setBandText so that restoring the band does not start a band switch while the
    // other settings are still unread.
    setBandText(text("WSPRBand", QStringLiteral("All")));
    f.spottedFilter->setText(text("WSPRSpotted", QString()));
    f.spotterFilter->setText(text("WSPRSpotter", QString()));
    f.logicSelector->setEditText(text("WSPRLogic", QStringLiteral("AND")));

    m_setup->emailAddress->setText(text("WSPREmail", QStringLiteral("Your email")));
    m_setup->userName->setText(text("WSPRSMPTUserName", QStringLiteral("SMTP user Name")));
    m_smtpHost = text("VAVIDAZOHost", QStringLiteral("Your SMTP Host address"));
    m_setup->smtpHost->setText(m_smtpHost);
    const QString storedPassword = text("VAVIDAZOpwd", m_config.relayPassword);
    // An empty optional means the stored text could not be revealed. It is then kept unchanged in
    // m_unopenedPassword, and SaveSettings writes it back as it was; otherwise the first save
    // would replace the user's password with an empty one.
    const auto password = m_passwords->reveal(storedPassword);
    // The second condition keeps a repeated load from logging the same notice again while the
    // password is still unopened.
    if (!password && !m_unopenedPassword) {
        const QString notice =
            QStringLiteral("The stored SMTP password cannot be opened; it is kept until a new "
                           "one is entered.");
        qWarning().noquote() << notice;
        WriteLog(m_context.instanceText() + QStringLiteral(": ") + notice);
    }
    m_unopenedPassword = password ? std::nullopt : std::optional<QString>(storedPassword);
    m_passwordNotice->setVisible(m_unopenedPassword.has_value());
    m_smtpPassword = password.value_or(QString());
    m_setup->password->setText(m_smtpPassword);
    m_smtpPort = integer("VAVIDAZOport", 587);
    m_setup->emailCount->setText(QString::number(m_emailCounter));

    m_topBar->exclusionField->setText(text("WSPRNoSpot", QString()));
    f.intervalSlider->setValue(integer("WSPRUpdInterval", 2));
    f.minDistanceSlider->setValue(integer("WSPRDist", 1));
    // With the default position 1 and scale 50 this shows 50. The member below uses the same
    // product, so display and filter agree.
    f.minDistanceBox->setText(QString::number(f.minDistanceSlider->value() * m_distanceScale));
    m_minVhfKm = f.minDistanceSlider->value() * m_distanceScale;
    f.farAlertSlider->setValue(integer("WSPRLDThresh", 10));
    // The default position 10 gives 2000 + 50 * 10 = 2500 km, and position 0 gives the lowest
    // threshold, 2000 km.
    m_farAlertKm = 2000 + 50 * f.farAlertSlider->value();
    f.farAlertBox->setText(QString::number(m_farAlertKm));
    f.snrSlider->setValue(integer("WSPRdBmVal", 1));
    // The slider starts its scale at -30, so the default position 1 reads -29 and position 30
    // reads 0.
    f.snrBox->setText(QString::number(f.snrSlider->value() - 30));
    f.linesSlider->setValue(integer("WSPRGridNos", 20));
    f.linesBox->setText(QString::number(f.linesSlider->value()));
    f.elapsedTimeSlider->setValue(integer("WSPRet", 30));
    f.elapsedTimeBox->setText(QString::number(f.elapsedTimeSlider->value()));
    f.maxDistanceSlider->setValue(integer("WSPRMaxD", 0));
    f.maxDistanceBox->setText(QString::number(f.maxDistanceSlider->value() * m_distanceScale));
    m_maxVhfKm = f.maxDistanceSlider->value() * m_distanceScale;

    f.sortByKmBox->setChecked(boolean("WSPRSortDistance", false));
    f.hideTxMiBox->setChecked(boolean("WSPRHideCols", false));
    f.historicalBox->setChecked(boolean("WSPRHistorical", false));
    f.snrAlertBox->setChecked(boolean("WSPRdBmAlert", false));
    f.farBox->setChecked(boolean("WSPRDistAlert", false));
    f.alertsBox->setChecked(boolean("WSPRSigAlert", false));
    f.alertTonesBox->setChecked(boolean("WSPRToneAlert", false));
    m_setup->desktopNotifyBox->setChecked(boolean("WSPRDesktopNotify", true));
    f.alertTonesBox->setVisible(f.alertsBox->isChecked());
    m_toneFrequency = integer("WSPRToneF", 1200);
    f.toneSlider->setValue(m_toneFrequency / 100);
    // isVisibleTo is used because isVisible is false for every child until the window is shown,
    // which would hide the slider when settings load before that.
    f.toneSlider->setVisible(f.alertTonesBox->isVisibleTo(this));
    // Restored after the sort box, whose handler also writes this one, so the stored value wins.
    f.timeBox->setChecked(boolean("WSPRTimeSet", false));
    f.entriesBox->setChecked(boolean("WSPRLinesSet", false));
    f.vhfDistModeBox->setChecked(boolean("WSPRDistMode", false));

    // Both default lists run parallel to FontSettings: WSPRF2, for example, starts as bold White.
    // A new font setting needs an entry in all three.
    static const char *const FontDefaults[] = {"Black", "White", "Blue", "Red", "Olive"};
    static const bool BoldDefaults[] = {false, true, true, false, false};
    for (int i = 0; i < ColourScheme::FontCount; ++i) {
        m_colours.fontColour[i] = text(FontSettings[i], QLatin1String(FontDefaults[i]));
        m_setup->fontColour[i]->setEditText(m_colours.fontColour[i]);
    }
    for (int i = 0; i < ColourScheme::FontCount; ++i) {
        // Builds keys such as WSPRF1B. The temporary byte array lives until the call returns, and
        // the helper uses the pointer only within it.
        m_colours.bold[i] =
            boolean((QByteArray(FontSettings[i]) + 'B').constData(), BoldDefaults[i]);
        m_setup->fontBold[i]->setChecked(m_colours.bold[i]);
    }
    m_colours.oddLines = text("WSPROddLine", QStringLiteral("CustomLtBlue"));
    m_colours.evenLines = text("WSPREvenLine", QStringLiteral("CustomLtYellow"));
    m_colours.highlightLines = text("WSPRHighlightLine", QStringLiteral("Black"));
    loadSourceSettings();
    m_setup->oddLines->setEditText(m_colours.oddLines);
    m_setup->evenLines->setEditText(m_colours.evenLines);
    m_setup->highlightLines->setEditText(m_colours.highlightLines);
}

// Writes what is in effect under the keys that LoadSettings and loadRunState read. Most values
// come from the controls and the rest from members, and sync at the end asks the store to write
// them out. A new setting needs a line both here and in the loading code.
void MainWindow::SaveSettings()
{
    SettingsStore &s = *m_store;
    const int n = m_context.instance;
    const auto integer = [&s, n](const char *base, int value) {
        s.setInteger(QLatin1String(base), n, value);
    };
    const auto boolean = [&s, n](const char *base, bool value) {
        s.setBoolean(QLatin1String(base), n, value);
    };
    const auto text = [&s, n](const char *base, const QString &value) {
        s.setText(QLatin1String(base), n, value);
    };
    const FilterColumn &f = *m_filters;

    // Position includes the window frame and size excludes it, which matches the move and resize
    // in LoadSettings.
    integer("SpotmiraLeft", x());
    integer("SpotmiraTop", y());
    integer("SpotmiraWidth", width());
    integer("SpotmiraHeight", height());
    text("SpotmiraFolder", QDir::currentPath() + QDir::separator());
    boolean("WSPRToneAlert", f.alertTonesBox->isChecked());
    boolean("WSPRDesktopNotify", m_setup->desktopNotifyBox->isChecked());
    integer("SpotmiraDScale", m_setup->distanceScaleSlider->value());
    integer("WSPRRunCount", m_runCount);
    const QDateTime lastRetrieval = m_acquisition->lastRetrieval();
    // Before the first retrieval the time is invalid and an empty text is stored.
    text("SpotmiraLastGet", lastRetrieval.isValid()
                                ? lastRetrieval.toString(QStringLiteral("dd-MM-yy HH:mm:ss"))
                                : QString());
    text("WSPRBand", m_topBar->bandSelector->currentText());
    text("WSPRSpotted", f.spottedFilter->text());
    text("WSPRSpotter", f.spotterFilter->text());
    text("WSPRLogic", f.logicSelector->currentText());
    integer("WSPRToneF", m_toneFrequency);
    boolean("WSPRDistAlert", f.farBox->isChecked());
    // The stored host follows the server field.
    m_smtpHost = m_setup->smtpHost->text();
    text("VAVIDAZOHost", m_smtpHost);
    text("WSPREmail", m_setup->emailAddress->text());
    text("WSPRSMPTUserName", m_setup->userName->text());
    // There are three cases. A password that could not be opened is written back exactly as it was
    // read; otherwise the current one is protected and stored; if protecting fails, the key is
    // left alone and an earlier value stays. The password is the member's and not the field's, so
    // typing in the panel has no effect here until saveAndCloseSetup takes it over.
    if (const auto protectedPassword =
            m_unopenedPassword ? m_unopenedPassword : m_passwords->protect(m_smtpPassword))
        text("VAVIDAZOpwd", *protectedPassword);
    else
        qWarning() << "The SMTP password could not be protected; it is not stored.";
    integer("VAVIDAZOport", m_smtpPort);
    // Bypasses the helper, which would write the count under this instance's number instead of the
    // shared key that loadRunState reads.
    s.setInteger(QStringLiteral("WSPREmailsCount"), SettingsStore::Shared, m_emailCounter);
    integer("WSPRUpdInterval", f.intervalSlider->value());
    integer("WSPRDist", f.minDistanceSlider->value());
    integer("WSPRdBmVal", f.snrSlider->value());
    integer("WSPRGridNos", f.linesSlider->value());
    integer("WSPRet", f.elapsedTimeSlider->value());
    integer("WSPRMaxD", f.maxDistanceSlider->value());
    integer("WSPRLDThresh", f.farAlertSlider->value());
    text("WSPRLastAlert", m_lastAlertSent);
    text("WSPRNoSpot", m_topBar->exclusionField->text());
    boolean("WSPRSortDistance", f.sortByKmBox->isChecked());
    boolean("WSPRHideCols", f.hideTxMiBox->isChecked());
    boolean("WSPRHistorical", f.historicalBox->isChecked());
    boolean("WSPRdBmAlert", f.snrAlertBox->isChecked());
    boolean("WSPRSigAlert", f.alertsBox->isChecked());
    boolean("WSPRTimeSet", f.timeBox->isChecked());
    boolean("WSPRLinesSet", f.entriesBox->isChecked());
    boolean("WSPRDistMode", f.vhfDistModeBox->isChecked());
    boolean("WSPRLastSet", m_topBar->useLastBox->isChecked());
    for (int i = 0; i < ColourScheme::FontCount; ++i)
        text(FontSettings[i], m_colours.fontColour[i]);
    for (int i = 0; i < ColourScheme::FontCount; ++i)
        boolean((QByteArray(FontSettings[i]) + 'B').constData(), m_colours.bold[i]);
    text("WSPROddLine", m_colours.oddLines);
    text("WSPREvenLine", m_colours.evenLines);
    text("WSPRHighlightLine", m_colours.highlightLines);
    saveSourceSettings();
    s.sync();
}

// Works on the store alone. Controls and members keep their values, and a SaveSettings after this
// writes them back.
void MainWindow::ResetSettings()
{
    resetStoredSettings(*m_store);
    m_store->sync();
}

void MainWindow::connectSetupPanel()
{
    connect(m_topBar->setupButton, &QPushButton::clicked, this, &MainWindow::openSetup);
    connect(m_setup->showRegistryButton, &QPushButton::clicked, this, &MainWindow::showRegistry);
    connect(m_setup->saveCloseButton, &QPushButton::clicked, this, &MainWindow::saveAndCloseSetup);
    connect(m_setup->showPassword, &QCheckBox::toggled, this, &MainWindow::updatePasswordMask);
}

void MainWindow::openSetup()
{
    // The panel shows what is in effect now: reloading the stored values here would undo
    // what the user set in the main window since the last save.
    m_setup->runCount->setText(QString::number(m_runCount));
    m_setup->emailCount->setText(QString::number(m_emailCounter));
    // The host or password may have changed while the panel was hidden, so the mask is worked out
    // before the field comes into view.
    updatePasswordMask();
    // Refilled from the colours in use, so a name typed earlier that never took effect is not
    // shown as if it had.
    for (int i = 0; i < ColourScheme::FontCount; ++i) {
        m_setup->fontColour[i]->setEditText(m_colours.fontColour[i]);
        m_setup->fontBold[i]->setChecked(m_colours.bold[i]);
    }
    m_setup->show();
    m_setup->raise();
}

void MainWindow::showRegistry()
{
    // Replaces the whole text with a report built at the click; it does not follow later changes
    // until the button is pressed again.
    m_setup->registryView->setPlainText(
        settingsReport(*m_store, m_context.instance, m_distanceScale).join(QLatin1Char('\n')));
}

// Takes over the panel's account fields and stores everything. The settings file goes first
// because it can fail and because it settles m_smtpPort, which SaveSettings then stores.
void MainWindow::saveAndCloseSetup()
{
    // A settings file that cannot be written keeps the panel open and saves nothing.
    if (!saveSmtpSettingsFile())
        return;
    // Only a password the user typed replaces one that could not be opened.
    if (m_setup->password->isModified())
        m_unopenedPassword.reset();
    // Must precede SaveSettings, which protects and stores this member and does not read the
    // field.
    m_smtpPassword = m_setup->password->text();
    m_smtpHost = m_setup->smtpHost->text();
    m_passwordNotice->setVisible(m_unopenedPassword.has_value());
    SaveSettings();
    m_setup->hide();
}

} // namespace spotmira
