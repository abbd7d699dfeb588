#include "view/cell_style.h"

#include <QStringList>

namespace spotmira {

namespace {

const QColor OwnCallRed(255, 0, 0);

// "bold Red on CustomLtRed" from a font setting and a background name.
QString look(const ColourScheme &scheme, ColourScheme::Font font, const QString &background)
{
    return (scheme.bold[font] ? QStringLiteral("bold ") : QString()) + scheme.fontColour[font] +
           QStringLiteral(" on ") + background;
}

} // namespace

CellStyle cellStyle(const CellContext &cell, const ColourScheme &scheme)
{
    // A row shows one mark of the refresh's: an alert, else a far spot, else one's own call,
    // else the strongest of the distance and signal marks; one's own call shows beside an
    // alert or far mark too.
    const AlertFlags &f = cell.flags;
    const bool dataRow = cell.row >= 1;
    const bool alert = dataRow && f.alert;
    const bool far = dataRow && !f.alert && f.far;
    const bool ownCall = dataRow && f.ownCall;
    const bool plain = dataRow && !f.alert && !f.far && !f.ownCall;
    const bool between = plain && f.betweenDistances;
    const bool beyond = plain && !f.betweenDistances && f.beyondMinimum;
    const bool highSignal = plain && !f.betweenDistances && !f.beyondMinimum && f.highSignal;

    CellStyle style;
    style.text = QColor(Qt::black);
    style.background = ColourOfName(cell.row % 2 == 1 ? scheme.oddLines : scheme.evenLines);
    style.bold = scheme.bold[ColourScheme::Normal];
    if (cell.row == 0) {
        style.background = QColor(192, 220, 192);
        style.bold = true;
    }

    if (isRecordingBand(cell.bandText) && cell.singleBandLayout && cell.row >= 1) {
        const auto font = [&style, &scheme](ColourScheme::Font f) {
            style.bold = scheme.bold[f];
            style.text = ColourOfName(scheme.fontColour[f]);
        };
        font(ColourScheme::Normal);
        if (beyond)
            font(ColourScheme::BeyondDistance);
        if (highSignal)
            font(ColourScheme::AboveThreshold);
        if (between)
            font(ColourScheme::BetweenDistances);
        if (ownCall) {
            style.bold = true;
            style.text = OwnCallRed;
            style.background = QColor(Qt::white);
        }
        if (alert) {
            font(ColourScheme::Alert);
            style.background = ColourOfName(scheme.highlightLines);
            // One's own call stays red on an alert row: both show.
            if (ownCall) {
                style.bold = true;
                style.text = OwnCallRed;
            }
        }
    }
    // A far spot is marked on every band: the far tag is one of a kind, so no other colour
    // of the row is lost; one's own call stays red on it.
    if (cell.singleBandLayout && far) {
        style.bold = true;
        style.text = ownCall ? OwnCallRed : QColor(Qt::black);
        style.background = QColor(0, 255, 0);
    }

    style.recordRow = cell.singleBandLayout && cell.row >= 1 &&
                      recordsAlert(cell.bandText, cell.flags, cell.farTicked, cell.farAllBands);

    if (cell.findActive && cell.row == cell.findRow && cell.column == cell.findColumn)
        style.background = QColor(255, 0, 255);
    return style;
}

} // namespace spotmira

namespace spotmira {

QString colourLegend(const ColourScheme &scheme)
{
    const QString lines = scheme.oddLines + QLatin1Char('/') + scheme.evenLines;
    QStringList legend{
        QStringLiteral("Row colours on the bands 6, 4, 2 and 432 m (the colours chosen in "
                       "Setup):"),
        look(scheme, ColourScheme::Alert, scheme.highlightLines) +
            QStringLiteral(": alert (VHF distance mode: between the distances and above the "
                           "SNR)"),
        look(scheme, ColourScheme::BetweenDistances, lines) +
            QStringLiteral(": between Min KM and Max KM"),
        look(scheme, ColourScheme::AboveThreshold, lines) +
            QStringLiteral(": SNR above the threshold (SNR alert)"),
        look(scheme, ColourScheme::BeyondDistance, lines) +
            QStringLiteral(": beyond Min KM, not between Min KM and Max KM"),
        QStringLiteral("bold Black on Lime: far spot (beyond Far Alert K), on every band"),
        QStringLiteral("bold Red on White: your own call; red text on an alert or far row: "
                       "that alert is of your own call"),
        look(scheme, ColourScheme::Normal, lines) +
            QStringLiteral(": other spots, odd and even rows"),
        QStringLiteral("Fuchsia: the cell found by Find; a frame: the selected row"),
        QStringLiteral("Other bands: far spots as above, other rows in the line colours; "
                       "All: the line colours only")};
    return legend.join(QLatin1Char('\n'));
}

} // namespace spotmira
