#include "view/cell_style.h"

namespace spotmira {

bool isRecordingBand(const QString &bandText)
{
    // The band text is looked for inside this text, as it always was.
    return QStringLiteral("6 4 2 432").contains(bandText);
}

bool recordsAlert(const QString &bandText, const QString &rowTag, bool farTicked, bool farAllBands)
{
    if (farTicked && rowTag.contains(QLatin1String("ld")))
        return farAllBands || isRecordingBand(bandText);
    return isRecordingBand(bandText) && rowTag.contains(QLatin1String("al"));
}

CellStyle cellStyle(const CellContext &cell, const ColourScheme &scheme)
{
    const auto has = [&cell](const char *tag) {
        return cell.row >= 1 && cell.rowTag.contains(QLatin1String(tag));
    };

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
        if (has("md"))
            font(ColourScheme::BeyondDistance);
        if (has("sh"))
            font(ColourScheme::AboveThreshold);
        if (has("bd"))
            font(ColourScheme::BetweenDistances);
        if (has("mc")) {
            style.bold = true;
            style.text = QColor(255, 0, 0);
            style.background = QColor(Qt::white);
        }
        if (has("al")) {
            font(ColourScheme::Alert);
            style.background = ColourOfName(scheme.highlightLines);
        }
    }
    // A far spot is marked on every band: the far tag is one of a kind, so no other colour
    // of the row is lost.
    if (cell.singleBandLayout && has("ld")) {
        style.bold = true;
        style.text = QColor(Qt::black);
        style.background = QColor(0, 255, 0);
    }

    style.recordRow = cell.singleBandLayout && cell.row >= 1 &&
                      recordsAlert(cell.bandText, cell.rowTag, cell.farTicked, cell.farAllBands);

    if (cell.findActive && cell.row == cell.findRow && cell.column == cell.findColumn)
        style.background = QColor(255, 0, 255);
    return style;
}

} // namespace spotmira
