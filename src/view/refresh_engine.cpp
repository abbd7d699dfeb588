#include "view/refresh_engine.h"

#include "platform/date_time_text.h"
#include "platform/plain_text.h"
#include "spots/band_table.h"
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

// The call-sign filters read once per refresh. Each field is the text before its first "*",
// cut at commas into at most six prefixes, blanks trimmed: a call matches a field when it
// begins with any of them. An empty field asks nothing; with both fields filled the logic
// joins them, AND asking both calls to match and OR either.
class FilterRules {
public:
    explicit FilterRules(const CallFilter &filter)
        : m_spotted(prefixesOf(filter.spotted)), m_spotter(prefixesOf(filter.spotter)),
          m_and(filter.logic == QLatin1String("AND")), m_or(filter.logic == QLatin1String("OR"))
    {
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
        const auto spottedMatches = [&] {
            upperReported.emplace(reported);
            return beginsWithAny(*upperReported, *m_spotted);
        };
        const auto spotterMatches = [&] {
            upperReporter.emplace(reporter);
            return beginsWithAny(*upperReporter, *m_spotter);
        };
        bool shown = false;
        if (!m_spotted && !m_spotter)
            shown = true;
        else if (!m_spotted)
            shown = spotterMatches();
        else if (!m_spotter)
            shown = spottedMatches();
        else if (m_and)
            shown = spottedMatches() && spotterMatches();
        else if (m_or)
            shown = spottedMatches() || spotterMatches();
        if (!singleBand)
            return shown;
        if (shown && !m_exclusions.isEmpty() && mayBeExcluded(reported)) {
            if (!upperReported)
                upperReported.emplace(reported);
            if (excluded(*upperReported))
                shown = false;
        }
        return shown || myCallMode;
    }

private:
    // A field's prefixes; none for a field empty before its "*", which asks nothing.
    static std::optional<QStringList> prefixesOf(const QString &filter)
    {
        const qsizetype star = filter.indexOf(QLatin1Char('*'));
        const QString text = star < 0 ? filter : filter.left(star);
        if (text.isEmpty())
            return std::nullopt;
        // A list's first six pieces are its prefixes; the rest is ignored.
        QStringList prefixes;
        const QStringList pieces = text.split(QLatin1Char(','));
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

    std::optional<QStringList> m_spotted;
    std::optional<QStringList> m_spotter;
    bool m_and;
    bool m_or;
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

QString RowTag(const AlertFlags &flags, QStringView reportedCall, QStringView distanceText,
               const QString &callSign, int farDistance)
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
    const QString ownCallTag = QStringLiteral("mc :") % callSign % QLatin1Char(' ') % reportedCall;
    if (!flags.alert && flags.ownCall)
        tag = ownCallTag;
    if (flags.far)
        tag =
            QStringLiteral("ld: ") % distanceText % QLatin1Char(' ') % QString::number(farDistance);
    // An alert or far row of one's own call keeps the own-call tag after its own, so that
    // the row shows both.
    if (flags.ownCall && (flags.alert || flags.far))
        tag += QLatin1Char(' ') + ownCallTag;
    return tag;
}

SingleBandRows::SingleBandRows(Spots spots, const QString &callSign, int farDistance)
    : m_spots(std::move(spots)), m_callSign(callSign), m_farDistance(farDistance)
{
}

quint32 SingleBandRows::keepWatts(const QString &text)
{
    m_watts << text;
    return quint32(m_watts.size() - 1);
}

QString SingleBandRows::cellOf(const Row &shown, int column) const
{
    if (column == SpotField::Watts - 1)
        return m_watts.at(shown.watts);
    const Spot &spot = m_spots->at(shown.spot);
    if (column == TagColumn)
        return RowTag(shown.flags, trimmedCell(spot.cell(SpotField::Reported)),
                      spot.field(SpotField::Km), m_callSign, m_farDistance);
    if (column == SourceColumn)
        return spotSourceName(spot.source());
    return column >= 0 && column < TagColumn ? trimmedCell(spot.cell(quint8(column + 1))).toString()
                                             : QString();
}

QString SingleBandRows::cell(int column, int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return cellOf(m_rows[size_t(row)], column);
}

QStringList SingleBandRows::at(qsizetype row) const
{
    const Row &shown = m_rows.at(size_t(row));
    QStringList cells;
    cells.reserve(TagColumn + 1);
    for (int column = 0; column <= TagColumn; ++column)
        cells << cellOf(shown, column);
    return cells;
}

QStringList SingleBandRows::row(int row, int columns) const
{
    const Row &shown = m_rows.at(size_t(row));
    QStringList cells;
    cells.reserve(columns);
    for (int column = 0; column < columns; ++column)
        cells << cellOf(shown, column);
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

// A number of the spot by its meaning, a blank field counting as 0; none for a field that is
// no whole number.
Q_ALWAYS_INLINE std::optional<int> numberOrBlank(const Spot &spot, std::optional<int> number,
                                                 quint8 meaning)
{
    if (number)
        return number;
    return spot.isBlank(meaning) ? std::optional<int>(0) : std::nullopt;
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
    return refreshSingleBand(sharedSpotsOf(spots), s, nowUtc);
}

SingleBandResult refreshSingleBand(const Spots &shared, const RefreshSettings &s,
                                   const QDateTime &nowUtc)
{
    const QList<Spot> &spots = *shared;
    SingleBandResult result;
    result.rows = SingleBandRows(shared, s.callSign, s.farDistance());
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
    const int farDistance = s.farDistance();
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

    for (qsizetype i = 0; i < spots.size(); ++i) {
        const Spot &spot = spots.at(i);
        // The numbers are the spot's by their meaning; the texts shown are its cells as
        // received, which come before the grid (time, calls, frequency, SNR) the same.
        const QStringView time = spot.field(SpotField::DateTime);
        const QStringView reported = spot.txCall();

        // A spot whose numbers cannot be read is passed over; the run goes on.
        const std::optional<quint32> &wattsShown = watts.value(spot.wattsText(), keepWatts);
        const std::optional<int> km = numberOrBlank(spot, spot.km(), SpotField::Km);
        const std::optional<int> snrRead = numberOrBlank(spot, spot.snr(), SpotField::Snr);
        if (!wattsShown || !km || !snrRead)
            continue;
        const int distance = *km;
        const int snr = *snrRead;

        if (!s.callSign.isEmpty() && !reported.isEmpty() &&
            reported.front() == s.callSign.front() && reported.startsWith(s.callSign))
            result.mySpots << spot;

        if (s.vhfControlsShown && s.vhfDistMode) {
            const int low = s.minDistance();
            const int high = s.maxDistance();
            const bool inside = low <= distance && distance <= high;
            const bool openEnded = high < low && distance >= low;
            if (!inside && !openEnded)
                continue;
        }

        // Spots come newest first, many in the same minute: a time is read when it changes.
        // (The refresh keeps its own reading of the time text, to the millisecond and with a
        // text of another shape dated 2000-01-01 00:01.)
        if (!timeRead || !sameText(time, lastTimeText)) {
            timeRead = true;
            lastTimeText = time;
            timeMs = spotTime(time).toMSecsSinceEpoch();
        }
        if (s.timeWindow && timeMs <= windowStartMs) {
            result.stoppedEarly = true;
            return result;
        }

        AlertFlags flags = evaluateAndNote(s, distance, snr, &result.diagnostic);
        flags.far = !flags.alert && distance >= farDistance;
        flags.ownCall = s.callSign.compare(reported, Qt::CaseInsensitive) == 0;
        const QStringView reporter = spot.rxCall();
        if (wantsAlertLine(s, flags, distance, timeMs, recentStartMs)) {
            // Made at its size: seven fields, each followed by ",".
            const std::array<QStringView, 7> alertCells = {time,
                                                           reported,
                                                           spot.field(SpotField::Frequency),
                                                           spot.field(SpotField::Snr),
                                                           reporter,
                                                           spot.rxGrid(),
                                                           spot.field(SpotField::Km)};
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

int ListedCalls::rowOf(QStringView call, quint32 hash, const QStringList &cells) const
{
    if (m_slots.empty())
        return 0;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot &slot = m_slots[i];
        if (slot.row == 0)
            return 0;
        if (slot.hash == hash && cells.at(slot.row) == call)
            return slot.row;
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
    return refresh(sharedSpotsOf(spots), s);
}

AllBandsTable::Result AllBandsTable::refresh(const Spots &shared, const RefreshSettings &s)
{
    const QList<Spot> &spots = *shared;
    Result result;
    auto shown = std::make_shared<Shown>();
    shown->spots = shared;
    shown->places.resize(size_t(spots.size()));
    const FilterRules filter(s.filter);
    QString mapped;
    // The spots whose call another spot may list later on: placed after the run.
    std::vector<qsizetype> unplaced;
    for (qsizetype i = 0; i < spots.size(); ++i) {
        const Spot &spot = spots.at(i);
        // The calls as received, blanks kept: the columns list them so.
        const QStringView reported = spot.cell(SpotField::Reported);
        if (!s.callSign.isEmpty() && !reported.isEmpty() &&
            reported.front() == s.callSign.front() && reported.startsWith(s.callSign))
            result.mySpots << spot;

        const std::optional<double> megahertz = spot.megahertz();
        if (!megahertz)
            continue;
        const int k = BandIndex(*megahertz);
        if (!filter.shown(reported, spot.cell(SpotField::Reporter), false, false)) {
            unplaced.push_back(i);
            continue;
        }
        const QStringView call = upperCall(reported, mapped);
        // Rows 1 to the fill counter less one hold the calls listed so far; the row at the
        // counter is compared too, as the column was always searched up to it.
        const int fill = m_fill[k];
        const QStringList &cells = m_columns[k];
        const quint32 hash = ListedCalls::hashOf(call);
        int row = m_listed[k].rowOf(call, hash, cells);
        if (row == 0 && fill < cells.size() && cells.at(fill) == call)
            row = fill;
        if (row == 0) {
            setCell(k, fill, call.toString());
            m_listed[k].insert(hash, fill);
            row = fill;
            ++m_fill[k];
            setCell(k, m_fill[k], QStringLiteral(" "));
        }
        shown->places[size_t(i)] = {k, row};
    }
    for (const qsizetype i : unplaced) {
        const Spot &spot = spots.at(i);
        const int k = BandIndex(*spot.megahertz());
        const QStringView call = upperCall(spot.cell(SpotField::Reported), mapped);
        const int row = m_listed[k].rowOf(call, ListedCalls::hashOf(call), m_columns[k]);
        shown->places[size_t(i)] = {k, row};
    }
    result.shown = std::move(shown);

    // The first spot time shows the oldest time read in the list, the last spot time that of
    // the newest spot, the list's first line: both are read once, not per spot.
    const auto hoursMinutesOf = [](qint64 seconds) {
        return hoursMinutesUtc(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).time());
    };
    for (qsizetype i = spots.size() - 1; i >= 0; --i) {
        if (const auto time = spots.at(i).time()) {
            result.firstSpotTime = hoursMinutesOf(*time);
            break;
        }
    }
    if (!spots.isEmpty()) {
        if (const auto time = spots.at(0).time())
            result.lastSpotTime = hoursMinutesOf(*time);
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
