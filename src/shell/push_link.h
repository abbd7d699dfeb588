#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace spotmira {

class Clock;
class HttpClient;
class MainWindow;
class PushEngine;

// The window's push channels: the engine fed by every source of alerts (the spot alerts the
// dispatch announces, the openings, the beacon watch), its channels read from and stored to
// "WSPRPushUrls<n>" as the Push part of Setup changes them, "Send test" answered there, and
// each send's failure in the status line (and the diagnostic log) until that channel works.
class PushLink : public QObject {
    Q_OBJECT
public:
    // Owned by the window; built once its controllers are.
    explicit PushLink(MainWindow &window);
    ~PushLink() override;

    // The channels are read from the store at their first use (an alert, the Push window
    // opened), after the start's "/reset" has run.
    PushEngine &engine();

public slots:
    // An alert about the user's own receivers ("none of the last 30 minutes' decodes reached
    // WSPRnet"), pushed as such (high priority, no band).
    void ownReceiverAlert(const QString &text);

private:
    void load();

    MainWindow &m_window;
    const Clock &m_clock;
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<PushEngine> m_engine;
    bool m_loaded = false;
};

} // namespace spotmira
