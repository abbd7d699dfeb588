#include "view/refresh_engine.h"

#include "platform/date_time_text.h"
#include "platform/plain_text.h"
#include "spots/band_table.h"
#include "spots/my_spots.h"
#include "spots/spot_line.h"
#include "spots/spot_numbers.h"

#include <QDebug>
#include <QStringBuilder>

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace spotmira {

namespace {

// Whether two texts are the same: times of one fetch differ in their minutes, so their
// last characters are compared first, then the whole in one go.
Q_ALWAYS_INLINE bool sameText(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    return a.isEmpty() ||
           (a.back() == b.back() &&
            std::memcmp(a.utf16(), b.utf16(), size_t(a.size()) * sizeof(char16_t)) == 0);
}

// A whole number of a spot field, blanks around it allowed; an empty or blank field counts
// as 0. False for a field that is no whole number. Plain digits are read as they stand, a
// field with blanks trimmed first.
Q_ALWAYS_INLINE bool readWholeNumber(QStringView text, int &value)
{
    value = 0;
    if (text.isEmpty() || readSpotNumber(text, value))
        return true;
    const QStringView trimmed = text.trimmed();
    return trimmed.isEmpty() || (trimmed.size() < text.size() && readSpotNumber(trimmed, value));
}

QString hoursMinutesUtc(const QTime &time)
{
    return DateTimeText::shortTime(time) + QStringLiteral(" UTC");
}

// A call in upper case, as the filters compare it. ASCII calls (all real ones) are
// compared in place; any other goes through Qt's full case mapping, which may change
// its length.
class UpperCall {
public:
    explicit UpperCall(QStringView call) : m_call(call)
    {
        if (!isAsciiText(call)) {
            m_upper = call.toString().toUpper();
            m_call = m_upper;
            m_mapped = true;
        }
    }

    // A call begins with a prefix only when the prefix is not empty.
    bool beginsWith(QStringView prefix) const
    {
        if (prefix.isEmpty())
            return false;
        if (m_mapped)
            return m_call.startsWith(prefix);
        if (prefix.size() > m_call.size())
            return false;
        for (qsizetype i = 0; i < prefix.size(); ++i) {
            char16_t c = m_call[i].unicode();
            if (c >= u'a' && c <= u'z')
                c -= u'a' - u'A';
            if (c != prefix[i].unicode())
                return false;
        }
        return true;
    }

    UpperCall(const UpperCall &) = delete;
    UpperCall &operator=(const UpperCall &) = delete;

private:
    QStringView m_call;
    QString m_upper;
    bool m_mapped = false;
};

// The call-sign filters read once per refresh: the prefixes before any "*", the lists cut
// into their pieces and the exclusion prefixes.
class FilterRules {
public:
    explicit FilterRules(const CallFilter &filter)
        : m_spotted(beforeWildcard(filter.spotted)), m_spotter(beforeWildcard(filter.spotter)),
          m_and(filter.logic == QLatin1String("AND")), m_or(filter.logic == QLatin1String("OR"))
    {
        if (m_spotted.contains(QLatin1Char(',')) && m_spotter.isEmpty())
            m_spottedList = firstSix(m_spotted);
        if (m_spotter.contains(QLatin1Char(',')) && m_spotted.isEmpty())
            m_spotterList = firstSix(m_spotter);
        if (!filter.exclusion.isEmpty()) {
            for (const QString &piece : filter.exclusion.split(QLatin1Char(','))) {
                const QString prefix = piece.trimmed();
                if (prefix.isEmpty())
                    break;
                m_exclusions << prefix;
                const char16_t first = prefix.front().unicode();
                if (first < m_exclusionStarts.size())
                    m_exclusionStarts.set(first);
                else
                    m_anyExclusionStart = true;
            }
        }
    }

    bool shown(QStringView reported, QStringView reporter, bool singleBand, bool myCallMode) const
    {
        // Each call is put in upper case only when a rule asks for it.
        std::optional<UpperCall> upperReported;
        std::optional<UpperCall> upperReporter;
        const auto c = [&]() -> const UpperCall & {
            if (!upperReported)
                upperReported.emplace(reported);
            return *upperReported;
        };
        const auto r = [&]() -> const UpperCall & {
            if (!upperReporter)
                upperReporter.emplace(reporter);
            return *upperReporter;
        };
        const QString &p = m_spotted;
        const QString &q = m_spotter;
        bool shown = p.isEmpty() && q.isEmpty();
        if (!shown && m_and && c().beginsWith(p) && r().beginsWith(q))
            shown = true;
        if (!shown && m_or && (c().beginsWith(p) || r().beginsWith(q)))
            shown = true;
        if (!shown && p.isEmpty() && r().beginsWith(q))
            shown = true;
        if (!shown && q.isEmpty() && c().beginsWith(p))
            shown = true;
        if (!shown && !m_spottedList.isEmpty() && beginsWithAny(c(), m_spottedList))
            shown = true;
        if (!shown && !m_spotterList.isEmpty() && beginsWithAny(r(), m_spotterList))
            shown = true;
        if (!singleBand)
            return shown;
        if (shown && !m_exclusions.isEmpty() && mayBeExcluded(reported) && excluded(c()))
            shown = false;
        return shown || myCallMode;
    }

private:
    static QString beforeWildcard(const QString &filter)
    {
        const qsizetype star = filter.indexOf(QLatin1Char('*'));
        return star < 0 ? filter : filter.left(star);
    }

    // A list's first six pieces are its prefixes; the rest is ignored.
    static QStringList firstSix(const QString &list)
    {
        QStringList prefixes;
        const QStringList pieces = list.split(QLatin1Char(','));
        for (qsizetype i = 0; i < pieces.size() && i < 6; ++i)
            prefixes << pieces.at(i).trimmed();
        return prefixes;
    }

    static bool beginsWithAny(const UpperCall &call, const QStringList &prefixes)
    {
        for (const QString &prefix : prefixes) {
            if (call.beginsWith(prefix))
                return true;
        }
        return false;
    }

    // False when no exclusion prefix can begin the call, told by its first character
    // alone: an ASCII character's upper case is its only one, so no prefix beginning
    // otherwise matches. Most calls are passed so without being put in upper case.
    bool mayBeExcluded(QStringView call) const
    {
        if (m_anyExclusionStart || call.isEmpty())
            return true;
        char16_t first = call.front().unicode();
        if (first >= 0x80)
            return true;
        if (first >= u'a' && first <= u'z')
            first -= u'a' - u'A';
        return m_exclusionStarts.test(first);
    }

    // The exclusion prefixes are compared with the upper-case call as typed.
    bool excluded(const UpperCall &call) const
    {
        for (const QString &prefix : m_exclusions) {
            if (call.beginsWith(prefix))
                return true;
        }
        return false;
    }

    QString m_spotted;
    QString m_spotter;
    bool m_and;
    bool m_or;
    QStringList m_spottedList;
    QStringList m_spotterList;
    QStringList m_exclusions;
    // The ASCII characters that begin an exclusion prefix; whether one begins otherwise.
    std::bitset<128> m_exclusionStarts;
    bool m_anyExclusionStart = false;
};

// A cell without blanks at its ends, as QStringView::trimmed gives it; a cell that begins
// and ends with visible ASCII (nearly all) is taken as it stands without the call.
Q_ALWAYS_INLINE QStringView trimmedCell(QStringView cell)
{
    const auto visible = [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; };
    if (cell.isEmpty() || (visible(cell.front()) && visible(cell.back())))
        return cell;
    return cell.trimmed();
}

// The call in upper case as the all-bands columns list it; `buffer` holds it when it had
// to be mapped.
QStringView upperCall(QStringView call, QString &buffer)
{
    for (const QChar c : call) {
        if (c.unicode() >= 0x80 || (c.unicode() >= u'a' && c.unicode() <= u'z')) {
            buffer = call.toString().toUpper();
            return buffer;
        }
    }
    return call;
}

} // namespace

int BandIndex(double megahertz)
{
    return BandTable::columnOf(megahertz);
}

std::optional<QString> wattsText(const QString &watts)
{
    bool ok = true;
    const double value = watts.isEmpty() ? 0.0 : watts.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    // Rounded in floating point and written without a fraction: the same digits as a whole
    // number, and no overflow for values beyond one.
    if (value > 1)
        return QString::number(std::floor(value + 0.5), 'f', 0);
    const double hundredths = std::trunc(value * 100) / 100;
    return QString::number(hundredths, 'g', 15);
}

QDateTime spotTime(QStringView text)
{
    static const QDateTime Malformed(QDate(2000, 1, 1), QTime(0, 1), Qt::UTC);
    // The text is a few characters: walked, not searched.
    const auto firstOf = [text](char16_t c) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].unicode() == c)
                return i;
        }
        return qsizetype(-1);
    };
    if (firstOf(u'-') < 2 || firstOf(u':') < 9)
        return Malformed;
    return DateTimeText::parseUtc(text).value_or(Malformed);
}

