#include "openings/opening_detector.h"

#include "platform/date_time_text.h"
#include "spots/band_table.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace spotmira {

namespace {

// VHF rules from 6 m on: the bands whose distance controls are the "Min KM"/"Max KM" window.
constexpr double VhfLowMHz = 50;
// How long a fed spot is remembered: a day's listing may bring it again.
constexpr qint64 SeenSeconds = 25 * 3600;
// How long an ended opening stays listed.
constexpr qint64 ListedSeconds = 24 * 3600;

QString utcClock(qint64 seconds)
{
    return DateTimeText::shortTime(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).time());
}

bool isFieldLetter(QChar c)
{
    const char16_t u = c.toUpper().unicode();
    return u >= u'A' && u <= u'R';
}

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180;
}

double degrees(double radians)
{
    return radians * 180 / std::numbers::pi;
}

std::optional<int> wholeNumber(QStringView text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

bool OpeningRules::qualifies(double lowMHz, int km, int snr) const
{
    if (minSnr && snr < *minSnr)
        return false;
    if (lowMHz < VhfLowMHz)
        return km >= farKm;
    // A maximum below the minimum leaves the window open upwards, as the grid's refresh has it.
    return km >= vhfMinKm && (vhfMaxKm < vhfMinKm || km <= vhfMaxKm);
}

QString maidenheadField(QStringView grid)
{
    grid = grid.trimmed();
    if (grid.size() < 2 || !isFieldLetter(grid[0]) || !isFieldLetter(grid[1]))
        return {};
    return grid.left(2).toString().toUpper();
}

QString regionPair(QStringView fieldA, QStringView fieldB)
{
    const bool inOrder = fieldA.compare(fieldB) <= 0;
    return (inOrder ? fieldA : fieldB).toString() + QLatin1Char('-') +
           (inOrder ? fieldB : fieldA).toString();
}

std::optional<QPair<double, double>> locatorPlace(QStringView locator)
{
    locator = locator.trimmed();
    if (locator.size() != 4 && locator.size() != 6)
        return std::nullopt;
    const auto at = [&locator](int i) { return locator[i].toUpper().unicode(); };
    if (!isFieldLetter(locator[0]) || !isFieldLetter(locator[1]) || !locator[2].isDigit() ||
        !locator[3].isDigit())
        return std::nullopt;
    double lon = (at(0) - u'A') * 20.0 - 180 + (at(2) - u'0') * 2.0;
    double lat = (at(1) - u'A') * 10.0 - 90 + (at(3) - u'0') * 1.0;
    if (locator.size() == 6) {
        const char16_t a = at(4);
        const char16_t b = at(5);
        if (a < u'A' || a > u'X' || b < u'A' || b > u'X')
            return std::nullopt;
        lon += (a - u'A') * (2.0 / 24) + 1.0 / 24;
        lat += (b - u'A') * (1.0 / 24) + 0.5 / 24;
    } else {
        lon += 1;
        lat += 0.5;
    }
    return QPair<double, double>(lat, lon);
}

QPair<double, double> greatCircleMidpoint(QPair<double, double> a, QPair<double, double> b)
{
    // Half-way along the great circle: the normalised sum of the two unit vectors.
    const auto vector = [](QPair<double, double> p) {
        const double lat = radians(p.first);
        const double lon = radians(p.second);
        return std::array<double, 3>{std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon),
                                     std::sin(lat)};
    };
    const auto u = vector(a);
    const auto v = vector(b);
    const double x = u[0] + v[0];
    const double y = u[1] + v[1];
    const double z = u[2] + v[2];
    // Antipodes have no single midpoint: either end's meridian through the equator will do.
    if (std::hypot(x, y, z) < 1e-12)
        return {0, a.second};
    return {degrees(std::atan2(z, std::hypot(x, y))), degrees(std::atan2(y, x))};
}

