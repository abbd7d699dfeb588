/*
 * Turns the alerts of several sources into pushes. Each source's signal becomes a PushAlert with
 * its kind, band, message and list line, and goes to the engine through engine(), which reads the
 * stored channels before the first use. The outcome of a send comes back to the status view, and a
 * failure also to the Push part of Setup. Channels edited there go to the engine and the store.
 */
#include "shell/push_link.h"

#include "acquisition/acquisition.h"
#include "net/http_client.h"
#include "notify/alert_controller.h"
#include "notify/push_engine.h"
#include "openings/openings_controller.h"
#include "openings_view/openings_panel.h"
#include "platform/clock.h"
#include "platform/date_time_text.h"
#include "settings/push_setup.h"
#include "settings/settings_store.h"
#include "settings/setup_panel.h"
#include "shell/acquisition_view.h"
#include "shell/main_window.h"
#include "spots/band_table.h"
#include "spots/run_context.h"
#include "view/alert_log.h"

#include <QPushButton>
#include <QTimer>

namespace spotmira {

namespace {

// "yyyy-MM-dd HH:mm,text", as the alert list holds the program's own alerts.
QString listLine(const QDateTime &utc, const QString &text)
{
    return DateTimeText::date(utc.date()) + QLatin1Char(' ') + DateTimeText::shortTime(utc.time()) +
           QLatin1Char(',') + text;
}

// The band of a spot alert line, by its frequency (the third field).
QString bandOfAlertLine(const QString &line)
{
    // A missing third field or one that is no number leaves this false, and the band stays empty.
    // In "a,b,14.0971,c" the field read is "14.0971".
    bool read = false;
    const double mhz = line.section(QLatin1Char(','), 2, 2).trimmed().toDouble(&read);
    const Band *band = read ? BandTable::ofFrequency(mhz) : nullptr;
    return band ? BandTable::nameOf(*band) : QString();
}

} // namespace

// The engine is given the HTTP client, so m_http must stay declared before m_engine: it is then
// made first and destroyed last.
PushLink::PushLink(MainWindow &window)
    : QObject(&window), m_window(window), m_clock(window.clock()),
      m_http(std::make_unique<HttpClient>()),
      m_engine(std::make_unique<PushEngine>(*m_http, window.clock()))
{
    PushEngine *pushes = m_engine.get();
    PushSetup *setup = window.setupPanel().push;
    const MainWindow *owner = &window;
    const auto log = [owner](const QString &line) { owner->log(line); };
    SettingsStore *store = &window.settingsStore();
    const PasswordProtection *passwords = &window.passwords();
    const int instance = window.context().instance;
    // Opening the Push window shows the stored channels.
    connect(window.setupPanel().pushButton, &QPushButton::clicked, this, [this] { load(); });
    connect(setup, &PushSetup::channelsChanged, this,
            [pushes, store, passwords, instance, setup, log](const QList<PushChannel> &channels) {
                // The engine takes the channels before they are stored, so they work for this run
                // even when storing fails.
                pushes->setChannels(channels);
                if (!PushChannels::save(*store, *passwords, instance, channels)) {
                    setup->showAnswer(QStringLiteral("The push channels could not be stored: "
                                                     "the key file cannot be made"));
                    log(QStringLiteral("Push: the channels could not be stored"));
                }
            });
    // Going through engine() makes sure the stored channels are loaded before the index is used.
    connect(setup, &PushSetup::testAsked, this, [this](int index) { engine().sendTest(index); });
    connect(pushes, &PushEngine::testAnswered, setup, &PushSetup::showTestAnswer);
    connect(pushes, &PushEngine::logLine, this, [log](const QString &line) { log(line); });
    AcquisitionView *view = &window.acquisitionView();
    // A success is shown in the same place as a failure, with an empty reason.
    connect(pushes, &PushEngine::sent, this, [this, view](const QString &url, const QString &) {
        view->showPushResult(m_clock.nowUtc().time(), url, {});
    });
    connect(pushes, &PushEngine::failed, this,
            [this, view, setup](const QString &url, const QString &reason) {
                view->showPushResult(m_clock.nowUtc().time(), url, reason);
                setup->showAnswer(QStringLiteral("Push to %1 failed: %2").arg(url, reason));
            });

    // The sources: each alert typed by where it comes from.
    connect(window.openings().controller(), &OpeningsController::announce, this,
            [this](const QString &text) {
                const QDateTime utc = m_clock.nowUtc();
                // The band is the text before the first " open ": "20m open to Europe" gives
                // "20m". A text without that word is passed whole.
                engine().push(PushAlert::of(PushKind::Opening,
                                            text.section(QStringLiteral(" open "), 0, 0), text,
                                            listLine(utc, text), utc));
            });
    connect(&window.acquisition(), &Acquisition::beaconAlert, this, [this](const QString &text) {
        const QDateTime utc = m_clock.nowUtc();
        engine().push(PushAlert::of(PushKind::BeaconWatch, {}, text, listLine(utc, text), utc));
    });
    connect(&window.alertController(), &AlertController::spotAlertAnnounced, this,
            [this](const QString &line) {
                // The announced line already has the form of the alert list, so it is passed on
                // unchanged and only the message is put into words.
                engine().push(PushAlert::of(PushKind::SpotAlert, bandOfAlertLine(line),
                                            alertInWords(line), line, m_clock.nowUtc()));
            });
    // The held alerts of an hour past its bound go out once it has room.
    auto *minutes = new QTimer(this);
    // The tick comes every thirty seconds. As it also goes through engine(), the first one loads
    // the channels if no alert or click has done so.
    connect(minutes, &QTimer::timeout, this, [this] { engine().advance(); });
    minutes->start(30 * 1000);
}

// Defined here because the header only declares the client and the engine, and their unique
// pointers need the full types to delete them.
PushLink::~PushLink() = default;

PushEngine &PushLink::engine()
{
    load();
    return *m_engine;
}

void PushLink::load()
{
    // The flag is set before the work, so a call that comes back here meanwhile returns at once,
    // and a failed load is not tried again in this run.
    if (std::exchange(m_loaded, true))
        return;
    PushSetup *setup = m_window.setupPanel().push;
    const std::optional<QList<PushChannel>> stored = PushChannels::load(
        m_window.settingsStore(), m_window.passwords(), m_window.context().instance);
    // No value means the stored channels could not be opened. The engine is then given none, and
    // the user is told in the panel and the log.
    if (stored) {
        setup->setChannels(*stored);
        m_engine->setChannels(*stored);
        return;
    }
    const QString notice = QStringLiteral("The stored push channels cannot be opened (the key "
                                          "file is missing or was replaced): enter them again.");
    setup->showAnswer(notice);
    m_window.log(QStringLiteral("Push: ") + notice);
}

void PushLink::ownReceiverAlert(const QString &text)
{
    const QDateTime utc = m_clock.nowUtc();
    // The empty band marks an alert that belongs to no band. One clock reading serves both the
    // list line and the alert, so their times agree.
    engine().push(PushAlert::of(PushKind::OwnReceiver, {}, text, listLine(utc, text), utc));
}

} // namespace spotmira
