#pragma once

#include "map/geo.h"

#include <QByteArray>
#include <QVector>

namespace spotmira {

using GeoRing = QVector<GeoPoint>;

// The rings of an outline file as tools/land_outline.py writes it; empty when the data is
// not such a file.
QVector<GeoRing> parseLandOutline(const QByteArray &data);

// Natural Earth's 1:110m land, built into the program; read once.
const QVector<GeoRing> &landRings();

} // namespace spotmira
