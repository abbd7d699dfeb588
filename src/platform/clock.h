#pragma once

#include <QDateTime>

namespace spotmira {

// Every reading of the time goes through a Clock, so that the timer, the schedule and
// the alert logic can be driven by a clock that a test sets.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime nowLocal() const = 0;
    virtual QDateTime nowUtc() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime nowLocal() const override;
    QDateTime nowUtc() const override;
};

// A clock that stands still until it is told the time; used by tests and tools.
class FixedClock final : public Clock {
public:
    explicit FixedClock(const QDateTime &local = {}) { setLocal(local); }
    void setLocal(const QDateTime &local) { m_local = local; }
    void advanceSeconds(qint64 seconds) { m_local = m_local.addSecs(seconds); }
    QDateTime nowLocal() const override { return m_local; }
    QDateTime nowUtc() const override { return m_local.toUTC(); }

private:
    QDateTime m_local;
};

} // namespace spotmira
