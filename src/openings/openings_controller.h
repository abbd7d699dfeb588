#pragma once

#include "history/history_spot.h"
#include "openings/opening_detector.h"
#include "platform/background_jobs.h"

#include <QObject>

#include <functional>

namespace spotmira {

class Clock;
struct FetchResult;

// The openings of a running copy: every fetch's spots go to the detector, with the alert
// rules of the moment; each opening's start is told once (`announce`) and its end logged
// (`closed`). At start the history of the last hours is read first, and the openings told by
// the run before are known, so that an opening under way when the program stopped is not
// announced again. The detector runs off the window thread, on a lane of its own: each fetch,
// minute step or change is queued there in order, and the events and the openings listed come
// back to the window thread, which tells them and keeps the list it shows.
class OpeningsController : public QObject {
    Q_OBJECT
public:
    explicit OpeningsController(const Clock &clock, QObject *parent = nullptr);
    ~OpeningsController() override;

    // The alert rules that decide which paths count, read at each fetch.
    void setRules(std::function<OpeningRules()> rules) { m_rules = std::move(rules); }
    OpeningDetector::Settings settings() const { return m_settings; }
    void setSettings(const OpeningDetector::Settings &settings);
    // Whether starts are announced ("Alerts" ticked), read at each fetch; always without it.
    void setAnnouncing(std::function<bool()> on) { m_announcing = std::move(on); }
    // The openings told, kept across runs: one under way is not told again after a restart,
    // and each band's hourly count goes on.
    // Waits for the detector's work queued before (a close stores what it has told).
    QList<ToldOpening> told() const;
    void restoreTold(const QList<ToldOpening> &told);

    // The spots the history held at start, before any fetch is handled. Fetches that come
    // first wait for them.
    void prime(const QList<HistorySpot> &spots);
    bool isPrimed() const { return m_primed; }
    bool historyRead() const { return m_historyRead; }
    void onFetch(const FetchResult &result);
    // Ends the openings the clock has passed: each minute, as no path may come to end them.
    void advance();

    // The openings as the last step done left them.
    QList<Opening> listed() const { return m_listed; }
    const Opening *find(qint64 id) const;
    // Work queued for the detector has yet to come back.
    bool isBusy() const { return m_queued > 0; }

signals:
    // An opening began: "6 m open IO-JN since 14:20 UTC: ...", told once.
    void announce(const QString &text);
    // An announced opening ended: "6 m IO-JN closed at 15:05 UTC after 45 min".
    void closed(const QString &text);
    // The list of openings changed.
    void changed();

private:
    using Step = std::function<QList<OpeningDetector::Event>(OpeningDetector &)>;
    // Runs `step` on the detector's lane, with the alert rules of the moment when
    // `withControls`; its events are told and the list kept when it comes back.
    void queue(Step step, bool withControls, bool alwaysChanged);
    void handle(const QList<OpeningDetector::Event> &events);
    void feedHistory();

    const Clock &m_clock;
    // Touched on the lane only, one step after another.
    std::shared_ptr<OpeningDetector> m_detector = std::make_shared<OpeningDetector>();
    OpeningDetector::Settings m_settings;
    QList<Opening> m_listed;
    int m_queued = 0;
    std::function<OpeningRules()> m_rules;
    std::function<bool()> m_announcing;
    bool m_historyRead = false;
    bool m_primed = false;
    QList<HistorySpot> m_history;
    QList<Spots> m_waiting;
    // Last: its work ends before the members it reports to go.
    BackgroundJobs m_jobs;
    BackgroundJobs::Lane &m_lane;
};

} // namespace spotmira
