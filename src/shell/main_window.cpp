#include "shell/main_window.h"

#include "acquisition/acquisition.h"
#include "acquisition/wspr_live.h"
#include "history_view/history_panel.h"
#include "net/address_watcher.h"
#include "net/public_address.h"
#include "notify/desktop_notifier.h"
#include "platform/background_jobs.h"
#include "platform/date_time_text.h"
#include "platform/host_name.h"
#include "platform/launcher.h"
#include "platform/process_list.h"
#include "platform/program_locator.h"
#include "settings/password_protection.h"
#include "settings/settings_store.h"
#include "settings/setup_panel.h"
#include "shell/command_line.h"
#include "shell/top_bar.h"
#include "shell/version.h"
#include "spots/text_file.h"
#include "view/controls.h"
#include "view/filter_column.h"
#include "view/find_panel.h"
#include "view/find_scan.h"
#include "view/grid_layout.h"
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
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>
#include <QtDebug>

namespace spotmira {

namespace {

constexpr QSize DesignClientSize(865, 574);
// The form's places of the grid, the setup panel and the alert memo; the grid's size
// follows the window, keeping the form's margins right of and below it.
constexpr QPoint DesignGridCorner(106, 57);
constexpr QSize DesignGridMargin(34, 43);
// The grid at the form's smallest stored window size (430 x 450).
constexpr QSize DesignGridMinimum(290, 350);
constexpr QRect DesignSetupPlace(144, 64, 545, 385);
constexpr QRect DesignMemoPlace(168, 328, 529, 105);
// Space between the grid and the find panel beside it.
constexpr int FindPanelGap = 4;
constexpr auto SummaryProgram = "Spotmira_summary";
// How long the first requests wait for the window's first paint at most.
constexpr int FirstPaintWaitMs = 1000;

} // namespace

MainWindow::MainWindow(const QStringList &arguments, const MainWindowServices &services,
                       QWidget *parent)
    : QMainWindow(parent), m_clock(services.clock), m_config(services.config),
      m_launcher(services.launcher), m_tones(services.tones), m_log(m_context, m_clock)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Spotmira for Windows "));
    setWindowIcon(desktopIcon(QStringLiteral("spotmira")));
    buildControls();
    resize(DesignClientSize);
    m_setup->smtpHost->setText(m_config.homeHost);

    // Window creation: the settings store, the address watcher, the command line and the
    // instance number.
    m_store = std::make_unique<SettingsStore>();
    m_passwords = std::make_unique<PasswordProtection>(
        QFileInfo(m_store->fileName()).dir().filePath(QStringLiteral("Harnok.key")));
    m_watcher = new AddressWatcher(services.addresses, 1000, this);
    connect(m_watcher, &AddressWatcher::onlineChanged, this, &MainWindow::onOnlineChanged);
    m_watcher->activate();
    m_context.commandLineText = CommandLine::joinArguments(arguments);
    m_context.instance = countProcessesNamed(ownExecutableName());
    m_acquisition = new Acquisition(
        services.http, m_clock, m_context, [this](const QString &line) { WriteLog(line); }, this);
    m_mailJobs = new BackgroundJobs(this);
    m_desktopNotifier = new DesktopNotifier(
        [this](const QString &line) {
            WriteLog(m_context.instanceText() + QStringLiteral(": ") + line);
        },
        this);
    setWindowTitle(versionCaption(QCoreApplication::applicationFilePath()));

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &MainWindow::onTimerTick);
    m_timer->start();

    connectControls();
    // Spot history: every fetch kept; the History window beside the map.
    m_history = new HistoryPanel(m_context.instance, QDir::currentPath(),
                                 m_config.wsprLiveAddress, m_grid, this);
    connect(m_acquisition, &Acquisition::fetchFinished, m_history, &HistoryPanel::storeFetch);
    connect(m_history, &HistoryPanel::fileWritten, this, &MainWindow::showFileWrite);
    connect(m_topBar->historyButton, &QPushButton::clicked, this,
            [this] { m_history->open(callSign()); });
}

