// The acquisition's choices that the window hands it: the source, the "Historical" rule, the
// address check and the own-beacon watch.
#include "acquisition/acquisition.h"

#include "platform/clock.h"

namespace spotmira {

bool Acquisition::update(FetchRequest request)
{
    request.source = m_source;
    const bool started = fetch(request);
    if (request.historical)
        emit historicalSpent();
    return started;
}

bool Acquisition::waitsForNetwork() const
{
    return m_source != SpotSource::WsprLive && m_offLine;
}

void Acquisition::checkAddress(const QString &localAddress, const QString &echoAddress)
{
    m_offLine = localAddress.isEmpty() || localAddress == QLatin1String("127.0.0.1");
    if (!m_offLine && m_addressLookup)
        lookUpPublicAddress(localAddress, echoAddress);
}

void Acquisition::watchBeacon(const QString &callSign)
{
    m_beaconWatch.start(callSign, m_clock.nowUtc());
    if (m_watchingBeacon)
        return;
    m_watchingBeacon = true;
    connect(this, &Acquisition::fetchFinished, this, [this](const FetchResult &result) {
        if (result.ok) {
            // The worker looked for the call watched when the fetch began; a call set
            // meanwhile is looked for here.
            const std::optional<BeaconWatch::Newest> newest = std::exchange(m_beaconNewest, {});
            const QString heardAgain =
                newest && newest->callSign == m_beaconWatch.callSign()
                    ? m_beaconWatch.takeNewest(*newest, m_clock.nowUtc())
                    : m_beaconWatch.takeSpots(*result.spots, m_clock.nowUtc());
            if (!heardAgain.isEmpty())
                emit beaconAlert(heardAgain);
        }
        checkBeacon();
    });
}

void Acquisition::checkBeacon()
{
    const QString silence = m_beaconWatch.check(m_clock.nowUtc());
    if (!silence.isEmpty())
        emit beaconAlert(silence);
}

} // namespace spotmira
