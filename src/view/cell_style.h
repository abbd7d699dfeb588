#pragma once

#include "view/alert_flags.h"
#include "view/colour_scheme.h"

#include <QColor>
#include <QString>

namespace spotmira {

// What the painting of one grid cell depends on.
struct CellContext {
    int row = 0;
    int column = 0;
    // What the refresh decided about a single-band row's spot.
    AlertFlags flags;
    QString bandText;
    // The caption of column 1 reads "Reported".
    bool singleBandLayout = false;
    bool farTicked = false;
    // "Far on all bands": far spots are recorded on every band.
    bool farAllBands = false;
    bool findActive = false;
    int findRow = 0;
    int findColumn = 0;
};

struct CellStyle {
    QColor background;
    QColor text;
    bool bold = false;
    // The row is to be offered for recording into the alert list.
    bool recordRow = false;
};

// Background, font colour and weight of a cell; a pure function of its context.
CellStyle cellStyle(const CellContext &cell, const ColourScheme &scheme);

// What each row colour means, in the colour names of `scheme`, one line per colour: the
// grid's tool tip.
QString colourLegend(const ColourScheme &scheme);

} // namespace spotmira
