#include "acquisition/beacon_watch.h"

#include "platform/date_time_text.h"
#include "spots/extract_field.h"

namespace spotmira {

namespace {

// Spot times are UTC wall-clock texts: compare them as plain date-times on both sides.
QDateTime plain(const QDateTime &utc)
{
    return QDateTime(utc.date(), utc.time());
}

QString field(const QString &spot, int index)
{
    return ExtractField(spot, QLatin1Char(','), index).trimmed();
}

QString hoursMinutes(const QDateTime &time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

} // namespace

int BeaconWatch::validMinutes(int minutes)
{
    if (minutes <= 0)
        return 0;
    return qBound(MinMinutes, minutes, MaxMinutes);
}

void BeaconWatch::start(const QString &callSign, const QDateTime &nowUtc)
{
    m_call = callSign.trimmed().toUpper();
    m_start = plain(nowUtc);
    m_lastHeard = QDateTime();
    m_silenceAnnounced = false;
}

QString BeaconWatch::takeSpots(const SpotList &spots, const QDateTime &nowUtc)
{
    if (m_call.isEmpty())
        return {};
    const QString *newest = nullptr;
    QDateTime newestTime;
    for (const QString &spot : spots) {
        if (field(spot, SpotField::Reported).compare(m_call, Qt::CaseInsensitive) != 0)
            continue;
        const auto time = DateTimeText::parse(field(spot, SpotField::DateTime));
        if (time && (!newestTime.isValid() || *time > newestTime)) {
            newestTime = *time;
            newest = &spot;
        }
    }
    if (!newest || (m_lastHeard.isValid() && newestTime <= m_lastHeard))
        return {};
    m_lastHeard = newestTime;
    // An old spot in a long listing does not end the silence.
    const bool recent = newestTime.secsTo(plain(nowUtc)) < qint64(m_minutes) * 60;
    if (!m_silenceAnnounced || !recent || !isOn())
        return {};
    m_silenceAnnounced = false;
    return QStringLiteral("%1 heard again at %2 UTC by %3, %4 km")
        .arg(m_call, hoursMinutes(newestTime), field(*newest, SpotField::Reporter),
             field(*newest, SpotField::Km));
}

QString BeaconWatch::check(const QDateTime &nowUtc)
{
    if (!isOn() || m_silenceAnnounced)
        return {};
    const QDateTime since = m_lastHeard.isValid() ? m_lastHeard : m_start;
    if (since.secsTo(plain(nowUtc)) < qint64(m_minutes) * 60)
        return {};
    m_silenceAnnounced = true;
    return m_call + QStringLiteral(" not heard since ") +
           (m_lastHeard.isValid() ? hoursMinutes(m_lastHeard) + QStringLiteral(" UTC")
                                  : QStringLiteral("start"));
}

} // namespace spotmira