void MainWindow::connectControls()
{
    connectFilterControls();
    connectSetupPanel();
    connectNotifications();
    connectExports();
    connectAcquisition();
    connectMap();
    connectSourceAndBeacon();
    connect(m_topBar->updateNowButton, &QPushButton::clicked, this, &MainWindow::UpdateNow);
    connect(m_filters->intervalSlider, &QScrollBar::valueChanged, this,
            &MainWindow::onIntervalChanged);
    connect(m_topBar->alertsHistoryButton, &QPushButton::clicked, this,
            &MainWindow::openAlertsHistory);
    // The widths follow the box whatever ticks it: a click, a profile or "Setup".
    connect(m_filters->hideTxMiBox, &QCheckBox::toggled, this,
            [this](bool hide) { applyHideTxMi(*m_grid, hide); });

    m_grid->setStyler([this](int column, int row) { return paintCell(column, row); });
    connect(m_grid, &SpotGrid::cellSelected, this, &MainWindow::onCellSelected);
    connect(m_grid, &SpotGrid::findRequested, this, [this] { showFindPanel(true); });
    connect(m_grid, &SpotGrid::findNextRequested, this, [this] {
        if (!m_find->searchField->text().isEmpty() && m_findActive)
            findNext();
    });

    connect(m_find->findButton, &QPushButton::clicked, this, &MainWindow::find);
    connect(m_find->nextButton, &QPushButton::clicked, this, &MainWindow::findNext);
    connect(m_find->closeButton, &QPushButton::clicked, this, [this] {
        m_find->hide();
        m_find->searchField->clear();
    });
    connect(m_find->searchField, &QLineEdit::textChanged, this, [this] {
        m_findActive = false;
        m_find->findButton->setEnabled(true);
        m_find->nextButton->setEnabled(false);
        m_findColumn = 0;
        m_findRow = 1;
        m_grid->viewport()->update();
    });
    connect(m_find->searchField, &QLineEdit::returnPressed, this, [this] {
        if (m_find->searchField->text().isEmpty())
            return;
        m_grid->setFocus();
        find();
    });
    m_find->searchField->installEventFilter(this);

    for (int font = 0; font < SetupPanel::FontRows; ++font) {
        connect(m_setup->fontColour[font], &QComboBox::currentTextChanged, this,
                [this, font] { onFontColourChanged(font); });
        connect(m_setup->fontBold[font], &QCheckBox::clicked, this,
                [this, font](bool bold) { onBoldClicked(font, bold); });
    }
    const std::pair<QComboBox *, QString ColourScheme::*> backgrounds[] = {
        {m_setup->oddLines, &ColourScheme::oddLines},
        {m_setup->evenLines, &ColourScheme::evenLines},
        {m_setup->highlightLines, &ColourScheme::highlightLines}};
    for (const auto &[selector, setting] : backgrounds) {
        connect(selector, &QComboBox::currentTextChanged, this,
                [this, setting](const QString &name) { onBackgroundChanged(setting, name); });
    }
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    m_topBar = new TopBar(client);
    m_topBar->setGeometry(QRect(QPoint(0, 0), DesignClientSize));
    m_filters = new FilterColumn(client);
    m_filters->setGeometry(QRect(QPoint(0, 0), DesignClientSize));

    m_grid = new SpotGrid(client);

    m_alertMemo = new QPlainTextEdit(client);
    m_alertMemo->setObjectName(QStringLiteral("Memo2"));
    m_alertMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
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

    layOutByFont();
    controls::nameForAccessibility(this);
}

void MainWindow::layOutByFont()
{
    using controls::fontScale;
    const MetricLayout layout =
        controls::placeByFont({m_topBar, m_filters}, {DesignGridCorner, DesignSetupPlace.topLeft(),
                                                      DesignMemoPlace.topLeft()});
    m_grid->move(layout.at(DesignGridCorner));
    m_gridMargin = layout.size(DesignGridMargin, {0, m_passwordNotice->sizeHint().height() + 4});
    m_setup->setGeometry(QRect(layout.at(DesignSetupPlace.topLeft()),
                               layout.size(DesignSetupPlace.size(), m_setup->sizeHint())));
    m_alertMemo->setGeometry(
        QRect(layout.at(DesignMemoPlace.topLeft()), layout.size(DesignMemoPlace.size())));
    controls::placeByFont({m_find});

    // Nothing the form places may lie outside the window: the smallest client area holds
    // every control, the setup panel and the grid at its smallest.
    QSize least = layout.size(DesignGridMinimum) + QSize(m_grid->x(), m_grid->y()) + m_gridMargin;
    for (const QWidget *panel :
         {static_cast<QWidget *>(m_topBar), static_cast<QWidget *>(m_filters)})
        least = least.expandedTo(panel->size());
    least = least.expandedTo(QSize(m_setup->geometry().right() + 1 + m_gridMargin.width(),
                                   m_setup->geometry().bottom() + 1 + m_gridMargin.height()));
    centralWidget()->setMinimumSize(least);
    setMinimumSize(least + QSize(0, statusBar()->sizeHint().height()));
    placeGrid();
}

