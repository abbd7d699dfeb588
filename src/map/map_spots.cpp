/*
 * Turns what the main window holds into the paths the map draws. The single-band view reads the
 * grid's own rows, so each spot knows its row at once; the all-bands view reads the fetched spot
 * lines and then searches the grid for the call. Either way a spot needs two valid locators, and
 * one without them is counted but not drawn. The user's own place is looked up in the fetched
 * lines, whichever view is showing.
 */
#include "map/map_spots.h"

#include "spots/extract_field.h"
#include "view/cell_style.h"
#include "view/refresh_engine.h"

namespace spotmira {

namespace {

// Single-band row cells (fields 1 to 12 counted from 0, then the row tag).
enum Cell {
    Time = 0,
    Reported = 1,
    Snr = 3,
    Grid = 5,
    Reporter = 8,
    ReporterGrid = 9,
    Km = 10,
    Tag = 12
};

// Fills the places; false when either grid is no locator.
bool place(MapSpot &spot)
{
    const auto from = locatorCentre(spot.grid);
    const auto to = locatorCentre(spot.reporterGrid);
    if (!from || !to)
        return false;
    spot.from = *from;
    spot.to = *to;
    return true;
}

// The grid's colours for a row it marks as an alert (the alert and far tags), when the grid
// shows that row in other colours than a plain one.
void takeAlertColours(MapSpot &spot, const MapInput &input, int row, const QString &tag)
{
    if (!tag.contains(QLatin1String("al")) && !tag.contains(QLatin1String("ld")))
        return;
    CellContext cell;
    cell.row = row;
    cell.column = Reported;
    cell.rowTag = tag;
    cell.bandText = input.bandText;
    cell.singleBandLayout = true;
    cell.farTicked = input.farTicked;
    const CellStyle style = cellStyle(cell, input.colours);
    // The same cell is styled again without its tag, so the comparison shows what the tag alone
    // changes. When that is nothing, both colours stay invalid and the spot counts as a plain one.
    cell.rowTag.clear();
    const CellStyle plain = cellStyle(cell, input.colours);
    if (style.text == plain.text && style.background == plain.background)
        return;
    spot.alertText = style.text;
    spot.alertBackground = style.background;
}

MapSpots singleBandSpots(const MapInput &input)
{
    MapSpots result;
    for (int i = 0; i < input.gridRows.size(); ++i) {
        const QStringList &cells = input.gridRows[i];
        // A row needs at least 11 cells to reach Km. The tag, cell 12, may still be absent, which
        // is why it is read with value(): that gives an empty string instead of failing.
        if (cells.size() <= Km)
            continue;
        MapSpot spot;
        spot.time = cells[Time];
        spot.reported = cells[Reported];
        spot.grid = cells[Grid];
        spot.reporter = cells[Reporter];
        spot.reporterGrid = cells[ReporterGrid];
        spot.km = cells[Km].toInt();
        spot.snr = cells[Snr].toInt();
        spot.gridColumn = Reported;
        // Grid row 1 is the first data row, so gridRows[0] becomes row 1.
        spot.gridRow = i + 1;
        if (!place(spot)) {
            ++result.notPlaced;
            continue;
        }
        takeAlertColours(spot, input, spot.gridRow, cells.value(Tag));
        result.spots << spot;
    }
    return result;
}

MapSpots allBandsSpots(const MapInput &input)
{
    MapSpots result;
    for (const QString &line : input.spots) {
        const auto field = [&line](quint8 index) {
            return ExtractField(line, QLatin1Char(','), index).trimmed();
        };
        bool numbers = true;
        bool ok = false;
        const double megahertz = field(SpotField::Frequency).toDouble(&ok);
        numbers = numbers && ok;
        MapSpot spot;
        spot.snr = field(SpotField::Snr).toInt(&ok);
        numbers = numbers && ok;
        spot.km = field(SpotField::Km).toInt(&ok);
        // Each conversion overwrites `ok`: `numbers` keeps the first two results and `ok` holds
        // the one for km. A line failing any of them is skipped without counting as not placed.
        if (!numbers || !ok)
            continue;
        spot.time = field(SpotField::DateTime);
        spot.reported = field(SpotField::Reported);
        spot.grid = field(SpotField::Grid);
        spot.reporter = field(SpotField::Reporter);
        spot.reporterGrid = field(SpotField::ReporterGrid);
        spot.band = BandIndex(megahertz);
        if (!place(spot)) {
            ++result.notPlaced;
            continue;
        }
        // The all-bands grid lists each call once under its band.
        for (int row = 0; row < input.gridRows.size(); ++row) {
            if (input.gridRows[row].value(spot.band) == spot.reported) {
                spot.gridColumn = spot.band;
                spot.gridRow = row + 1;
                break;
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
    for (const QString &line : input.spots) {
        const auto field = [&line](quint8 index) {
            return ExtractField(line, QLatin1Char(','), index).trimmed();
        };
        for (const auto &[call, grid] : {std::pair{SpotField::Reported, SpotField::Grid},
                                         std::pair{SpotField::Reporter, SpotField::ReporterGrid}}) {
            if (field(call).compare(input.callSign, Qt::CaseInsensitive) == 0) {
                // A matching call whose grid is no locator does not end the search; a later line
                // may give a usable one.
                if (const auto place = locatorCentre(field(grid)))
                    return place;
            }
        }
    }
    return std::nullopt;
}

} // namespace spotmira
