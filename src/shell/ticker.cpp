/*
 * Turns a one-second timer into signals. Each timeout runs tick(), which advances two counters,
 * reads the local time once and emits what falls due in a fixed order, with ticked first. The
 * constructor leaves the timer stopped until start(); stop() keeps the counters and a pending
 * refresh as they are.
 */
#include "shell/ticker.h"

#include "platform/clock.h"

#include <QTimer>

namespace spotmira {

Ticker::Ticker(const Clock &clock, QObject *parent) : QObject(parent), m_clock(clock)
{
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &Ticker::tick);
}

void Ticker::start()
{
    m_timer->start();
}

void Ticker::stop()
{
    m_timer->stop();
}

void Ticker::armDeferredRefresh()
{
    m_deferredStamp = m_ticksHandled;
    m_deferredPending = true;
}

QDateTime Ticker::nextAddressCheck() const
{
    return m_clock.nowLocal().addSecs(AddressCheckTicks - m_tickCounter);
}

void Ticker::tick()
{
    ++m_tickCounter;
    ++m_ticksHandled;
    const QDateTime now = m_clock.nowLocal();
    emit ticked(now);

    std::optional<QDateTime> utc;
    const QTime time = now.time();
    if (!m_utcShown || time.second() == 0) {
        m_utcShown = true;
        utc = m_clock.nowUtc();
        emit utcRead(*utc);
    }
    if (time.second() == 0)
        emit minuteMark();

    // Armed when 10 ticks were handled, this fires at the 13th; arming again before then moves the
    // stamp and restarts the wait.
    if (m_deferredPending && m_ticksHandled - m_deferredStamp > 2) {
        m_deferredPending = false;
        m_deferredStamp = 0;
        emit deferredRefreshDue();
    }

    if (m_tickCounter % AddressCheckTicks == 0) {
        m_tickCounter = 0;
        emit addressCheckDue();
    }

    if (m_due && m_due(now))
        emit updateDue();

    if (time.second() % 10 == 0)
        emit dispatchMark(utc);
}

} // namespace spotmira
