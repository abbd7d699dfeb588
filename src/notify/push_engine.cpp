/*
 * Offers alerts to each channel's gate and sends what the gates let through, with retries, on
 * background lanes. Control enters through push, sendTest or advance, passes through send onto a
 * channel's lane, and returns as a continuation that counts the job down and emits the signals.
 * Jobs work on copies of the address and the alert, so setChannels can replace the channels while
 * sends are under way. Once closed, the engine queues nothing more.
 */
#include "notify/push_engine.h"

#include "net/http_client.h"
#include "notify/mqtt_publisher.h"
#include "platform/clock.h"

#include <QDeadlineTimer>

namespace spotmira {

namespace {

// The result of one try. The defaults also serve a job cancelled before its first try: not sent,
// no answer.
struct Outcome {
    bool ok = false;
    // The server's answer, or why there is none.
    QString answer;
    // Another try could change it.
    bool worthRetrying = true;
};

// The first line of a server's answer, bounded for a status line.
QString answerText(const QByteArray &body)
{
    // Trimmed before the split, so that leading blank lines do not make the first line empty.
    QString text = QString::fromUtf8(body).trimmed();
    text = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (text.size() > 200)
        text = text.left(200) + QStringLiteral("...");
    return text;
}

Outcome sendHttp(HttpClient &http, const PushUrl &url, const PushAlert &alert,
                 const std::atomic_bool &cancelled)
{
    HttpRequest request = pushRequest(url, alert);
    request.cancelled = &cancelled;
    const HttpResponse response = http.send(request);
    // No HTTP answer came at all, so another try may fare better. The error text can quote the
    // address, hence the redaction.
    if (!response.ok)
        return {false, request.redacted(response.error), true};
    const QString said = answerText(response.body);
    const QString status = QStringLiteral("HTTP %1").arg(response.status);
    // An empty 204 answer reads "HTTP 204"; a 200 with the body "ok" reads "HTTP 200: ok".
    if (response.status >= 200 && response.status < 300)
        return {true, said.isEmpty() ? status : status + QStringLiteral(": ") + said, false};
    if (response.status >= 300 && response.status < 400)
        return {false,
                status +
                    QStringLiteral(": the server sends elsewhere (a redirect is not followed)"),
                false};
    // A refusal stays a refusal; a server error or "too many" may pass.
    const bool retry = response.status >= 500 || HttpClient::asksToWait(response.status);
    // A 503 is retried by its number alone, a 4xx only when asksToWait picks it.
    return {false, said.isEmpty() ? status : status + QStringLiteral(": ") + said, retry};
}

Outcome sendOnce(HttpClient &http, const PushUrl &url, const PushAlert &alert,
                 const std::atomic_bool &cancelled)
{
    if (url.service != PushService::Mqtt)
        return sendHttp(http, url, alert, cancelled);
    // The start of the failure text decides about a retry below, so publishMqtt's "the broker
    // refused" must keep its wording.
    const QString failure =
        publishMqtt(url, mqttMessages(url, alert), PushEngine::MqttTimeoutSeconds, &cancelled);
    if (failure.isEmpty())
        return {true, QStringLiteral("published to %1 and %1/state").arg(url.path), false};
    // A broker that refuses the login refuses it again.
    return {false, failure, !failure.startsWith(QLatin1String("the broker refused"))};
}

} // namespace

// A channel as set up, with its running state. The lane comes from m_jobs and stays null for a
// channel first added after close.
struct PushEngine::Channel {
    PushChannel setup;
    // Nothing when the address does not read; `problem` says why.
    std::optional<PushUrl> url;
    QString problem;
    PushGate gate;
    BackgroundJobs::Lane *lane = nullptr;
};

PushEngine::PushEngine(HttpClient &http, const Clock &clock, QObject *parent)
    : QObject(parent), m_http(http), m_clock(clock)
{
}

PushEngine::~PushEngine()
{
    close();
}

// Builds the new list beside the old one and moves running state across by address. A channel
// whose address does not parse still gets its place, so that sendTest's index matches channels().
void PushEngine::setChannels(const QList<PushChannel> &channels)
{
    std::vector<std::unique_ptr<Channel>> lanes;
    for (const PushChannel &setup : channels) {
        auto channel = std::make_unique<Channel>();
        channel->setup = setup;
        channel->gate = PushGate(setup.rules);
        const auto read = PushUrl::parse(setup.url);
        if (const PushUrl *url = std::get_if<PushUrl>(&read))
            channel->url = *url;
        else
            channel->problem = std::get<QString>(read);
        // A channel kept keeps its lane (and its hour's count when its rules stay).
        for (auto &old : m_lanes) {
            // A matched entry is reset to null, so two channels with the same address cannot take
            // the same lane: the second finds the next match or gets a new lane.
            if (old && old->setup.url == setup.url) {
                channel->lane = old->lane;
                // With changed rules the fresh gate stays, and its count starts over.
                if (old->setup.rules == setup.rules)
                    channel->gate = old->gate;
                old.reset();
                break;
            }
        }
        if (!channel->lane && !m_closed)
            channel->lane = &m_jobs.newLane();
        lanes.push_back(std::move(channel));
    }
    m_lanes = std::move(lanes);
    m_channels = channels;
}

void PushEngine::push(const PushAlert &alert)
{
    // Read once, so that every channel judges the alert at the same moment.
    const QDateTime now = m_clock.nowLocal();
    for (auto &channel : m_lanes) {
        if (!channel->url)
            continue;
        switch (channel->gate.offer(alert, now)) {
        case PushGate::Verdict::Send:
            // -1 marks an ordinary send; 0 and up is the index of a tested channel.
            send(*channel, alert, -1);
            break;
        case PushGate::Verdict::Held:
            emit logLine(QStringLiteral("Push: %1 held back (at most %2 an hour): %3")
                             .arg(channel->url->shown())
                             .arg(channel->setup.rules.perHour)
                             .arg(alert.words));
            break;
        case PushGate::Verdict::Quiet:
            emit logLine(
                QStringLiteral("Push: %1 quiet hours (%2), not sent: %3")
                    .arg(channel->url->shown(), channel->setup.rules.quietText(), alert.words));
            break;
        case PushGate::Verdict::NotTaken:
            break;
        }
    }
}

void PushEngine::sendTest(int index)
{
    if (index < 0 || index >= int(m_lanes.size()))
        return;
    Channel &channel = *m_lanes[index];
    if (!channel.url) {
        // Answered at once, without a job, as there is no address to try.
        emit testAnswered(index, false, channel.problem);
        return;
    }
    const QDateTime utc = m_clock.nowUtc();
    PushAlert alert = PushAlert::of(PushKind::SpotAlert, {},
                                    QStringLiteral("Spotmira test message"), QString(), utc);
    // Goes past the gate, so a test is sent in quiet hours too and uses up none of the hour's
    // allowance.
    send(channel, alert, index);
}

// No timer here calls this: a summary of held alerts waits until the owner's next call.
void PushEngine::advance()
{
    const QDateTime now = m_clock.nowLocal();
    for (auto &channel : m_lanes) {
        if (!channel->url)
            continue;
        if (const std::optional<PushAlert> summary = channel->gate.release(now))
            send(*channel, *summary, -1);
    }
}

void PushEngine::setRetryPauses(int firstMs, int secondMs)
{
    m_firstPauseMs = firstMs;
    m_secondPauseMs = secondMs;
}

// The channel's url must be set; the callers check that. A test's index travels along to choose
// how the result is reported.
void PushEngine::send(Channel &channel, const PushAlert &alert, int testIndex)
{
    if (m_closed || !channel.lane)
        return;
    // Copied because the job can outlive the Channel, which setChannels may replace meanwhile.
    const PushUrl url = *channel.url;
    const QString shown = url.shown();
    HttpClient &http = m_http;
    BackgroundJobs &jobs = m_jobs;
    // Fixed at queueing: setRetryPauses affects later sends only.
    const int firstPause = m_firstPauseMs;
    const int secondPause = m_secondPauseMs;
    const bool queued = channel.lane->queue(
        [this, url, alert, shown, testIndex, &http, &jobs, firstPause,
         secondPause](const std::atomic_bool &cancelled) -> BackgroundJobs::Continuation {
            Outcome outcome;
            int tries = 0;
            // A test is tried once: the user waits for its answer.
            const int allowed = testIndex >= 0 ? 1 : Tries;
            // With the default pauses: try 1, 5 s, try 2, 30 s, try 3, then the end. A success or
            // a final refusal leaves at once.
            while (!cancelled.load()) {
                outcome = sendOnce(http, url, alert, cancelled);
                ++tries;
                if (outcome.ok || !outcome.worthRetrying || tries >= allowed)
                    break;
                const QString line = QStringLiteral("Push: %1 try %2 of %3 failed: %4")
                                         .arg(shown)
                                         .arg(tries)
                                         .arg(allowed)
                                         .arg(outcome.answer);
                // Posted instead of emitted here, since this code runs on the lane and not where
                // the engine is used.
                jobs.post([this, line] { emit logLine(line); });
                const int pause = tries == 1 ? firstPause : secondPause;
                // The condition never holds, so it cannot cut the pause short; the loop's own test
                // then notices a cancel.
                jobs.waitUntil([] { return false; }, QDeadlineTimer(pause));
            }
            // A send that worked before the cancel is still reported as sent.
            if (cancelled.load() && !outcome.ok)
                outcome.answer = QStringLiteral("cancelled");
            return [this, outcome, shown, testIndex, alert] {
                // Lowered before the signals, so a slot that reads underWay() no longer counts
                // this send. The counter is a plain int, so this has to run on the thread that
                // calls send.
                --m_underWay;
                if (testIndex >= 0) {
                    emit logLine(
                        QStringLiteral("Push test: %1 %2: %3")
                            .arg(shown,
                                 outcome.ok ? QStringLiteral("answered") : QStringLiteral("failed"),
                                 outcome.answer));
                    // A test reports through testAnswered alone, never through sent or failed.
                    emit testAnswered(testIndex, outcome.ok, outcome.answer);
                    return;
                }
                if (outcome.ok) {
                    emit logLine(QStringLiteral("Push: %1 sent (%2): %3")
                                     .arg(shown, outcome.answer, alert.words));
                    emit sent(shown, outcome.answer);
                } else {
                    emit logLine(QStringLiteral("Push: %1 failed: %2").arg(shown, outcome.answer));
                    emit failed(shown, outcome.answer);
                }
            };
        });
    // A job the lane did not take has no continuation to lower the count, so it is not counted.
    if (queued)
        ++m_underWay;
}

// The flag goes up first, so nothing is queued behind the cancel; then the jobs get a bounded time
// to end. A second call, such as the destructor's after an explicit close, does nothing.
void PushEngine::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_jobs.cancelAll();
    m_jobs.waitForAll(2000);
}

} // namespace spotmira
