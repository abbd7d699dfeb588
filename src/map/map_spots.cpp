/*
 * Turns the results of one refresh into the spots the map draws, and finds the user's own station
 * among the fetched spots. The all-bands and single-band paths both walk their rows in order, copy
 * the texts, turn the two grids into positions and count the spots whose grids give none. A spot
 * that a grid cell shows keeps that cell's column and row, so that a click on its path can lead
 * back to it.
 */
#include "map/map_spots.h"

#include "view/cell_style.h"
#include "view/refresh_engine.h"

namespace spotmira {

namespace {

// The grid's column of the reported call in the single-band layout.
constexpr int ReportedColumn = 1;

// Fills the places; false when either grid is no locator.
bool place(MapSpot &spot)
{
    // Both grids are looked up before anything is written, so a false result leaves the spot's
    // places as they were.
    const auto from = locatorCentre(spot.grid);
    const auto to = locatorCentre(spot.reporterGrid);
    if (!from || !to)
        return false;
    spot.from = *from;
    spot.to = *to;
    return true;
}

// The calls, grids and time of a spot by their meaning.
void takeFields(MapSpot &mapSpot, const Spot &spot)
{
    mapSpot.time = spot.field(SpotField::DateTime).toString();
    mapSpot.reported = spot.txCall().toString();
    mapSpot.grid = spot.txGrid().toString();
    mapSpot.reporter = spot.rxCall().toString();
    mapSpot.reporterGrid = spot.rxGrid().toString();
}

// The grid's colours for a row recorded as an alert or marked far, when the grid shows that
// row in other colours than a plain one.
void takeAlertColours(MapSpot &spot, const MapInput &input, int row, const AlertFlags &flags)
{
    if (!flags.alert && !flags.far)
        return;
    CellContext cell;
    cell.row = row;
    cell.column = ReportedColumn;
    cell.flags = flags;
    cell.bandText = input.bandText;
    cell.singleBandLayout = true;
    cell.farTicked = input.farTicked;
    const CellStyle style = cellStyle(cell, input.colours);
    // The same cell without flags gives the plain look. When both looks agree, the alert colours
    // stay invalid and isAlert() is false.
    cell.flags = {};
    const CellStyle plain = cellStyle(cell, input.colours);
    if (style.text == plain.text && style.background == plain.background)
        return;
    spot.alertText = style.text;
    spot.alertBackground = style.background;
}

MapSpots singleBandSpots(const MapInput &input)
{
    MapSpots result;
    if (!input.singleBand)
        return result;
    const SingleBandRows &rows = *input.singleBand;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Spot &shown = rows.spot(i);
        MapSpot spot;
        takeFields(spot, shown);
        spot.km = rows.distance(i);
        spot.snr = shown.snr().value_or(0);
        spot.gridColumn = ReportedColumn;
        spot.gridRow = int(i) + 1;
        if (!place(spot)) {
            ++result.notPlaced;
            continue;
        }
        takeAlertColours(spot, input, spot.gridRow, rows.flags(i));
        result.spots << spot;
    }
    return result;
}

MapSpots allBandsSpots(const MapInput &input)
{
    MapSpots result;
    const QList<Spot> &spots = input.allBandsShown ? *input.allBandsShown->spots : *input.spots;
    for (qsizetype i = 0; i < spots.size(); ++i) {
        const Spot &shown = spots.at(i);
        const std::optional<double> megahertz = shown.megahertz();
        const std::optional<int> snr = shown.snr();
        const std::optional<int> km = shown.km();
        // Such a spot is left out without adding to notPlaced, which counts bad grids only. The
        // single-band path differs: it keeps a missing SNR as 0.
        if (!megahertz || !snr || !km)
            continue;
        MapSpot spot;
        takeFields(spot, shown);
        spot.snr = *snr;
        spot.km = *km;
        spot.band = BandIndex(*megahertz);
        if (!place(spot)) {
            ++result.notPlaced;
            continue;
        }
        // The all-bands grid lists each call once under its band.
        if (input.allBandsShown) {
            // The places run parallel to the spots, so they are read by i and not by the number of
            // results, which falls behind with each skipped spot.
            const AllBandsTable::Place listed = input.allBandsShown->places.at(size_t(i));
            if (listed.row > 0) {
                spot.gridColumn = listed.column;
                spot.gridRow = listed.row;
            }
        }
        result.spots << spot;
    }
    return result;
}

} // namespace

MapSpots mapSpots(const MapInput &input)
{
    return input.allBands ? allBandsSpots(input) : singleBandSpots(input);
}

std::optional<GeoPoint> ownStationGrid(const MapInput &input)
{
    if (input.callSign.isEmpty())
        return std::nullopt;
    // The first match with a usable grid wins, the transmitting side before the receiving one. A
    // matching call whose grid is no locator does not end the search.
    for (const Spot &spot : *input.spots) {
        for (const auto &[call, grid] :
             {std::pair{spot.txCall(), spot.txGrid()}, std::pair{spot.rxCall(), spot.rxGrid()}}) {
            if (call.compare(input.callSign, Qt::CaseInsensitive) == 0) {
                if (const auto place = locatorCentre(grid.toString()))
                    return place;
            }
        }
    }
    return std::nullopt;
}

} // namespace spotmira
