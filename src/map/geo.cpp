/*
 * Spherical geometry for the map: it turns Maidenhead locators into places and works out
 * distances, bearings and the points along great circles. Places go in and come out in degrees,
 * while a path is built from unit vectors: greatCircleVectors takes the angle between the ends,
 * divides it into equal steps and turns the start vector through them. greatCirclePoints converts
 * that result back to degrees. The functions keep no state and can be called in any order.
 */
#include "map/geo.h"

#include <QtMath>

#include <cmath>

namespace spotmira {

namespace {

// The central angle between two places, in radians (haversine: exact for short paths too).
double centralAngle(GeoPoint a, GeoPoint b)
{
    const double lat1 = qDegreesToRadians(a.lat);
    const double lat2 = qDegreesToRadians(b.lat);
    const double dLat = lat2 - lat1;
    const double dLon = qDegreesToRadians(b.lon - a.lon);
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1) * std::cos(lat2) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can lift h just above 1 for nearly opposite places, and asin would then give NaN.
    return 2 * std::asin(std::sqrt(std::min(1.0, h)));
}

int letterIndex(QChar c, char last)
{
    // ASCII, nearly every locator, without a lookup in Qt's Unicode tables.
    const char16_t code = c.unicode();
    const char u = code < 0x80 ? char(code >= u'a' && code <= u'z' ? code - 0x20 : code)
                               : char(c.toUpper().toLatin1());
    return u >= 'A' && u <= last ? u - 'A' : -1;
}

} // namespace

UnitVector unitVector(GeoPoint point)
{
    const double lat = qDegreesToRadians(point.lat);
    const double lon = qDegreesToRadians(point.lon);
    return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

GeoPoint geoPoint(const UnitVector &v)
{
    return {qRadiansToDegrees(std::atan2(v.z, std::hypot(v.x, v.y))),
            qRadiansToDegrees(std::atan2(v.y, v.x))};
}

std::optional<GeoPoint> locatorCentre(QStringView locator)
{
    if (locator.size() != 4 && locator.size() != 6)
        return std::nullopt;
    const int fieldLon = letterIndex(locator[0], 'R');
    const int fieldLat = letterIndex(locator[1], 'R');
    // isDigit also accepts digits of other scripts; the test against '9' shuts them out, so
    // subtracting '0' below gives 0 to 9.
    if (fieldLon < 0 || fieldLat < 0 || !locator[2].isDigit() || !locator[3].isDigit() ||
        locator[2].unicode() > '9' || locator[3].unicode() > '9')
        return std::nullopt;
    // Field: 20 by 10 degrees; square: 2 by 1 degree; subsquare: 5 by 2.5 minutes.
    double lon = -180 + fieldLon * 20 + (locator[2].unicode() - '0') * 2;
    // JO01: J is 9 and O is 14, so lon = -180 + 180 + 0 and lat = -90 + 140 + 1, the south-west
    // corner at 51 N 0 E.
    double lat = -90 + fieldLat * 10 + (locator[3].unicode() - '0');
    if (locator.size() == 4)
        return GeoPoint{lat + 0.5, lon + 1};
    const int subLon = letterIndex(locator[4], 'X');
    const int subLat = letterIndex(locator[5], 'X');
    if (subLon < 0 || subLat < 0)
        return std::nullopt;
    lon += subLon * (2.0 / 24);
    lat += subLat * (1.0 / 24);
    // Half a subsquare more gives the centre: io91wm starts from 51, -2, adds 0.5 and 1.8333, and
    // ends near 51.5208, -0.125.
    return GeoPoint{lat + 0.5 / 24, lon + 1.0 / 24};
}

double greatCircleKm(GeoPoint from, GeoPoint to)
{
    return EarthRadiusKm * centralAngle(from, to);
}

double initialBearing(GeoPoint from, GeoPoint to)
{
    const double lat1 = qDegreesToRadians(from.lat);
    const double lat2 = qDegreesToRadians(to.lat);
    // No wrapping at the date line: only the sine and cosine of the difference are used, and they
    // repeat every 360 degrees.
    const double dLon = qDegreesToRadians(to.lon - from.lon);
    const double y = std::sin(dLon) * std::cos(lat2);
    const double x =
        std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(dLon);
    const double degrees = qRadiansToDegrees(std::atan2(y, x));
    return degrees < 0 ? degrees + 360 : degrees;
}

QVector<UnitVector> greatCircleVectors(GeoPoint from, GeoPoint to, double stepKm)
{
    const double angle = centralAngle(from, to);
    // stepKm must be above zero. A 1000 km path at 300 km gives ceil(3.33) = 4 segments of 250 km;
    // equal places give one.
    const int segments = std::max(1, int(std::ceil(angle * EarthRadiusKm / stepKm)));
    const UnitVector a = unitVector(from);
    const UnitVector b = unitVector(to);
    QVector<UnitVector> points;
    points.reserve(segments + 1);
    points << a;
    // The unit vector at right angles to `a` in the plane of the path, towards `b`.
    const double along = a.x * b.x + a.y * b.y + a.z * b.z;
    UnitVector u{b.x - along * a.x, b.y - along * a.y, b.z - along * a.z};
    const double length = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    // For equal or opposite places no single plane holds the path, so u has no direction and just
    // the two ends are returned.
    if (length > 1e-12 && segments > 1) {
        u = {u.x / length, u.y / length, u.z / length};
        // cos and sin of k steps by the angle-addition recurrence.
        const double stepCos = std::cos(angle / segments);
        const double stepSin = std::sin(angle / segments);
        double c = 1;
        double s = 0;
        for (int i = 1; i < segments; ++i) {
            const double next = c * stepCos - s * stepSin;
            // s still needs the old c, hence the detour through next.
            s = s * stepCos + c * stepSin;
            c = next;
            points << UnitVector{c * a.x + s * u.x, c * a.y + s * u.y, c * a.z + s * u.z};
        }
    }
    points << b;
    return points;
}

QVector<GeoPoint> greatCirclePoints(GeoPoint from, GeoPoint to, double stepKm)
{
    const QVector<UnitVector> vectors = greatCircleVectors(from, to, stepKm);
    QVector<GeoPoint> points;
    points.reserve(vectors.size());
    // The ends are the caller's own values, free of the rounding of a trip through vectors.
    points << from;
    for (qsizetype i = 1; i + 1 < vectors.size(); ++i)
        points << geoPoint(vectors[i]);
    points << to;
    return points;
}

} // namespace spotmira
