#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace spotmira {

class Acquisition;
class AcquisitionView;
class AlertController;
class Clock;
class HttpClient;
class OpeningsController;
class PasswordProtection;
class PushEngine;
class PushSetup;
class SettingsStore;
struct RunContext;

// The window's push channels: the engine fed by every source of alerts (the spot alerts the
// dispatch announces, the openings, the beacon watch), its channels read from and stored to
// "WSPRPushUrls<n>" as the Push part of Setup changes them, "Send test" answered there, and
// each send's failure in the status line (and the diagnostic log) until that channel works.
class PushLink : public QObject {
    Q_OBJECT
public:
    struct Parts {
        const Clock &clock;
        SettingsStore &store;
        const PasswordProtection &passwords;
        const RunContext &context;
        PushSetup &setup;
        OpeningsController &openings;
        Acquisition &acquisition;
        AlertController &alerts;
        AcquisitionView &view;
        std::function<void(const QString &)> log;
    };
    PushLink(const Parts &parts, QObject *parent);
    ~PushLink() override;

    PushEngine &engine() { return *m_engine; }

public slots:
    // An alert about the user's own receivers ("none of the last 30 minutes' decodes reached
    // WSPRnet"), pushed as such (high priority, no band).
    void ownReceiverAlert(const QString &text);

private:
    const Clock &m_clock;
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<PushEngine> m_engine;
};

} // namespace spotmira
