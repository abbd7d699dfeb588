#include "shell/push_link.h"

#include "acquisition/acquisition.h"
#include "net/http_client.h"
#include "notify/alert_controller.h"
#include "notify/push_engine.h"
#include "openings/openings_controller.h"
#include "platform/clock.h"
#include "platform/date_time_text.h"
#include "settings/push_setup.h"
#include "settings/settings_store.h"
#include "shell/acquisition_view.h"
#include "spots/band_table.h"
#include "spots/run_context.h"
#include "view/alert_log.h"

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
    bool read = false;
    const double mhz = line.section(QLatin1Char(','), 2, 2).trimmed().toDouble(&read);
    const Band *band = read ? BandTable::ofFrequency(mhz) : nullptr;
    return band ? BandTable::nameOf(*band) : QString();
}

} // namespace

PushLink::PushLink(const Parts &parts, QObject *parent)
    : QObject(parent), m_clock(parts.clock), m_http(std::make_unique<HttpClient>()),
      m_engine(std::make_unique<PushEngine>(*m_http, parts.clock))
{
    PushEngine *engine = m_engine.get();
    PushSetup *setup = &parts.setup;
    const auto log = parts.log;
    const std::optional<QList<PushChannel>> stored =
        PushChannels::load(parts.store, parts.passwords, parts.context.instance);
    if (stored) {
        setup->setChannels(*stored);
        engine->setChannels(*stored);
    } else {
        const QString notice = QStringLiteral("The stored push channels cannot be opened (the "
                                              "key file is missing or was replaced): enter "
                                              "them again.");
        setup->showAnswer(notice);
        log(QStringLiteral("Push: ") + notice);
    }
    SettingsStore *store = &parts.store;
    const PasswordProtection *passwords = &parts.passwords;
    const int instance = parts.context.instance;
    connect(setup, &PushSetup::channelsChanged, this,
            [engine, store, passwords, instance, setup, log](const QList<PushChannel> &channels) {
                engine->setChannels(channels);
                if (!PushChannels::save(*store, *passwords, instance, channels)) {
                    setup->showAnswer(QStringLiteral("The push channels could not be stored: "
                                                     "the key file cannot be made"));
                    log(QStringLiteral("Push: the channels could not be stored"));
                }
            });
    connect(setup, &PushSetup::testAsked, engine, &PushEngine::sendTest);
    connect(engine, &PushEngine::testAnswered, setup, &PushSetup::showTestAnswer);
    connect(engine, &PushEngine::logLine, this, [log](const QString &line) { log(line); });
    AcquisitionView *view = &parts.view;
    connect(engine, &PushEngine::sent, this, [this, view](const QString &url, const QString &) {
        view->showPushResult(m_clock.nowUtc().time(), url, {});
    });
    connect(engine, &PushEngine::failed, this,
            [this, view, setup](const QString &url, const QString &reason) {
                view->showPushResult(m_clock.nowUtc().time(), url, reason);
                setup->showAnswer(QStringLiteral("Push to %1 failed: %2").arg(url, reason));
            });

    // The sources: each alert typed by where it comes from.
    connect(&parts.openings, &OpeningsController::announce, this,
            [this, engine](const QString &text) {
                const QDateTime utc = m_clock.nowUtc();
                engine->push(PushAlert::of(PushKind::Opening,
                                           text.section(QStringLiteral(" open "), 0, 0), text,
                                           listLine(utc, text), utc));
            });
    connect(
        &parts.acquisition, &Acquisition::beaconAlert, this, [this, engine](const QString &text) {
            const QDateTime utc = m_clock.nowUtc();
            engine->push(PushAlert::of(PushKind::BeaconWatch, {}, text, listLine(utc, text), utc));
        });
    connect(&parts.alerts, &AlertController::spotAlertAnnounced, this,
            [this, engine](const QString &line) {
                engine->push(PushAlert::of(PushKind::SpotAlert, bandOfAlertLine(line),
                                           alertInWords(line), line, m_clock.nowUtc()));
            });
    // The held alerts of an hour past its bound go out once it has room.
    auto *minutes = new QTimer(this);
    connect(minutes, &QTimer::timeout, engine, &PushEngine::advance);
    minutes->start(30 * 1000);
}

PushLink::~PushLink() = default;

void PushLink::ownReceiverAlert(const QString &text)
{
    const QDateTime utc = m_clock.nowUtc();
    m_engine->push(PushAlert::of(PushKind::OwnReceiver, {}, text, listLine(utc, text), utc));
}

} // namespace spotmira