QString groupedNumber(int value)
{
    QString digits = QString::number(std::abs(value));
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

const OpeningPath &Opening::best() const
{
    return *std::max_element(paths.cbegin(), paths.cend(),
                             [](const OpeningPath &a, const OpeningPath &b) {
                                 return a.km < b.km || (a.km == b.km && a.time > b.time);
                             });
}

int Opening::bestSnr() const
{
    int snr = paths.first().snr;
    for (const OpeningPath &path : paths)
        snr = std::max(snr, path.snr);
    return snr;
}

QString Opening::openedText() const
{
    const OpeningPath &top = best();
    return QStringLiteral("%1 open %2 since %3 UTC: %4 paths, best %5 km %6-%7")
        .arg(band, regions, utcClock(start))
        .arg(paths.size())
        .arg(groupedNumber(top.km), top.tx, top.rx);
}

QString Opening::closedText() const
{
    const qint64 ended = end.value_or(last);
    return QStringLiteral("%1 %2 closed at %3 UTC after %4 min")
        .arg(band, regions, utcClock(ended))
        .arg((ended - start) / 60);
}

std::optional<BandPath> OpeningDetector::pathOf(QStringView line)
{
    const SpotFields fields(line);
    const QStringView mhz = fields[SpotField::Frequency].trimmed();
    const Band *band = BandTable::ofFrequency(mhz.toDouble());
    const std::optional<int> km = wholeNumber(fields[SpotField::Km]);
    const std::optional<int> snr = wholeNumber(fields[SpotField::Snr]);
    const std::optional<QDateTime> time =
        DateTimeText::parseUtc(fields[SpotField::DateTime].trimmed());
    if (!band || !km || !snr || !time)
        return std::nullopt;
    BandPath result;
    result.band = QString::fromLatin1(band->name.data(), qsizetype(band->name.size()));
    result.lowMHz = band->lowMHz;
    OpeningPath &path = result.path;
    path.time = time->toSecsSinceEpoch();
    path.tx = fields[SpotField::Reported].trimmed().toString().toUpper();
    path.txGrid = fields[SpotField::Grid].trimmed().toString();
    path.rx = fields[SpotField::Reporter].trimmed().toString().toUpper();
    path.rxGrid = fields[SpotField::ReporterGrid].trimmed().toString();
    path.km = *km;
    path.snr = *snr;
    return result;
}

QList<OpeningDetector::Event> OpeningDetector::feed(const SpotList &spots, const QDateTime &nowUtc,
                                                    bool quiet)
{
    QList<BandPath> paths;
    // Most spots fail the rules: only the distance, SNR and band are read for them. Spots of
    // one minute and one frequency come in runs, so each text is converted when it changes.
    QStringView lastMHz;
    const Band *band = nullptr;
    for (const QString &line : spots) {
        const SpotFields fields(line, SpotField::Km);
        const std::optional<int> km = wholeNumber(fields[SpotField::Km]);
        const std::optional<int> snr = wholeNumber(fields[SpotField::Snr]);
        if (!km || !snr)
            continue;
        const QStringView mhz = fields[SpotField::Frequency];
        if (band == nullptr || mhz != lastMHz) {
            lastMHz = mhz;
            band = BandTable::ofFrequency(mhz.trimmed().toDouble());
        }
        if (!band || !m_rules.qualifies(band->lowMHz, *km, *snr))
            continue;
        if (std::optional<BandPath> path = pathOf(line))
            paths << std::move(*path);
    }
    return feedPaths(std::move(paths), nowUtc, quiet);
}

QList<OpeningDetector::Event> OpeningDetector::feedPaths(QList<BandPath> paths,
                                                         const QDateTime &nowUtc, bool quiet)
{
    const qint64 now = nowUtc.toSecsSinceEpoch();
    QList<Event> events;
    QList<std::pair<QString, BandPath>> fresh;
    for (BandPath &entry : paths) {
        OpeningPath &path = entry.path;
        if (path.time < now - SeenSeconds || !m_rules.qualifies(entry.lowMHz, path.km, path.snr))
            continue;
        const QString txField = maidenheadField(path.txGrid);
        const QString rxField = maidenheadField(path.rxGrid);
        if (txField.isEmpty() || rxField.isEmpty())
            continue;
        const QString key = QString::number(path.time) + QLatin1Char(' ') + path.tx +
                            QLatin1Char(' ') + path.rx + QLatin1Char(' ') + entry.band;
        if (m_seen.contains(key))
            continue;
        m_seen.insert(key, path.time);
        const auto from = locatorPlace(path.txGrid);
        const auto to = locatorPlace(path.rxGrid);
        if (from && to)
            path.midpoint = greatCircleMidpoint(*from, *to);
        fresh.emplace_back(regionPair(txField, rxField), std::move(entry));
    }
    // Oldest first: an opening grows in the order its paths were heard.
    std::stable_sort(fresh.begin(), fresh.end(), [](const auto &a, const auto &b) {
        return a.second.path.time < b.second.path.time;
    });
    for (const auto &[regions, entry] : fresh)
        addPath(entry.band, regions, entry.path, now, quiet, events);
    // An opening is told as the whole fetch leaves it: with every path the fetch brought.
    for (Event &event : events) {
        if (const Opening *opening = find(event.opening.id);
            opening && event.kind == Event::Kind::Opened)
            event.opening = *opening;
    }
    events << advance(nowUtc);

    for (auto it = m_seen.begin(); it != m_seen.end();) {
        if (it.value() < now - SeenSeconds)
            it = m_seen.erase(it);
        else
            ++it;
    }
    return events;
}

void OpeningDetector::addPath(const QString &band, const QString &regions, const OpeningPath &path,
                              qint64 now, bool quiet, QList<Event> &events)
{
    const qint64 window = qint64(m_settings.minutes) * 60;
    Track &track = m_tracks[band + QLatin1Char(' ') + regions];
    const QString pathKey = path.tx + QLatin1Char('>') + path.rx;
    const auto merge = [&path](OpeningPath &held) {
        held.snr = std::max(held.snr, path.snr);
        if (path.time > held.time) {
            const int snr = held.snr;
            held = path;
            held.snr = snr;
        }
    };

    if (track.open != 0) {
        const auto opening =
            std::find_if(m_openings.begin(), m_openings.end(),
                         [&track](const Opening &o) { return o.id == track.open; });
        if (opening != m_openings.end() && path.time <= opening->last + window) {
            const auto held = track.openPaths.constFind(pathKey);
            if (held != track.openPaths.constEnd()) {
                merge(opening->paths[*held]);
            } else {
                track.openPaths.insert(pathKey, opening->paths.size());
                opening->paths << path;
            }
            opening->last = std::max(opening->last, path.time);
            return;
        }
        if (opening != m_openings.end())
            close(*opening, events);
        track.open = 0;
        track.openPaths.clear();
    }

    auto held = track.pending.find(pathKey);
    if (held != track.pending.end())
        merge(*held);
    else
        track.pending.insert(pathKey, path);
    qint64 newest = 0;
    for (const OpeningPath &p : std::as_const(track.pending))
        newest = std::max(newest, p.time);
    track.pending.removeIf(
        [newest, window](const auto &entry) { return entry.value().time < newest - window; });
    if (track.pending.size() < m_settings.paths)
        return;

    Opening opening;
    opening.id = m_nextId++;
    opening.band = band;
    opening.regions = regions;
    opening.paths = track.pending.values();
    std::sort(opening.paths.begin(), opening.paths.end(),
              [](const OpeningPath &a, const OpeningPath &b) { return a.time < b.time; });
    opening.start = opening.paths.first().time;
    opening.last = opening.paths.last().time;
    // One found in the history at start was announced by the run before.
    opening.announced = quiet || admitAnnouncement(now);
    track.pending.clear();
    track.open = opening.id;
    track.openPaths.clear();
    for (qsizetype i = 0; i < opening.paths.size(); ++i) {
        const OpeningPath &held = opening.paths.at(i);
        track.openPaths.insert(held.tx + QLatin1Char('>') + held.rx, i);
    }
    m_openings << opening;
    events << Event{Event::Kind::Opened, opening, !quiet && opening.announced};
}

void OpeningDetector::close(Opening &opening, QList<Event> &events)
{
    opening.end = opening.last + qint64(m_settings.minutes) * 60;
    events << Event{Event::Kind::Closed, opening, opening.announced};
}

bool OpeningDetector::admitAnnouncement(qint64 now)
{
    m_announcedAt.removeIf([now](qint64 at) { return at <= now - 3600; });
    if (m_announcedAt.size() >= m_settings.hourlyLimit)
        return false;
    m_announcedAt << now;
    return true;
}

QList<OpeningDetector::Event> OpeningDetector::advance(const QDateTime &nowUtc)
{
    const qint64 now = nowUtc.toSecsSinceEpoch();
    const qint64 window = qint64(m_settings.minutes) * 60;
    QList<Event> events;
    for (Opening &opening : m_openings) {
        if (!opening.isOpen() || now < opening.last + window)
            continue;
        close(opening, events);
        m_tracks[opening.band + QLatin1Char(' ') + opening.regions].open = 0;
    }
    m_openings.removeIf([now](const Opening &opening) {
        return opening.end && *opening.end < now - ListedSeconds;
    });
    m_tracks.removeIf([now, window](const auto &entry) {
        const Track &track = entry.value();
        if (track.open != 0)
            return false;
        for (const OpeningPath &path : track.pending) {
            if (path.time >= now - window)
                return false;
        }
        return true;
    });
    return events;
}

QList<Opening> OpeningDetector::listed() const
{
    QList<Opening> list = m_openings;
    std::stable_sort(list.begin(), list.end(), [](const Opening &a, const Opening &b) {
        if (a.isOpen() != b.isOpen())
            return a.isOpen();
        return a.isOpen() ? a.start > b.start : *a.end > *b.end;
    });
    return list;
}

const Opening *OpeningDetector::find(qint64 id) const
{
    for (const Opening &opening : m_openings) {
        if (opening.id == id)
            return &opening;
    }
    return nullptr;
}

} // namespace spotmira
