#pragma once

#include "map/geo.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QTransform>

namespace spotmira {

// Maps places on the globe into a plane frame whose units are the map's own: the world
// map spans x -1 (180 W) to 1 (180 E) and y -0.5 (north pole) to 0.5; the azimuthal
// equidistant map is the disc of radius 1 (the antipode) round its centre, north up.
class MapProjection {
public:
    enum class Kind { World, Azimuthal };

    static MapProjection world() { return MapProjection(Kind::World, {}); }
    static MapProjection azimuthal(GeoPoint centre)
    {
        return MapProjection(Kind::Azimuthal, centre);
    }

    Kind kind() const { return m_kind; }
    GeoPoint centre() const { return m_centre; }
    QRectF frame() const;
    QPointF forward(GeoPoint point) const;
    QPointF forward(const UnitVector &point) const;
    // Distance in frame units that one km of great circle from the azimuthal centre covers.
    static double unitsPerKm();

    // Whether the straight segment between two projected neighbours stays on the map, or
    // would cut across it where the map tears the globe (the date line, the antipode).
    bool joins(QPointF a, QPointF b) const;
    // A line through the points, broken where the map tears.
    QPainterPath polyline(const QVector<GeoPoint> &points) const;
    // A closed area (a land ring), for odd-even filling; empty when the map cannot draw it.
    QPainterPath area(const QVector<GeoPoint> &ring) const;

    // Fits the frame into `target`, centred and keeping its shape.
    QTransform fit(const QRectF &target) const;

private:
    MapProjection(Kind kind, GeoPoint centre);

    Kind m_kind;
    GeoPoint m_centre;
    // The centre and the east and north directions there, for the azimuthal map.
    UnitVector m_centreVector;
    UnitVector m_east;
    UnitVector m_north;
};

} // namespace spotmira
