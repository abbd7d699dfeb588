#pragma once

#include "spots/band_table.h"
#include "spots/spot.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace spotmira {

// Which paths count towards an opening: VHF bands (6 m and up) by the "Min KM"/"Max KM"
// window, every other band from the "Far Alert K" distance on; with an SNR threshold set,
// only paths heard at least that well.
struct OpeningRules {
    // The lower edge of the bands counted as VHF.
    static constexpr double VhfLowMHz = 50;
    int vhfMinKm = 300;
    int vhfMaxKm = 2000;
    int farKm = 2000;
    std::optional<int> minSnr;

    // Whether a path of `km` and `snr` on a band whose lower edge is `lowMHz` counts.
    bool qualifies(double lowMHz, int km, int snr) const;
};

// One path of an opening: the newest spot of one transmitter heard by one reporter.
struct OpeningPath {
    // UTC seconds since the epoch.
    qint64 time = 0;
    QString tx;
    QString txGrid;
    QString rx;
    QString rxGrid;
    int km = 0;
    int snr = 0;
    // The great-circle midpoint of the two grids, in degrees; none when a grid is no locator.
    std::optional<QPair<double, double>> midpoint;
};

// A path with its band.
struct BandPath {
    const Band *band = nullptr;
    OpeningPath path;
};

// A band open between two Maidenhead fields for a while.
struct Opening {
    qint64 id = 0;
    // The band's name ("6 m") and its fields, in order ("IO-JN").
    QString band;
    QString regions;
    // UTC seconds: the first and the newest path; the end once closed (newest + W minutes).
    qint64 start = 0;
    qint64 last = 0;
    std::optional<qint64> end;
    QList<OpeningPath> paths;
    // Whether its start was announced (by this run or, for one known at start, the run
    // before); false while the hourly limit held it back, on a band not chosen, and with
    // announcing off.
    bool announced = false;

    bool isOpen() const { return !end.has_value(); }
    const OpeningPath &best() const;
    int bestSnr() const;
    // "6 m open IO-JN since 14:20 UTC: 5 paths, best 1,850 km Q1ABC-Q2XYZ"
    QString openedText() const;
    // "6 m IO-JN closed at 15:05 UTC after 45 min"
    QString closedText() const;
};

// The two-letter Maidenhead field of a grid ("IO" of "io91wm"); empty for no grid.
QString maidenheadField(QStringView grid);
// The two fields in order, joined by "-": the same for both directions.
QString regionPair(QStringView fieldA, QStringView fieldB);
// The centre of a 4- or 6-character locator, (latitude, longitude); none for anything else.
std::optional<QPair<double, double>> locatorPlace(QStringView locator);
// The great-circle midpoint of two places.
QPair<double, double> greatCircleMidpoint(QPair<double, double> a, QPair<double, double> b);
// A whole number with "," between thousands, in any locale.
QString groupedNumber(int value);

// An opening whose start was told: enough to know it again after a restart, and to count the
// starts told on its band in the last hour.
struct ToldOpening {
    QString band;
    QString regions;
    // UTC seconds: its first and newest path, and when its start was told.
    qint64 start = 0;
    qint64 last = 0;
    qint64 toldAt = 0;
    // Whether its end was told too.
    bool ended = false;

    friend bool operator==(const ToldOpening &, const ToldOpening &) = default;
};

// The told openings as one stored text, "6 m,IO-JN,<start>,<last>,<told at>,<ended 0/1>" an
// opening (UTC seconds), separated by ";", and back; entries that do not read are left out.
QString toldOpeningsText(const QList<ToldOpening> &told);
QList<ToldOpening> toldOpeningsOf(QStringView text);

// The bands named in a stored text ("10 m,6 m,70 cm"), in the band table's order; names the
// table does not hold are left out. And the text of a list of band names.
QStringList openingBandsOf(QStringView text);
QString openingBandsText(const QStringList &bands);
// Every band's name, in the table's order.
QStringList allBandNames();

