#include "openings/opening_detector.h"

#include "platform/date_time_text.h"
#include "platform/plain_text.h"
#include "spots/band_table.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

namespace spotmira {

namespace {

// VHF rules from 6 m on: the bands whose distance controls are the "Min KM"/"Max KM" window.
constexpr double VhfLowMHz = OpeningRules::VhfLowMHz;
// How long a fed spot is remembered: a day's listing may bring it again.
constexpr qint64 SeenSeconds = 25 * 3600;
// The spots fed and the tracks are looked through for those to forget once they have grown
// by half since the last time (and by this many at least): each look costs its size, so
// spread over the growth it costs a little per spot, however long the run.
constexpr qsizetype SweepGrowth = 1024;
// The longest text a path's spans can address.
constexpr qsizetype LongestText = 65535;
// How long an ended opening stays listed.
constexpr qint64 ListedSeconds = 24 * 3600;
// How far ahead of the clock a spot's time may be: clocks differ by a little.
constexpr qint64 AheadSeconds = 10 * 60;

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

namespace {

// A Maidenhead field as a number, 18 * first letter + second (A = 0); -1 for no grid. In the
// order of the fields' texts.
int fieldCode(QStringView grid)
{
    grid = grid.trimmed();
    if (grid.size() < 2)
        return -1;
    // Field letters run from A to R, in either case.
    const auto letter = [](QChar c) {
        const char16_t u = c.unicode() | 0x20;
        return u >= u'a' && u <= u'r' ? int(u - u'a') : -1;
    };
    const int first = letter(grid[0]);
    const int second = letter(grid[1]);
    return first < 0 || second < 0 ? -1 : first * 18 + second;
}

QString fieldText(int code)
{
    const QChar letters[] = {QChar(u'A' + code / 18), QChar(u'A' + code % 18)};
    return QString(letters, 2);
}

// A band and region pair in one number: the band's place in the table, the lower field, the
// higher one.
quint64 trackKey(const Band &band, int fieldA, int fieldB)
{
    return quint64(&band - Bands.data()) << 20 | quint64(std::min(fieldA, fieldB)) << 10 |
           quint64(std::max(fieldA, fieldB));
}

QString regionsOf(quint64 trackKey)
{
    return fieldText(int(trackKey >> 10 & 0x3ff)) + QLatin1Char('-') +
           fieldText(int(trackKey & 0x3ff));
}

QString pathKey(const OpeningPath &path)
{
    return path.tx + QLatin1Char('>') + path.rx;
}

void placeMidpoint(OpeningPath &path)
{
    const auto from = locatorPlace(path.txGrid);
    const auto to = locatorPlace(path.rxGrid);
    if (from && to)
        path.midpoint = greatCircleMidpoint(*from, *to);
}

char16_t asciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c;
}

// A call as a path's key has it: in upper case, as QString::toUpper makes it ("ß" gives
// "SS"); plain ASCII, nearly every call, is compared without making it.
bool sameCall(QStringView a, QStringView b)
{
    if (a.size() == b.size()) {
        qsizetype i = 0;
        for (; i < a.size(); ++i) {
            const char16_t x = a[i].unicode();
            const char16_t y = b[i].unicode();
            if (x >= 0x80 || y >= 0x80)
                break;
            if (asciiUpper(x) != asciiUpper(y))
                return false;
        }
        if (i == a.size())
            return true;
    }
    if (isAsciiText(a) && isAsciiText(b))
        return false;
    return a.toString().toUpper() == b.toString().toUpper();
}

// A 64-bit hash of a path's two calls in upper case (by the rule of sameCall): FNV-1a over
// the calls, then mixed.
quint64 callsHash(QStringView tx, QStringView rx)
{
    quint64 hash = 0xcbf29ce484222325ULL;
    const auto add = [&hash](QStringView call) {
        const auto mix = [&hash](QStringView upper) {
            for (const QChar c : upper)
                hash = (hash ^ asciiUpper(c.unicode())) * 0x100000001b3ULL;
        };
        if (isAsciiText(call))
            mix(call);
        else
            mix(call.toString().toUpper());
    };
    add(tx);
    hash = (hash ^ u'>') * 0x100000001b3ULL;
    add(rx);
    // The finishing mix of MurmurHash3: every bit of the sum reaches every bit of the hash.
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ULL;
    hash ^= hash >> 33;
    return hash;
}

} // namespace

QString maidenheadField(QStringView grid)
{
    const int code = fieldCode(grid);
    return code < 0 ? QString() : fieldText(code);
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

QStringList allBandNames()
{
    QStringList names;
    for (const Band &band : Bands)
        names << BandTable::nameOf(band);
    return names;
}

QStringList openingBandsOf(QStringView text)
{
    QStringList named;
    for (const QStringView name : text.tokenize(QLatin1Char(','), Qt::SkipEmptyParts))
        named << name.trimmed().toString();
    QStringList bands;
    for (const QString &name : allBandNames()) {
        if (named.contains(name, Qt::CaseInsensitive))
            bands << name;
    }
    return bands;
}

QString openingBandsText(const QStringList &bands)
{
    return bands.join(QLatin1Char(','));
}

QString toldOpeningsText(const QList<ToldOpening> &told)
{
    QStringList entries;
    for (const ToldOpening &t : told)
        entries << QStringLiteral("%1,%2,%3,%4,%5,%6")
                       .arg(t.band, t.regions)
                       .arg(t.start)
                       .arg(t.last)
                       .arg(t.toldAt)
                       .arg(t.ended ? 1 : 0);
    return entries.join(QLatin1Char(';'));
}

QList<ToldOpening> toldOpeningsOf(QStringView text)
{
    QList<ToldOpening> told;
    for (const QStringView entry : text.tokenize(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QList<QStringView> fields = entry.split(QLatin1Char(','));
        if (fields.size() != 6)
            continue;
        bool ok[4] = {};
        ToldOpening t{fields[0].trimmed().toString(), fields[1].trimmed().toString(),
                      fields[2].toLongLong(&ok[0]),   fields[3].toLongLong(&ok[1]),
                      fields[4].toLongLong(&ok[2]),   fields[5].toInt(&ok[3]) != 0};
        if (t.band.isEmpty() || t.regions.isEmpty() || !ok[0] || !ok[1] || !ok[2] || !ok[3])
            continue;
        told << t;
    }
    return told;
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

bool OpeningDetector::LinePath::sameCalls(const LinePath &other) const
{
    return sameCall(view(tx), other.view(other.tx)) && sameCall(view(rx), other.view(other.rx));
}

OpeningPath OpeningDetector::LinePath::opening() const
{
    return {time,
            view(tx).toString().toUpper(),
            view(txGrid).toString(),
            view(rx).toString().toUpper(),
            view(rxGrid).toString(),
            km,
            snr,
            std::nullopt};
}

std::optional<BandPath> OpeningDetector::pathOf(const Spot &spot)
{
    const Band *band = spot.band();
    const std::optional<int> km = spot.km();
    const std::optional<int> snr = spot.snr();
    const std::optional<qint64> time = spot.time();
    if (!band || !km || !snr || !time)
        return std::nullopt;
    return BandPath{band,
                    {*time, spot.txCall().toString().toUpper(), spot.txGrid().toString(),
                     spot.rxCall().toString().toUpper(), spot.rxGrid().toString(), *km, *snr,
                     std::nullopt}};
}

QList<OpeningDetector::Event> OpeningDetector::feed(const QList<Spot> &spots,
                                                    const QDateTime &nowUtc, bool quiet)
{
    std::vector<Candidate> candidates;
    // Most spots fail the rules: the distance, SNR and band, read once with the spot, turn
    // them away first.
    for (const Spot &spot : spots) {
        const std::optional<int> snr = spot.snr();
        if (!snr || (m_rules.minSnr && *snr < *m_rules.minSnr))
            continue;
        const std::optional<int> km = spot.km();
        if (!km)
            continue;
        const Band *band = spot.band();
        if (!band || !m_rules.qualifies(band->lowMHz, *km, *snr))
            continue;
        const std::optional<qint64> time = spot.time();
        if (!time)
            continue;
        const QString &line = spot.line();
        if (line.size() > LongestText)
            continue;
        // The spot's fields are views into its line: the path keeps the line (shared, not
        // copied) and where they stand in it.
        const auto span = [&line](QStringView text) {
            return text.isEmpty()
                       ? LinePath::Span{}
                       : LinePath::Span{quint16(text.data() - line.data()), quint16(text.size())};
        };
        candidates.push_back({band,
                              {*time, line, span(spot.txCall()), span(spot.txGrid()),
                               span(spot.rxCall()), span(spot.rxGrid()), *km, *snr}});
    }
    return feedCandidates(candidates, nowUtc, quiet);
}

QList<OpeningDetector::Event> OpeningDetector::feedPaths(QList<BandPath> paths,
                                                         const QDateTime &nowUtc, bool quiet)
{
    std::vector<Candidate> candidates;
    candidates.reserve(size_t(paths.size()));
    for (const BandPath &entry : std::as_const(paths)) {
        const OpeningPath &path = entry.path;
        // The four texts in one string, one after the other.
        const QString text = path.tx + path.txGrid + path.rx + path.rxGrid;
        if (text.size() > LongestText)
            continue;
        const auto size = [](const QString &part) { return quint16(part.size()); };
        const quint16 rxAt = size(path.tx) + size(path.txGrid);
        candidates.push_back({entry.band,
                              {path.time,
                               text,
                               {0, size(path.tx)},
                               {size(path.tx), size(path.txGrid)},
                               {rxAt, size(path.rx)},
                               {quint16(rxAt + size(path.rx)), size(path.rxGrid)},
                               path.km,
                               path.snr}});
    }
    return feedCandidates(candidates, nowUtc, quiet);
}

QList<OpeningDetector::Event> OpeningDetector::feedCandidates(std::vector<Candidate> &candidates,
                                                              const QDateTime &nowUtc, bool quiet)
{
    const qint64 now = nowUtc.toSecsSinceEpoch();
    QList<Event> events;
    struct Fresh {
        qint64 time;
        quint64 track;
        size_t index;
    };
    std::vector<Fresh> fresh;
    m_seen.reserve(m_seen.size() + qsizetype(candidates.size()));
    for (size_t i = 0; i < candidates.size(); ++i) {
        const Candidate &entry = candidates[i];
        const LinePath &path = entry.path;
        // A spot dated ahead of the clock (a wrong clock at the reporter, a date of 2100)
        // would hold its opening open until then and take in every later path.
        if (!entry.band || path.time < now - SeenSeconds || path.time > now + AheadSeconds ||
            !m_rules.qualifies(entry.band->lowMHz, path.km, path.snr))
            continue;
        const int txField = fieldCode(path.view(path.txGrid));
        const int rxField = fieldCode(path.view(path.rxGrid));
        if (txField < 0 || rxField < 0)
            continue;
        const qsizetype known = m_seen.size();
        const quint64 calls = callsHash(path.view(path.tx), path.view(path.rx));
        candidates[i].path.calls = calls;
        m_seen.insert({path.time, calls, int(entry.band - Bands.data())});
        if (m_seen.size() == known)
            continue;
        fresh.push_back({path.time, trackKey(*entry.band, txField, rxField), i});
    }
    // Oldest first: an opening grows in the order its paths were heard.
    std::stable_sort(fresh.begin(), fresh.end(),
                     [](const Fresh &a, const Fresh &b) { return a.time < b.time; });
    m_tracks.reserve(m_tracks.size() + qsizetype(fresh.size()));
    for (const Fresh &item : fresh) {
        Candidate &entry = candidates[item.index];
        addPath(item.track, *entry.band, std::move(entry.path), now);
    }
    announceFormed(now, quiet, events);
    // Those over already end here, by the clock.
    events << advance(nowUtc);
    // An opening is told as the whole fetch leaves it: with every path the fetch brought.
    for (Event &event : events) {
        if (const Opening *opening = find(event.opening.id);
            opening && event.kind == Event::Kind::Opened)
            event.opening = *opening;
    }

    // A spot older than the cut-off is refused before it is looked up, so the forgetting can
    // wait for the set to grow.
    if (m_seen.size() >= m_seenKept + std::max(m_seenKept / 2, SweepGrowth)) {
        m_seen.removeIf([now](const Seen &seen) { return seen.time < now - SeenSeconds; });
        m_seenKept = m_seen.size();
    }
    return events;
}

void OpeningDetector::addPath(quint64 trackKey, const Band &band, LinePath &&path, qint64 now)
{
    const qint64 window = qint64(m_settings.minutes) * 60;
    Track &track = m_tracks[trackKey];
    const auto heldOf = [this](qint64 id) -> Held * {
        if (id == 0)
            return nullptr;
        const auto held = m_openings.find(id);
        return held == m_openings.end() ? nullptr : &held->second;
    };
    // Its openings still listed, the newest first: most paths belong to it.
    track.openings.erase(std::remove_if(track.openings.begin(), track.openings.end(),
                                        [this](qint64 id) { return m_openings.count(id) == 0; }),
                         track.openings.end());
    QVarLengthArray<Held *, 2> held;
    for (auto id = track.openings.crbegin(); id != track.openings.crend(); ++id)
        held.append(heldOf(*id));
    // Heard within W of an opening's paths (or before the path that made it one): it belongs
    // to it, however late it came.
    const auto fits = [&path, window](const Held *opening) {
        return path.time >= opening->formedAt - window &&
               path.time <= opening->opening.last + window;
    };
    for (Held *opening : held) {
        if (formsEarlier(*opening, track, path)) {
            const auto later = std::upper_bound(
                track.pending.begin(), track.pending.end(), path.time,
                [](qint64 time, const LinePath &spot) { return time < spot.time; });
            track.pending.insert(later, std::move(path));
            takePending(*opening, track, now);
            mergeNeighbours(track, now);
            return;
        }
    }
    for (Held *opening : held) {
        if (fits(opening)) {
            join(*opening, path, now);
            takePending(*opening, track, now);
            mergeNeighbours(track, now);
            return;
        }
    }
    // A path beyond the window of the newest opening does not end it: the clock does (a
    // spot dated a little ahead of it, or a late upload within W, may still come).
    const qint64 heard = path.time;
    const auto later =
        std::upper_bound(track.pending.begin(), track.pending.end(), heard,
                         [](qint64 time, const LinePath &held) { return time < held.time; });
    track.pending.insert(later, std::move(path));
    formOpening(trackKey, band, track, heard, now);
}

void OpeningDetector::join(Held &held, const LinePath &path, qint64 now)
{
    if (path.time <= held.formedAt)
        held.early.append({path.time, path.calls});
    OpeningPath joining = path.opening();
    // Only the paths of an opening are shown on the map: their midpoints are placed as they
    // join.
    placeMidpoint(joining);
    joinPath(held, std::move(joining), now);
}

void OpeningDetector::joinPath(Held &held, OpeningPath &&joining, qint64 now)
{
    const qint64 window = qint64(m_settings.minutes) * 60;
    Opening &opening = held.opening;
    const qint64 time = joining.time;
    const QString key = pathKey(joining);
    const auto at = held.pathIndex.constFind(key);
    if (at != held.pathIndex.constEnd()) {
        // The same path heard again: its best SNR, and otherwise the newest spot.
        OpeningPath &known = opening.paths[*at];
        const int snr = std::max(known.snr, joining.snr);
        if (joining.time > known.time)
            known = std::move(joining);
        known.snr = snr;
    } else {
        held.pathIndex.insert(key, opening.paths.size());
        opening.paths << std::move(joining);
    }
    opening.start = std::min(opening.start, time);
    opening.last = std::max(opening.last, time);
    // A late path of an opening that has ended moves its end, and opens it again while the
    // clock is within W of it.
    if (!opening.isOpen()) {
        opening.end = opening.last + window;
        if (now < *opening.end)
            opening.end.reset();
    }
}

bool OpeningDetector::formsEarlier(Held &held, const Track &track, const LinePath &path) const
{
    const qint64 window = qint64(m_settings.minutes) * 60;
    if (path.time >= held.formedAt || path.time < held.opening.start - window)
        return false;
    // Its early spots, the pending ones up to then and the late one, in the order heard.
    QVarLengthArray<std::pair<qint64, quint64>, 16> spots(held.early.cbegin(), held.early.cend());
    for (const LinePath &spot : track.pending) {
        if (spot.time <= held.formedAt && spot.time >= path.time - window)
            spots.append({spot.time, spot.calls});
    }
    spots.append({path.time, path.calls});
    std::stable_sort(spots.begin(), spots.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    const qsizetype needed = std::max(1, m_settings.paths);
    for (qsizetype j = 0; j < spots.size() && spots[j].first < held.formedAt; ++j) {
        QVarLengthArray<quint64, 8> distinct;
        for (qsizetype k = j; k >= 0 && spots[k].first >= spots[j].first - window; --k) {
            if (!distinct.contains(spots[k].second))
                distinct.append(spots[k].second);
        }
        if (distinct.size() >= needed) {
            held.formedAt = spots[j].first;
            return true;
        }
    }
    return false;
}

void OpeningDetector::takePending(Held &held, Track &track, qint64 now)
{
    const qint64 window = qint64(m_settings.minutes) * 60;
    auto &pending = track.pending;
    qsizetype i = 0;
    while (i < pending.size() && pending[i].time < held.formedAt - window)
        ++i;
    const qsizetype from = i;
    for (; i < pending.size() && pending[i].time <= held.opening.last + window; ++i)
        join(held, pending[i], now);
    pending.erase(pending.begin() + from, pending.begin() + i);
}

void OpeningDetector::merge(Held &earlier, Held &later, Track &track, qint64 now)
{
    const qint64 laterId = later.opening.id;
    for (OpeningPath &path : later.opening.paths)
        joinPath(earlier, std::move(path), now);
    Opening &opening = earlier.opening;
    opening.announced = opening.announced || later.opening.announced;
    // Its end was told once, whichever's it was; under way while the later one was (its paths
    // opened the earlier again).
    earlier.endTold = earlier.endTold || later.endTold;
    // One known before the fetch goes on, whichever began first: its start is not new.
    earlier.fresh = earlier.fresh && later.fresh;
    // An ended one stays ended unless its newest path is within W of the clock: its end is not
    // new either.
    const qint64 window = qint64(m_settings.minutes) * 60;
    if (!later.opening.isOpen() && opening.isOpen() && now >= opening.last + window)
        opening.end = opening.last + window;
    for (Told &told : m_told) {
        if (told.id == laterId)
            told.id = opening.id;
    }
    track.openings.removeOne(laterId);
    m_openings.erase(laterId);
}

void OpeningDetector::mergeNeighbours(Track &track, qint64 now)
{
    const qint64 window = qint64(m_settings.minutes) * 60;
    auto &ids = track.openings;
    std::stable_sort(ids.begin(), ids.end(), [this](qint64 a, qint64 b) {
        return m_openings.at(a).opening.start < m_openings.at(b).opening.start;
    });
    for (qsizetype i = 0; i + 1 < ids.size();) {
        Held &earlier = m_openings.at(ids[i]);
        Held &later = m_openings.at(ids[i + 1]);
        if (later.opening.start <= earlier.opening.last + window)
            merge(earlier, later, track, now);
        else
            ++i;
    }
}

void OpeningDetector::formOpening(quint64 trackKey, const Band &band, Track &track, qint64 heard,
                                  qint64 now)
{
    const qint64 window = qint64(m_settings.minutes) * 60;
    auto &pending = track.pending;
    // A spot older than this can pair with no spot that can still be fed.
    const qint64 kept = now - SeenSeconds - window;
    pending.removeIf([kept](const LinePath &held) { return held.time < kept; });
    const auto byTime = [](const LinePath &held, qint64 time) { return held.time < time; };
    const auto firstAt = [&](qint64 time) {
        return qsizetype(std::lower_bound(pending.begin(), pending.end(), time, byTime) -
                         pending.begin());
    };
    // The first spot, in the order heard, with enough distinct paths in the W before it: one
    // within W after the new spot, as only windows holding it are new. A sliding count of the
    // paths in the window.
    const qsizetype needed = std::max(1, m_settings.paths);
    // Most tracks hold a spot or two: too few to make one.
    if (pending.size() < needed)
        return;
    qsizetype j = firstAt(heard);
    qsizetype from = firstAt(j < pending.size() ? pending[j].time - window : heard);
    // The distinct paths in the window and how many spots each has there: a handful, looked
    // through in place.
    QVarLengthArray<std::pair<quint64, int>, 8> inWindow;
    const auto enter = [&inWindow](quint64 calls) {
        for (auto &[held, spots] : inWindow) {
            if (held == calls) {
                ++spots;
                return;
            }
        }
        inWindow.append({calls, 1});
    };
    const auto leave = [&inWindow](quint64 calls) {
        for (qsizetype i = 0; i < inWindow.size(); ++i) {
            if (inWindow[i].first == calls && --inWindow[i].second == 0) {
                inWindow.remove(i);
                return;
            }
        }
    };
    for (qsizetype k = from; k < j; ++k)
        enter(pending[k].calls);
    qsizetype trigger = -1;
    for (; j < pending.size() && pending[j].time <= heard + window; ++j) {
        enter(pending[j].calls);
        for (; pending[from].time < pending[j].time - window; ++from)
            leave(pending[from].calls);
        if (inWindow.size() >= needed) {
            trigger = j;
            break;
        }
    }
    if (trigger < 0)
        return;

    // Its paths: the newest spot of each with its best SNR, oldest first; then the spots heard
    // after it while each lies within W of the last.
    QList<LinePath> members;
    for (qsizetype k = from; k <= trigger; ++k) {
        const LinePath &spot = pending[k];
        const auto same = std::find_if(members.begin(), members.end(),
                                       [&spot](const LinePath &m) { return m.sameCalls(spot); });
        if (same == members.end()) {
            members << spot;
            continue;
        }
        const int snr = std::max(same->snr, spot.snr);
        *same = spot;
        same->snr = snr;
    }
    std::stable_sort(members.begin(), members.end(),
                     [](const LinePath &a, const LinePath &b) { return a.time < b.time; });
    Held held;
    held.track = trackKey;
    held.formedAt = pending[trigger].time;
    for (qsizetype k = from; k <= trigger; ++k)
        held.early.append({pending[k].time, pending[k].calls});
    Opening &opening = held.opening;
    opening.id = m_nextId++;
    opening.band = BandTable::nameOf(band);
    opening.regions = regionsOf(trackKey);
    for (const LinePath &member : std::as_const(members))
        opening.paths << member.opening();
    // From its first spot heard, whether or not that path was heard again.
    opening.start = pending[from].time;
    opening.last = opening.paths.last().time;
    for (qsizetype i = 0; i < opening.paths.size(); ++i) {
        placeMidpoint(opening.paths[i]);
        held.pathIndex.insert(pathKey(opening.paths.at(i)), i);
    }
    qsizetype used = trigger + 1;
    for (; used < pending.size() && pending[used].time <= opening.last + window; ++used)
        join(held, pending[used], now);
    // The spots before it stay: a late spot may still pair with them.
    pending.erase(pending.begin() + from, pending.begin() + used);
    held.fresh = true;
    const qint64 id = opening.id;
    m_formed.push_back(id);
    m_openings.emplace(id, std::move(held));
    // Formed of late spots, it may reach within W of an opening of the track.
    track.openings.append(id);
    mergeNeighbours(track, now);
}

void OpeningDetector::announceFormed(qint64 now, bool quiet, QList<Event> &events)
{
    const qint64 window = qint64(m_settings.minutes) * 60;
    // Decided as the whole fetch leaves them, so that a told opening of a run before is known
    // by every path the fetch brought; the hourly limit lets through those formed first.
    std::vector<Held *> formed;
    for (const qint64 id : std::exchange(m_formed, {})) {
        const auto held = m_openings.find(id);
        if (held != m_openings.end() && held->second.fresh)
            formed.push_back(&held->second);
    }
    std::stable_sort(formed.begin(), formed.end(), [](const Held *a, const Held *b) {
        return std::tie(a->formedAt, a->opening.band, a->opening.regions) <
               std::tie(b->formedAt, b->opening.band, b->opening.regions);
    });
    for (Held *held : formed) {
        held->fresh = false;
        Opening &opening = held->opening;
        const bool eligible = m_announcing && announcesBand(opening.band);
        bool told = false;
        if (const Told *before = knownAsTold(opening)) {
            // Told by a run before: neither its start nor an end told then is told again.
            opening.announced = true;
            held->endTold = before->opening.ended;
        } else if (quiet) {
            // One found in the history at start was announced by the run before, and its end
            // too once it was over.
            opening.announced = eligible;
            held->endTold = now >= opening.last + window;
        } else if (eligible && admitAnnouncement(opening.band, now)) {
            opening.announced = told = true;
            m_told << Told{{opening.band, opening.regions, opening.start, opening.last, now, false},
                           opening.id};
        }
        // One whose last path is W old already (a first fetch's older spots, the history) is
        // ended by the fetch's clock step that follows.
        events << Event{Event::Kind::Opened, opening, told};
    }
}

void OpeningDetector::close(Held &held, QList<Event> &events)
{
    Opening &opening = held.opening;
    opening.end = opening.last + qint64(m_settings.minutes) * 60;
    const bool tell = opening.announced && !held.endTold;
    events << Event{Event::Kind::Closed, opening, tell};
    held.endTold = held.endTold || tell;
    if (tell)
        markEndTold(opening.id);
}

void OpeningDetector::markEndTold(qint64 id)
{
    for (Told &told : m_told) {
        if (told.id == id)
            told.opening.ended = true;
    }
}

bool OpeningDetector::announcesBand(const QString &band) const
{
    return !m_settings.bands || m_settings.bands->contains(band);
}

const OpeningDetector::Told *OpeningDetector::knownAsTold(const Opening &opening)
{
    const qint64 window = qint64(m_settings.minutes) * 60;
    for (Told &told : m_told) {
        const ToldOpening &t = told.opening;
        if ((told.id != 0 && m_openings.count(told.id) != 0) || t.band != opening.band ||
            t.regions != opening.regions)
            continue;
        if (opening.start <= t.last + window && t.start - window <= opening.last) {
            told.id = opening.id;
            return &told;
        }
    }
    return nullptr;
}

bool OpeningDetector::admitAnnouncement(const QString &band, qint64 now) const
{
    const auto recent = std::count_if(m_told.cbegin(), m_told.cend(), [&](const Told &told) {
        return told.opening.band == band && told.opening.toldAt > now - 3600 &&
               told.opening.toldAt <= now;
    });
    return recent < m_settings.hourlyLimit;
}

QList<ToldOpening> OpeningDetector::told() const
{
    QList<ToldOpening> list;
    for (const Told &told : m_told) {
        ToldOpening t = told.opening;
        if (const Opening *opening = find(told.id)) {
            t.start = opening->start;
            t.last = opening->last;
        }
        list << t;
    }
    return list;
}

void OpeningDetector::restoreTold(const QList<ToldOpening> &told)
{
    for (const ToldOpening &t : told)
        m_told << Told{t, 0};
}

QList<OpeningDetector::Event> OpeningDetector::advance(const QDateTime &nowUtc)
{
    const qint64 now = nowUtc.toSecsSinceEpoch();
    const qint64 window = qint64(m_settings.minutes) * 60;
    QList<Event> events;
    for (auto &[id, held] : m_openings) {
        Opening &opening = held.opening;
        if (!opening.isOpen() || now < opening.last + window)
            continue;
        close(held, events);
    }
    // A told opening keeps its newest path when its opening is forgotten.
    for (Told &told : m_told) {
        if (const Opening *opening = find(told.id)) {
            told.opening.start = opening->start;
            told.opening.last = opening->last;
        }
    }
    std::erase_if(m_openings, [now](const auto &entry) {
        const Opening &opening = entry.second.opening;
        return opening.end && *opening.end < now - ListedSeconds;
    });
    // The told openings are kept for a day after their last path: a run started again within
    // it knows them.
    for (Told &told : m_told) {
        if (told.id != 0 && m_openings.count(told.id) == 0)
            told.id = 0;
    }
    m_told.removeIf([now](const Told &told) {
        return told.id == 0 && told.opening.last < now - ListedSeconds &&
               told.opening.toldAt < now - 3600;
    });
    // A track whose spots can pair with no spot that can still be fed, and whose opening is
    // forgotten, is over; one that a path comes to is started again then. So the sweep can
    // wait for the tracks to grow, and whether it ran changes nothing.
    if (m_tracks.size() < m_tracksKept + std::max(m_tracksKept / 2, SweepGrowth))
        return events;
    m_tracks.removeIf([this, now, window](const auto &entry) {
        const Track &track = entry.value();
        for (const qint64 id : track.openings) {
            if (m_openings.count(id) != 0)
                return false;
        }
        for (const LinePath &path : track.pending) {
            if (path.time >= now - SeenSeconds - window)
                return false;
        }
        return true;
    });
    m_tracksKept = m_tracks.size();
    return events;
}

QList<Opening> OpeningDetector::listed() const
{
    QList<Opening> list;
    list.reserve(qsizetype(m_openings.size()));
    for (const auto &[id, held] : m_openings)
        list << held.opening;
    std::stable_sort(list.begin(), list.end(), [](const Opening &a, const Opening &b) {
        if (a.isOpen() != b.isOpen())
            return a.isOpen();
        return a.isOpen() ? a.start > b.start : *a.end > *b.end;
    });
    return list;
}

const Opening *OpeningDetector::find(qint64 id) const
{
    const auto held = m_openings.find(id);
    return held == m_openings.end() ? nullptr : &held->second.opening;
}

} // namespace spotmira
