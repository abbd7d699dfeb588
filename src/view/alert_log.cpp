/*
 * Keeps a list of alert lines in which a new line is refused when a held one already contains it,
 * and puts such lines into words. Rows that count as alerts are first made into comma-separated
 * lines, then offered one by one to the list. AlertList keeps an index beside the sorted lines it
 * inherits, so each change of the lines has to be followed in the index. The number of commas in a
 * line, five for a spot, decides both how it is searched for and how it is worded.
 */
#include "view/alert_log.h"

#include "platform/date_time_text.h"
#include "spots/band_table.h"
#include "spots/extract_field.h"
#include "spots/spot_line.h"
#include "spots/spot_numbers.h"
#include "view/alert_flags.h"
#include "view/refresh_engine.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringBuilder>

#include <algorithm>
#include <array>

namespace spotmira {

namespace {

// A spot line has six fields: time, reported call, frequency, signal, reporting call and distance.
// A change to alertListLine that adds or drops a field has to change this number too.
constexpr qsizetype AlertCommas = 5;

// The text from the first comma to the last, both included.
QStringView middle(QStringView line)
{
    // The line must have a comma, or sliced would be asked to start at -1. "a,b,c" gives ",b,".
    const qsizetype first = line.indexOf(QLatin1Char(','));
    const qsizetype last = line.lastIndexOf(QLatin1Char(','));
    return line.sliced(first, last - first + 1);
}

// Adds an alert line unless a line held (with at least 2 held) contains it.
bool recordAlertLine(AlertList &alerts, const QString &line)
{
    if (alerts.count() >= 2 && alerts.anyContains(line))
        return false;
    return alerts.add(line);
}

} // namespace

bool AlertList::add(const QString &line)
{
    // A line the base class refuses must not get into the index.
    if (!SortedTextList::add(line))
        return false;
    index(line);
    return true;
}

void AlertList::assign(const QStringList &lines)
{
    SortedTextList::assign(lines);
    reindex();
}

qsizetype AlertList::removeIf(const std::function<bool(const QString &)> &predicate)
{
    const qsizetype removed = SortedTextList::removeIf(predicate);
    // Removed lines are not taken out of the index singly; it is rebuilt from what is left, and
    // only when something went.
    if (removed > 0)
        reindex();
    return removed;
}

void AlertList::clear()
{
    SortedTextList::clear();
    reindex();
}

// Lines with fewer than five commas go into neither container: they cannot contain a text with
// five, and anyContains asks the index only about such texts.
void AlertList::index(const QString &line)
{
    const qsizetype commas = line.count(QLatin1Char(','));
    if (commas == AlertCommas)
        m_byMiddle.insert(middle(line).toString(), line);
    else if (commas > AlertCommas)
        m_manyCommas << line;
}

void AlertList::reindex()
{
    m_byMiddle.clear();
    m_manyCommas.clear();
    for (const QString &line : lines())
        index(line);
}

// Avoids a scan of all lines when `text` has five commas. In a held line that also has five, the
// commas must then fall on each other: the middles have to be equal, the line's first field must
// end with the text's first, and its last must start with the text's last. For example
// "ab,1,2,3,4,cd" contains "b,1,2,3,4,c", both with the middle ",1,2,3,4,". A text with another
// number of commas is searched for in every line.
bool AlertList::anyContains(const QString &text) const
{
    if (text.count(QLatin1Char(',')) != AlertCommas) {
        const QStringList &held = lines();
        return std::any_of(held.cbegin(), held.cend(),
                           [&text](const QString &line) { return line.contains(text); });
    }
    const QStringView textFirst = QStringView(text).left(text.indexOf(QLatin1Char(',')));
    const QStringView textLast = QStringView(text).sliced(text.lastIndexOf(QLatin1Char(',')) + 1);
    const auto [from, to] = m_byMiddle.equal_range(middle(text).toString());
    for (auto it = from; it != to; ++it) {
        const QString &line = it.value();
        const QStringView first = QStringView(line).left(line.indexOf(QLatin1Char(',')));
        const QStringView last = QStringView(line).sliced(line.lastIndexOf(QLatin1Char(',')) + 1);
        if (first.endsWith(textFirst) && last.startsWith(textLast))
            return true;
    }
    // A line with more commas than the text can contain it at more than one offset, so these lines
    // are searched in full.
    return std::any_of(m_manyCommas.cbegin(), m_manyCommas.cend(),
                       [&text](const QString &line) { return line.contains(text); });
}

// Anchored at the start only: what follows "since " or "closed at " is not checked. "t,6 m JO-IO
// closed at 12:00 UTC" matches, while "6m" without the blank does not.
bool isOpeningLine(QStringView line)
{
    // A band's name ("6 m", "1.25 m", "70 cm"), then "open" and a pair of fields, or a pair
    // of fields and "closed at".
    static const QRegularExpression opening(QStringLiteral(
        "^[^,]*,[0-9.]+ c?m (open [A-R]{2}-[A-R]{2} since |[A-R]{2}-[A-R]{2} closed at )"));
    return opening.match(line).hasMatch();
}

QString alertListLine(const QStringList &cells)
{
    const auto cell = [&cells](int column) { return cells.value(column); };
    return cell(0) + QLatin1Char(',') + cell(1) + QLatin1Char(',') + cell(2) + QLatin1Char(',') +
           cell(3) + QStringLiteral("dBm,") + cell(8) + QLatin1Char(',') + cell(10) +
           QStringLiteral("Km. ");
}

// Has to give the same text as the overload for cells, the blank at the end included, or the same
// spot could be recorded twice.
QString alertListLine(const Spot &spot)
{
    return spot.field(SpotField::DateTime) % QLatin1Char(',') % spot.txCall() % QLatin1Char(',') %
           spot.field(SpotField::Frequency) % QLatin1Char(',') % spot.field(SpotField::Snr) %
           QStringLiteral("dBm,") % spot.rxCall() % QLatin1Char(',') % spot.field(SpotField::Km) %
           QStringLiteral("Km. ");
}

namespace {

// A beacon-watch or opening alert, "date time,text" as the alert list keeps it, in words:
// what happened first, then when. The texts are those the beacon watch and the openings
// detector write; any other text comes back empty.
QString eventInWords(const QString &alertLine)
{
    const qsizetype comma = alertLine.indexOf(QLatin1Char(','));
    if (comma < 0 || !DateTimeText::parseUtc(QStringView(alertLine).left(comma)))
        return {};
    const QString text = alertLine.mid(comma + 1);
    static const QRegularExpression silent(QStringLiteral("^(\\S+) not heard since (.+)$"));
    static const QRegularExpression again(
        QStringLiteral("^(\\S+) heard again at (\\d\\d:\\d\\d UTC) by (\\S+), (\\d+) km$"));
    static const QRegularExpression opened(
        QStringLiteral("^(.+) open (\\S+)-(\\S+) since (\\d\\d:\\d\\d UTC): (\\d+) paths, best "
                       "([\\d,]+) km (\\S+)-(\\S+)$"));
    static const QRegularExpression closed(
        QStringLiteral("^(.+) (\\S+)-(\\S+) closed at (\\d\\d:\\d\\d UTC) after (\\d+) min$"));
    // Groups the plain digits of a beacon's distance, so 1234 reads "1,234". An opening's distance
    // may already have its commas and is passed on as text.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    if (const QRegularExpressionMatch m = silent.match(text); m.hasMatch()) {
        const QString since = m.captured(2) == QLatin1String("start")
                                  ? QStringLiteral("the program started")
                                  : m.captured(2);
        return QStringLiteral("Beacon watch: %1 has not been heard since %2")
            .arg(m.captured(1), since);
    }
    if (const QRegularExpressionMatch m = again.match(text); m.hasMatch())
        return QStringLiteral("Beacon watch: %1 heard again at %2 by %3, %4 km")
            .arg(m.captured(1), m.captured(2), m.captured(3),
                 english.toString(m.captured(4).toInt()));
    if (const QRegularExpressionMatch m = opened.match(text); m.hasMatch())
        return QStringLiteral("Opening on %1 between %2 and %3 since %4: %5 paths, the longest "
                              "%6 km from %7 to %8")
            .arg(m.captured(1), m.captured(2), m.captured(3), m.captured(4), m.captured(5),
                 m.captured(6), m.captured(7), m.captured(8));
    if (const QRegularExpressionMatch m = closed.match(text); m.hasMatch())
        return QStringLiteral("Opening on %1 between %2 and %3 closed at %4 after %5 minutes")
            .arg(m.captured(1), m.captured(2), m.captured(3), m.captured(4), m.captured(5));
    return {};
}

} // namespace

