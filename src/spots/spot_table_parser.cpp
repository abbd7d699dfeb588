#include "spots/spot_table_parser.h"

#include <optional>

namespace spotmira {

namespace {

const QLatin1String NoPosts("No posts found!");
const QLatin1String TableStart("<table style=\"font-family: monospace;");
const QLatin1String RowEnd("</tr>");
const QLatin1String HeaderLink("href=\"olddb?sort=");
const QLatin1String RowStart("<tr id=\"");
const QLatin1String TableEnd("</table>");
const QLatin1String Padding("&nbsp");

// Pages this short hold no table.
constexpr qsizetype MinimumPageLines = 102;

template <typename Match>
std::optional<qsizetype> findLine(const QStringList &lines, qsizetype from, Match matches)
{
    for (qsizetype i = from; i < lines.size(); ++i) {
        if (matches(lines.at(i)))
            return i;
    }
    return std::nullopt;
}

bool containsText(const QString &line, QLatin1String text)
{
    return line.contains(text);
}

// The first row of the table body: the line after the end of the header row.
std::optional<qsizetype> firstRowLine(const QStringList &lines)
{
    const auto table =
        findLine(lines, 1, [](const QString &l) { return containsText(l, TableStart); });
    if (!table)
        return std::nullopt;
    const auto firstRowEnd =
        findLine(lines, *table + 1, [](const QString &l) { return containsText(l, RowEnd); });
    if (!firstRowEnd)
        return std::nullopt;
    const auto header = findLine(lines, *firstRowEnd + 1,
                                 [](const QString &l) { return l.indexOf(HeaderLink) >= 1; });
    if (!header)
        return std::nullopt;
    const auto headerEnd =
        findLine(lines, *header + 1, [](const QString &l) { return containsText(l, RowEnd); });
    if (!headerEnd)
        return std::nullopt;
    return *headerEnd + 1;
}

// Control characters from the network would cut or garble the texts handed on to files,
// e-mails and the user's script: each becomes a blank.
void appendWithoutControls(QString &line, QStringView text)
{
    const qsizetype from = line.size();
    line += text;
    for (qsizetype i = from; i < line.size(); ++i) {
        const char16_t c = line.at(i).unicode();
        if (c < 0x20 || c == 0x7f)
            line[i] = QLatin1Char(' ');
    }
}

} // namespace

SpotTableOutcome ParseSpotTable(const QStringList &pageLines, SpotList &spots)
{
    if (pageLines.size() < MinimumPageLines)
        return SpotTableOutcome::Parsed;
    for (const QString &line : pageLines) {
        if (line.contains(NoPosts))
            return SpotTableOutcome::NoPosts;
    }

    const auto start = firstRowLine(pageLines);
    if (!start)
        return SpotTableOutcome::Parsed;
    for (qsizetype i = *start; i < pageLines.size(); ++i) {
        const QString &line = pageLines.at(i);
        // The table ends before the first "</table>" after the start line.
        if (i > *start && line.contains(TableEnd))
            break;
        if (line.startsWith(RowStart))
            spots.append(ParseSpotRow(line));
    }
    return SpotTableOutcome::Parsed;
}

QString ParseSpotRow(const QString &rowLine)
{
    QString spotLine;
    qsizetype start = 0;
    while (true) {
        const qsizetype end = rowLine.indexOf(QLatin1Char(';'), start);
        const QStringView piece =
            QStringView(rowLine).mid(start, end < 0 ? rowLine.size() - start : end - start);
        QStringView kept = piece;
        if (const qsizetype padding = kept.indexOf(Padding); padding >= 0)
            kept = kept.left(padding);
        if (!kept.isEmpty() && !kept.contains(QLatin1Char('<')) &&
            !kept.contains(QLatin1Char('>'))) {
            appendWithoutControls(spotLine, kept);
            spotLine += QLatin1Char(',');
        }
        if (end < 0 || piece.contains(RowEnd))
            break;
        start = end + 1;
    }
    return spotLine;
}

} // namespace spotmira
