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

bool isRecordingBand(const QString &bandText)
{
    // The band text is looked for inside this text, as it always was.
    return QStringLiteral("6 4 2 432").contains(bandText);
}

bool recordsAlert(const QString &bandText, const QString &rowTag, bool farTicked)
{
    return isRecordingBand(bandText) && (rowTag.contains(QLatin1String("al")) ||
                                         (farTicked && rowTag.contains(QLatin1String("ld"))));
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
            style.text = OwnCallRed;
            style.background = QColor(Qt::white);
        }
        if (has("ld")) {
            style.bold = true;
            style.text = has("mc") ? OwnCallRed : QColor(Qt::black);
            style.background = QColor(0, 255, 0);
        }
        if (has("al")) {
            font(ColourScheme::Alert);
            style.background = ColourOfName(scheme.highlightLines);
            // One's own call stays red on an alert row: both show.
            if (has("mc")) {
                style.bold = true;
                style.text = OwnCallRed;
            }
        }
    }

    style.recordRow = cell.singleBandLayout && cell.row >= 1 &&
                      recordsAlert(cell.bandText, cell.rowTag, cell.farTicked);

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
        QStringLiteral("bold Black on Lime: far spot (beyond Far Alert K)"),
        QStringLiteral("bold Red on White: your own call; red text on an alert or far row: "
                       "that alert is of your own call"),
        look(scheme, ColourScheme::Normal, lines) +
            QStringLiteral(": other spots, odd and even rows"),
        QStringLiteral("Fuchsia: the cell found by Find; a frame: the selected row"),
        QStringLiteral("Other bands and All: rows in the line colours only")};
    return legend.join(QLatin1Char('\n'));
}

} // namespace spotmira