QString alertInWords(const QString &alertLine)
{
    if (alertLine.count(QLatin1Char(',')) != AlertCommas) {
        const QString event = eventInWords(alertLine);
        return event.isEmpty() ? alertLine : event;
    }
    std::array<QStringView, AlertCommas + 1> fields;
    SplitFields(alertLine, QLatin1Char(','), fields);
    const QStringView reported = fields[1].trimmed();
    const QStringView frequency = fields[2].trimmed();
    const QStringView snr = fields[3].trimmed();
    const QStringView reporter = fields[4].trimmed();
    const QStringView distance = fields[5].trimmed();
    const auto time = DateTimeText::parseUtc(fields[0]);
    bool snrRead = false;
    bool kmRead = false;
    const std::optional<double> mhz = spotDecimal(frequency);
    // The unit is cut off before reading: "-12dBm" gives -12, and "1234Km. ", trimmed above, gives
    // 1234. Without the unit the flag stays false.
    const int db = snr.endsWith(QLatin1String("dBm")) ? snr.chopped(3).toInt(&snrRead) : 0;
    const int km = distance.endsWith(QLatin1String("Km.")) ? distance.chopped(3).toInt(&kmRead) : 0;
    const auto oneWord = [](QStringView text) {
        return !text.isEmpty() && !text.contains(QLatin1Char(' '));
    };
    // One unreadable part is enough to give back the line as it came, so nothing is shown half
    // translated.
    if (!time || !mhz || !snrRead || !kmRead || km < 0 || !oneWord(reported) || !oneWord(reporter))
        return alertLine;

    const Band *band = BandTable::ofFrequency(*mhz);
    const QString bandName =
        band ? BandTable::nameOf(*band) : frequency.toString() + QStringLiteral(" MHz");
    // The same digits and separators in every locale.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QTime clock = time->time();
    const QString hoursMinutes = QStringLiteral("%1:%2")
                                     .arg(clock.hour(), 2, 10, QLatin1Char('0'))
                                     .arg(clock.minute(), 2, 10, QLatin1Char('0'));
    const QString signedDb = db > 0 ? QStringLiteral("+%1").arg(db) : QString::number(db);
    return QStringLiteral("%1: %2 heard by %3, %4 km, %5 dB, %6 UTC")
        .arg(bandName, reported, reporter, english.toString(km), signedDb, hoursMinutes);
}

