/*
 * Turns a downloaded spot page into comma-separated spot lines and those lines into the tables the
 * program shows. splitLines(), parseSpotTable() and parseSpotRow() make the lines;
 * refreshSingleBand() builds the rows, tags and alerts of one band from them, and
 * AllBandsTable::refresh() sorts the calls into one column per band. summaryRecords() and
 * buildSummary() count stored records per spotter. Fields are numbered from 1 in the text helpers,
 * while cell lists count from 0, so field 8 is cell 7. The refreshes take the spots as listed
 * newest first.
 */
#include "reference/reference_spot_path.h"

#include "platform/date_time_text.h"
#include "spots/spot_line.h"
#include "summary/summary_builder.h"
#include "view/alert_log.h"

#include <QCollator>
#include <QHash>

#include <QRegularExpression>

#include <array>
#include <cmath>

namespace spotmira::reference {

int bandIndex(double megahertz)
{
    struct Range {
        double low;
        double high;
        int index;
    };
    // 630 m has a column of its own; 2200 m and every other frequency fall in column 0.
    static const Range Ranges[] = {{0.472, 0.479, 1}, {1, 2, 2},     {3, 4, 3},      {5, 5.5, 4},
                                   {7, 7.5, 5},       {10, 10.5, 6}, {14, 14.5, 7},  {18, 18.5, 8},
                                   {21, 22, 9},       {24, 25, 10},  {28, 29.5, 11}, {39.9, 41, 12},
                                   {50, 54, 13},      {70, 76, 14},  {144, 148, 15}, {220, 230, 16},
                                   {430, 450, 17}};
    int index = 0;
    for (const Range &range : Ranges) {
        // Both limits are exclusive: 7.0386 gives column 5, while exactly 7.0 stays in column 0.
        // The ranges do not overlap, so their order has no effect.
        if (megahertz > range.low && megahertz < range.high)
            index = range.index;
    }
    return index;
}

// Goes by the text of the frequency, not its value: "14.0971" begins with "14.09" and gives 7,
// while "14.1" or a leading blank gives the error column. The numbering is not that of
// bandIndex(), where 50 MHz is 13 and not 12.
int bandColumnOf(const QString &frequency)
{
    static const std::pair<const char *, int> Prefixes[] = {
        {"0.475", 1},  {"1.83", 2},   {"3.56", 3},   {"3.57", 3},   {"5.28", 4},  {"7.03", 5},
        {"7.04", 5},   {"10.1", 6},   {"14.09", 7},  {"18.10", 8},  {"21.09", 9}, {"24.92", 10},
        {"28.12", 11}, {"50.29", 12}, {"70.09", 13}, {"144.4", 14}, {"432.", 15}};
    for (const auto &[prefix, column] : Prefixes) {
        if (frequency.startsWith(QLatin1String(prefix)))
            return column;
    }
    return SummaryColumn::Error;
}

// Fields count from 1: field 2 of "a,b,c" is "b". Index 0 and an index past the last field give an
// empty text, which a caller cannot tell from a field that is empty.
QString ExtractField(const QString &text, QChar separator, quint8 index)
{
    if (index == 0)
        return {};
    qsizetype start = 0;
    for (int field = 1; field < index; ++field) {
        const qsizetype next = text.indexOf(separator, start);
        if (next < 0)
            return {};
        start = next + 1;
    }
    const qsizetype end = text.indexOf(separator, start);
    return text.mid(start, end < 0 ? -1 : end - start);
}

// CR, LF and CR LF each end one line, so "a\r\nb\n" gives "a" and "b". Empty lines in between are
// kept, but an ending at the very end adds none. Latin-1 maps each byte to one character, so no
// input fails to decode.
QStringList splitLines(const QByteArray &bytes)
{
    QStringList lines;
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(QString::fromLatin1(data + start, i - start));
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(QString::fromLatin1(data + start, size - start));
    return lines;
}

namespace {

const QLatin1String NoPosts("No posts found!");
const QLatin1String TableStart("<table style=\"font-family: monospace;");
const QLatin1String RowEnd("</tr>");
const QLatin1String HeaderLink("href=\"olddb?sort=");
const QLatin1String RowStart("<tr id=\"");
const QLatin1String TableEnd("</table>");
const QLatin1String Padding("&nbsp");

template <typename Match>
std::optional<qsizetype> findLine(const QStringList &lines, qsizetype from, Match matches)
{
    for (qsizetype i = from; i < lines.size(); ++i) {
        if (matches(lines.at(i)))
            return i;
    }
    return std::nullopt;
}

// Four landmarks must follow in this order, each on a later line than the one before: table start,
// a row end, the header's sort link, the header's row end. The result may be one past the last
// line, in which case the caller's loop does not run.
std::optional<qsizetype> firstRowLine(const QStringList &lines)
{
    const auto table = findLine(lines, 1, [](const QString &l) { return l.contains(TableStart); });
    if (!table)
        return std::nullopt;
    const auto rowEnd =
        findLine(lines, *table + 1, [](const QString &l) { return l.contains(RowEnd); });
    if (!rowEnd)
        return std::nullopt;
    // The link must not stand at the very start of its line, hence 1 and not 0.
    const auto header =
        findLine(lines, *rowEnd + 1, [](const QString &l) { return l.indexOf(HeaderLink) >= 1; });
    if (!header)
        return std::nullopt;
    const auto headerEnd =
        findLine(lines, *header + 1, [](const QString &l) { return l.contains(RowEnd); });
    if (!headerEnd)
        return std::nullopt;
    return *headerEnd + 1;
}

QString field(const QString &line, quint8 index)
{
    return ExtractField(line, QLatin1Char(','), index);
}

// An empty prefix matches nothing here, whereas startsWith() would accept it for any call. This
// keeps blank list pieces from matching everything.
bool beginsWith(const QString &text, const QString &prefix)
{
    return !prefix.isEmpty() && text.startsWith(prefix);
}

// Cuts the whole filter at its first star, later pieces included: "G4*,M0" leaves "G4". A lone "*"
// leaves an empty text, which callSignShown() takes as no filter.
QString beforeWildcard(const QString &filter)
{
    const qsizetype star = filter.indexOf(QLatin1Char('*'));
    return star < 0 ? filter : filter.left(star);
}

// Blank pieces use up places among the six. The comparison minds case, and callSignShown() puts
// only the calls in capitals, so the pieces must already be in capitals to match.
bool beginsWithAnyOfSix(const QString &call, const QString &list)
{
    const QStringList pieces = list.split(QLatin1Char(','));
    for (qsizetype i = 0; i < pieces.size() && i < 6; ++i) {
        if (beginsWith(call, pieces.at(i).trimmed()))
            return true;
    }
    return false;
}

bool excluded(const QString &call, const QString &exclusion)
{
    if (exclusion.isEmpty())
        return false;
    for (const QString &piece : exclusion.split(QLatin1Char(','))) {
        const QString prefix = piece.trimmed();
        // The first blank piece ends the list: "G4,,M0" excludes G4 only. Unlike the filters, the
        // list has no limit of six.
        if (prefix.isEmpty())
            break;
        if (call.startsWith(prefix))
            return true;
    }
    return false;
}

// An empty field counts as 0, while text that is not a whole number, such as "12.5", gives nothing
// and makes the caller skip the spot.
std::optional<int> wholeNumber(const QString &text)
{
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (ok)
        return value;
    return std::nullopt;
}

QString hoursMinutesUtc(const QDateTime &time)
{
    return DateTimeText::shortTime(time.time()) + QStringLiteral(" UTC");
}

// The alert rules as first written, apart from the program's own.
struct Flags {
    bool highSignal = false;
    bool beyondMinimum = false;
    bool betweenDistances = false;
    bool alert = false;
};

Flags alertFlags(const RefreshSettings &s, int distance, int snr, QString &diagnostic)
{
    Flags flags;
    // The slider counts from -30 dB: at 10 the threshold is -20, and a spot of exactly -20 passes.
    if (s.snrAlert && snr >= s.snrSlider - 30) {
        flags.highSignal = true;
        diagnostic += QStringLiteral("SigHi ");
    }
    const int low = s.minDistanceSlider * s.distanceScale;
    const int high = s.maxDistanceSlider * s.distanceScale;
    if (s.vhfControlsShown && !s.vhfDistMode && distance >= low) {
        flags.beyondMinimum = true;
        diagnostic += QStringLiteral("Dist+ ");
    }
    if (s.vhfControlsShown && s.vhfDistMode && low <= distance && distance <= high) {
        flags.betweenDistances = true;
        diagnostic += QStringLiteral("BtwnDist ");
    }
    // The alert needs both the distance range and the strong signal, so it has to come after those
    // two flags are set.
    if (s.vhfControlsShown && s.vhfDistMode && flags.betweenDistances && flags.highSignal) {
        flags.alert = true;
        diagnostic += QStringLiteral("ALERT ");
    }
    return flags;
}

// The short tags overwrite one another, the later test winning: al over bd over md over sh. The
// longer tags for the user's own call and for far distance then replace all but "al".
QString rowTag(const Flags &flags, const QString &reported, const QString &distanceText,
               int distance, const QString &callSign, int farDistance)
{
    QString tag;
    if (flags.highSignal)
        tag = QStringLiteral("sh");
    if (flags.beyondMinimum)
        tag = QStringLiteral("md");
    if (flags.betweenDistances)
        tag = QStringLiteral("bd");
    if (flags.alert)
        tag = QStringLiteral("al");
    const bool isAlert = tag == QLatin1String("al");
    const bool ownCall = callSign.compare(reported, Qt::CaseInsensitive) == 0;
    const QString ownCallTag = QStringLiteral("mc :") + callSign + QLatin1Char(' ') + reported;
    if (!isAlert && ownCall)
        tag = ownCallTag;
    if (!isAlert && distance >= farDistance)
        tag =
            QStringLiteral("ld: ") + distanceText + QLatin1Char(' ') + QString::number(farDistance);
    // Keeps the own call visible when "al" or "ld" took its place, by adding it at the end: an own
    // call far away reads "ld: ..." followed by "mc :...".
    if (ownCall && tag != ownCallTag)
        tag += QLatin1Char(' ') + ownCallTag;
    return tag;
}

std::optional<QString> shownWatts(const QString &watts)
{
    bool ok = true;
    const double value = watts.isEmpty() ? 0.0 : watts.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    // Above 1 W the value is rounded to whole watts, halves upwards, so 1.5 shows "2". Up to 1 W
    // it is cut to two decimals, so 0.126 shows "0.12". An empty text counts as 0.
    if (value > 1)
        return QString::number(std::floor(value + 0.5), 'f', 0);
    return QString::number(std::trunc(value * 100) / 100, 'g', 15);
}

} // namespace

// Brings a line to twelve trimmed cells in fixed places, or gives nothing when its shape is not
// one of those accepted. Cells beyond the twelfth serve to recognise the shape and are then
// dropped.
std::optional<QStringList> spotCells(const QString &line)
{
    QStringList cells = line.split(QLatin1Char(','));
    const auto lettered = [](const QString &cell) {
        const QString text = cell.trimmed();
        return !text.isEmpty() && text.front().isLetter();
    };
    // parseSpotRow() puts a comma behind every cell, which leaves an empty last piece. It must go
    // before the counting below.
    if (!cells.isEmpty() && cells.last().trimmed().isEmpty())
        cells.removeLast();
    // The sixth cell is the grid and starts with a letter. Anything else there means the grid was
    // left out and the rest moved up, so an empty cell is put back: eleven cells become twelve.
    if (cells.size() > 5 && !cells.at(5).trimmed().isEmpty() && !lettered(cells.at(5)))
        cells.insert(5, QString());
    const bool twelve = cells.size() == 12 && !lettered(cells.at(11));
    const bool live = (cells.size() == 13 || cells.size() == 14) && !lettered(cells.at(11)) &&
                      lettered(cells.at(12));
    if (!twelve && !live)
        return std::nullopt;
    QStringList fields;
    for (qsizetype i = 0; i < 12; ++i)
        fields << cells.at(i).trimmed();
    return fields;
}

// Appends to `spots` without clearing it. False means that the page says it has no posts; true
// also covers pages that are too short or have no table, so it does not promise any spots.
bool parseSpotTable(const QStringList &pageLines, SpotList &spots)
{
    if (pageLines.size() < 102)
        return true;
    for (const QString &line : pageLines) {
        if (line.contains(NoPosts))
            return false;
    }
    const auto start = firstRowLine(pageLines);
    if (!start)
        return true;
    for (qsizetype i = *start; i < pageLines.size(); ++i) {
        const QString &line = pageLines.at(i);
        // The first row's line is not tested for the table's end. On later lines the end wins,
        // even if a row starts on the same line.
        if (i > *start && line.contains(TableEnd))
            break;
        if (line.startsWith(RowStart))
            spots.append(parseSpotRow(line));
    }
    return true;
}

// Cuts the row at semicolons, so that "&nbsp;" separates text from markup. From
// "<td>&nbsp;14.0971&nbsp;</td></tr>" the first and last pieces hold tags and are dropped, and
// "14.0971," remains.
QString parseSpotRow(const QString &rowLine)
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
        // A cell of nothing but padding adds no comma either, so an empty grid shortens the line.
        // spotCells() makes up for that.
        if (!kept.isEmpty() && !kept.contains(QLatin1Char('<')) &&
            !kept.contains(QLatin1Char('>'))) {
            // Control characters from the network become blanks.
            for (const QChar c : kept)
                spotLine += c.unicode() < 0x20 || c.unicode() == 0x7f ? QLatin1Char(' ') : c;
            spotLine += QLatin1Char(',');
        }
        // The row end is looked for in the whole piece, since `kept` may have been cut before it.
        if (end < 0 || piece.contains(RowEnd))
            break;
        start = end + 1;
    }
    return spotLine;
}