bool callSignShown(const QString &reported, const QString &reporter, const CallFilter &filter,
                   bool singleBand, bool myCallMode)
{
    return FilterRules(filter).shown(reported, reporter, singleBand, myCallMode);
}

namespace {

// The four alert flags of a spot, inline: the refresh asks them of every spot.
Q_ALWAYS_INLINE AlertFlags alertFlagsOf(const RefreshSettings &s, int distance, int snr)
{
    AlertFlags flags;
    if (s.snrAlert)
        flags.highSignal = snr >= s.snrThreshold();
    if (s.vhfControlsShown && !s.vhfDistMode)
        flags.beyondMinimum = distance >= s.minDistance();
    if (s.vhfControlsShown && s.vhfDistMode) {
        flags.betweenDistances = s.minDistance() <= distance && distance <= s.maxDistance();
        flags.alert = flags.betweenDistances && flags.highSignal;
    }
    return flags;
}

// The diagnostic words of the flags set, in the order they are evaluated.
void noteFlags(const AlertFlags &flags, QString &diagnostic)
{
    if (flags.highSignal)
        diagnostic.append(u"SigHi ");
    if (flags.beyondMinimum)
        diagnostic.append(u"Dist+ ");
    if (flags.betweenDistances)
        diagnostic.append(u"BtwnDist ");
    if (flags.alert)
        diagnostic.append(u"ALERT ");
}

Q_ALWAYS_INLINE AlertFlags evaluateAndNote(const RefreshSettings &s, int distance, int snr,
                                           QString *diagnostic)
{
    const AlertFlags flags = alertFlagsOf(s, distance, snr);
    if (diagnostic &&
        (flags.highSignal || flags.beyondMinimum || flags.betweenDistances || flags.alert))
        noteFlags(flags, *diagnostic);
    return flags;
}

} // namespace

