/*
 * Finds band openings by brute force: each accepted spot is filed under its band and its unordered
 * pair of grid fields, and a pair touched by a fetch is grouped again from its whole spot list.
 * feed() filters and files the spots, matches the groups to the known openings by the spots they
 * share, and ends with advance(), which closes, updates and forgets by the clock. Openings refer
 * to their spots by order number, because positions in a pair's list shift when a late spot is
 * inserted. Told entries can outlive the openings they name, so that a restored list can stop a
 * second announcement.
 */
#include "reference/reference_opening_detector.h"

#include "spots/band_table.h"

#include <QMap>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

namespace spotmira::reference {

namespace {

// A spot may be a day and an hour old (a day's listing brings it again) and ten minutes ahead
// of the clock (clocks differ by a little).
constexpr qint64 OldestSeconds = 25 * 3600;
constexpr qint64 AheadSeconds = 10 * 60;
// An ended opening is listed for a day.
constexpr qint64 ListedSeconds = 24 * 3600;
constexpr qint64 Hour = 3600;

// "IO" of " io91wm"; empty when the grid does not begin with two field letters (A to R).
QString fieldOf(QStringView grid)
{
    const QString text = grid.trimmed().toString().toUpper();
    if (text.size() < 2)
        return {};
    for (int i = 0; i < 2; ++i) {
        if (text[i] < QLatin1Char('A') || text[i] > QLatin1Char('R'))
            return {};
    }
    // A grid of two letters is enough here although centreOf() refuses it, so such a spot can
    // count towards an opening while its path gets no midpoint.
    return text.left(2);
}

// The centre of a 4- or 6-character locator as (latitude, longitude) in degrees.
std::optional<std::pair<double, double>> centreOf(const QString &grid)
{
    const QString g = grid.trimmed().toUpper();
    if (g.size() != 4 && g.size() != 6)
        return std::nullopt;
    const auto between = [&g](int i, char low, char high) {
        return g[i] >= QLatin1Char(low) && g[i] <= QLatin1Char(high);
    };
    if (!between(0, 'A', 'R') || !between(1, 'A', 'R') || !between(2, '0', '9') ||
        !between(3, '0', '9'))
        return std::nullopt;
    const auto value = [&g](int i, char base) {
        return g[i].unicode() - QLatin1Char(base).unicode();
    };
    // IO91 gives -180 + 20 * 8 + 2 * 9 = -2 and -90 + 10 * 14 + 1 = 51, the south-west corner of
    // the square. The branches below move from that corner to the centre: IO91 alone ends at
    // (51.5, -1), IO91WM near (51.521, -0.125).
    double lon = -180 + 20.0 * value(0, 'A') + 2.0 * value(2, '0');
    double lat = -90 + 10.0 * value(1, 'A') + 1.0 * value(3, '0');
    if (g.size() == 6) {
        if (!between(4, 'A', 'X') || !between(5, 'A', 'X'))
            return std::nullopt;
        // Subsquares of 5' of longitude and 2.5' of latitude.
        lon += value(4, 'A') * 5.0 / 60 + 2.5 / 60;
        lat += value(5, 'A') * 2.5 / 60 + 1.25 / 60;
    } else {
        lon += 1;
        lat += 0.5;
    }
    return std::pair{lat, lon};
}

// The midpoint of the great circle between two places, by the navigators' formula.
std::pair<double, double> midpointOf(std::pair<double, double> a, std::pair<double, double> b)
{
    const double rad = std::numbers::pi / 180;
    const double lat1 = a.first * rad;
    const double lat2 = b.first * rad;
    const double dLon = (b.second - a.second) * rad;
    const double bx = std::cos(lat2) * std::cos(dLon);
    const double by = std::cos(lat2) * std::sin(dLon);
    const double lat =
        std::atan2(std::sin(lat1) + std::sin(lat2),
                   std::sqrt((std::cos(lat1) + bx) * (std::cos(lat1) + bx) + by * by));
    double lon = a.second * rad + std::atan2(by, std::cos(lat1) + bx);
    // The sum can leave the range of -180 to 180 degrees. From longitude 170 to -150 on the
    // equator it comes to 190, which the remainder turns into -170.
    lon = std::remainder(lon, 2 * std::numbers::pi);
    return {lat / rad, lon / rad};
}

} // namespace

// Both the SNR and the distance limits include the limit itself. Only feed() asks this, so changed
// rules affect spots fed afterwards and leave those already kept alone.
bool OpeningDetector::qualifies(const Band &band, int km, int snr) const
{
    if (m_rules.minSnr && snr < *m_rules.minSnr)
        return false;
    // 6 m and up by the VHF window (open upwards when its maximum is below its minimum),
    // the other bands from the far distance on.
    if (band.lowMHz >= 50)
        return km >= m_rules.vhfMinKm &&
               (m_rules.vhfMaxKm < m_rules.vhfMinKm || km <= m_rules.vhfMaxKm);
    return km >= m_rules.farKm;
}

QList<OpeningDetector::Group> OpeningDetector::groupsOf(const Pair &pair) const
{
    // In the order heard: the first spot with N distinct paths among the spots of the W
    // before it makes an opening of them; each later spot within W of the newest joins it;
    // the next spot beyond W starts the search again.
    const QList<Heard> &spots = pair.spots;
    const qsizetype needed = std::max(1, m_settings.paths);
    QList<Group> groups;
    qsizetype from = 0;
    while (from < spots.size()) {
        qsizetype trigger = -1;
        for (qsizetype j = from; j < spots.size() && trigger < 0; ++j) {
            QSet<QString> paths;
            // Looks back from spot j over W, but not past `from`, so spots used by the group
            // before cannot count again. Repeats of one path add nothing to the set, however many
            // there are.
            for (qsizetype k = j; k >= from && spots[k].time >= spots[j].time - window(); --k)
                paths.insert(spots[k].tx + QLatin1Char('>') + spots[k].rx);
            if (paths.size() >= needed)
                trigger = j;
        }
        if (trigger < 0)
            break;
        Group group;
        group.formedAt = spots[trigger].time;
        qsizetype first = from;
        // Spots too old for the trigger's window are left out of the group. With W of 600 s, two
        // paths needed and different paths heard at 0, 700 and 1000, the trigger is the spot at
        // 1000 and the group starts at 700.
        while (spots[first].time < spots[trigger].time - window())
            ++first;
        qint64 last = spots[trigger].time;
        qsizetype end = trigger + 1;
        // The limit moves along with the newest member: after a trigger at 1000 with W of 600 s, a
        // spot at 1600 joins and carries the limit to 2200. A spot exactly W later still joins.
        while (end < spots.size() && spots[end].time <= last + window())
            last = std::max(last, spots[end++].time);
        for (qsizetype k = first; k < end; ++k)
            group.members << k;
        groups << group;
        from = end;
    }
    return groups;
}

// Builds the listed form from the pair's spots on each call, so it shows the members, end and
// announced flag as they stand at that moment.
Opening OpeningDetector::openingOf(const Known &known) const
{
    const Pair &pair = m_pairs[known.pair];
    Opening opening;
    opening.id = known.id;
    opening.band = pair.band;
    opening.regions = pair.regions;
    opening.end = known.end;
    opening.announced = known.announced;
    // Each path's newest spot, with the best SNR it was heard at.
    QMap<QString, OpeningPath> paths;
    bool any = false;
    for (const Heard &spot : pair.spots) {
        if (!known.members.contains(spot.order))
            continue;
        opening.start = any ? std::min(opening.start, spot.time) : spot.time;
        opening.last = any ? std::max(opening.last, spot.time) : spot.time;
        any = true;
        const QString key = spot.tx + QLatin1Char('>') + spot.rx;
        OpeningPath path{spot.time,   spot.tx, spot.txGrid, spot.rx,
                         spot.rxGrid, spot.km, spot.snr,    std::nullopt};
        const auto same = paths.find(key);
        if (same == paths.end()) {
            paths.insert(key, path);
        } else {
            // The best SNR survives whichever spot is kept: a path heard at -10 and later at -20
            // is shown with the later time and -10. Of two spots at the same time the first one
            // stays.
            path.snr = std::max(path.snr, same->snr);
            if (path.time > same->time)
                *same = path;
            else
                same->snr = path.snr;
        }
    }
    for (OpeningPath path : std::as_const(paths)) {
        const auto from = centreOf(path.txGrid);
        const auto to = centreOf(path.rxGrid);
        if (from && to) {
            const auto mid = midpointOf(*from, *to);
            path.midpoint = QPair<double, double>(mid.first, mid.second);
        }
        opening.paths << path;
    }
    // The map yields the paths by their "tx>rx" key, and the stable sort keeps that order among
    // equal times, so the result does not depend on how the spots arrived.
    std::stable_sort(opening.paths.begin(), opening.paths.end(),
                     [](const OpeningPath &a, const OpeningPath &b) { return a.time < b.time; });
    return opening;
}

// Replaces the members and works out start and last from them, so the three stay in step. The
// times keep their old values when no spot matches, so the orders must belong to spots still in
// the pair.
void OpeningDetector::setMembers(Known &known, const QSet<qint64> &members) const
{
    known.members = members;
    bool any = false;
    for (const Heard &spot : m_pairs[known.pair].spots) {
        if (!members.contains(spot.order))
            continue;
        known.start = any ? std::min(known.start, spot.time) : spot.time;
        known.last = any ? std::max(known.last, spot.time) : spot.time;
        any = true;
    }
}

OpeningDetector::Known *OpeningDetector::knownById(qint64 id)
{
    for (Known &known : m_known) {
        if (known.id == id)
            return &known;
    }
    return nullptr;
}

// Counts the announcements on this band in the past hour, restored ones included. One told exactly
// 3600 s ago no longer counts, and a limit of 0 admits nothing.
bool OpeningDetector::admits(const QString &band, qint64 now) const
{
    int recent = 0;
    for (const Told &told : m_told) {
        if (told.opening.band == band && told.opening.toldAt > now - Hour &&
            told.opening.toldAt <= now)
            ++recent;
    }
    return recent < m_settings.hourlyLimit;
}

// The end is W after the newest spot, not the moment the clock step noticed it. It has to be set
// before openingOf() copies it into the event.
void OpeningDetector::close(Known &known, QList<Event> &events)
{
    known.end = known.last + window();
    // An opening that was reopened closes a second time and yields another Closed event, but
    // endTold keeps that one from being announced.
    const bool tell = known.announced && !known.endTold;
    events << Event{Event::Kind::Closed, openingOf(known), tell};
    if (tell) {
        known.endTold = true;
        for (Told &told : m_told) {
            if (told.id == known.id)
                told.opening.ended = true;
        }
    }
}

// Works in stages whose order matters: accept and sort the spots, file them, regroup the touched
// pairs, merge or extend known openings, create the new ones, then run the clock step. Merging and
// extending yield no event of their own.
QList<OpeningDetector::Event> OpeningDetector::feed(const QList<Spot> &spots,
                                                    const QDateTime &nowUtc, bool quiet)
{
    const qint64 now = nowUtc.toSecsSinceEpoch();
    struct Fresh {
        Heard heard;
        QString pair;
        QString band;
        QString regions;
    };
    QList<Fresh> fresh;
    for (const Spot &spot : spots) {
        const Band *band = spot.band();
        // The optional values are tested first, since the call to qualifies() dereferences them.
        if (!band || !spot.snr() || !spot.km() || !spot.time() ||
            !qualifies(*band, *spot.km(), *spot.snr()))
            continue;
        const qint64 time = *spot.time();
        if (time < now - OldestSeconds || time > now + AheadSeconds)
            continue;
        const QString txField = fieldOf(spot.txGrid());
        const QString rxField = fieldOf(spot.rxGrid());
        if (txField.isEmpty() || rxField.isEmpty())
            continue;
        const QString tx = spot.txCall().toString().toUpper();
        const QString rx = spot.rxCall().toString().toUpper();
        const QString bandName = BandTable::nameOf(*band);
        // One spot is its time, its two calls and its band: fetches overlap.
        const QString seen = QStringLiteral("%1|%2|%3|%4").arg(time).arg(tx, rx, bandName);
        if (m_seen.contains(seen))
            continue;
        // Marked only once accepted, so a spot refused now, for instance as too far ahead of the
        // clock, can be taken from a later fetch. The mark stays after the spot itself is
        // forgotten, so a long listing cannot bring an old opening back.
        m_seen.insert(seen);
        // Sorting the two fields makes both directions one pair: JO to IO and IO to JO are both
        // "IO-JO".
        const QString regions =
            std::min(txField, rxField) + QLatin1Char('-') + std::max(txField, rxField);
        fresh << Fresh{{time, 0, tx, spot.txGrid().toString(), rx, spot.rxGrid().toString(),
                        *spot.km(), *spot.snr()},
                       bandName + QLatin1Char(' ') + regions,
                       bandName,
                       regions};
    }
    // Order numbers are handed out after this sort. Being stable, it leaves spots of the same time
    // in the order of the fetch.
    std::stable_sort(fresh.begin(), fresh.end(),
                     [](const Fresh &a, const Fresh &b) { return a.heard.time < b.heard.time; });
    QSet<QString> touched;
    for (Fresh &spot : fresh) {
        spot.heard.order = m_nextOrder++;
        Pair &pair = m_pairs[spot.pair];
        pair.band = spot.band;
        pair.regions = spot.regions;
        // The upper bound puts a spot behind those of equal time, which keeps the list by time and
        // then order, as groupsOf() needs.
        const auto at =
            std::upper_bound(pair.spots.begin(), pair.spots.end(), spot.heard.time,
                             [](qint64 time, const Heard &heard) { return time < heard.time; });
        pair.spots.insert(at, spot.heard);
        touched.insert(spot.pair);
    }

    // The openings of each touched pair, found again and matched to those known: a group
    // holding none is new, one holding several brings them together into the first.
    struct New {
        QString pair;
        Group group;
    };
    QList<New> formed;
    // A set has no fixed order of iteration; sorting the keys makes each run handle the pairs
    // alike.
    QList<QString> pairs(touched.cbegin(), touched.cend());
    std::sort(pairs.begin(), pairs.end());
    for (const QString &key : std::as_const(pairs)) {
        const Pair &pair = m_pairs[key];
        QList<qint64> placed;
        for (const Group &group : groupsOf(pair)) {
            QSet<qint64> orders;
            for (const qsizetype member : group.members)
                orders.insert(pair.spots[member].order);
            QList<Known *> holding;
            for (Known &known : m_known) {
                if (known.pair == key && known.members.intersects(orders))
                    holding << &known;
            }
            if (holding.isEmpty()) {
                formed << New{key, group};
                continue;
            }
            // The opening that began first keeps its id and takes over the others.
            std::sort(holding.begin(), holding.end(),
                      [](const Known *a, const Known *b) { return a->start < b->start; });
            Known &into = *holding.first();
            for (Known *known : std::as_const(holding)) {
                // Regrouping should hold every earlier member in the same group; each one missing
                // is counted as a split.
                for (const qint64 order : std::as_const(known->members)) {
                    if (!orders.contains(order))
                        ++m_splits;
                }
            }
            for (Known *other : holding.mid(1)) {
                // If any of the merged openings was announced, or its end told, the joined one
                // counts as such, so the merge does not cause a repeat.
                into.announced = into.announced || other->announced;
                into.endTold = into.endTold || other->endTold;
                for (Told &told : m_told) {
                    if (told.id == other->id)
                        told.id = into.id;
                }
                // Only marked here, because `holding` points into m_known; the entries are removed
                // once all groups of the pair are done.
                other->id = -1;
            }
            setMembers(into, orders);
            placed << into.id;
            // A late path moves an ended opening's end, and opens it again while the clock
            // is within W of it.
            if (into.end) {
                // With W of 600 s, an opening that ended at 1600 and gains a spot at 1500 now ends
                // at 2100. At a clock of 1900 it is open again, and advance() will close it later.
                into.end = into.last + window();
                if (now < *into.end)
                    into.end.reset();
            }
        }
        for (Known &known : m_known) {
            if (known.pair == key && known.id > 0 && !placed.contains(known.id))
                ++m_splits;
        }
        m_known.removeIf([](const Known &known) { return known.id < 0; });
    }

    QList<Event> events;
    // New openings in the order they formed; each told as the whole fetch leaves it.
    std::sort(formed.begin(), formed.end(), [this](const New &a, const New &b) {
        const Pair &x = m_pairs[a.pair];
        const Pair &y = m_pairs[b.pair];
        return std::tie(a.group.formedAt, x.band, x.regions) <
               std::tie(b.group.formedAt, y.band, y.regions);
    });
    // Positions in `events` of the Opened entries, with their ids. The openings are filled in
    // after the clock step, and ids are kept because advance() may remove entries from m_known.
    QList<std::pair<qsizetype, qint64>> opened;
    for (const New &item : std::as_const(formed)) {
        const Pair &pair = m_pairs[item.pair];
        Known known;
        known.id = m_nextId++;
        known.pair = item.pair;
        QSet<qint64> members;
        for (const qsizetype member : item.group.members)
            members.insert(pair.spots[member].order);
        setMembers(known, members);
        const Opening opening = openingOf(known);
        const bool eligible =
            m_announcing && (!m_settings.bands || m_settings.bands->contains(pair.band));
        bool tell = false;
        Told *before = nullptr;
        for (Told &told : m_told) {
            const ToldOpening &t = told.opening;
            if ((told.id != 0 && knownById(told.id)) || t.band != pair.band ||
                t.regions != pair.regions)
                continue;
            // The two spans may lie up to W apart. With W of 600 s, a told opening from 1000 to
            // 2000 takes in one found from 2500 to 2900, since 2500 is within 2600.
            if (opening.start <= t.last + window() && t.start - window() <= opening.last) {
                before = &told;
                break;
            }
        }
        if (before) {
            // Told by a run before: neither its start nor an end told then is told again.
            before->id = known.id;
            known.announced = true;
            known.endTold = before->opening.ended;
        } else if (quiet) {
            // Found in the history at start: the run before told it, and its end once over.
            known.announced = eligible;
            // An opening still running at the quiet start keeps its end to be told, while one
            // already over is closed by the clock step below without being told.
            known.endTold = now >= opening.last + window();
        } else if (eligible && admits(pair.band, now)) {
            // Each announcement is entered in m_told at once, so the next new opening of the same
            // fetch already finds it counted by admits().
            known.announced = tell = true;
            m_told << Told{{pair.band, pair.regions, opening.start, opening.last, now, false},
                           known.id};
        }
        m_known << known;
        opened << std::pair{events.size(), known.id};
        events << Event{Event::Kind::Opened, Opening(), tell};
    }
    // The fetch's clock step: those found over already end now.
    events << advance(nowUtc);
    for (const auto &[at, id] : std::as_const(opened)) {
        if (const Known *known = knownById(id))
            events[at].opening = openingOf(*known);
    }
    return events;
}

// The order of the steps matters: told entries take their last times from the known openings
// before those are forgotten, and lose their link only afterwards.
QList<OpeningDetector::Event> OpeningDetector::advance(const QDateTime &nowUtc)
{
    const qint64 now = nowUtc.toSecsSinceEpoch();
    QList<Event> events;
    for (Known &known : m_known) {
        if (!known.end && now >= known.last + window())
            close(known, events);
    }
    for (Told &told : m_told) {
        if (const Known *known = knownById(told.id)) {
            told.opening.start = known->start;
            told.opening.last = known->last;
        }
    }
    // Forgotten a day after its end, with its spots.
    for (const Known &known : std::as_const(m_known)) {
        if (known.end && *known.end < now - ListedSeconds) {
            m_pairs[known.pair].spots.removeIf(
                [&known](const Heard &heard) { return known.members.contains(heard.order); });
        }
    }
    m_known.removeIf(
        [now](const Known &known) { return known.end && *known.end < now - ListedSeconds; });
    // Id 0 means linked to no known opening. Such an entry can be matched again by feed() if the
    // opening reappears.
    for (Told &told : m_told) {
        if (told.id != 0 && !knownById(told.id))
            told.id = 0;
    }
    // Both ages must have passed: the opening's for recognising it again, and the telling's for
    // the hourly limit.
    m_told.removeIf([now](const Told &told) {
        return told.id == 0 && told.opening.last < now - ListedSeconds &&
               told.opening.toldAt < now - Hour;
    });
    return events;
}

QList<Opening> OpeningDetector::listed() const
{
    QList<Opening> list;
    for (const Known &known : m_known)
        list << openingOf(known);
    return list;
}

// Lays the present times of a linked opening over the stored ones. Entries with id 0 keep theirs,
// as real ids start at 1.
QList<ToldOpening> OpeningDetector::told() const
{
    QList<ToldOpening> list;
    for (const Told &told : m_told) {
        ToldOpening t = told.opening;
        for (const Known &known : m_known) {
            if (known.id == told.id) {
                t.start = known.start;
                t.last = known.last;
            }
        }
        list << t;
    }
    return list;
}

// Adds to the list without replacing it. The entries must be there before the first feed(), which
// links them to the openings it finds.
void OpeningDetector::restoreTold(const QList<ToldOpening> &told)
{
    for (const ToldOpening &t : told)
        m_told << Told{t, 0};
}

} // namespace spotmira::reference