// Date-times are UTC texts: they are read as UTC, never through the local zone.
std::optional<QDateTime> parseDateTime(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{1,4})-(\\d{1,2})-(\\d{1,2})"
        "(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d{1,3}))?)?(?:\\s*([AaPp])[Mm]?)?)?$"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    int year = m.captured(1).toInt();
    // One or two digits are years of this century: "24-3-5" is 2024-03-05. Three or four digits
    // stand as they are.
    if (m.captured(1).size() <= 2)
        year += 2000;
    const QDate date(year, m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (m.hasCaptured(4)) {
        int hour = m.captured(4).toInt();
        const QString meridiem = m.captured(8).toUpper();
        if (!meridiem.isEmpty()) {
            if (hour < 1 || hour > 12)
                return std::nullopt;
            // The remainder turns 12 into 0 first, so 12 AM is hour 0, 12 PM is 12 and 7 PM is 19.
            hour = hour % 12 + (meridiem == QLatin1String("P") ? 12 : 0);
        }
        // The digits are a decimal fraction: ".5" is filled up to 500 ms, not 5. A missing
        // fraction becomes 000.
        const QString millis = m.captured(7).leftJustified(3, QLatin1Char('0'));
        time = QTime(hour, m.captured(5).toInt(), m.captured(6).toInt(), millis.toInt());
        if (!time.isValid())
            return std::nullopt;
    }
    return QDateTime(date, time, Qt::UTC);
}