AlertFlags EvaluateAlerts(const RefreshSettings &s, int distance, int snr, QString *diagnostic)
{
    return evaluateAndNote(s, distance, snr, diagnostic);
}

bool wantsAlertLine(const RefreshSettings &s, const AlertFlags &flags, int distance,
                    const QDateTime &time, const QDateTime &recentStart)
{
    return wantsAlertLine(s, flags, distance, time.toMSecsSinceEpoch(),
                          recentStart.toMSecsSinceEpoch());
}

QString RowTag(const AlertFlags &flags, const QString &reportedCall, const QString &distanceText,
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
    const bool ownCall = callSign.compare(reportedCall, Qt::CaseInsensitive) == 0;
    const QString ownCallTag = QStringLiteral("mc :") % callSign % QLatin1Char(' ') % reportedCall;
    if (!isAlert && ownCall)
        tag = ownCallTag;
    if (!isAlert && distance >= farDistance)
        tag =
            QStringLiteral("ld: ") % distanceText % QLatin1Char(' ') % QString::number(farDistance);
    // An alert or far row of one's own call keeps the own-call tag after its own, so that
    // the row shows both.
    if (ownCall && tag != ownCallTag)
        tag += QLatin1Char(' ') + ownCallTag;
    return tag;
}

SingleBandRows::SingleBandRows(const SpotList &spots, const QString &callSign, int farDistance)
    : m_spots(spots), m_callSign(callSign), m_farDistance(farDistance)
{
}

