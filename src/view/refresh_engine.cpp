#include "view/refresh_engine.h"

#include "platform/date_time_text.h"
#include "spots/extract_field.h"
#include "spots/my_spots.h"

#include <array>
#include <cmath>

namespace spotmira {

namespace {

struct BandRange {
    double low;
    double high;
    int index;
};

constexpr std::array<BandRange, 16> BandRanges = {{
    {1, 2, 1},
    {3, 4, 2},
    {5, 5.5, 3},
    {7, 7.5, 4},
    {10, 10.5, 5},
    {14, 14.5, 6},
    {18, 18.5, 7},
    {21, 22, 8},
    {24, 25, 9},
    {28, 29.5, 10},
    {39.9, 41, 11},
    {50, 54, 12},
    {70, 76, 13},
    {144, 148, 14},
    {220, 230, 15},
    {430, 450, 16},
}};

// A text begins with a prefix only when the prefix is not empty.
bool beginsWith(const QString &text, const QString &prefix)
{
    return !prefix.isEmpty() && text.startsWith(prefix);
}

QString beforeWildcard(const QString &filter)
{
    const qsizetype star = filter.indexOf(QLatin1Char('*'));
    return star < 0 ? filter : filter.left(star);
}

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
        if (prefix.isEmpty())
            break;
        if (call.startsWith(prefix))
            return true;
    }
    return false;
}

// A whole number of a spot field; an empty field counts as 0.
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

QString field(const QString &line, quint8 index)
{
    return ExtractField(line, QLatin1Char(','), index);
}

QString hoursMinutesUtc(const QDateTime &time)
{
    return DateTimeText::shortTime(time.time()) + QStringLiteral(" UTC");
}

} // namespace

int BandIndex(double megahertz)
{
    int index = 0;
    for (const BandRange &range : BandRanges) {
        if (megahertz > range.low && megahertz < range.high)
            index = range.index;
    }
    return index;
}

std::optional<QString> wattsText(const QString &watts)
{
    bool ok = true;
    const double value = watts.isEmpty() ? 0.0 : watts.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    if (value > 1)
        return QString::number(qint64(value + 0.5));
    const double hundredths = std::trunc(value * 100) / 100;
    return QString::number(hundredths, 'g', 15);
}

QDateTime spotTime(const QString &text)
{
    static const QDateTime Malformed(QDate(2000, 1, 1), QTime(0, 1));
    if (text.indexOf(QLatin1Char('-')) < 2 || text.indexOf(QLatin1Char(':')) < 9)
        return Malformed;
    return DateTimeText::parse(text).value_or(Malformed);
}

bool callSignShown(const QString &reported, const QString &reporter, const CallFilter &filter,
                   bool singleBand, bool myCallMode)
{
    const QString c = reported.toUpper();
    const QString r = reporter.toUpper();
    const QString p = beforeWildcard(filter.spotted);
    const QString q = beforeWildcard(filter.spotter);

    bool shown = false;
    if (filter.logic == QLatin1String("AND") && beginsWith(c, p) && beginsWith(r, q))
        shown = true;
    if (filter.logic == QLatin1String("OR") && (beginsWith(c, p) || beginsWith(r, q)))
        shown = true;
    if (p.isEmpty() && beginsWith(r, q))
        shown = true;
    if (q.isEmpty() && beginsWith(c, p))
        shown = true;
    if (p.isEmpty() && q.isEmpty())
        shown = true;
    if (p.contains(QLatin1Char(',')) && q.isEmpty() && beginsWithAnyOfSix(c, p))
        shown = true;
    if (q.contains(QLatin1Char(',')) && p.isEmpty() && beginsWithAnyOfSix(r, q))
        shown = true;
    if (!singleBand)
        return shown;
    if (excluded(c, filter.exclusion))
        shown = false;
    if (myCallMode)
        shown = true;
    return shown;
}

AlertFlags EvaluateAlerts(const RefreshSettings &s, int distance, int snr, QString *diagnostic)
{
    AlertFlags flags;
    const auto note = [diagnostic](bool set, const char *word) {
        if (set && diagnostic)
            diagnostic->append(QLatin1String(word));
    };
    if (s.snrAlert) {
        flags.highSignal = snr >= s.snrThreshold();
        note(flags.highSignal, "SigHi ");
    }
    if (s.vhfControlsShown && !s.vhfDistMode) {
        flags.beyondMinimum = distance >= s.minDistance();
        note(flags.beyondMinimum, "Dist+ ");
    }
    if (s.vhfControlsShown && s.vhfDistMode) {
        flags.betweenDistances = s.minDistance() <= distance && distance <= s.maxDistance();
        note(flags.betweenDistances, "BtwnDist ");
        flags.alert = flags.betweenDistances && flags.highSignal;
        note(flags.alert, "ALERT ");
    }
    return flags;
}

