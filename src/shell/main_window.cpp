#include "shell/main_window.h"

#include "history/history_controller.h"
#include "history_view/history_panel.h"
#include "map/map_window.h"
#include "net/address_watcher.h"
#include "net/public_address.h"
#include "openings/openings_controller.h"
#include "openings_view/openings_panel.h"
#include "platform/date_time_text.h"
#include "platform/host_name.h"
#include "platform/instance_claim.h"
#include "platform/process_list.h"
#include "platform/program_locator.h"
#include "settings/password_protection.h"
#include "settings/setting_keys.h"
#include "settings/settings_store.h"
#include "settings/setup_panel.h"
#include "shell/band_box.h"
#include "shell/command_line.h"
#include "shell/export_actions.h"
#include "shell/map_link.h"
#include "shell/settings_binder.h"
#include "shell/top_bar.h"
#include "shell/version.h"
#include "shell/window_layout.h"
#include "shell/window_links.h"
#include "spots/data_files.h"
#include "view/controls.h"
#include "view/filter_column.h"
#include "view/find_panel.h"
#include "view/message_box.h"
#include "view/spot_grid.h"
#include "view/spot_grid_model.h"
#include "view/window_icon.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QWindow>

namespace spotmira {

namespace {

constexpr QSize DesignClientSize(865, 574);
constexpr auto SummaryProgram = "Spotmira_summary";
// How long the first requests wait for the window's first paint at most.
constexpr int FirstPaintWaitMs = 1000;
const QString NoNetwork =
    QStringLiteral("No network: fetches wait until this computer is on line again");

// A machine with the loopback address alone is off line.
bool isOnLine(const QString &localAddress)
{
    // An empty address counts as off line too. Any other address passes, as nothing is contacted
    // here: on line means having an address, not that a server can be reached.
    return !localAddress.isEmpty() && localAddress != QLatin1String("127.0.0.1");
}

} // namespace

MainWindow::MainWindow(const QStringList &arguments, const MainWindowServices &services,
                       QWidget *parent)
    : QMainWindow(parent), m_clock(services.clock), m_config(services.config),
      m_log(m_context, m_clock)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowIcon(desktopIcon(QStringLiteral("spotmira")));
    buildControls();
    resize(DesignClientSize);

    // Window creation: the settings store, the address watcher, the command line and the
    // instance number.
    m_store = std::make_unique<SettingsStore>();
    m_passwords = std::make_unique<PasswordProtection>(
        QFileInfo(m_store->fileName()).dir().filePath(QStringLiteral("Harnok.key")));
    m_watcher = new AddressWatcher(services.addresses, 1000, this);
    m_watcher->activate();
    m_context.commandLineText = CommandLine::joinArguments(arguments);
    // Claimed: each copy takes the lowest number free among the copies of these settings and
    // holds it until it ends (the count serves only when no lock can be had). The locks sit
    // beside the settings the numbers keep apart ("~/.config/Harnok/").
    const QFileInfo settingsFile(m_store->fileName());
    m_instanceClaim = InstanceClaim::forThisProcess(
        settingsFile.absoluteDir().filePath(settingsFile.completeBaseName()), ownExecutableName(),
        countProcessesNamed(ownExecutableName()));
    m_context.instance = m_instanceClaim->number();
    setWindowTitle(versionCaption(QCoreApplication::applicationFilePath()));

    createControllers(services);
    connectControls();
    m_ticker->start();
}

// Defined in this file because the unique_ptr members can only be destroyed where their types are
// complete.
MainWindow::~MainWindow() = default;

void MainWindow::log(const QString &line) const
{
    // The instance number leads each line, so lines of several running instances can be told
    // apart.
    m_log.write(m_context.instanceText() + QStringLiteral(": ") + line);
}

QString MainWindow::textEditor() const
{
    return m_exports->textEditor();
}

int MainWindow::runCount() const
{
    return m_settings->runCount();
}

int MainWindow::farAlertKm() const
{
    return FilterColumn::farAlertKm(m_filters->farAlertSlider->value());
}

