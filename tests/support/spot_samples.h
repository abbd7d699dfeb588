#pragma once

// Generated input for the spot path's benchmarks, differential tests and fuzz seeds: listing
// pages shaped as the live WSPRnet page (one row per line, 14 cells per row: the mode and the
// version after the spot's twelve, most versions only padding, a positive SNR and power
// signed), spot lists as the parser gives them, and spots files as the program writes them.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace spotmira::samples {

// Calls in a few thousand spots of a busy band repeat: a few hundred distinct transmitters
// and reporters. With `distinct` every spot has a call of its own.
inline QString reportedCall(int n, bool distinct)
{
    const int k = distinct ? n : (n * 7919) % 400;
    static const char *const Prefixes[] = {"K", "W", "N", "VK", "ZL", "G", "DL", "JA", "F", "EA"};
    return QString::fromLatin1(Prefixes[k % 10]) + QString::number(k / 10 % 10) +
           QChar(u'A' + k / 100 % 26) + QChar(u'A' + k / 2600 % 26) + QChar(u'A' + k / 67600 % 26);
}

inline QString reporterCall(int n)
{
    const int k = (n * 104729) % 600;
    return QStringLiteral("R%1X%2").arg(k % 10).arg(QChar(u'A' + k / 10 % 26)) +
           QChar(u'A' + k / 260 % 26);
}

inline QString frequency(int n)
{
    static const char *const Dials[] = {"1.8366",  "3.5686",  "7.0386",  "10.1387", "14.0956",
                                        "18.1046", "21.0946", "28.1246", "50.293",  "144.489"};
    return QString::fromLatin1(Dials[n % 10]) + QString::number(100 + n % 100);
}

// A number as the live listing writes an SNR or a power: "+" above zero.
inline QString signedText(int value)
{
    return value > 0 ? QLatin1Char('+') + QString::number(value) : QString::number(value);
}

// The 14 cell texts of spot `n`; times fall back one minute every 50 spots from `newest`. An
// empty text is a cell of only padding.
inline QStringList spotCells(int n, bool distinct, int newestMinute = 24 * 60 - 1)
{
    const int minute = (newestMinute - n / 50 + 100 * 24 * 60) % (24 * 60);
    return {QStringLiteral("2026-12-15 %1:%2")
                .arg(minute / 60, 2, 10, QLatin1Char('0'))
                .arg(minute % 60, 2, 10, QLatin1Char('0')),
            reportedCall(n, distinct),
            frequency(n),
            signedText(-(n % 31) + 3),
            QString::number(n % 3 - 1),
            QStringLiteral("FN%1").arg(n % 100, 2, 10, QLatin1Char('0')),
            signedText(23 + n % 4 * 10),
            n % 4 == 0 ? QStringLiteral("0.2") : QStringLiteral("5.012"),
            reporterCall(n),
            QStringLiteral("EM%1").arg(n % 90 + 10),
            QString::number(n * 37 % 19000),
            QString::number(n * 37 % 19000 * 5 / 8),
            QStringLiteral("WSPR-2"),
            n % 5 == 0 ? QStringLiteral("2.6.1") : QString()};
}

// A spot line as the parser gives it: every cell that is not only padding followed by ",".
inline QString spotLine(const QStringList &cells)
{
    QString line;
    for (const QString &cell : cells) {
        if (!cell.isEmpty())
            line += cell + QLatin1Char(',');
    }
    return line;
}

inline QStringList spotList(int spots, bool distinct)
{
    QStringList list;
    list.reserve(spots);
    for (int n = 0; n < spots; ++n)
        list << spotLine(spotCells(n, distinct));
    return list;
}

// One table row of the listing on one line, each cell framed by "&nbsp;".
inline QString listingRow(const QStringList &cells, bool odd)
{
    QString line =
        odd ? QStringLiteral("<tr id=\"oddrow\">") : QStringLiteral("<tr id=\"evenrow\">");
    for (qsizetype i = 0; i < cells.size(); ++i) {
        line += i == 1 || i == 8 ? QStringLiteral("<td align=\"left\">&nbsp;")
                                 : QStringLiteral("<td align=\"right\">&nbsp;");
        line += cells.at(i) + QStringLiteral("&nbsp;</td>");
    }
    return line + QStringLiteral("</tr>");
}

// A whole listing page: head and menu, the table's title and header rows, `rows` spot rows
// and the page's end, lines ended by `lineEnd`.
inline QByteArray listingPage(int rows, bool distinct = false, const char *lineEnd = "\n")
{
    QStringList page = {QStringLiteral("<!DOCTYPE html>"), QStringLiteral("<html><head>"),
                        QStringLiteral("<title>WSPRnet spot database</title>"),
                        QStringLiteral("</head><body>")};
    while (page.size() < 90)
        page << QStringLiteral("<div class=\"menu\"><a href=\"/drupal/\">Home</a>&nbsp;</div>");
    page << QStringLiteral("<table style=\"font-family: monospace; font-size: 1em\">")
         << QStringLiteral("<tr><th colspan=\"14\">Spots</th></tr>") << QStringLiteral("<tr>")
         << QStringLiteral(" <th><a href=\"olddb?sort=date\">Date</a></th><th>&nbsp;Call&nbsp;</th>"
                           "<th>&nbsp;MHz&nbsp;</th><th>&nbsp;SNR&nbsp;</th>")
         << QStringLiteral("</tr>");
    for (int n = 0; n < rows; ++n)
        page << listingRow(spotCells(n, distinct), n % 2 == 1);
    page << QStringLiteral("</table>");
    while (page.size() < rows + 160)
        page << QStringLiteral("<p>&nbsp;</p>");
    page << QStringLiteral("</body></html>");
    return page.join(QLatin1String(lineEnd)).toLatin1() + lineEnd;
}

// A spots file as the program keeps it: CR LF lines of the own-spot form from `spotters`
// reporters, in the program's order (ascending, case ignored).
inline QByteArray spotsFile(int records, int spotters)
{
    static const char *const Bands[] = {"1.8366",  "3.5686",  "7.0401",  "10.1402", "14.0971",
                                        "18.1061", "21.0961", "28.1261", "50.2941", "144.4891"};
    QStringList lines;
    lines.reserve(records);
    for (int i = 0; i < records; ++i) {
        lines << QStringLiteral("2026-12-%1 %2:%3,Q1ABC,%4,-%5,S%6PT,FN%7,%8,15/12/2026 %2:%3:00")
                     .arg(1 + i / 20000 % 28, 2, 10, QLatin1Char('0'))
                     .arg(i / 60 % 24, 2, 10, QLatin1Char('0'))
                     .arg(i % 60, 2, 10, QLatin1Char('0'))
                     .arg(QLatin1String(Bands[i % 10]))
                     .arg(i % 30)
                     .arg(i * 7919 % spotters)
                     .arg(i % 100)
                     .arg(100 + i % 9000);
    }
    std::sort(lines.begin(), lines.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

} // namespace spotmira::samples
