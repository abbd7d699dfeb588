#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace spotmira {

class FilterColumn;
class SpotGrid;

// The controls outside the grid that each layout shows or hides.
struct LayoutControls {
    FilterColumn *filters = nullptr;
    QWidget *noSpotsLabel = nullptr;
    QWidget *exclusionField = nullptr;
};

// One spot per row, 14 columns; column 12 holds the row tag and is shown only with
// `diagnosticColumn`, column 13 ("Source") where the spot came from. `myCallBand` hides the filters
// that the user's own spots ignore.
void setUpSingleBandLayout(SpotGrid &grid, const LayoutControls &controls, bool hideTxMi,
                           bool diagnosticColumn, bool myCallBand);

// The captions of the all-bands columns, by band index (`BandIndex`).
QStringList allBandsCaptions();

// One column of calls per band, 17 columns.
void setUpAllBandsLayout(SpotGrid &grid, const LayoutControls &controls);

// A column's width in pixels: the designed width scaled by the grid's font, and at least
// its caption's; 0 and 1 (hidden, squeezed) stay as they are.
int columnPixels(const SpotGrid &grid, int designWidth, const QString &caption);

// Widths of the power and miles columns with "Hide TX/Mi" ticked or not.
void applyHideTxMi(SpotGrid &grid, bool hide);

} // namespace spotmira