quint32 SingleBandRows::keepWatts(const QString &text)
{
    m_watts << text;
    return quint32(m_watts.size() - 1);
}

SingleBandRows &SingleBandRows::operator<<(const QStringList &cells)
{
    m_held << cells;
    m_rows.push_back({qint32(-m_held.size()), 0, 0, {}});
    return *this;
}

QString SingleBandRows::cellOf(const Row &shown, const SpotFields &fields, int column) const
{
    if (column == SpotField::Watts - 1)
        return m_watts.at(shown.watts);
    const auto text = [&fields](quint8 field) { return trimmedCell(fields[field]).toString(); };
    if (column == SpotFields::Count)
        return RowTag(shown.flags, text(SpotField::Reported), text(SpotField::Km), shown.distance,
                      m_callSign, m_farDistance);
    return column >= 0 && column < SpotFields::Count ? text(quint8(column + 1)) : QString();
}

QString SingleBandRows::cell(int column, int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const Row &shown = m_rows[size_t(row)];
    if (shown.spot < 0)
        return m_held.at(-1 - shown.spot).value(column);
    return cellOf(shown, SpotFields(m_spots.at(shown.spot)), column);
}

QStringList SingleBandRows::at(qsizetype row) const
{
    const Row &shown = m_rows.at(size_t(row));
    if (shown.spot < 0)
        return m_held.at(-1 - shown.spot);
    // The line is cut once for the whole row.
    const SpotFields fields(m_spots.at(shown.spot));
    QStringList cells;
    cells.reserve(SpotFields::Count + 1);
    for (int column = 0; column <= SpotFields::Count; ++column)
        cells << cellOf(shown, fields, column);
    return cells;
}

QStringList SingleBandRows::row(int row, int columns) const
{
    QStringList cells = at(row);
    cells.resize(columns);
    return cells;
}

namespace {

// Whether two tables of rows read the same, row by row.
template <typename Rows> bool sameRows(const SingleBandRows &a, const Rows &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype row = 0; row < a.size(); ++row) {
        if (a.at(row) != b.at(row))
            return false;
    }
    return true;
}

} // namespace

bool operator==(const SingleBandRows &a, const SingleBandRows &b)
{
    return sameRows(a, b);
}

bool operator==(const SingleBandRows &a, const QVector<QStringList> &b)
{
    return sameRows(a, b);
}

QDebug operator<<(QDebug debug, const SingleBandRows &rows)
{
    QVector<QStringList> texts;
    for (const QStringList &row : rows)
        texts << row;
    return debug << texts;
}