void MainWindow::placeGrid()
{
    const QSize client = centralWidget()->size();
    int width = client.width() - m_grid->x() - m_gridMargin.width();
    if (m_find->isVisibleTo(this)) {
        width -= m_find->width() + FindPanelGap;
        m_find->move(m_grid->x() + std::max(0, width) + FindPanelGap, m_grid->y());
    }
    m_grid->resize(std::max(0, width),
                   std::max(0, client.height() - m_grid->y() - m_gridMargin.height()));
    m_passwordNotice->setGeometry(m_grid->x(), m_grid->geometry().bottom() + 2,
                                  client.width() - m_grid->x(),
                                  m_passwordNotice->sizeHint().height());
}

bool MainWindow::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && !m_started)
        startUp();
    return QMainWindow::event(event);
}

void MainWindow::showEvent(QShowEvent *event)
{
    // Polished controls may measure their texts differently than before.
    if (!event->spontaneous())
        layOutByFont();
    QMainWindow::showEvent(event);
    RefreshView();
    // A window manager may never activate the window (or there is none): start anyway.
    if (!m_started)
        QTimer::singleShot(0, this, [this] {
            if (!m_started)
                startUp();
        });
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    placeGrid();
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // The find shortcuts also work while the window itself has the focus.
    if (event->key() == Qt::Key_F && event->modifiers() == Qt::ControlModifier) {
        showFindPanel(false);
        return;
    }
    if (event->key() == Qt::Key_F3) {
        showFindPanel(false);
        if (!m_find->searchField->text().isEmpty() && m_findActive)
            findNext();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_find &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        placeGrid();
    if (watched == centralWidget() && event->type() == QEvent::Paint && !m_networkStarted)
        QTimer::singleShot(0, this, &MainWindow::startNetwork);
    // A click into the search field empties it.
    if (watched == m_find->searchField && event->type() == QEvent::MouseButtonPress)
        m_find->searchField->clear();
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_topBar->updateLink)
            OpenUpdateLink();
        else if (watched == m_topBar->wsprnetLink)
            OpenWsprnetLink();
    }
    if ((watched == m_filters->spottedFilter || watched == m_filters->spotterFilter) &&
        event->type() == QEvent::KeyPress)
        onSpotFilterKey(static_cast<QKeyEvent *>(event));
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    m_closing = true;
    closeDown();
    QMainWindow::closeEvent(event);
}