// Band openings from the spots of fetches: per band, qualifying paths grouped by region pair;
// an opening begins when `paths` distinct paths of one band and pair fall within `minutes`,
// lasts while such paths keep coming and ends `minutes` after the last. Each opening's start
// is announced once, on the bands chosen and while announcing is on, and no more than
// `hourlyLimit` starts an hour on each band. Spots seen before (fetches overlap) count once;
// the openings found do not depend on how the spots were cut into fetches, nor on when the
// clock stepped (a path heard late still joins the opening it belongs to), so a replay of
// the same spots finds the same openings. A path dated more than ten minutes after the fetch
// is refused: it would hold its opening open. Times are read as UTC.
class OpeningDetector {
public:
    struct Settings {
        int paths = 2;
        int minutes = 30;
        int hourlyLimit = 6;
        // The bands (by name, "6 m") whose openings are announced; none: every band.
        std::optional<QStringList> bands;
    };

    // What a feed or a clock step changed, in order.
    struct Event {
        enum class Kind { Opened, Closed };
        Kind kind;
        Opening opening;
        // Opened: whether it is to be announced. Closed: whether its start was.
        bool announce = false;
    };

    void setSettings(const Settings &settings) { m_settings = settings; }
    const Settings &settings() const { return m_settings; }
    void setRules(const OpeningRules &rules) { m_rules = rules; }
    const OpeningRules &rules() const { return m_rules; }
    // Whether starts are announced at all ("Alerts" ticked); on by default. Openings are found
    // and listed either way.
    void setAnnouncing(bool on) { m_announcing = on; }
    bool announcing() const { return m_announcing; }
    // Whether openings of `band` are announced by the settings.
    bool announcesBand(const QString &band) const;

    // The openings told in the last day, with their newest paths; and those of a run before,
    // so that an opening under way is not told again and the hourly count goes on.
    QList<ToldOpening> told() const;
    void restoreTold(const QList<ToldOpening> &told);

    // The spots of one fetch; `nowUtc` is the time of the fetch. With `quiet` (the history
    // read at start) openings are found but none is announced.
    QList<Event> feed(const QList<Spot> &spots, const QDateTime &nowUtc, bool quiet = false);
    // The paths of spots already read (the history), as feed() takes them.
    QList<Event> feedPaths(QList<BandPath> paths, const QDateTime &nowUtc, bool quiet);
    // Ends the openings whose last path is `minutes` old, forgets openings that ended a day
    // ago.
    QList<Event> advance(const QDateTime &nowUtc);

    // Open openings first (newest start first), then those that ended, newest end first.
    QList<Opening> listed() const;
    const Opening *find(qint64 id) const;

    // A spot's band and path; none when its numbers cannot be read or it has no band.
    static std::optional<BandPath> pathOf(const Spot &spot);

private:
    // A qualifying path's texts as they came: the spot's line (shared, not copied) and where
    // its calls and grids stand in it (a text longer than a spot line can be is left out). Most
    // paths never join an opening; those that do become OpeningPaths then.
    struct LinePath {
        struct Span {
            quint16 from = 0;
            quint16 size = 0;
        };
        qint64 time = 0;
        QString text;
        Span tx, txGrid, rx, rxGrid;
        int km = 0;
        int snr = 0;
        // A hash of its two calls (see callsHash in the source): spots of one path alike.
        quint64 calls = 0;

