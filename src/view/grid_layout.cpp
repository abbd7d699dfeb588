/*
 * Switches the spot grid between one row per spot and one column per band, and shows the controls
 * that belong to each form. Both set-up functions size the grid to its heading row, switch the
 * controls, then set widths and captions, so spot rows have to be filled in afterwards. Design
 * widths pass through columnPixels, which fits them to the grid's font. Both need all the pointers
 * in LayoutControls set, as they are used without a null check.
 */
#include "view/grid_layout.h"

#include "spots/band_table.h"
#include "view/controls.h"
#include "view/filter_column.h"
#include "view/spot_grid.h"
#include "view/spot_grid_model.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include <QFontMetrics>

#include <algorithm>
#include <array>
#include <cmath>

namespace spotmira {

namespace {

// The caption is read as Latin-1, and the width is a design width, not pixels.
struct Column {
    const char *caption;
    int width;
};

// The index in this table is the grid's column number. applyHideTxMi picks columns by number, so
// moving an entry means changing its list too.
constexpr std::array<Column, 12> SingleBandColumns = {{
    {"UTC Date", 110},
    {"Reported", 80},
    {"Freq", 80},
    {"SNR", 40},
    {"Drift", 30},
    {"Grid", 60},
    {"dBm", 40},
    {"Watts", 50},
    {"Reporter", 80},
    {"RGrid", 60},
    {"KM", 40},
    {"Miles", 40},
}};

// Follows directly on the table's columns 0 to 11, so a new entry there would collide with it.
constexpr int TagColumn = 12;
// Where each spot came from: WSPRnet, wspr.live, or the user's receiver or feed.
constexpr int SourceColumn = 13;
constexpr int SourceColumnWidth = 60;
constexpr int AllBandsColumnWidth = 52;

void setVisible(std::initializer_list<QWidget *> widgets, bool visible)
{
    for (QWidget *widget : widgets)
        widget->setVisible(visible);
}

// Shows the controls of the single-band layout, or those of the all-bands layout.
void showLayoutControls(const LayoutControls &c, bool singleBand)
{
    FilterColumn &f = *c.filters;
    // The two groups are exact opposites. The distance controls are in neither, because their
    // visibility depends on the band.
    setVisible({f.spotsBetweenLabel, f.firstSpotTimeBox, f.lastSpotTimeBox, f.linesLabel,
                f.allBandsRowCount},
               !singleBand);
    setVisible(
        {f.timeBox,        f.elapsedTimeSlider, f.elapsedTimeBox, f.entriesBox,     f.linesSlider,
         f.linesBox,       f.snrAlertBox,       f.snrSlider,      f.snrBox,         f.snrUnitLabel,
         f.sortByKmBox,    f.historicalBox,     f.hideTxMiBox,    f.alertsBox,      f.farAlertLabel,
         f.farAlertSlider, f.farAlertBox,       f.farBox,         f.farAllBandsBox, c.noSpotsLabel,
         c.exclusionField},
        singleBand);
}

} // namespace

int columnPixels(const SpotGrid &grid, int designWidth, const QString &caption)
{
    // Scaling 1 or widening it to its caption would bring a squeezed column back into view.
    if (designWidth <= 1)
        return designWidth;
    QFont bold = grid.font();
    bold.setBold(true);
    // The heading row is painted bold, without margins.
    const int captionWidth = QFontMetrics(bold).horizontalAdvance(caption) + 4;
    // With a font scale of 1.5, a design width of 40 gives 60 pixels; if the caption needs 65, the
    // column gets 65.
    return std::max(int(std::lround(designWidth * controls::fontScale(grid.font()).width())),
                    captionWidth);
}

// Columns 6, 7 and 11 are dBm, Watts and Miles. Showing them again works the width out from the
// table, so no earlier width has to be remembered and repeated calls do no harm.
void applyHideTxMi(SpotGrid &grid, bool hide)
{
    for (const int column : {6, 7, 11})
        grid.setColumnWidth(column,
                            hide ? 1
                                 : columnPixels(grid, SingleBandColumns[column].width,
                                                QLatin1String(SingleBandColumns[column].caption)));
}

void setUpSingleBandLayout(SpotGrid &grid, const LayoutControls &controls, bool hideTxMi,
                           bool diagnosticColumn, bool myCallBand)
{
    SpotGridModel &cells = *grid.cells();
    cells.setSize(SourceColumn + 1, 1);
    showLayoutControls(controls, true);
    for (int column = 0; column < int(SingleBandColumns.size()); ++column)
        grid.setColumnWidth(column, columnPixels(grid, SingleBandColumns[column].width,
                                                 QLatin1String(SingleBandColumns[column].caption)));
    grid.setColumnWidth(TagColumn, diagnosticColumn ? columnPixels(grid, 100, {}) : 0);
    const QString source = QStringLiteral("Source");
    grid.setColumnWidth(SourceColumn, columnPixels(grid, SourceColumnWidth, source));
    // Must follow the loop above, which gives these columns their full width again.
    applyHideTxMi(grid, hideTxMi);
    for (int column = 0; column < int(SingleBandColumns.size()); ++column)
        cells.setCell(column, 0, QLatin1String(SingleBandColumns[column].caption));
    cells.setCell(SourceColumn, 0, source);

    // Comes after showLayoutControls, which has just shown these controls. "Historical", "Hide
    // TX/Mi", the no-spots label and the exclusion field stay visible.
    if (myCallBand) {
        FilterColumn &f = *controls.filters;
        setVisible({f.farAlertLabel, f.farAlertSlider, f.farAlertBox, f.timeBox,
                    f.elapsedTimeSlider, f.elapsedTimeBox, f.entriesBox, f.linesSlider, f.linesBox,
                    f.snrAlertBox, f.snrSlider, f.snrBox, f.snrUnitLabel, f.sortByKmBox,
                    f.alertsBox, f.farBox, f.farAllBandsBox},
                   false);
    }
}

QStringList allBandsCaptions()
{
    static const QStringList Captions = BandTable::allBandsCaptions();
    return Captions;
}

void setUpAllBandsLayout(SpotGrid &grid, const LayoutControls &controls)
{
    SpotGridModel &cells = *grid.cells();
    const QStringList captions = allBandsCaptions();
    // The number of captions decides the number of columns, and a caption's position is its band
    // index.
    cells.setSize(int(captions.size()), 1);
    showLayoutControls(controls, false);
    for (int column = 0; column < int(captions.size()); ++column) {
        grid.setColumnWidth(column, columnPixels(grid, AllBandsColumnWidth, captions.at(column)));
        cells.setCell(column, 0, captions.at(column));
    }
}

} // namespace spotmira