void MainWindow::WriteLog(const QString &message) const
{
    m_log.write(message);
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
    m_topBar->summaryButton->setVisible(
        !findCompanionProgram(QLatin1String(SummaryProgram)).isEmpty());
    m_textEditor = CommandLine::textEditor(commandLine);
    if (m_textEditor.isEmpty())
        m_textEditor = QStringLiteral("xdg-open");
    m_topBar->exclusionField->clear();

    // The start-up state is that of the member initialisers.
    QPalette progress = m_topBar->slotProgress->palette();
    progress.setColor(QPalette::Base, palette().color(QPalette::Window));
    progress.setColor(QPalette::Highlight, QColor(255, 0, 0));
    m_topBar->slotProgress->setPalette(progress);
    m_colours = ColourScheme();

    loadAlertLog();
    if (option("/trimalerts") && m_alerts.count() >= 2)
        trimAlertLog();

    m_minVhfKm = 0;
    m_maxVhfKm = 0;
    m_currentAlert.clear();
    m_topBar->instanceBox->setText(QLatin1Char('#') + m_context.instanceText());

    if (option("/reset"))
        ResetSettings();
    if (option("/emailtest"))
        m_topBar->emailTestButton->show();
    if (option("/custom"))
        m_setup->customButton->show();

    m_callSign = CommandLine::myCall(commandLine);
    if (!m_callSign.isEmpty()) {
        m_mySpots.emplace();
        QString error;
        if (const auto lines = TextFile::readLines(m_context.spotsFile(m_callSign), &error))
            m_mySpots->assign(*lines);
        else
            qWarning().noquote() << "Spots file not read:" << error;
        m_topBar->mySpotsButton->show();
        m_bandFromCode = true;
        m_topBar->bandSelector->insertItem(0, QStringLiteral("MyCall"));
        m_bandFromCode = false;
        m_topBar->spotsCountBox->setText(QString::number(m_mySpots->count()));
        m_beaconWatch.start(m_callSign, m_clock.nowUtc());
    }
    m_topBar->summaryButton->setVisible(
        !m_callSign.isEmpty() && !findCompanionProgram(QLatin1String(SummaryProgram)).isEmpty());

    loadRunState();
    LoadSettings();

    ++m_runCount;
    if (m_runCount == 1) {
        ResetSettings();
        if (m_emailCounter == 0)
            applyRelayPreset(587);
    }
    m_setup->runCount->setText(QString::number(m_runCount));
    m_setup->emailCount->setText(QString::number(m_emailCounter));

    loadSmtpSettingsFile();
    if (m_setup->emailAddress->text() == QLatin1String("Your email"))
        applyRelayPreset(587);
    CheckEmailRation();
    // A close asked for while the notice was open ends the start here.
    if (m_closing)
        return;

    m_topBar->diagnosticBox->setVisible(option("/diagcol"));
    if (option("/noalert"))
        m_filters->alertsBox->setChecked(false);
    m_showAddress = !option("/noip");

    setUpGridLayout();
    m_spots.clear();
    showVhfDistanceControls();

    WriteLog(m_context.instanceText() + QStringLiteral(": CMD ") + commandLine);
    for (const QString &problem : m_config.problems)
        WriteLog(m_context.instanceText() + QStringLiteral(": ") + problem);

    const QString band = CommandLine::band(commandLine);
    if (!band.isEmpty())
        setBandText(band);
    setUpGridLayout();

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

void MainWindow::startNetwork()
{
    if (m_networkStarted || m_closing)
        return;
    m_networkStarted = true;
    centralWidget()->removeEventFilter(this);
    checkAddress();
    UpdateNow();
}

void MainWindow::loadAlertLog()
{
    QString error;
    if (const auto lines = TextFile::readLines(m_context.alertLogFile(), &error))
        m_alerts.assign(*lines);
    else
        qWarning().noquote() << "Alert log not read:" << error;
}

void MainWindow::trimAlertLog()
{
    QDateTime nowUtc;
    UtcClockText(&nowUtc);
    trimAlertLines(m_alerts, nowUtc);
    writeDataFile(m_context.alertLogFile(), m_alerts.lines());
}

void MainWindow::setUpGridLayout()
{
    const LayoutControls controls{m_filters, m_topBar->noSpotsLabel, m_topBar->exclusionField};
    const QString band = m_topBar->bandSelector->currentText();
    if (band == QLatin1String("All")) {
        setUpAllBandsLayout(*m_grid, controls);
    } else {
        setUpSingleBandLayout(*m_grid, controls, m_filters->hideTxMiBox->isChecked(),
                              m_context.hasOption(QStringLiteral("/diagcol")),
                              band == QLatin1String("MyCall"));
    }
}

void MainWindow::showVhfDistanceControls()
{
    m_filters->setVhfDistanceControlsVisible(
        showsVhfDistanceControls(m_topBar->bandSelector->currentText(), false));
}

QString MainWindow::UtcClockText(QDateTime *utc) const
{
    const QDateTime now = m_clock.nowUtc();
    if (utc)
        *utc = now;
    return DateTimeText::shortTime(now.time());
}

void MainWindow::onTimerTick()
{
    ++m_tickCounter;
    ++m_ticksHandled;
    const QDateTime now = m_clock.nowLocal();
    m_topBar->localClock->setText(DateTimeText::longTime(now.time()));

    std::optional<QDateTime> utcRead;
    const auto showUtc = [this, &utcRead] {
        QDateTime utc;
        m_topBar->utcClock->setText(UtcClockText(&utc) + QStringLiteral(" UTC"));
        utcRead = utc;
    };
    if (m_topBar->utcClock->text().isEmpty())
        showUtc();

    const QTime time = now.time();
    if (time.second() == 0) {
        showUtc();
        if (m_topBar->bandSelector->currentText() != QLatin1String("MyCall"))
            RefreshView();
        watchBeacon(nullptr);
    }

    // WSPR slots begin at even minutes: 0 at a slot's first second, 100 at its last.
    const int slotSecond = time.second() + (time.minute() % 2 == 1 ? 60 : 0);
    m_topBar->slotProgress->setValue((slotSecond + 1) * 5 / 6);

    if (m_deferredPending && m_ticksHandled - m_deferredStamp > 2) {
        RefreshView();
        m_deferredPending = false;
        m_deferredStamp = 0;
    }

    if (m_tickCounter % 300 == 0) {
        checkAddress();
        m_tickCounter = 0;
    }

    // A fetch under way sets the next time when it ends.
    if (m_acquisition->isDue(now))
        UpdateNow();

    if (time.second() % 10 == 0)
        AlertDispatch(utcRead);
}

void MainWindow::armDeferredRefresh()
{
    m_deferredStamp = m_ticksHandled;
    m_deferredPending = true;
}

void MainWindow::onIntervalChanged(int minutes)
{
    m_acquisition->setIntervalMinutes(minutes);
}

void MainWindow::connectAcquisition()
{
    connect(m_acquisition, &Acquisition::busyChanged, this, &MainWindow::updateLamp);
    connect(m_acquisition, &Acquisition::lookupFinished, this, &MainWindow::onLookupFinished);
    connect(m_acquisition, &Acquisition::listingRequested, this, &MainWindow::onListingRequested);
    connect(m_acquisition, &Acquisition::fetchFinished, this, &MainWindow::onFetchFinished);
    connect(m_acquisition, &Acquisition::scheduleChanged, this, &MainWindow::showSchedule);
    connect(m_acquisition, &Acquisition::followUpRequested, this, &MainWindow::UpdateNow);
    connect(m_acquisition, &Acquisition::fileWritten, this, &MainWindow::showFileWrite);
    m_acquisition->setIntervalMinutes(m_filters->intervalBox->text().toInt());
}

void MainWindow::UpdateNow()
{
    if (m_closing)
        return;
    // One fetch at a time: an update asked for meanwhile follows the one under way.
    if (m_acquisition->isBusy()) {
        m_acquisition->queueFollowUp();
        return;
    }
    m_currentAlert.clear();
    FetchSpots();
}

void MainWindow::setLamp(const QColor &colour)
{
    controls::setBackground(m_topBar->connectivityLamp, colour);
    m_topBar->connectivityLamp->update();
}

void MainWindow::updateLamp()
{
    const QString failure =
        !m_acquisition->lookupFailure().isEmpty() ? m_acquisition->lookupFailure() : m_fetchFailure;
    const LampLook look = lampLook(m_acquisition->isFetching(), m_acquisition->isBusy(),
                                   isUsablePublicAddress(m_acquisition->publicAddress()), failure);
    setLamp(look.colour.isValid() ? look.colour : palette().color(QPalette::Button));
    m_topBar->connectivityLamp->setToolTip(look.hint);
    m_topBar->connectivityLamp->setVisible(look.visible);
}

void MainWindow::FetchSpots()
{
    showPublicAddress();
    const FetchRequest request{m_config.wsprnetHost,
                               m_topBar->bandSelector->currentText(),
                               m_filters->sortByKmBox->isChecked(),
                               m_filters->historicalBox->isChecked(),
                               m_callSign,
                               spotSource(),
                               m_config.wsprLiveAddress};
    if (m_acquisition->fetch(request))
        m_grid->setCursor(Qt::BusyCursor);
    // "Historical" serves one fetch only.
    m_filters->historicalBox->setChecked(false);
}

void MainWindow::onListingRequested(const QString &band)
{
    if (band != QLatin1String("MyCall"))
        return;
    m_filters->timeBox->setChecked(false);
    m_filters->entriesBox->setChecked(false);
    m_filters->intervalSlider->setValue(10);
}

void MainWindow::onFetchFinished(const FetchResult &result)
{
    m_grid->unsetCursor();
    if (result.listingRequested)
        m_lastFetchBand = result.band;
    const QDateTime now = m_clock.nowLocal();
    m_fetchFailure = result.failure;
    if (result.ok) {
        // A good listing replaces what the grid showed; a failed fetch leaves it alone.
        m_currentAlert.clear();
        m_spots = result.spots;
        m_allBands.restart();
        m_grid->cells()->setRowCount(1);
        if (result.parsed) {
            m_topBar->entriesBox->setText(QString::number(m_spots.size()));
            m_spotsParsed = true;
        }
        m_topBar->lastUpdateBox->setText(DateTimeText::longTime(now.time()));
        m_status.fetchSucceeded(now.time(), m_spots.size(), WsprLive::sourceName(result.source),
                                result.wsprnetFailure);
    } else {
        m_status.fetchFailed(now.time(), result.failure, m_acquisition->nextUpdate().time());
    }
    updateLamp();
    showStatus();

    if (m_mySpots) {
        if (m_mySpots->count() >= 2)
            saveMySpots();
        m_topBar->spotsCountBox->setText(QString::number(m_mySpots->count()));
    }
    watchBeacon(result.ok ? &result.spots : nullptr);
    if (!result.ok)
        return;
    RefreshView();
    m_grid->viewport()->update();
    m_grid->setFocus();
}

void MainWindow::showSchedule()
{
    const QDateTime next = m_acquisition->nextUpdate();
    if (next.isValid())
        m_topBar->nextUpdateBox->setText(DateTimeText::longTime(next.time()));
}

void MainWindow::showPublicAddress()
{
    m_topBar->addressLabel->setText(
        addressLabelText(m_acquisition->publicAddress(), m_showAddress));
}

void MainWindow::checkAddress()
{
    m_watcher->activate();
    m_localAddress = m_watcher->localAddress();
    if (!m_localAddress.isEmpty() && m_localAddress != QLatin1String("127.0.0.1"))
        LookupPublicAddress();
}

void MainWindow::LookupPublicAddress()
{
    m_acquisition->lookUpPublicAddress(m_localAddress, m_config.echoServiceAddress);
}

void MainWindow::onLookupFinished(bool ok, const QString &failure)
{
    Q_UNUSED(ok);
    m_status.lookupFinished(failure);
    updateLamp();
    showPublicAddress();
    showStatus();
}

void MainWindow::onOnlineChanged(bool online)
{
    if (online)
        return;
    m_acquisition->setOffline();
    updateLamp();
}

void MainWindow::showFileWrite(const QString &path, const QString &error)
{
    m_status.fileWritten(path, error);
    if (!error.isEmpty())
        WriteLog(m_context.instanceText() + QStringLiteral(": Not saved: ") + path +
                 QStringLiteral(": ") + error);
    showStatus();
}

bool MainWindow::writeDataFile(const QString &path, const QStringList &lines)
{
    // Nothing is written after the closing steps.
    if (m_closedDown && !m_inCloseDown)
        return false;
    QString error;
    const bool written = TextFile::writeLines(path, lines, &error);
    showFileWrite(path, error);
    return written;
}

void MainWindow::showStatus()
{
    m_statusLabel->setText(m_status.text());
}

QString MainWindow::statusText() const
{
    return m_statusLabel->text();
}

RefreshSettings MainWindow::readRefreshSettings() const
{
    RefreshSettings s;
    s.band = m_topBar->bandSelector->currentText();
    s.filter = {m_filters->spottedFilter->text(), m_filters->spotterFilter->text(),
                m_filters->logicSelector->currentText(), m_topBar->exclusionField->text()};
    s.timeWindow = m_filters->timeBox->isChecked();
    s.elapsedMinutes = m_filters->elapsedTimeSlider->value();
    s.linesLimit = m_filters->entriesBox->isChecked();
    s.linesMax = m_filters->linesSlider->value();
    s.vhfControlsShown = m_filters->minDistanceBox->isVisibleTo(this);
    s.vhfDistMode =
        m_filters->vhfDistModeBox->isChecked() && m_filters->vhfDistModeBox->isVisibleTo(this);
    s.minDistanceSlider = m_filters->minDistanceSlider->value();
    s.maxDistanceSlider = m_filters->maxDistanceSlider->value();
    s.distanceScale = m_distanceScale;
    s.intervalMinutes = m_filters->intervalSlider->value();
    s.snrAlert = m_filters->snrAlertBox->isChecked();
    s.snrSlider = m_filters->snrSlider->value();
    s.far = m_filters->farBox->isChecked();
    s.farSlider = m_filters->farAlertSlider->value();
    s.callSign = m_callSign;
    s.lastFetchBand = m_lastFetchBand;
    return s;
}

void MainWindow::RefreshView()
{
    // Nothing to show before the first listing has been parsed.
    if (!m_spotsParsed)
        return;
    if (m_spots.isEmpty()) {
        finishRefresh();
        return;
    }
    if (m_topBar->bandSelector->currentText() == QLatin1String("All"))
        refreshAllBandsView();
    else
        refreshSingleBandView();
}

void MainWindow::refreshSingleBandView()
{
    const RefreshSettings settings = readRefreshSettings();
    QDateTime nowUtc;
    UtcClockText(&nowUtc);
    SingleBandResult result = refreshSingleBand(m_spots, settings, nowUtc);

    const auto rows = std::make_shared<SingleBandRows>(std::move(result.rows));
    m_grid->cells()->showDataRows(rows);
    m_currentAlert = result.currentAlert;
    m_alertBody = result.alertBody;
    m_topBar->diagnosticBox->setText(result.diagnostic);
    if (m_mySpots)
        m_mySpots->addAll(result.mySpots);
    // Alerts are found where the spots are, whether or not the grid paints the rows.
    recordAlertRows(m_alerts, *rows, settings.band, settings.far, m_filters->linesSlider->value());
    if (m_alerts.count() >= 2)
        SaveAlertLog();
    if (!result.stoppedEarly)
        finishRefresh();
}

void MainWindow::refreshAllBandsView()
{
    const AllBandsTable::Result result = m_allBands.refresh(m_spots, readRefreshSettings());
    if (m_mySpots)
        m_mySpots->addAll(result.mySpots);
    QVector<QStringList> rows(result.rowCount - 1, QStringList(AllBandsTable::Columns));
    for (int column = 0; column < AllBandsTable::Columns; ++column) {
        const QStringList &cells = m_allBands.column(column);
        for (int row = 1; row < result.rowCount && row < cells.size(); ++row)
            rows[row - 1][column] = cells.at(row);
    }
    m_grid->cells()->replaceDataRows(rows);
    m_filters->firstSpotTimeBox->setText(result.firstSpotTime);
    m_filters->lastSpotTimeBox->setText(result.lastSpotTime);
    m_filters->allBandsRowCount->setText(QString::number(result.rowCount));
    finishRefresh();
}

void MainWindow::finishRefresh()
{
    m_grid->setCurrentIndex(m_grid->cells()->index(0, 0));
    m_grid->viewport()->repaint();
    m_topBar->updateNowButton->setFocus();
}

void MainWindow::SaveAlertLog()
{
    writeDataFile(m_context.alertLogFile(), m_alerts.lines());
}

CellStyle MainWindow::paintCell(int column, int row)
{
    m_currentAlert.clear();
    if (!m_topBar->diagnosticBox->text().isEmpty())
        m_topBar->diagnosticBox->clear();

    const SpotGridModel &cells = *m_grid->cells();
    CellContext cell;
    cell.row = row;
    cell.column = column;
    cell.rowTag = row >= 1 ? cells.cell(12, row) : QString();
    cell.bandText = m_topBar->bandSelector->currentText();
    cell.singleBandLayout = cells.cell(1, 0) == QLatin1String("Reported");
    cell.farTicked = m_filters->farBox->isChecked();
    cell.findActive = m_findActive;
    cell.findRow = m_findRow;
    cell.findColumn = m_findColumn;
    return cellStyle(cell, m_colours);
}

void MainWindow::onCellSelected(int column, int row)
{
    Q_UNUSED(row);
    if (m_topBar->bandSelector->currentText() != QLatin1String("All"))
        return;
    const QString band = m_grid->cells()->cell(column, 0).section(QLatin1Char('/'), 0, 0);
    setBandText(band);
    setUpGridLayout();
    UpdateNow();
}

void MainWindow::showFindPanel(bool focusSearchField)
{
    m_find->show();
    m_find->raise();
    if (focusSearchField)
        m_find->searchField->setFocus();
}

void MainWindow::find()
{
    const QString text = m_find->searchField->text();
    if (text.isEmpty())
        return;
    m_findActive = false;
    m_findColumn = 0;
    m_findRow = 1;
    m_grid->scrollToTopRow(1);
    const SpotGridModel &cells = *m_grid->cells();
    const auto found = findCell(text, 1, cells.rowCount(), cells.columnCount(),
                                [&cells](int c, int r) { return cells.cell(c, r); });
    if (!found) {
        notFound();
        return;
    }
    showFoundCell(found->column, found->row);
    m_find->nextButton->setEnabled(true);
    m_find->findButton->setEnabled(false);
}

void MainWindow::findNext()
{
    if (!m_findActive)
        return;
    m_find->findButton->setEnabled(false);
    const SpotGridModel &cells = *m_grid->cells();
    const auto found =
        findCell(m_find->searchField->text(), m_findRow + 1, cells.rowCount(), cells.columnCount(),
                 [&cells](int c, int r) { return cells.cell(c, r); });
    if (!found) {
        notFound();
        return;
    }
    showFoundCell(found->column, found->row);
}

void MainWindow::showFoundCell(int column, int row)
{
    m_findActive = true;
    m_findColumn = column;
    m_findRow = row;
    if (row > m_grid->visibleRowCount())
        m_grid->scrollToTopRow(row - 1);
    m_grid->viewport()->repaint();
    m_grid->setFocus();
}

void MainWindow::notFound()
{
    showMessage(this, QStringLiteral("Find:"), QStringLiteral("Not found!"));
    m_findActive = false;
    m_grid->viewport()->update();
    m_grid->setFocus();
}

void MainWindow::openAlertsHistory()
{
    SaveAlertLog();
    m_launcher.startDetached(m_textEditor, {m_context.alertLogFile()});
}

void MainWindow::onFontColourChanged(int font)
{
    QComboBox *selector = m_setup->fontColour[font];
    controls::setTextColour(m_setup->sampleBox, ColourOfName(selector->currentText()));
    if (m_setup->fontBold[font]->isChecked()) {
        QFont bold = m_setup->sampleBox->font();
        bold.setBold(true);
        m_setup->sampleBox->setFont(bold);
    }
    m_colours.fontColour[font] = selector->currentText();
}

void MainWindow::onBackgroundChanged(QString ColourScheme::*setting, const QString &name)
{
    m_colours.*setting = name;
    controls::setBackground(m_setup->sampleBox, ColourOfName(name));
}

void MainWindow::onBoldClicked(int font, bool bold)
{
    QFont sample = m_setup->sampleBox->font();
    sample.setBold(bold);
    m_setup->sampleBox->setFont(sample);
    m_colours.bold[font] = bold;
}

void MainWindow::saveMySpots()
{
    if (m_mySpots)
        writeDataFile(m_context.spotsFile(m_callSign), m_mySpots->lines());
}

void MainWindow::closeDown()
{
    if (m_closedDown)
        return;
    m_closedDown = true;
    m_inCloseDown = true;
    // Transfers end at once; no answer is handled after this.
    m_acquisition->cancel();
    m_mailJobs->cancelAll();
    m_timer->stop();
    saveMySpots();
    m_watcher->stop();
    SaveSettings();
    m_store->sync();
    m_inCloseDown = false;
    WriteLog(m_context.instanceText() + QStringLiteral(": CLOSING"));
}

void MainWindow::requestClose()
{
    m_closing = true;
    // A modal message would run the closing steps inside its own loop and let the work
    // that opened it go on afterwards: end it first.
    if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
        modal->done(QDialog::Rejected);
    QTimer::singleShot(0, this, &QWidget::close);
}

} // namespace spotmira