bool recordAlertRow(AlertList &alerts, int row, const QStringList &rowCells, int linesSlider)
{
    // Rows count from 1, and the row equal to the slider is already out: a slider of 10 lets rows
    // 1 to 9 in.
    if (row < 1 || row >= linesSlider)
        return false;
    return recordAlertLine(alerts, alertListLine(rowCells));
}

int recordAlertRows(AlertList &alerts, const SingleBandRows &rows, const QString &bandText,
                    bool farTicked, bool farAllBands, int linesSlider, QStringList *added)
{
    return recordAlertLines(
        alerts, alertRowLines(rows, bandText, farTicked, farAllBands, linesSlider), added);
}

QStringList alertRowLines(const SingleBandRows &rows, const QString &bandText, bool farTicked,
                          bool farAllBands, int linesSlider)
{
    QStringList lines;
    // Outside the recording bands recordsAlert needs both ticks, so without them no row can pass
    // and none is looked at.
    if (!isRecordingBand(bandText) && !(farTicked && farAllBands))
        return lines;
    for (int row = 1; row < linesSlider && row <= rows.rowCount(); ++row) {
        if (recordsAlert(bandText, rows.flags(row - 1), farTicked, farAllBands))
            lines << alertListLine(rows.spot(row - 1));
    }
    return lines;
}

// Returns how many lines were really added. Each line is checked against the list as the lines
// before it left it, and `added`, which may be null, gets only the accepted ones.
int recordAlertLines(AlertList &alerts, const QStringList &lines, QStringList *added)
{
    int count = 0;
    for (const QString &line : lines) {
        if (recordAlertLine(alerts, line)) {
            ++count;
            if (added)
                *added << line;
        }
    }
    return count;
}

qsizetype trimAlertLines(AlertList &alerts, const QDateTime &nowUtc)
{
    // Alert times are UTC texts: both sides are read as UTC, never through the local zone.
    const QDateTime now(nowUtc.date(), nowUtc.time(), Qt::UTC);
    // A line goes when it is more than seven days old: one of exactly seven days stays, and so
    // does one whose time cannot be read. Without a comma the whole line is read as the time.
    return alerts.removeIf([&now](const QString &line) {
        const qsizetype comma = line.indexOf(QLatin1Char(','));
        const auto when =
            DateTimeText::parseUtc(QStringView(line).left(comma < 0 ? line.size() : comma));
        return when && when->addDays(7) < now;
    });
}

} // namespace spotmira
