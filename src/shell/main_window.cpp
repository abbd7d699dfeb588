#include "shell/main_window.h"

#include "net/address_watcher.h"
#include "net/public_address.h"
#include "platform/date_time_text.h"
#include "platform/host_name.h"
#include "platform/http_getter.h"
#include "platform/process_list.h"
#include "platform/program_locator.h"
#include "settings/setup_panel.h"
#include "shell/command_line.h"
#include "shell/top_bar.h"
#include "shell/version.h"
#include "spots/spot_fetch.h"
#include "spots/text_file.h"
#include "view/controls.h"
#include "view/filter_column.h"
#include "view/find_panel.h"
#include "view/grid_layout.h"
#include "view/spot_grid.h"
#include "view/spot_grid_model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QtDebug>

namespace spotmira {

namespace {

constexpr QSize DesignClientSize(865, 574);
// The grid's size follows the window; its top-left corner stays.
constexpr int GridWidthMargin = 140;
constexpr int GridHeightMargin = 100;
constexpr auto SummaryProgram = "Spotmira_summary";

bool isVhfBand(const QString &band)
{
    static const QStringList VhfBands = {QStringLiteral("6"),   QStringLiteral("4"),
                                         QStringLiteral("2"),   QStringLiteral("220"),
                                         QStringLiteral("432"), QStringLiteral("u")};
    return VhfBands.contains(band.trimmed());
}

} // namespace

MainWindow::MainWindow(const QStringList &arguments, const MainWindowServices &services,
                       QWidget *parent)
    : QMainWindow(parent), m_clock(services.clock), m_config(services.config),
      m_http(services.http), m_log(m_context, m_clock)
{
    setObjectName(QStringLiteral("Form1"));
    QFont font = this->font();
    font.setPointSize(8);
    setFont(font);
    setWindowTitle(QStringLiteral("Spotmira for Windows "));
    buildControls();
    resize(DesignClientSize);

    // Window creation: the address watcher, the command line and the instance number.
    m_watcher = new AddressWatcher(services.addresses, 1000, this);
    connect(m_watcher, &AddressWatcher::onlineChanged, this, &MainWindow::onOnlineChanged);
    m_watcher->activate();
    m_context.commandLineText = CommandLine::joinArguments(arguments);
    m_context.instance = countProcessesNamed(ownExecutableName());
    setWindowTitle(versionCaption(QCoreApplication::applicationFilePath()));

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &MainWindow::onTimerTick);
    m_timer->start();

    connect(m_topBar->updateNowButton, &QPushButton::clicked, this, &MainWindow::UpdateNow);
    connect(m_filters->intervalSlider, &QScrollBar::valueChanged, this,
            &MainWindow::onIntervalChanged);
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
    m_grid->move(106, 57);

    m_alertMemo = new QPlainTextEdit(client);
    m_alertMemo->setObjectName(QStringLiteral("Memo2"));
    m_alertMemo->setGeometry(168, 328, 529, 105);
    m_alertMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_alertMemo->hide();

    m_setup = new SetupPanel(client);
    m_find = new FindPanel(client);
}

bool MainWindow::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && !m_started)
        startUp();
    return QMainWindow::event(event);
}

void MainWindow::showEvent(QShowEvent *event)
{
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
    m_grid->resize(std::max(0, width() - GridWidthMargin),
                   std::max(0, height() - GridHeightMargin));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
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
        m_topBar->bandSelector->insertItem(0, QStringLiteral("MyCall"));
        m_topBar->spotsCountBox->setText(QString::number(m_mySpots->count()));
    }
    m_topBar->summaryButton->setVisible(
        !m_callSign.isEmpty() && !findCompanionProgram(QLatin1String(SummaryProgram)).isEmpty());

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
    checkEmailRation();

    m_topBar->diagnosticBox->setVisible(option("/diagcol"));
    if (option("/noalert"))
        m_filters->alertsBox->setChecked(false);
    m_showAddress = !option("/noip");

    setUpGridLayout();
    m_spots.clear();
    showVhfDistanceControls();

    WriteLog(m_context.instanceText() + QStringLiteral(": CMD ") + commandLine);
    checkAddress();

    const QString band = CommandLine::band(commandLine);
    if (!band.isEmpty())
        m_topBar->bandSelector->setEditText(band);
    setUpGridLayout();

    repaint();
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
    QString error;
    if (!TextFile::writeLines(m_context.alertLogFile(), m_alerts.lines(), &error))
        qWarning().noquote() << "Alert log not saved:" << error;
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
    m_filters->setVhfDistanceControlsVisible(isVhfBand(m_topBar->bandSelector->currentText()));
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

    if (!m_nextUpdate.isValid() || now >= m_nextUpdate)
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
    m_filters->intervalBox->setText(QString::number(minutes));
    if (m_topBar->lastUpdateBox->text().isEmpty())
        return;
    m_nextUpdate = m_lastRetrieval.addSecs(qint64(minutes) * 60);
    m_topBar->nextUpdateBox->setText(DateTimeText::longTime(m_nextUpdate.time()));
}

