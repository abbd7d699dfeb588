#pragma once

#include "map/map_scene.h"
#include "spots/spot.h"
#include "view/colour_scheme.h"
#include "view/refresh_engine.h"

#include <QVector>

#include <memory>
#include <optional>

namespace spotmira {

// What the map reads from the main window at each refresh: the refresh's own results, shared
// and never changed, so that the map neither reads the grid's texts back nor searches them.
struct MapInput {
    // The all-bands view: every spot of the refresh, coloured by band.
    bool allBands = false;
    // The single-band view's shown rows (grid row 1 first) with their flags and distances.
    std::shared_ptr<const SingleBandRows> singleBand;
    // The all-bands view's spots and the cell that lists each one's call.
    std::shared_ptr<const AllBandsTable::Shown> allBandsShown;
    // The fetched spots.
    Spots spots = std::make_shared<const QList<Spot>>();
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