QDateTime spotTime(const QString &text)
{
    static const QDateTime Malformed(QDate(2000, 1, 1), QTime(0, 1), Qt::UTC);
    if (text.indexOf(QLatin1Char('-')) < 2 || text.indexOf(QLatin1Char(':')) < 9)
        return Malformed;
    return parseDateTime(text).value_or(Malformed);
}

bool callSignShown(const QString &reported, const QString &reporter, const CallFilter &filter,
                   bool singleBand, bool myCallMode)
{
    const QString c = reported.toUpper();
    const QString r = reporter.toUpper();
    const QString p = beforeWildcard(filter.spotted);
    const QString q = beforeWildcard(filter.spotter);
    // Each field matches when its call begins with one of its first six comma pieces; an
    // empty field asks nothing, and two filled fields are joined by the logic.
    const bool spotted = beginsWithAnyOfSix(c, p);
    const bool spotter = beginsWithAnyOfSix(r, q);
    // With both fields filled and a logic other than "AND" or "OR", this stays false and nothing
    // is shown.
    bool shown = false;
    if (p.isEmpty() && q.isEmpty())
        shown = true;
    else if (p.isEmpty())
        shown = spotter;
    else if (q.isEmpty())
        shown = spotted;
    else if (filter.logic == QLatin1String("AND"))
        shown = spotted && spotter;
    else if (filter.logic == QLatin1String("OR"))
        shown = spotted || spotter;
    if (!singleBand)
        return shown;
    if (excluded(c, filter.exclusion))
        shown = false;
    // Comes last so that it overrides both the filter and the exclusion. Neither exclusion nor
    // this mode has any effect when `singleBand` is false.
    if (myCallMode)
        shown = true;
    return shown;
}

