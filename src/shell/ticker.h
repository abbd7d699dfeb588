#pragma once

#include <QDateTime>
#include <QObject>

#include <functional>
#include <optional>

class QTimer;

namespace spotmira {

class Clock;

// The program's one-second beat on its clock: each tick says what falls due, as signals.
class Ticker : public QObject {
    Q_OBJECT
public:
    // Ticks between two address checks.
    static constexpr int AddressCheckTicks = 300;

    Ticker(const Clock &clock, QObject *parent = nullptr);

    QTimer *timer() const { return m_timer; }
    void start();
    void stop();
    // One tick; the timer calls it, tests may too.
    void tick();
    // Ticks since start or the last address check.
    int tickCounter() const { return m_tickCounter; }
    // When the next address check falls due, by the clock's local time.
    QDateTime nextAddressCheck() const;

    // "Update due" is asked of this at every tick.
    void setUpdateDue(std::function<bool(const QDateTime &local)> due) { m_due = std::move(due); }
    // A refresh a few ticks after the last change of a slider.
    void armDeferredRefresh();
    bool isRefreshPending() const { return m_deferredPending; }

signals:
    void ticked(const QDateTime &local);
    // The UTC time was read: at the first tick and at every minute mark.
    void utcRead(const QDateTime &utc);
    void minuteMark();
    void deferredRefreshDue();
    void addressCheckDue();
    void updateDue();
    // Seconds 0, 10, ... 50; `utc` when this tick read the time.
    void dispatchMark(const std::optional<QDateTime> &utc);

private:
    const Clock &m_clock;
    QTimer *m_timer = nullptr;
    std::function<bool(const QDateTime &)> m_due;
    int m_tickCounter = 0;
    // Handled ticks since start, never reset: measures the deferred refresh's delay.
    qint64 m_ticksHandled = 0;
    qint64 m_deferredStamp = 0;
    bool m_deferredPending = false;
    bool m_utcShown = false;
};

} // namespace spotmira