void MainWindow::buildControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    m_topBar = new TopBar(client);
    m_bandBox = new BandBox(*m_topBar->bandSelector, this);
    m_topBar->setGeometry(QRect(QPoint(0, 0), DesignClientSize));
    m_filters = new FilterColumn(client);
    m_filters->setGeometry(QRect(QPoint(0, 0), DesignClientSize));
    m_grid = new SpotGrid(client);

    m_alertMemo = new QPlainTextEdit(client);
    m_alertMemo->setObjectName(QStringLiteral("Memo2"));
    m_alertMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_alertMemo->setTabChangesFocus(true);
    m_alertMemo->hide();

    m_setup = new SetupPanel(client);
    m_find = new FindPanel(client);

    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("StatusLine"));
    m_statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addWidget(m_statusLabel, 1);

    // Told in the window without stopping the start-up.
    m_passwordNotice = new QLabel(client);
    m_passwordNotice->setObjectName(QStringLiteral("PasswordNotice"));
    m_passwordNotice->setText(QStringLiteral("The stored SMTP password cannot be opened (its key "
                                             "file is missing or was replaced): enter it again "
                                             "in Setup."));
    m_passwordNotice->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    m_passwordNotice->hide();
    m_find->installEventFilter(this);

    m_layout = std::make_unique<WindowLayout>(
        *this, WindowLayout::Panels{m_topBar, m_filters, m_grid, m_alertMemo, m_passwordNotice,
                                    m_setup, m_find});
    m_layout->layOutByFont();
    controls::nameForAccessibility(this);
}

void MainWindow::createControllers(const MainWindowServices &services)
{
    const auto log = [this](const QString &line) { this->log(line); };
    m_files = new DataFiles(this);
    m_acquisition = new Acquisition(
        services.http, m_clock, m_context, [this](const QString &line) { WriteLog(line); }, this);
    m_acquisitionView =
        new AcquisitionView(*m_acquisition, *m_topBar, *m_statusLabel, m_clock, this);
    m_smtp = new SmtpAccount(
        *m_setup, m_config, *m_passwords, m_context, services.addresses, log,
        [this](const QString &text) { showMessage(this, QStringLiteral("Spotmira"), text); }, this);
    const auto channels = [this] {
        const FilterColumn &f = *m_filters;
        return AlertChannels{f.alertsBox->isChecked(),
                             f.alertTonesBox->isChecked() && f.alertTonesBox->isVisibleTo(this),
                             m_setup->desktopNotifyBox->isChecked(), m_setup->emailAddress->text(),
                             f.intervalSlider->value()};
    };
    m_alerts = new AlertController(
        {m_clock, m_context, m_config, services.launcher, services.tones, *m_smtp, *m_files},
        channels, log, this);
    m_spotView = new SpotViewController({m_grid, m_filters, m_find, m_topBar->bandSelector,
                                         m_topBar->exclusionField, m_topBar->noSpotsLabel,
                                         m_topBar->diagnosticBox, m_topBar->updateNowButton, this},
                                        m_clock, m_context, *m_files, this);
    m_mapLink = new MapLink(m_context.instance, *m_spotView, *m_grid, *m_topBar->bandSelector,
                            *m_filters->farBox, *this, this);
    m_exports = new ExportActions(m_context, m_config, m_clock, services.launcher, *m_spotView,
                                  *m_grid, *this, this);
    // Spot history: every fetch kept; the History window beside the map.
    m_history = new HistoryPanel(m_context.instance, QDir::currentPath(), m_config.wsprLiveAddress,
                                 m_grid, this);
    connect(m_history, &HistoryPanel::logLine, this, &MainWindow::log);
    m_history->controller()->setNow([this] { return m_clock.nowUtc().toSecsSinceEpoch(); });
    // Openings: found in every fetch by the alert controls in effect, listed, on the map.
    m_openings = new OpeningsPanel(
        m_clock, m_history->controller(), m_config.wsprLiveAddress,
        [this] { return m_spotView->readSettings(); }, this, OpeningsPanel::HistoryRead::AfterLoad);
    // Openings are announced with "Alerts" ticked only; found and listed either way.
    m_openings->controller()->setAnnouncing([this] { return m_filters->alertsBox->isChecked(); });
    m_settings = new SettingsBinder({*this, *m_topBar, *m_filters, *m_setup, *m_store, m_context,
                                     *m_acquisition, *m_smtp, *m_alerts, *m_spotView, *m_files,
                                     [this](const QString &band) { setBandText(band); },
                                     m_openings->controller()},
                                    this);
    m_ticker = new Ticker(m_clock, this);
    m_ticker->setUpdateDue([this](const QDateTime &now) { return m_acquisition->isDue(now); });
    m_receivers = linkWindowParts(*this, *m_history, m_config, *m_topBar->compareButton);
}