        QStringView view(Span span) const { return QStringView(text).sliced(span.from, span.size); }
        // Whether both have the same two calls, in any case.
        bool sameCalls(const LinePath &other) const;
        OpeningPath opening() const;
    };
    struct Candidate {
        const Band *band;
        LinePath path;
    };
    // A path of one band between two Maidenhead fields, told apart from other paths by its two
    // calls.
    struct Track {
        // Qualifying spots not (yet) in an opening, oldest first, each heard spot apart: an
        // opening is looked for among them in the order they were heard, whatever order they
        // came in. Most tracks hold one or two; each is kept while a spot that can still be fed
        // could pair with it.
        QVarLengthArray<LinePath, 1> pending;
        // The track's openings under way or ended (while listed), by id, in the order they
        // began: a late path may join any of them, and join neighbours into one.
        QVarLengthArray<qint64, 2> openings;
    };
    struct Held {
        Opening opening;
        quint64 track = 0;
        // The time of the path that made it an opening: a path heard up to W before it
        // belongs to it too.
        qint64 formedAt = 0;
        // Whether its end was told; an opening that a late path opened again ends once.
        bool endTold = false;
        // Formed by the fetch under way: whether its start is told is decided once the whole
        // fetch is in.
        bool fresh = false;
        // Where each "tx>rx" of it stands in its paths: a busy evening's opening holds
        // thousands, and every fetch brings more.
        QHash<QString, qsizetype> pathIndex;
        // Its spots heard up to `formedAt` (time, calls hash): a late spot before them may
        // make it an opening earlier.
        QVarLengthArray<std::pair<qint64, quint64>, 4> early;
    };
    // A spot fed already: its time, band and calls, the calls by a 64-bit hash of both (two
    // spots of one minute and band whose calls hash alike are too unlikely to matter). Small
    // and flat, so that a day of them costs little to keep, look up and forget.
    struct Seen {
        qint64 time;
        quint64 calls;
        int band;
        friend bool operator==(const Seen &, const Seen &) = default;
        friend size_t qHash(const Seen &seen, size_t seed)
        {
            return qHashMulti(seed, seen.time, seen.calls, seen.band);
        }
    };
    QList<Event> feedCandidates(std::vector<Candidate> &candidates, const QDateTime &nowUtc,
                                bool quiet);
    void addPath(quint64 trackKey, const Band &band, LinePath &&path, qint64 now);
    void join(Held &held, const LinePath &path, qint64 now);
    void joinPath(Held &held, OpeningPath &&path, qint64 now);
    // Whether a late spot heard before the path that made `held` an opening makes it one
    // earlier, with the spots heard before that; `formedAt` moves then.
    bool formsEarlier(Held &held, const Track &track, const LinePath &path) const;
    // The pending spots that now lie within W of an opening's paths join it.
    void takePending(Held &held, Track &track, qint64 now);
    // A later opening of a track that a late path brought within W of the one before goes
    // into it.
    void merge(Held &earlier, Held &later, Track &track, qint64 now);
    // Brings together the track's neighbouring openings that lie within W of each other.
    void mergeNeighbours(Track &track, qint64 now);
    // Opens the opening that a spot heard at `heard` makes of the track's pending spots, in
    // the order they were heard: the pending spots made none before it came.
    void formOpening(quint64 trackKey, const Band &band, Track &track, qint64 heard, qint64 now);
    // Tells the starts of the openings the fetch formed, in the order they formed.
    void announceFormed(qint64 now, bool quiet, QList<Event> &events);
    void close(Held &held, QList<Event> &events);
    struct Told;
    // The told opening of a run before that a new opening is, linked to it then; none for a
    // new one.
    const Told *knownAsTold(const Opening &opening);
    void markEndTold(qint64 id);
    // Whether the hourly limit of `band` lets one more start be announced at `now`.
    bool admitAnnouncement(const QString &band, qint64 now) const;

    Settings m_settings;
    OpeningRules m_rules;
    // By band and region pair (see trackKey in the source).
    QHash<quint64, Track> m_tracks;
    // By id, in the order they began.
    std::map<qint64, Held> m_openings;
    // The openings formed by the fetch under way, by id.
    std::vector<qint64> m_formed;
    // Spots fed already, so that overlapping fetches count a spot once; forgotten once older
    // than any fetch can bring.
    QSet<Seen> m_seen;
    // The sizes the last sweeps left.
    qsizetype m_seenKept = 0;
    qsizetype m_tracksKept = 0;
    // The openings told, each linked to its opening here by id (0: one of a run before not
    // found again yet).
    struct Told {
        ToldOpening opening;
        qint64 id = 0;
    };
    QList<Told> m_told;
    bool m_announcing = true;
    qint64 m_nextId = 1;
};

} // namespace spotmira

Q_DECLARE_METATYPE(spotmira::Opening)
