/*
 * Projects places on the globe to frame units and builds the lines and areas drawn there, for a
 * flat world map and an azimuthal equidistant one. The constructor fixes the kind, the centre and
 * the directions at the centre, and the other methods only read them. polyline() and area() work
 * point by point and use joins() or unrolled longitudes where the map tears. fit() gives the
 * transform that takes the frame units to a target rectangle.
 */
#include "map/map_projection.h"

#include <QtMath>

#include <cmath>

namespace spotmira {

MapProjection::MapProjection(Kind kind, GeoPoint centre)
    : m_kind(kind), m_centre(centre), m_centreVector(unitVector(centre))
{
    const double lat = qDegreesToRadians(centre.lat);
    const double lon = qDegreesToRadians(centre.lon);
    m_east = {-std::sin(lon), std::cos(lon), 0};
    m_north = {-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon), std::cos(lat)};
}

QRectF MapProjection::frame() const
{
    return m_kind == Kind::World ? QRectF(-1, -0.5, 2, 1) : QRectF(-1, -1, 2, 2);
}

double MapProjection::unitsPerKm()
{
    // Half the way round the earth, about 20015 km, is the disc's radius of 1, so 2000 km is about
    // 0.1.
    return 1.0 / (M_PI * EarthRadiusKm);
}

QPointF MapProjection::forward(GeoPoint point) const
{
    if (m_kind == Kind::World)
        return {point.lon / 180.0, -point.lat / 180.0};
    return forward(unitVector(point));
}

QPointF MapProjection::forward(const UnitVector &v) const
{
    if (m_kind == Kind::World)
        return forward(geoPoint(v));
    const auto dot = [&v](const UnitVector &w) { return v.x * w.x + v.y * w.y + v.z * w.z; };
    const double east = dot(m_east);
    const double north = dot(m_north);
    // Both parts lie within [-1, 1]: their plain root neither overflows nor underflows
    // where it matters, and costs a fraction of std::hypot's.
    const double sideways = std::sqrt(east * east + north * north);
    // Handled apart because the direction below divides by sideways. The antipode is the whole
    // rim, and the lowest point of the disc stands for it.
    if (sideways < 1e-12) // the centre itself, or its antipode
        return dot(m_centreVector) > 0 ? QPointF(0, 0) : QPointF(0, 1);
    // The angle over pi: a place 90 degrees due east of the centre has sideways 1 and dot 0, so
    // radius 0.5 and the point (0.5, 0).
    const double radius = std::atan2(sideways, dot(m_centreVector)) / M_PI;
    return {radius * east / sideways, -radius * north / sideways};
}

bool MapProjection::joins(QPointF a, QPointF b) const
{
    // From 179 E to 179 W x jumps from 0.994 to -0.994, nearly the full width of 2.
    if (m_kind == Kind::World)
        return std::abs(a.x() - b.x()) <= 1;
    // Near the antipode a short step on the globe jumps across the disc.
    const QPointF d = a - b;
    return d.x() * d.x() + d.y() * d.y() <= 0.25;
}

QPainterPath MapProjection::polyline(const QVector<GeoPoint> &points) const
{
    QPainterPath path;
    QPointF previous;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QPointF p = forward(points[i]);
        if (i == 0 || !joins(previous, p))
            path.moveTo(p);
        else
            path.lineTo(p);
        previous = p;
    }
    return path;
}

QPainterPath MapProjection::area(const QVector<GeoPoint> &ring) const
{
    QPainterPath path;
    if (ring.size() < 3)
        return path;
    if (m_kind == Kind::Azimuthal) {
        QPolygonF polygon;
        polygon.reserve(ring.size());
        for (const GeoPoint &point : ring) {
            const QPointF p = forward(point);
            // One torn edge gives up the whole ring: an edge across the disc would fill the wrong
            // part of it.
            if (!polygon.isEmpty() && !joins(polygon.last(), p))
                return {};
            polygon << p;
        }
        path.addPolygon(polygon);
        path.closeSubpath();
        return path;
    }

    // The world map: longitudes made continuous across the date line; a ring that goes
    // once round the globe (Antarctica) is closed along the pole.
    QPolygonF polygon;
    polygon.reserve(ring.size() + 2);
    double lon = ring.first().lon;
    double latSum = 0;
    for (qsizetype i = 0; i < ring.size(); ++i) {
        if (i > 0) {
            // From 179 to -179 the raw step is -358; corrected to 2, it takes lon on to 181.
            double step = ring[i].lon - ring[i - 1].lon;
            if (step > 180)
                step -= 360;
            else if (step < -180)
                step += 360;
            lon += step;
        }
        latSum += ring[i].lat;
        polygon << QPointF(lon / 180.0, -ring[i].lat / 180.0);
    }
    const double turn = lon - ring.first().lon;
    // A ring that comes back to its start has a turn near 0, one round the globe near 360 either
    // way. The sign of the latitude sum picks the pole.
    if (std::abs(turn) > 180) {
        const double poleY = latSum < 0 ? 0.5 : -0.5;
        polygon << QPointF(polygon.last().x(), poleY) << QPointF(polygon.first().x(), poleY);
    }
    const QRectF bounds = polygon.boundingRect();
    // A ring from 170 to 190 degrees reaches x 1.056; its copy shifted by -2 shows the part beyond
    // the date line at the left edge.
    for (const double shift : {-2.0, 0.0, 2.0}) {
        if (bounds.right() + shift < -1 || bounds.left() + shift > 1)
            continue;
        path.addPolygon(polygon.translated(shift, 0));
        path.closeSubpath();
    }
    return path;
}

QTransform MapProjection::fit(const QRectF &target) const
{
    const QRectF f = frame();
    const double scale = std::min(target.width() / f.width(), target.height() / f.height());
    QTransform transform;
    // QTransform puts each new step before the earlier ones, so a point is first moved by the
    // frame's centre, then scaled, then moved to the target's centre.
    transform.translate(target.center().x(), target.center().y());
    transform.scale(scale, scale);
    transform.translate(-f.center().x(), -f.center().y());
    return transform;
}

} // namespace spotmira
