#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

namespace spotmira {

// The colour of a colour name: the last row of the colour table whose name begins the
// given name (letter case counts). A name that matches no row paints silver.
QColor ColourOfName(const QString &name);

// The selector item lists: font colours, odd and even line backgrounds, alert lines.
QStringList fontColourNames();
QStringList lineBackgroundNames();
QStringList highlightBackgroundNames();

// The grid's colour and font settings, held by name.
struct ColourScheme {
    enum Font { Normal, Alert, BetweenDistances, AboveThreshold, BeyondDistance, FontCount };

    QString fontColour[FontCount] = {QStringLiteral("Black"), QStringLiteral("Red"),
                                     QStringLiteral("Blue"), QStringLiteral("Green"),
                                     QStringLiteral("Lime")};
    bool bold[FontCount] = {false, true, true, true, false};
    QString oddLines = QStringLiteral("CustomLtBlue");
    QString evenLines = QStringLiteral("CustomLtYellow");
    QString highlightLines = QStringLiteral("CustomLtRed");
};

} // namespace spotmira
