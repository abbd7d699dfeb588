#pragma once

#include "map/map_scene.h"
#include "spots/spot_line.h"
#include "view/colour_scheme.h"

#include <QStringList>
#include <QVector>

#include <optional>

namespace spotmira {

// What the map reads from the main window at each refresh.
struct MapInput {
    // The all-bands view: every listed spot, coloured by band.
    bool allBands = false;
    // The grid's data rows (grid row 1 first): single-band rows of 13 cells, or the
    // all-bands columns of calls.
    QVector<QStringList> gridRows;
    // The fetched spot list.
    SpotList spots;
    QString bandText;
    bool farTicked = false;
    ColourScheme colours;
    // The "/mycall" call sign, empty without one.
    QString callSign;
};

struct MapSpots {
    QVector<MapSpot> spots;
    // Spots with a grid that is no locator: drawn nowhere, only counted.
    int notPlaced = 0;
};

MapSpots mapSpots(const MapInput &input);

// The grid of the "/mycall" station as its spots give it; none without such a spot.
std::optional<GeoPoint> ownStationGrid(const MapInput &input);

} // namespace spotmira
