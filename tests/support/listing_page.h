#pragma once

// Builds WSPRnet-style spot listing pages for tests and the stand-in server.
#include <QString>
#include <QStringList>

namespace spotmira::testing {

struct ListingRow {
    QString cells[12];
};

// One table row on one line, each cell framed by two "&nbsp;" entities.
inline QString listingRowLine(const QStringList &cells, bool withRowEnd = true)
{
    QString line = QStringLiteral("<tr id=\"evenrow\">");
    for (const QString &cell : cells)
        line += QStringLiteral("<td align=\"left\">&nbsp;") + cell + QStringLiteral("&nbsp;</td>");
    if (withRowEnd)
        line += QStringLiteral("</tr>");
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
            QStringLiteral("37"),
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
         << QStringLiteral("<tr><th colspan=\"12\">Spots</th></tr>") << QStringLiteral("<tr>")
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
