#pragma once

#include <QStringView>
#include <QVector>

#include <optional>

namespace spotmira {

// A place on the globe in degrees: latitude north positive, longitude east positive.
struct GeoPoint {
    double lat = 0;
    double lon = 0;

    bool operator==(const GeoPoint &) const = default;
};

// A place as a unit vector from the earth's centre: x towards 0 N 0 E, z towards the north
// pole. Paths are worked out on these, which needs no trigonometry per point.
struct UnitVector {
    double x = 0;
    double y = 0;
    double z = 0;
};
UnitVector unitVector(GeoPoint point);
GeoPoint geoPoint(const UnitVector &vector);

// The mean earth radius the distances use.
inline constexpr double EarthRadiusKm = 6371.0;

// The centre of a Maidenhead locator of 4 or 6 characters, either case ("JO01", "io91wm").
// Anything else is no locator, and has no place.
std::optional<GeoPoint> locatorCentre(QStringView locator);

// Great-circle distance in km on the sphere.
double greatCircleKm(GeoPoint from, GeoPoint to);
// Initial bearing from `from` towards `to`, in degrees clockwise from north, 0 to below 360.
double initialBearing(GeoPoint from, GeoPoint to);

// Points along the great circle from `from` to `to`, both ends included, no further apart
// than about `stepKm`; at least the two ends.
QVector<GeoPoint> greatCirclePoints(GeoPoint from, GeoPoint to, double stepKm);
// The same points as unit vectors.
QVector<UnitVector> greatCircleVectors(GeoPoint from, GeoPoint to, double stepKm);

} // namespace spotmira
