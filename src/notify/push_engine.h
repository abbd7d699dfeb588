#pragma once

#include "notify/push_channels.h"
#include "notify/push_url.h"
#include "platform/background_jobs.h"

#include <QObject>

#include <memory>
#include <vector>

namespace spotmira {

class Clock;
class HttpClient;

// Pushes alerts to the user's channels (ntfy, JSON and form webhooks, Gotify, MQTT). Each
// alert passes each channel's rules on the window thread, by the program's clock; a send
// runs on a lane of the channel's own, so that a slow or hung server delays no other channel,
// the window or a close: every HTTP exchange goes through the program's one HTTP client and
// every MQTT session through libmosquitto, each bounded in time and ended by a close within a
// tenth of a second. A failed send is tried again after a pause, three tries in all (not
// after an answer that refuses the request, which a try more would not change).
class PushEngine : public QObject {
    Q_OBJECT
public:
    PushEngine(HttpClient &http, const Clock &clock, QObject *parent = nullptr);
    ~PushEngine() override;

    void setChannels(const QList<PushChannel> &channels);
    const QList<PushChannel> &channels() const { return m_channels; }

    // The one way in: an alert of any kind (PushAlert::of gives it its priority), offered to
    // every channel.
    void push(const PushAlert &alert);
    // A test message to the channel at `index`, whatever its rules; `testAnswered` tells the
    // server's answer.
    void sendTest(int index);
    // Sends the "and N more" message of each channel whose hour has room again.
    void advance();
    // Nothing new starts; sends under way end within a tenth of a second.
    void close();
    // The pauses before the second and third tries.
    void setRetryPauses(int firstMs, int secondMs);
    // Sends not yet ended.
    int underWay() const { return m_underWay; }

    static constexpr int Tries = 3;
    static constexpr int MqttTimeoutSeconds = 20;

signals:
    // A send (`shownUrl`: the address without its secrets) worked, with the server's answer.
    void sent(const QString &shownUrl, const QString &answer);
    // The last try failed; `reason` holds the server's answer or the error.
    void failed(const QString &shownUrl, const QString &reason);
    void testAnswered(int index, bool ok, const QString &answer);
    // A line for the diagnostic log.
    void logLine(const QString &line);

private:
    struct Channel;
    // Queues the sending of `alert` on the channel's lane.
    void send(Channel &channel, const PushAlert &alert, int testIndex);

    HttpClient &m_http;
    const Clock &m_clock;
    QList<PushChannel> m_channels;
    std::vector<std::unique_ptr<Channel>> m_lanes;
    int m_firstPauseMs = 5000;
    int m_secondPauseMs = 30000;
    int m_underWay = 0;
    bool m_closed = false;
    // Last: its threads end before the members they report to go.
    BackgroundJobs m_jobs;
};

} // namespace spotmira