bool wantsAlertLine(const RefreshSettings &s, const AlertFlags &flags, int distance,
                    const QDateTime &time, const QDateTime &recentStart)
{
    return (time >= recentStart && flags.alert) || (s.far && distance >= s.farDistance());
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
    if (!isAlert && callSign.compare(reportedCall, Qt::CaseInsensitive) == 0)
        tag = QStringLiteral("mc :") + callSign + QLatin1Char(' ') + reportedCall;
    if (!isAlert && distance >= farDistance)
        tag =
            QStringLiteral("ld: ") + distanceText + QLatin1Char(' ') + QString::number(farDistance);
    return tag;
}

SingleBandResult refreshSingleBand(const SpotList &spots, const RefreshSettings &s,
                                   const QDateTime &nowUtc)
{
    SingleBandResult result;
    result.alertBody << QStringLiteral("Spotmira Alerts:-");
    // Spot times are UTC wall-clock texts: compare them without a time zone.
    const QDateTime now(nowUtc.date(), nowUtc.time());
    const QDateTime windowStart = now.addSecs(-60 * qint64(s.elapsedMinutes + 1));
    const QDateTime recentStart = now.addSecs(-60 * qint64(s.intervalMinutes + 1));
    const bool myCallMode = s.lastFetchBand == QLatin1String("MyCall");

    for (qsizetype i = 1; i < spots.size(); ++i) {
        const QString &line = spots.at(i);
        QStringList cells;
        cells.reserve(13);
        for (quint8 f = 1; f <= 12; ++f)
            cells << field(line, f).trimmed();

        // A spot whose numbers cannot be read is passed over; the run goes on.
        const std::optional<QString> watts = wattsText(cells[7]);
        const std::optional<int> distance = wholeNumber(cells[10]);
        const std::optional<int> snr = wholeNumber(cells[3]);
        if (!watts || !distance || !snr)
            continue;
        cells[7] = *watts;

        if (!s.callSign.isEmpty() && cells[1].startsWith(s.callSign))
            result.mySpots << MySpotsLine(line, false);

        if (s.vhfControlsShown && s.vhfDistMode) {
            const int low = s.minDistance();
            const int high = s.maxDistance();
            const bool inside = low <= *distance && *distance <= high;
            const bool openEnded = high < low && *distance >= low;
            if (!inside && !openEnded)
                continue;
        }

        const QDateTime time = spotTime(cells[0]);
        if (s.timeWindow && time <= windowStart) {
            result.stoppedEarly = true;
            return result;
        }

        const AlertFlags flags = EvaluateAlerts(s, *distance, *snr, &result.diagnostic);
        if (wantsAlertLine(s, flags, *distance, time, recentStart)) {
            QString alertLine;
            for (const int f : {0, 1, 2, 3, 8, 9, 10})
                alertLine += cells[f] + QLatin1Char(',');
            result.alertBody << alertLine;
            if (result.currentAlert.isEmpty())
                result.currentAlert = alertLine;
        }

        if (!callSignShown(cells[1], cells[8], s.filter, true, myCallMode))
            continue;
        cells << RowTag(flags, cells[1], cells[10], *distance, s.callSign, s.farDistance());
        result.rows << cells;

        if (s.linesLimit && s.linesMax < result.rows.size() + 1) {
            result.stoppedEarly = true;
            return result;
        }
    }
    return result;
}

void AllBandsTable::setCell(int column, int row, const QString &text)
{
    if (column < 0 || column >= Columns)
        return;
    QStringList &cells = m_columns[column];
    while (cells.size() <= row)
        cells << QString();
    cells[row] = text;
}

AllBandsTable::Result AllBandsTable::refresh(const SpotList &spots, const RefreshSettings &s)
{
    Result result;
    QDateTime latest;
    for (qsizetype i = 0; i < spots.size(); ++i) {
        const QString &line = spots.at(i);
        const QString reported = field(line, 2);
        if (!s.callSign.isEmpty() && reported.startsWith(s.callSign))
            result.mySpots << MySpotsLine(line, true);

        const auto time = DateTimeText::parse(field(line, 1));
        if (i == 1 && time)
            latest = *time;
        if (time) {
            result.firstSpotTime = hoursMinutesUtc(*time);
            if (latest.isValid())
                result.lastSpotTime = hoursMinutesUtc(latest);
        }

        if (!callSignShown(reported, field(line, 9), s.filter, false, false))
            continue;
        bool ok = false;
        const double megahertz = field(line, 3).trimmed().toDouble(&ok);
        if (!ok)
            continue;
        const QString call = reported.toUpper();
        const int k = BandIndex(megahertz);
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
        m_columns[k].resize(std::max<qsizetype>(rows, 1));
    }
    return result;
}

} // namespace spotmira