SingleBandResult refreshSingleBand(const SpotList &spots, const RefreshSettings &s,
                                   const QDateTime &nowUtc)
{
    SingleBandResult result;
    result.rows = SingleBandRows(spots, s.callSign, s.farDistance());
    // Most spots are shown: room for them all costs less than growing by doubling.
    result.rows.reserve(s.linesLimit ? std::clamp<qsizetype>(s.linesMax, 0, spots.size())
                                     : spots.size());
    result.alertBody << QStringLiteral("Spotmira Alerts:-");
    // The clock's fields are UTC wall-clock time, as the spot times are.
    const QDateTime now(nowUtc.date(), nowUtc.time(), Qt::UTC);
    // Spot times, always valid UTC, are compared as milliseconds.
    const qint64 windowStartMs =
        now.addSecs(-60 * qint64(s.elapsedMinutes + 1)).toMSecsSinceEpoch();
    const qint64 recentStartMs =
        now.addSecs(-60 * qint64(s.intervalMinutes + 1)).toMSecsSinceEpoch();
    const bool myCallMode = s.lastFetchBand == QLatin1String("MyCall");
    const FilterRules filter(s.filter);
    // Each power text converted once, and kept once by the rows.
    TextMemo<std::optional<quint32>> watts;
    const auto keepWatts = [&result](QStringView text) -> std::optional<quint32> {
        const std::optional<QString> shown = wattsText(text.toString());
        if (!shown)
            return std::nullopt;
        return result.rows.keepWatts(*shown);
    };
    bool timeRead = false;
    QStringView lastTimeText;
    qint64 timeMs = 0;
    TextMemo<QString> regionalTimes;

    for (qsizetype i = 0; i < spots.size(); ++i) {
        const QString &line = spots.at(i);
        // The line cut up to the last cell this view reads, the distance.
        const SpotFields fields(line, SpotField::Km);
        // The cells this view reads, each on its own: an array of them would be cleared
        // first, for every spot.
        const QStringView time = trimmedCell(fields[SpotField::DateTime]);
        const QStringView reported = trimmedCell(fields[SpotField::Reported]);
        const QStringView snrText = fields[SpotField::Snr];
        const QStringView power = trimmedCell(fields[SpotField::Watts]);
        const QStringView km = fields[SpotField::Km];

        // A spot whose numbers cannot be read is passed over; the run goes on.
        const std::optional<quint32> &wattsShown = watts.value(power, keepWatts);
        int distance = 0;
        int snr = 0;
        if (!wattsShown || !readWholeNumber(km, distance) || !readWholeNumber(snrText, snr))
            continue;

        if (!s.callSign.isEmpty() && !reported.isEmpty() &&
            reported.front() == s.callSign.front() && reported.startsWith(s.callSign))
            result.mySpots << MySpotsLine(line, false, &regionalTimes);

        if (s.vhfControlsShown && s.vhfDistMode) {
            const int low = s.minDistance();
            const int high = s.maxDistance();
            const bool inside = low <= distance && distance <= high;
            const bool openEnded = high < low && distance >= low;
            if (!inside && !openEnded)
                continue;
        }

        // Spots come newest first, many in the same minute: a time is read when it changes.
        if (!timeRead || !sameText(time, lastTimeText)) {
            timeRead = true;
            lastTimeText = time;
            timeMs = spotTime(time).toMSecsSinceEpoch();
        }
        if (s.timeWindow && timeMs <= windowStartMs) {
            result.stoppedEarly = true;
            return result;
        }

        const AlertFlags flags = evaluateAndNote(s, distance, snr, &result.diagnostic);
        const QStringView reporter = trimmedCell(fields[SpotField::Reporter]);
        if (wantsAlertLine(s, flags, distance, timeMs, recentStartMs)) {
            // Made at its size: seven cells, each followed by ",".
            const std::array<QStringView, 7> alertCells = {
                time,
                reported,
                trimmedCell(fields[SpotField::Frequency]),
                trimmedCell(snrText),
                reporter,
                trimmedCell(fields[SpotField::ReporterGrid]),
                trimmedCell(km)};
            qsizetype length = qsizetype(alertCells.size());
            for (const QStringView cell : alertCells)
                length += cell.size();
            QString alertLine(length, Qt::Uninitialized);
            QChar *out = alertLine.data();
            for (const QStringView cell : alertCells) {
                out = std::copy(cell.begin(), cell.end(), out);
                *out++ = QLatin1Char(',');
            }
            result.alertBody << alertLine;
            if (result.currentAlert.isEmpty())
                result.currentAlert = alertLine;
        }

        if (!filter.shown(reported, reporter, true, myCallMode))
            continue;
        result.rows.append(i, *wattsShown, flags, distance);

        if (s.linesLimit && s.linesMax < result.rows.size() + 1) {
            result.stoppedEarly = true;
            return result;
        }
    }
    return result;
}

void ListedCalls::clear()
{
    m_slots.clear();
    m_count = 0;
}

quint32 ListedCalls::hashOf(QStringView call)
{
    return quint32(qHash(call));
}

bool ListedCalls::contains(QStringView call, quint32 hash, const QStringList &cells) const
{
    if (m_slots.empty())
        return false;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot &slot = m_slots[i];
        if (slot.row == 0)
            return false;
        if (slot.hash == hash && cells.at(slot.row) == call)
            return true;
    }
}

