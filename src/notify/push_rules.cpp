/*
 * Filters alerts for one push channel by kind, band, quiet hours and an hourly bound. An alert
 * goes through offer, which drops it, holds it or passes it and notes the time of the send. Once
 * one is held, later ones that pass the rules and the quiet hours are held too until release hands
 * out the summary, so release must be called repeatedly or the channel stays silent. Both calls
 * need times that do not run backwards, as the sends are kept oldest first.
 */
#include "notify/push_rules.h"

#include <QRegularExpression>

namespace spotmira {

QSet<PushKind> PushRules::allKinds()
{
    QSet<PushKind> kinds;
    for (const PushKind kind :
         {PushKind::SpotAlert, PushKind::Opening, PushKind::BeaconWatch, PushKind::OwnReceiver})
        kinds.insert(kind);
    return kinds;
}

bool PushRules::takes(const PushAlert &alert) const
{
    if (!kinds.contains(alert.kind))
        return false;
    return alert.band.isEmpty() || bands.isEmpty() || bands.contains(alert.band);
}

bool PushRules::isQuietAt(const QTime &local) const
{
    if (!quietFrom.isValid() || !quietTo.isValid() || quietFrom == quietTo)
        return false;
    // From 22:00 to 07:00 the second test applies: 23:00 and 06:59 are quiet, 07:00 is not.
    if (quietFrom < quietTo)
        return local >= quietFrom && local < quietTo;
    // Across midnight.
    return local >= quietFrom || local < quietTo;
}

QString PushRules::quietText() const
{
    if (!quietFrom.isValid() || !quietTo.isValid() || quietFrom == quietTo)
        return {};
    return quietFrom.toString(QStringLiteral("HH:mm")) + QLatin1Char('-') +
           quietTo.toString(QStringLiteral("HH:mm"));
}

bool PushRules::setQuietText(const QString &text)
{
    if (text.trimmed().isEmpty()) {
        quietFrom = quietTo = QTime();
        return true;
    }
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{1,2}:\\d{2})\\s*-\\s*(\\d{1,2}:\\d{2})\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    // The pattern lets 25:00 through and QTime refuses it; both ends are checked before either is
    // stored, so a bad text leaves the old hours in place.
    const QTime from = QTime::fromString(match.captured(1), QStringLiteral("H:mm"));
    const QTime to = QTime::fromString(match.captured(2), QStringLiteral("H:mm"));
    if (!from.isValid() || !to.isValid())
        return false;
    quietFrom = from;
    quietTo = to;
    return true;
}

bool PushGate::hasRoom(const QDateTime &nowLocal)
{
    if (m_rules.perHour <= 0)
        return true;
    // A send exactly an hour old no longer counts: with a bound of 2 and sends at 10:00 and 10:20,
    // room comes back at 11:00.
    const QDateTime hourAgo = nowLocal.addSecs(-3600);
    while (!m_sent.isEmpty() && m_sent.constFirst() <= hourAgo)
        m_sent.removeFirst();
    return m_sent.size() < m_rules.perHour;
}

PushGate::Verdict PushGate::offer(const PushAlert &alert, const QDateTime &nowLocal)
{
    if (!m_rules.takes(alert))
        return Verdict::NotTaken;
    if (m_rules.isQuietAt(nowLocal.time()))
        return Verdict::Quiet;
    // Held alerts are told first, so that the count comes before what follows it.
    if (m_held > 0 || !hasRoom(nowLocal)) {
        ++m_held;
        m_lastHeld = alert;
        return Verdict::Held;
    }
    m_sent << nowLocal;
    return Verdict::Send;
}

std::optional<PushAlert> PushGate::release(const QDateTime &nowLocal)
{
    if (m_held == 0 || !hasRoom(nowLocal) || m_rules.isQuietAt(nowLocal.time()))
        return std::nullopt;
    PushAlert summary = m_lastHeld;
    // The count includes the last held alert. Its words go in last, so a "%1" within them is not
    // taken for a place to fill.
    summary.words = QStringLiteral("and %1 more (at most %2 an hour); the last: %3")
                        .arg(m_held)
                        .arg(m_rules.perHour)
                        .arg(m_lastHeld.words);
    m_held = 0;
    m_lastHeld = {};
    m_sent << nowLocal;
    return summary;
}

} // namespace spotmira