void MainWindow::UpdateNow()
{
    m_currentAlert.clear();
    m_spots.clear();
    std::fill(std::begin(m_fillCounters), std::end(m_fillCounters), 1);
    m_grid->cells()->setRowCount(1);
    FetchSpots();
    RefreshView();
    m_grid->viewport()->update();
    m_grid->setFocus();
}

void MainWindow::setLamp(const QColor &colour)
{
    controls::setBackground(m_topBar->connectivityLamp, colour);
    m_topBar->connectivityLamp->repaint();
}

void MainWindow::FetchSpots()
{
    showPublicAddress();
    if (isUsablePublicAddress(m_publicAddress)) {
        m_grid->setCursor(Qt::WaitCursor);
        setLamp(QColor(0, 255, 0));
        m_topBar->connectivityLamp->show();

        SpotFetcher fetcher(m_http, m_context, [this](const QString &line) { WriteLog(line); });
        const QString band = m_topBar->bandSelector->currentText();
        const FetchedPages pages =
            fetcher.requestPages({m_config.wsprnetHost, band, m_filters->sortByKmBox->isChecked(),
                                  m_filters->historicalBox->isChecked(), m_callSign});
        if (pages.listingRequested) {
            m_lastFetchBand = band;
            if (band == QLatin1String("MyCall")) {
                m_filters->timeBox->setChecked(false);
                m_filters->entriesBox->setChecked(false);
                m_filters->intervalSlider->setValue(10);
            }
        }

        setLamp(palette().color(QPalette::Button));
        m_topBar->connectivityLamp->hide();

        if (fetcher.parseListing(pages, m_spots)) {
            m_topBar->entriesBox->setText(QString::number(m_spots.size()));
            m_spotsParsed = true;
        }

        const QDateTime now = m_clock.nowLocal();
        m_lastRetrieval = now;
        m_topBar->lastUpdateBox->setText(DateTimeText::longTime(now.time()));
        const auto next = SpotQuery::nextUpdate(now, m_filters->intervalBox->text().toInt(),
                                                m_context.instance, now);
        m_nextUpdate = next.time;
        m_context.instance = next.instance;
        m_topBar->nextUpdateBox->setText(DateTimeText::longTime(m_nextUpdate.time()));
        m_grid->unsetCursor();

        if (m_mySpots) {
            if (m_mySpots->count() >= 2)
                saveMySpots();
            m_topBar->spotsCountBox->setText(QString::number(m_mySpots->count()));
        }
    }
    // "Historical" serves one fetch only.
    m_filters->historicalBox->setChecked(false);
}

void MainWindow::showPublicAddress()
{
    m_topBar->addressLabel->setText(addressLabelText(m_publicAddress, m_showAddress));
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
    const QString n = m_context.instanceText();
    WriteLog(n + QStringLiteral(": L_IP: ") + m_localAddress);
    if (m_localAddress != QLatin1String("127.0.0.1")) {
        const HttpResponse answer = m_http.get(m_config.echoServiceAddress);
        if (answer.ok)
            m_publicAddress = QString::fromLatin1(answer.body);
        else
            WriteLog(n + QStringLiteral(": IPLookup error: ") + answer.error);
    }
    setLamp(isUsablePublicAddress(m_publicAddress) ? QColor(0, 128, 0) : QColor(255, 0, 0));
    showPublicAddress();
    WriteLog(n + QStringLiteral(": E_IP: ") + m_publicAddress);
}

void MainWindow::onOnlineChanged(bool online)
{
    if (online)
        return;
    m_publicAddress = QStringLiteral("127.0.0.1");
    setLamp(QColor(255, 0, 0));
}

void MainWindow::AlertDispatch(const std::optional<QDateTime> &utc)
{
    Q_UNUSED(utc);
}

void MainWindow::RefreshView()
{
    // Nothing to show before the first listing has been parsed.
    if (!m_spotsParsed)
        return;
}

void MainWindow::LoadSettings() {}

void MainWindow::SaveSettings() {}

void MainWindow::ResetSettings() {}

void MainWindow::applyRelayPreset(int port)
{
    Q_UNUSED(port);
}

void MainWindow::loadSmtpSettingsFile() {}

void MainWindow::checkEmailRation() {}

void MainWindow::saveMySpots()
{
    if (!m_mySpots)
        return;
    QString error;
    if (!TextFile::writeLines(m_context.spotsFile(m_callSign), m_mySpots->lines(), &error))
        qWarning().noquote() << "Spots file not saved:" << error;
}

void MainWindow::closeDown()
{
    if (m_closedDown)
        return;
    m_closedDown = true;
    m_timer->stop();
    saveMySpots();
    m_watcher->stop();
    SaveSettings();
    WriteLog(m_context.instanceText() + QStringLiteral(": CLOSING"));
}

} // namespace spotmira