QString mySpotsLine(const QString &spotLine, bool allBandsView)
{
    QString line;
    for (const quint8 f :
         {SpotField::DateTime, SpotField::Reported, SpotField::Frequency, SpotField::Snr,
          SpotField::Reporter, SpotField::ReporterGrid, SpotField::Km}) {
        const QString text = field(spotLine, f);
        line += (allBandsView ? text : text.trimmed()) + QLatin1Char(',');
    }
    // The single-band form has trimmed fields and an eighth one, the time in regional form; it
    // stays empty when the time cannot be read.
    if (!allBandsView) {
        if (const auto when = parseDateTime(field(spotLine, SpotField::DateTime)))
            line += DateTimeText::regionalDateTime(*when);
    }
    return line;
}

SingleBandResult refreshSingleBand(const SpotList &spots, const RefreshSettings &s,
                                   const QDateTime &nowUtc)
{
    SingleBandResult result;
    result.alertBody << QStringLiteral("Spotmira Alerts:-");
    const QDateTime now = nowUtc.toUTC();
    // One minute is added to the setting: 60 minutes reach back 61. A spot exactly that old is
    // already outside, while the limit for recent alerts below includes its own moment.
    const QDateTime windowStart = now.addSecs(-60 * qint64(s.elapsedMinutes + 1));
    const QDateTime recentStart = now.addSecs(-60 * qint64(s.intervalMinutes + 1));
    const bool myCallMode = s.lastFetchBand == QLatin1String("MyCall");
    const int farDistance = 2000 + 50 * s.farSlider;

    for (qsizetype i = 0; i < spots.size(); ++i) {
        const QString &line = spots.at(i);
        // The cells shown are those of the line, place by place; the numbers and calls the
        // rules read are the fields by their meaning (the same places unless the grid was
        // left out).
        QStringList cells;
        for (quint8 f = 1; f <= 12; ++f)
            cells << field(line, f).trimmed();
        const QStringList meaning = spotCells(line).value_or(cells);
        const std::optional<QString> watts = shownWatts(meaning[7]);
        const std::optional<int> distance = wholeNumber(meaning[10]);
        const std::optional<int> snr = wholeNumber(meaning[3]);
        // A spot with an unreadable power, distance or SNR is left out altogether, even from the
        // list of own spots.
        if (!watts || !distance || !snr)
            continue;
        cells[7] = *watts;
        if (!s.callSign.isEmpty() && cells[1].startsWith(s.callSign))
            result.mySpots << mySpotsLine(line, false);
        if (s.vhfControlsShown && s.vhfDistMode) {
            const int low = s.minDistanceSlider * s.distanceScale;
            const int high = s.maxDistanceSlider * s.distanceScale;
            const bool inside = low <= *distance && *distance <= high;
            // A maximum below the minimum means no upper limit: with 500 and 0, every distance
            // from 500 on passes.
            const bool openEnded = high < low && *distance >= low;
            if (!inside && !openEnded)
                continue;
        }
        const QDateTime time = spotTime(cells[0]);
        // Ends the whole walk, not just this spot, which is right only while the spots come newest
        // first. Rows and alerts gathered so far are kept.
        if (s.timeWindow && time <= windowStart) {
            result.stoppedEarly = true;
            return result;
        }
        const Flags flags = alertFlags(s, *distance, *snr, result.diagnostic);
        const bool recent = time >= recentStart && flags.alert;
        // Alerts are decided before the call filter, so a spot hidden from the table can still
        // raise one. The far alert does not ask for a recent time.
        if (recent || (s.far && *distance >= farDistance)) {
            QString alertLine;
            for (const int f : {0, 1, 2, 3, 8, 9, 10})
                alertLine += meaning[f] + QLatin1Char(',');
            result.alertBody << alertLine;
            // The first alert met is the current one; later ones only join the body.
            if (result.currentAlert.isEmpty())
                result.currentAlert = alertLine;
        }
        if (!reference::callSignShown(cells[1], meaning[8], s.filter, true, myCallMode))
            continue;
        cells << rowTag(flags, cells[1], meaning[10], *distance, s.callSign, farDistance);
        result.rows << cells;
        // Tested after the row is added: a maximum of 100 stops at the 100th row, and a maximum of
        // 0 still lets one row through.
        if (s.linesLimit && s.linesMax < result.rows.size() + 1) {
            result.stoppedEarly = true;
            return result;
        }
    }
    return result;
}

