#pragma once

// Builds spot listing pages for tests in the form of WSPRnet's live page: rows of 14 cells
// (the 12 spot cells, the mode and the version, the version only padding), each cell
// framed by "&nbsp;", a positive SNR and power with "+" (see tools/wsprnet_standin.py).
#include <QString>
#include <QStringList>

namespace spotmira::testing {

// Two rows of the live page as a public test suite kept them, one per line (attributes of
// the cells left out there, as here).
inline const QStringList RealListingRows = {
    QStringLiteral("<tr><td>&nbsp;2026-10-14 12:52&nbsp;</td><td>&nbsp;DL2NL&nbsp;</td>"
                   "<td>&nbsp;10.140193&nbsp;</td><td>&nbsp;+1&nbsp;</td><td>&nbsp;0&nbsp;</td>"
                   "<td>&nbsp;JO31&nbsp;</td><td>&nbsp;+23&nbsp;</td><td>&nbsp;0.200&nbsp;</td>"
                   "<td>&nbsp;DL2NL/1&nbsp;</td><td>&nbsp;JO31&nbsp;</td><td>&nbsp;0&nbsp;</td>"
                   "<td>&nbsp;0&nbsp;</td><td>&nbsp;WSPR-2&nbsp;</td><td>&nbsp;&nbsp;</td></tr>"),
    QStringLiteral(
        "<tr><td>&nbsp;2026-10-14 12:52&nbsp;</td><td>&nbsp;EA8BFK&nbsp;</td>"
        "<td>&nbsp;14.095600&nbsp;</td><td>&nbsp;-22&nbsp;</td><td>&nbsp;0&nbsp;</td>"
        "<td>&nbsp;IL38&nbsp;</td><td>&nbsp;+37&nbsp;</td><td>&nbsp;5.000&nbsp;</td>"
        "<td>&nbsp;K1JT&nbsp;</td><td>&nbsp;FN20&nbsp;</td><td>&nbsp;5420&nbsp;</td>"
        "<td>&nbsp;3368&nbsp;</td><td>&nbsp;WSPR-2&nbsp;</td><td>&nbsp;&nbsp;</td></tr>"),
};

// The mode the live page shows for a two-minute WSPR spot.
inline const QString ListingMode = QStringLiteral("WSPR-2");

// One table row on one line, each cell framed by two "&nbsp;" entities. Twelve cells (the
// spot's) get the live page's two more: the mode and an empty version, only padding; with
// `oldForm` they stay twelve, as older pages listed them.
inline QString listingRowLine(const QStringList &cells, bool withRowEnd = true,
                              bool oldForm = false)
{
    QStringList all = cells;
    if (all.size() == 12 && !oldForm)
        all << ListingMode << QString();
    QString line = QStringLiteral("<tr id=\"evenrow\">");
    for (const QString &cell : all)
        line += QStringLiteral("<td align=\"left\">&nbsp;") + cell + QStringLiteral("&nbsp;</td>");
    if (withRowEnd)
        line += QStringLiteral("</tr>");
    return line;
}

// The spot line the listing parser makes of a row of listingRowLine(cells): each non-empty
// cell followed by ",", the mode after the twelve.
inline QString listedSpotLine(const QStringList &cells, bool oldForm = false)
{
    QString line;
    for (const QString &cell : cells) {
        if (!cell.isEmpty())
            line += cell + QLatin1Char(',');
    }
    if (cells.size() == 12 && !oldForm)
        line += ListingMode + QLatin1Char(',');
    return line;
}

inline QStringList sampleCells(int n)
{
    return {QStringLiteral("2026-12-15 10:%1").arg(n % 60, 2, 10, QLatin1Char('0')),
            QStringLiteral("Q%1ABC").arg(n % 10),
            QStringLiteral("14.097%1").arg(n % 10, 3, 10, QLatin1Char('0')),
            QString::number(-(n % 30)),
            QStringLiteral("0"),
            QStringLiteral("AB12"),
            QStringLiteral("+37"),
            QStringLiteral("5.012"),
            QStringLiteral("Q%1XYZ").arg(n % 7),
            QStringLiteral("CD34"),
            QString::number(1000 + n),
            QString::number(621 + n)};
}

// A whole listing page: head, the table's title row, the header row with its sort links,
// the given row lines and the end of the table, padded to `minimumLines`.
inline QStringList listingPage(const QStringList &rowLines, int minimumLines = 150)
{
    QStringList page = {QStringLiteral("<!DOCTYPE html>"), QStringLiteral("<html><head>"),
                        QStringLiteral("<title>Spot database</title>"),
                        QStringLiteral("</head><body>")};
    while (page.size() < 60)
        page << QStringLiteral("<div class=\"menu\">&nbsp;</div>");
    page << QStringLiteral("<table style=\"font-family: monospace; font-size: 1em\">")
         << QStringLiteral("<tr><th colspan=\"14\">Spots</th></tr>") << QStringLiteral("<tr>")
         << QStringLiteral(" <th><a href=\"olddb?sort=date\">Date</a></th><th>Call</th>")
         << QStringLiteral("</tr>");
    page << rowLines;
    page << QStringLiteral("</table>");
    while (page.size() < minimumLines)
        page << QStringLiteral("<p>&nbsp;</p>");
    page << QStringLiteral("</body></html>");
    return page;
}

} // namespace spotmira::testing