void ListedCalls::insert(quint32 hash, int row)
{
    // At most half full, so that a search meets an empty slot soon; four times the room
    // each time, so that a busy column is placed anew only a few times.
    if (2 * (m_count + 1) > m_slots.size()) {
        std::vector<Slot> old(std::max<size_t>(64, 4 * m_slots.size()));
        old.swap(m_slots);
        m_count = 0;
        for (const Slot &slot : old) {
            if (slot.row != 0)
                place(slot);
        }
    }
    place({hash, row});
}

void ListedCalls::place(const Slot &slot)
{
    const size_t mask = m_slots.size() - 1;
    size_t i = slot.hash & mask;
    while (m_slots[i].row != 0)
        i = (i + 1) & mask;
    m_slots[i] = slot;
    ++m_count;
}

void AllBandsTable::restart()
{
    m_fill.fill(1);
    for (QStringList &column : m_columns)
        column.clear();
    for (auto &calls : m_listed)
        calls.clear();
}

void AllBandsTable::setCell(int column, int row, QString text)
{
    if (column < 0 || column >= Columns)
        return;
    QStringList &cells = m_columns[column];
    // A column grows by one row at a time, below the rows it holds.
    while (cells.size() < row)
        cells << QString();
    if (row == cells.size())
        cells.append(std::move(text));
    else
        cells[row] = std::move(text);
}

AllBandsTable::Result AllBandsTable::refresh(const SpotList &spots, const RefreshSettings &s)
{
    Result result;
    const FilterRules filter(s.filter);
    QString mapped;
    for (qsizetype i = 0; i < spots.size(); ++i) {
        const QString &line = spots.at(i);
        const SpotFields fields(line, SpotField::Reporter);
        const QStringView reported = fields[SpotField::Reported];
        if (!s.callSign.isEmpty() && !reported.isEmpty() &&
            reported.front() == s.callSign.front() && reported.startsWith(s.callSign))
            result.mySpots << MySpotsLine(line, true);

        if (!filter.shown(reported, fields[SpotField::Reporter], false, false))
            continue;
        // Read for each spot: a fetch holds hundreds of distinct frequencies, and reading
        // one costs less than finding it among those read.
        const std::optional<double> megahertz = spotDecimal(fields[SpotField::Frequency].trimmed());
        if (!megahertz)
            continue;
        const std::optional<int> band = BandIndex(*megahertz);
        const int k = *band;
        const QStringView call = upperCall(reported, mapped);
        // Rows 1 to the fill counter less one hold the calls listed so far; the row at the
        // counter is compared too, as the column was always searched up to it.
        const int fill = m_fill[k];
        const QStringList &cells = m_columns[k];
        const quint32 hash = ListedCalls::hashOf(call);
        if (m_listed[k].contains(call, hash, cells) ||
            (fill < cells.size() && cells.at(fill) == call))
            continue;
        setCell(k, fill, call.toString());
        m_listed[k].insert(hash, fill);
        ++m_fill[k];
        setCell(k, m_fill[k], QStringLiteral(" "));
    }

    // The first spot time shows the oldest time read in the list, the last spot time that of
    // the newest spot, the list's first line: both are read once, not per spot.
    for (qsizetype i = spots.size() - 1; i >= 0; --i) {
        if (const auto time =
                DateTimeText::parseUtc(SpotFields(spots.at(i))[SpotField::DateTime])) {
            result.firstSpotTime = hoursMinutesUtc(time->time());
            break;
        }
    }
    if (!spots.isEmpty()) {
        if (const auto time = DateTimeText::parseUtc(SpotFields(spots.at(0))[SpotField::DateTime]))
            result.lastSpotTime = hoursMinutesUtc(time->time());
    }

    int rows = 1;
    for (const int fill : m_fill)
        rows = std::max(rows, fill);
    result.rowCount = rows;
    for (int k = 0; k < Columns; ++k) {
        for (int row = m_fill[k]; row < rows; ++row)
            setCell(k, row, QStringLiteral(" "));
        m_columns[k].resize(std::max<qsizetype>(rows, 1));
    }
    return result;
}

} // namespace spotmira