bool MainWindow::event(QEvent *event)
{
    // startUp sets m_started as its first step, so an activation that arrives while its message
    // box is open does not start the program a second time.
    if (event->type() == QEvent::WindowActivate && !m_started)
        startUp();
    return QMainWindow::event(event);
}

void MainWindow::showEvent(QShowEvent *event)
{
    // Polished controls may measure their texts differently than before.
    if (!event->spontaneous())
        m_layout->layOutByFont();
    QMainWindow::showEvent(event);
    RefreshView();
    // A window manager may never activate the window (or there is none): start anyway.
    if (!m_started)
        QTimer::singleShot(0, this, [this] {
            // Tested again, because the window may have been activated between the posting of this
            // call and its run.
            if (!m_started)
                startUp();
        });
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    m_layout->fitClient(centralWidget()->size());
}

QSize MainWindow::sizeHint() const
{
    // The form's arrangement, where a first start opens.
    return m_layout->fullLeast() + QSize(0, statusBar()->sizeHint().height());
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // The find shortcuts also work while the window itself has the focus.
    if (!m_spotView->handleFindKey(event))
        QMainWindow::keyPressEvent(event);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // These two events also come when the panel is shown or hidden while the window itself is not
    // on screen, so the grid's place is right from the first display.
    if (watched == m_find &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        m_layout->placeGrid();
    // A filter sees the event before the widget does, so the call is put off until this paint has
    // been handled. Several paints may queue several calls; startNetwork lets just the first one
    // through.
    if (watched == centralWidget() && event->type() == QEvent::Paint && !m_networkStarted)
        QTimer::singleShot(0, this, &MainWindow::startNetwork);
    // A click into the search field empties it.
    if (watched == m_find->searchField && event->type() == QEvent::MouseButtonPress)
        m_find->searchField->clear();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Set before closeDown, so that an update or an alert dispatch set off by the closing steps is
    // refused.
    m_closing = true;
    closeDown();
    QMainWindow::closeEvent(event);
}

void MainWindow::startUp()
{
    m_started = true;
    const QString &commandLine = m_context.commandLineText;
    const auto option = [this](const char *name) {
        return m_context.hasOption(QLatin1String(name));
    };

    repaint();
    m_context.filePrefix = filePrefixFor(option("/pcname"), computerName());
    const QString editor = CommandLine::textEditor(commandLine);
    m_exports->setTextEditor(editor.isEmpty() ? QStringLiteral("xdg-open") : editor);
    m_topBar->exclusionField->clear();

    QPalette progress = m_topBar->slotProgress->palette();
    progress.setColor(QPalette::Base, palette().color(QPalette::Window));
    // A neutral grey: the bar is a clock, not a warning.
    progress.setColor(QPalette::Highlight, palette().color(QPalette::Dark));
    m_topBar->slotProgress->setPalette(progress);

    m_alerts->loadLog(option("/trimalerts"));
    m_topBar->instanceBox->setText(QLatin1Char('#') + m_context.instanceText());

    if (option("/reset"))
        m_settings->reset();
    m_topBar->emailTestButton->setVisible(option("/emailtest"));
    m_setup->customButton->setVisible(option("/custom"));

    // Before the stored band is loaded: it may be "MyCall".
    useCallSign(CommandLine::callSignInEffect(
        commandLine, SettingValues::load(*m_store, m_context.instance).text(u"WSPRMyCall")));

    m_settings->loadRunState();
    m_settings->load();
    if (m_settings->countRun()) {
        m_settings->reset();
        if (m_alerts->emailCounter() == 0)
            m_smtp->applyRelayPreset(587);
    }
    m_setup->emailCount->setText(QString::number(m_alerts->emailCounter()));
    m_openings->readHistory();

    m_smtp->loadSettingsFile();
    if (m_setup->emailAddress->text() == QLatin1String("Your email"))
        m_smtp->applyRelayPreset(587);
    if (m_smtp->rationExceeded(m_alerts->emailCounter()))
        showMessage(this, QStringLiteral("SMTP Quota Exceeded"),
                    QStringLiteral("You have now exceeded the inbuilt ration of email alerts via "
                                   "the default SMTP service.<br>It is time to change to your own "
                                   "SMTP server (eg GMail) to provide alert messages."));
    // A close asked for while the notice was open ends the start here.
    if (m_closing)
        return;

    m_topBar->diagnosticBox->setVisible(option("/diagcol"));
    if (option("/noalert"))
        m_filters->alertsBox->setChecked(false);
    m_acquisitionView->setShowAddress(!option("/noip"));
    // "/noip": the echo service is never asked, so nothing about this computer leaves it.
    m_acquisition->setAddressLookup(!option("/noip"));
    m_spotView->clearSpots();

    log(QStringLiteral("CMD ") + commandLine);
    for (const QString &problem : m_config.problems)
        log(problem);
    if (!m_instanceClaim->failure().isEmpty())
        log(QStringLiteral("Instance number not claimed: ") + m_instanceClaim->failure());

    const QString band = CommandLine::band(commandLine);
    if (!band.isEmpty())
        setBandText(band);
    m_spotView->setUpLayout();

    // The window is on screen before the first request: the address check and the first
    // update wait for its first paint.
    repaint();
    if (windowHandle() && windowHandle()->isExposed()) {
        QTimer::singleShot(0, this, &MainWindow::startNetwork);
    } else {
        centralWidget()->installEventFilter(this);
        // Not shown at all (minimised, say): the program runs all the same.
        QTimer::singleShot(FirstPaintWaitMs, this, &MainWindow::startNetwork);
    }
}

void MainWindow::useCallSign(const QString &call)
{
    if (call == m_spotView->callSign() && m_started && m_spotView->mySpots())
        return;
    // The spots of the call used so far are kept in its own file.
    m_spotView->saveMySpots(true);
    m_spotView->startOwnSpots(call);
    m_topBar->mySpotsButton->setVisible(!call.isEmpty());
    m_bandBox->showMyCall(!call.isEmpty());
    m_acquisition->watchBeacon(call);
    m_topBar->summaryButton->setVisible(
        !call.isEmpty() && !findCompanionProgram(QLatin1String(SummaryProgram)).isEmpty());
    if (call.isEmpty())
        m_topBar->spotsCountBox->clear();
}

void MainWindow::reportFileWrite(const QString &path, const QString &error)
{
    // Called for successful writes as well, with an empty error: these reach the view but not the
    // log.
    if (!error.isEmpty())
        log(QStringLiteral("Not saved: ") + path + QStringLiteral(": ") + error);
    m_acquisitionView->showFileWrite(path, error);
}

void MainWindow::startNetwork()
{
    if (m_networkStarted || m_closing)
        return;
    // Set before the requests go out, so that a late timer or paint call finds the work done.
    m_networkStarted = true;
    centralWidget()->removeEventFilter(this);
    // The address check goes first, because an update may have to wait for its answer.
    checkAddress();
    UpdateNow();
}

void MainWindow::connectControls()
{
    connectAcquisition();
    connectAlerts();
    connect(m_files, &DataFiles::written, this, &MainWindow::reportFileWrite);
    connect(m_history, &HistoryPanel::fileWritten, this, &MainWindow::reportFileWrite);
    connect(m_acquisition, &Acquisition::fetchFinished, m_history, &HistoryPanel::storeFetch);
    connect(m_topBar->historyButton, &QPushButton::clicked, this,
            [this] { m_history->open(m_spotView->callSign()); });
    connect(m_acquisition, &Acquisition::fetchFinished, m_openings, &OpeningsPanel::onFetch);
    connect(m_openings->controller(), &OpeningsController::announce, m_alerts,
            &AlertController::announceOpening);
    connect(m_openings->controller(), &OpeningsController::closed, m_alerts,
            &AlertController::logOpeningClosed);
    connect(m_ticker, &Ticker::minuteMark, m_openings->controller(), &OpeningsController::advance);
    connect(m_topBar->openingsButton, &QPushButton::clicked, m_openings, &OpeningsPanel::open);
    connect(m_openings, &OpeningsPanel::openingChosen, this, [this](const Opening &opening) {
        m_mapLink->open().showPaths(OpeningsPanel::caption(opening),
                                    OpeningsPanel::mapPaths(opening),
                                    OpeningsPanel::midpoints(opening));
    });

    const FilterColumn &f = *m_filters;
    connect(m_bandBox, &BandBox::switchWanted, this, &MainWindow::bandSwitch);
    connect(&f, &FilterColumn::filtersChanged, m_spotView, &SpotViewController::refreshAndFocus);
    connect(&f, &FilterColumn::sliderMoved, m_ticker, &Ticker::armDeferredRefresh);
    connect(&f, &FilterColumn::callFilterEntered, this, [this] {
        m_grid->cells()->setRowCount(1);
        if (m_topBar->bandSelector->currentText() != QLatin1String("All"))
            UpdateNow();
        m_spotView->refreshAndFocus();
    });
    connect(f.toneSlider, &QScrollBar::valueChanged, this,
            [this](int position) { m_alerts->setToneFrequency(position * 100); });
    // Only a click of the user's writes the profile: a load that ticks the box must not
    // overwrite the band's profile with the controls of the moment.
    connect(m_topBar->useLastBox, &QCheckBox::clicked, this, [this] {
        m_settings->saveBandProfile(m_topBar->bandSelector->currentText().trimmed());
    });
    connect(m_topBar->updateNowButton, &QPushButton::clicked, this, [this] {
        // Asked for by the user: the network and an address not known yet are checked now,
        // beside the fetch.
        if (m_acquisition->waitsForNetwork() ||
            (m_acquisition->looksUpAddress() &&
             !isUsablePublicAddress(m_acquisition->publicAddress())))
            checkAddress();
        UpdateNow();
    });

    m_grid->setStyler([this](int column, int row) {
        m_alerts->clearCurrentAlert();
        return m_spotView->paintCell(column, row);
    });
    connect(m_spotView, &SpotViewController::bandChosen, this, [this](const QString &band) {
        setBandText(band);
        m_spotView->setUpLayout();
        UpdateNow();
    });
    connect(m_spotView, &SpotViewController::mySpotsCounted, this,
            [this](qsizetype count) { m_topBar->spotsCountBox->setText(QString::number(count)); });
    m_find->searchField->installEventFilter(this);

    // "My call" in Setup takes effect at Save/Close, unless "/mycall=" names the call.
    connect(m_settings, &SettingsBinder::setupAccepted, this, [this] {
        useCallSign(
            CommandLine::callSignInEffect(m_context.commandLineText, m_setup->myCall->text()));
    });

    m_exports->connectTopBar(*m_topBar);
    connect(m_exports, &ExportActions::startFailed, m_acquisitionView,
            &AcquisitionView::showStartFailure);

    connect(m_topBar->mapButton, &QPushButton::clicked, m_mapLink, [this] { m_mapLink->open(); });
    connect(m_spotView, &SpotViewController::rowsChanged, m_mapLink, &MapLink::follow);

    connect(m_ticker, &Ticker::ticked, m_topBar, &TopBar::showLocalTime);
    connect(m_ticker, &Ticker::utcRead, m_topBar, &TopBar::showUtcTime);
    connect(m_ticker, &Ticker::minuteMark, this, [this] {
        if (m_topBar->bandSelector->currentText() != QLatin1String("MyCall"))
            RefreshView();
        m_acquisition->checkBeacon();
    });
    connect(m_ticker, &Ticker::deferredRefreshDue, m_spotView, &SpotViewController::refresh);
    connect(m_ticker, &Ticker::addressCheckDue, this, &MainWindow::checkAddress);
    connect(m_ticker, &Ticker::updateDue, this, &MainWindow::UpdateNow);
    connect(m_ticker, &Ticker::dispatchMark, this, &MainWindow::AlertDispatch);
}

void MainWindow::connectAcquisition()
{
    connect(m_watcher, &AddressWatcher::onlineChanged, this, [this](bool online) {
        if (online) {
            // Back on line: the address check and the fetch run now.
            if (m_acquisition->isOffLine() && m_networkStarted) {
                checkAddress();
                UpdateNow();
            }
            return;
        }
        m_acquisition->setOffline();
        m_acquisitionView->showWaiting(NoNetwork);
    });
    connect(m_acquisition, &Acquisition::listingRequested, this, [this](const QString &band) {
        if (band != QLatin1String("MyCall"))
            return;
        m_filters->timeBox->setChecked(false);
        m_filters->entriesBox->setChecked(false);
        m_filters->intervalSlider->setValue(10);
    });
    connect(m_acquisition, &Acquisition::fetchFinished, this, &MainWindow::onFetchFinished);
    connect(m_acquisition, &Acquisition::followUpRequested, this, &MainWindow::UpdateNow);
    connect(m_acquisition, &Acquisition::fileWritten, this, &MainWindow::reportFileWrite);
    connect(m_acquisition, &Acquisition::historicalSpent, this,
            [this] { m_filters->historicalBox->setChecked(false); });
    connect(m_acquisition, &Acquisition::beaconAlert, m_alerts, &AlertController::raiseBeaconAlert);
    connect(m_filters->intervalSlider, &QScrollBar::valueChanged, m_acquisition,
            &Acquisition::setIntervalMinutes);
    m_acquisition->setIntervalMinutes(m_filters->intervalBox->text().toInt());
}

void MainWindow::connectAlerts()
{
    connect(m_spotView, &SpotViewController::alertRowsShown, m_alerts,
            [this](const std::shared_ptr<const SingleBandRows> &, const QString &, bool, bool, int,
                   const QString &current, const QStringList &body, const QStringList &alertLines) {
                m_alerts->offerAlertLines(alertLines, current, body);
            });
    connect(m_spotView, &SpotViewController::refreshed, this, [this] {
        if (!m_closing)
            m_alerts->dispatchWaiting();
    });
    connect(m_alerts, &AlertController::announced, m_acquisitionView, &AcquisitionView::showAlert);
    connect(m_alerts, &AlertController::emailSendingChanged, this, [this](bool sending) {
        m_topBar->emailingShape->setVisible(sending);
        m_topBar->emailingLabel->setVisible(sending);
    });
    connect(m_alerts, &AlertController::emailFinished, this,
            [this](const QTime &at, const QString &error, bool userAsked) {
                // Only what the user asked for just now opens a box: an unattended program
                // must not stack them, so alerts report in the status line.
                if (userAsked && !error.isEmpty())
                    showMessage(this, QStringLiteral("Spotmira"), error);
                m_acquisitionView->showEmailResult(at, error);
            });
    connect(m_topBar->emailTestButton, &QPushButton::clicked, m_alerts,
            &AlertController::sendTestEmail);
    connect(m_topBar->alertsHistoryButton, &QPushButton::clicked, this, [this] {
        m_alerts->saveLog();
        // The editor opens the log as written.
        m_files->finishWrites();
        m_exports->openInEditor(m_context.alertLogFile());
    });
    connect(m_smtp, &SmtpAccount::passwordUnopenedChanged, m_passwordNotice, &QWidget::setVisible);
    connect(m_smtp, &SmtpAccount::passwordProtected, this, [this](bool stored) {
        reportFileWrite(m_passwords->keyFile(),
                        stored ? QString()
                               : QStringLiteral("the SMTP password could not be protected, so "
                                                "it is not stored"));
    });
}

void MainWindow::onFetchFinished(const FetchResult &result)
{
    m_grid->unsetCursor();
    // A listing asked for before a band switch is not shown under the new band: the
    // update the switch asked for follows.
    if (result.ok && !resultFitsBand(result, m_topBar->bandSelector->currentText())) {
        log(QStringLiteral("Listing for band ") + result.band +
            QStringLiteral(" dropped: the band is now ") + m_topBar->bandSelector->currentText());
        return;
    }
    if (result.listingRequested)
        m_spotView->setLastFetchBand(result.band);
    if (result.ok) {
        // A good listing replaces what the grid showed; a failed fetch leaves it alone.
        m_alerts->clearCurrentAlert();
        m_spotView->showSpots(result.spots, result.parsed, result.band);
    }
    m_acquisitionView->showFetch(result);
    // The own spots of the refreshes asked for before this listing are written with it.
    m_spotView->saveMySpotsAfterRefreshes();
    if (!result.ok)
        return;
    RefreshView();
    // A refresh under way paints the grid when its rows are shown: a paint now would only
    // show the rows it is about to replace.
    if (!m_spotView->isRefreshing())
        m_grid->viewport()->update();
    // The grid takes the focus from the control that asked for the fetch (the band box, the
    // update button), but not from one the user has moved on to meanwhile: a fetch that
    // ends while a field is typed into or a control was reached by Tab leaves it there.
    const QWidget *focus = QApplication::focusWidget();
    if (!focus || focus->window() != this || focus == m_topBar->bandSelector ||
        focus == m_topBar->bandSelector->lineEdit() || focus == m_topBar->updateNowButton)
        m_grid->setFocus();
}

void MainWindow::UpdateNow()
{
    // Nothing is fetched before the start-up lets the network start (a notice it shows may
    // hold it), nor after a close.
    if (m_closing || !m_networkStarted)
        return;
    // One fetch at a time: an update asked for meanwhile follows the one under way.
    if (m_acquisition->isFetching()) {
        m_acquisition->queueFollowUp();
        return;
    }
    m_alerts->clearCurrentAlert();
    m_acquisitionView->showPublicAddress();
    const FetchRequest request{m_config.wsprnetHost,
                               m_topBar->bandSelector->currentText(),
                               m_filters->sortByKmBox->isChecked(),
                               m_filters->historicalBox->isChecked(),
                               m_spotView->callSign(),
                               SpotSource::Wsprnet,
                               m_config.wsprLiveAddress};
    if (m_acquisition->update(request))
        m_grid->setCursor(Qt::BusyCursor);
    else if (m_acquisition->waitsForNetwork())
        m_acquisitionView->showWaiting(NoNetwork);
}

void MainWindow::checkAddress()
{
    m_watcher->activate();
    if (!isOnLine(m_watcher->localAddress()))
        m_acquisitionView->showWaiting(NoNetwork);
    // Called off line as well, so the acquisition learns of the empty or loopback address and not
    // just the status line.
    m_acquisition->checkAddress(m_watcher->localAddress(), m_config.echoServiceAddress);
}

void MainWindow::AlertDispatch(const std::optional<QDateTime> &utc)
{
    if (!m_closing)
        m_alerts->dispatchMark(utc, m_ticker->tickCounter(), m_spotView->isRefreshing());
}

void MainWindow::closeDown()
{
    if (m_closedDown)
        return;
    m_closedDown = true;
    // What the refreshes under way found (own spots, alerts) is kept as if shown.
    m_spotView->finishRefreshes();
    // Transfers end at once; no answer is handled after this.
    m_acquisition->cancel();
    m_openings->stopReplay();
    m_alerts->close();
    m_ticker->stop();
    m_spotView->saveMySpots(true);
    m_mapLink->close();
    m_watcher->stop();
    m_settings->save();
    m_files->close();
    log(QStringLiteral("CLOSING"));
}

void MainWindow::setBandText(const QString &band)
{
    m_bandBox->setText(band);
    // The VHF controls follow the band however it is set.
    m_filters->setVhfDistanceControlsVisible(showsVhfDistanceControls(band, true));
}

void MainWindow::bandSwitch()
{
    const QString band = m_topBar->bandSelector->currentText();
    m_bandBox->switched(band);
    if (!m_rememberedBand.isEmpty())
        m_settings->saveBandProfile(m_rememberedBand.trimmed());
    m_filters->setVhfDistanceControlsVisible(showsVhfDistanceControls(band, true));
    if (m_topBar->useLastBox->isChecked() && !band.isEmpty())
        m_settings->loadBandProfile(band);
    m_spotView->setUpLayout();
    UpdateNow();
    m_rememberedBand = band;
}

bool MainWindow::isSettled() const
{
    return m_networkStarted && !m_acquisition->isBusy() && !m_spotView->isRefreshing() &&
           !m_openings->controller()->isBusy();
}

void MainWindow::requestClose()
{
    // Set before the dialog is ended, so that startUp, if it was waiting for its message box, sees
    // the close and stops.
    m_closing = true;
    // A modal message would run the closing steps inside its own loop and let the work
    // that opened it go on afterwards: end it first.
    if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
        modal->done(QDialog::Rejected);
    // Closing waits for the event loop, so the code that opened the dialog can return first.
    QTimer::singleShot(0, this, &QWidget::close);
}

} // namespace spotmira
