/*
 * Names a receiver's source and brings locators and distances into the form a listing gives them.
 * Both locator functions rely on locatorCentre() to tell whether a text is a locator at all.
 */
#include "receiver/received_spot.h"

#include "map/geo.h"

#include <cmath>

namespace spotmira {

QString receiverSourceName(ReceiverSource source)
{
    switch (source) {
    case ReceiverSource::Wsjtx:
        return QStringLiteral("wsjtx");
    case ReceiverSource::AllWspr:
        return QStringLiteral("allwspr");
    case ReceiverSource::Pskr:
        return QStringLiteral("pskr");
    }
    return {};
}

int locatorKm(QStringView from, QStringView to)
{
    // PSK Reporter gives up to 10 characters; a listing's distance is of the 6-character square.
    const auto square = [](QStringView locator) {
        locator = locator.trimmed();
        return locatorCentre(locator.size() > 6 ? locator.first(6) : locator);
    };
    const std::optional<GeoPoint> a = square(from);
    const std::optional<GeoPoint> b = square(to);
    // Two locators of the same square give 0 as well, so 0 alone does not tell that one was
    // unreadable.
    return a && b ? int(std::lround(greatCircleKm(*a, *b))) : 0;
}

QString listingLocator(QStringView grid)
{
    if (!locatorCentre(grid))
        return grid.toString();
    return grid.first(4).toString().toUpper() + grid.sliced(4).toString().toLower();
}

} // namespace spotmira