bool recordAlertRow(SortedTextList &alerts, int row, const QStringList &rowCells, int linesSlider)
{
    if (row < 1 || row >= linesSlider)
        return false;
    const QString line = alertListLine(rowCells);
    // With two or more lines held, a line contained in any of them is refused. Below that,
    // alerts.add() alone decides.
    if (alerts.count() >= 2) {
        for (const QString &held : alerts.lines()) {
            if (held.contains(line))
                return false;
        }
    }
    return alerts.add(line);
}

// Sorts without regard to case and then drops repeats. Both steps must use the same comparison,
// because unique() removes only neighbours; of equal records the first in the file stays.
QStringList summaryRecords(const QStringList &fileLines)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QStringList records = fileLines;
    std::stable_sort(
        records.begin(), records.end(),
        [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    records.erase(std::unique(records.begin(), records.end(),
                              [&collator](const QString &a, const QString &b) {
                                  return collator.compare(a, b) == 0;
                              }),
                  records.end());
    return records;
}

// Gives one row per spotter, in the order the calls first appear. The first and last entries are
// taken from the ends of the list, so they depend on the order of the records.
Summary buildSummary(const QStringList &records)
{
    Summary summary;
    if (records.isEmpty())
        return summary;
    QHash<QString, int> rowOfCall;
    const auto trimmedCall = [](const QString &text) {
        qsizetype start = 0;
        qsizetype end = text.size();
        while (start < end && text.at(start).unicode() <= 0x20)
            ++start;
        while (end > start && text.at(end - 1).unicode() <= 0x20)
            --end;
        return text.mid(start, end - start);
    };
    // Adds one to the call's band cell, where an empty cell reads as 0. Grid and distance are
    // overwritten each time, so the last record of a call decides them. The hash holds row
    // numbers, which stay valid while the list of rows grows.
    const auto count = [&](const QString &call, const QString &record) {
        const int band = bandColumnOf(field(record, 3));
        auto known = rowOfCall.constFind(call);
        if (known == rowOfCall.constEnd()) {
            known = rowOfCall.insert(call, int(summary.rows.size()));
            QStringList row(SummaryColumn::Count);
            row[SummaryColumn::Spotter] = call;
            summary.rows << row;
        }
        QStringList &row = summary.rows[*known];
        row[band] = QString::number(row[band].toInt() + 1);
        row[SummaryColumn::Grid] = field(record, 6);
        row[SummaryColumn::Km] = field(record, 7);
        // The totals start with column 1, so a spot in band column 7 counts in totals[6].
        ++summary.totals[band - 1];
    };
    summary.firstEntry = field(records.first(), 1);
    summary.lastEntry = field(records.last(), 1);
    summary.currentCall = field(records.first(), 5);
    count(summary.currentCall, records.first());
    summary.records = 1;
    for (int i = 1; i < records.size(); ++i) {
        summary.currentCall = trimmedCall(field(records.at(i), 5));
        summary.records = i + 1;
        count(summary.currentCall, records.at(i));
    }
    summary.uniqueCalls = int(rowOfCall.size());
    return summary;
}

// Lengthens the column with empty cells until the row exists; a column outside the table is
// ignored.
void AllBandsTable::setCell(int column, int row, const QString &text)
{
    if (column < 0 || column >= Columns)
        return;
    QStringList &cells = m_columns[column];
    while (cells.size() <= row)
        cells << QString();
    cells[row] = text;
}

// Adds to the columns left by earlier calls: a call stays listed, and only calls new to their band
// are appended.
AllBandsTable::Result AllBandsTable::refresh(const SpotList &spots, const RefreshSettings &s)
{
    Result result;
    QDateTime latest;
    for (qsizetype i = 0; i < spots.size(); ++i) {
        const QString &line = spots.at(i);
        const QString reported = field(line, 2);
        if (!s.callSign.isEmpty() && reported.startsWith(s.callSign))
            result.mySpots << mySpotsLine(line, true);
        const auto time = parseDateTime(field(line, 1));
        if (i == 0 && time)
            latest = *time;
        if (time) {
            // Overwritten by each readable spot, so the last one in the list gives the first time.
            // The last time comes from the top line and is not set when that line has no readable
            // time.
            result.firstSpotTime = hoursMinutesUtc(*time);
            if (latest.isValid())
                result.lastSpotTime = hoursMinutesUtc(latest);
        }
        if (!reference::callSignShown(reported, field(line, 9), s.filter, false, false))
            continue;
        bool ok = false;
        const double megahertz = field(line, 3).trimmed().toDouble(&ok);
        if (!ok)
            continue;
        const QString call = reported.toUpper();
        const int k = bandIndex(megahertz);
        // Indexed without a check, so each column bandIndex() can return, 0 to 17, must exist in
        // the table.
        const QStringList &cells = m_columns[k];
        bool listed = false;
        for (int row = 1; row <= m_fill[k] && row < cells.size(); ++row) {
            if (cells.at(row) == call) {
                listed = true;
                break;
            }
        }
        if (listed)
            continue;
        // m_fill is the next free row. With a fill of 3 the call goes into row 3, the fill becomes
        // 4 and row 4 gets a blank, which the next call overwrites.
        setCell(k, m_fill[k], call);
        ++m_fill[k];
        setCell(k, m_fill[k], QStringLiteral(" "));
    }
    int rows = 1;
    for (const int fill : m_fill)
        rows = std::max(rows, fill);
    result.rowCount = rows;
    for (int k = 0; k < Columns; ++k) {
        for (int row = m_fill[k]; row < rows; ++row)
            setCell(k, row, QStringLiteral(" "));
        // Makes all columns equally long. In the longest one this cuts off the blank behind the
        // last call: with a fill of 4 it held five cells and keeps four.
        m_columns[k].resize(std::max<qsizetype>(rows, 1));
    }
    return result;
}

} // namespace spotmira::reference
