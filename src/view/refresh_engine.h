#pragma once

#include "spots/band_table.h"
#include "spots/spot.h"
#include "spots/spot_line.h"
#include "view/alert_flags.h"
#include "view/spot_grid_model.h"

#include <QDateTime>
#include <QStringList>
#include <QVector>

#include <array>
#include <optional>
#include <vector>

namespace spotmira {

// The all-bands column of a frequency in MHz: 1 ("630") to 17 ("432"), 0 ("2190") for any
// other.
int BandIndex(double megahertz);

// The watts text the grid shows: above 1 the nearest whole number (halves up), else the
// value cut to hundredths in its shortest form. Nothing when the text is no number.
std::optional<QString> wattsText(const QString &watts);

// A spot's UTC time from its text "yyyy-mm-dd hh:mm"; 2000-01-01 00:01 for a text of
// another shape.
QDateTime spotTime(QStringView text);

// The call-sign filters as the user typed them.
struct CallFilter {
    QString spotted;
    QString spotter;
    QString logic;
    QString exclusion;
};

// Whether a spot with reported call `reported` and reporter call `reporter` is shown.
// `singleBand` applies the exclusion list and MyCall mode, which the all-bands view ignores.
bool callSignShown(const QString &reported, const QString &reporter, const CallFilter &filter,
                   bool singleBand, bool myCallMode);

// Everything a refresh reads from the window's controls, read afresh for every run.
struct RefreshSettings {
    QString band;
    CallFilter filter;
    bool timeWindow = false;
    int elapsedMinutes = 5;
    bool linesLimit = false;
    int linesMax = 5;
    // The VHF distance controls show for the VHF bands.
    bool vhfControlsShown = false;
    bool vhfDistMode = false;
    int minDistanceSlider = 1;
    int maxDistanceSlider = 0;
    int distanceScale = 50;
    int intervalMinutes = 5;
    bool snrAlert = false;
    int snrSlider = 30;
    bool far = false;
    // "Far on all bands": far spots are recorded on every band, not only the recording ones.
    bool farAllBands = false;
    int farSlider = 0;
    QString callSign;
    QString lastFetchBand;

    int minDistance() const { return minDistanceSlider * distanceScale; }
    int maxDistance() const { return maxDistanceSlider * distanceScale; }
    int snrThreshold() const { return snrSlider - 30; }
    int farDistance() const { return 2000 + 50 * farSlider; }
};

// Whether a spot's alert line goes into the alert e-mail body: a recent alert, or a far
// spot with "Far" ticked. UTC times in milliseconds since the epoch; inline, as the refresh
// asks it of every spot.
inline bool wantsAlertLine(const RefreshSettings &settings, const AlertFlags &flags, int distance,
                           qint64 timeMs, qint64 recentStartMs)
{
    return (timeMs >= recentStartMs && flags.alert) ||
           (settings.far && distance >= settings.farDistance());
}

// The row tag of a shown spot, made for the grid's last column only: "al", the far tag, the
// own-call tag, "bd", "md" or "sh".
QString RowTag(const AlertFlags &flags, QStringView reportedCall, QStringView distanceText,
               const QString &callSign, int farDistance);

// The rows of the single-band view, 13 cells each: cells 1 to 12 of a spot as received and
// the row tag. A shown spot is kept as its place in the spots (which the rows share, so
// they stay valid whatever becomes of the caller's list), its power text, its alert flags
// and distance; its cells become texts only when a row is read or shown.
class SingleBandRows : public GridRowSource {
public:
    // The column of the row tag, after the twelve cells.
    static constexpr int TagColumn = 12;
    // The column that names the spot's source ("WSPRnet", "wspr.live", "wsjtx", "allwspr",
    // "pskr"), after the tag; not part of a row's cells (at).
    static constexpr int SourceColumn = 13;

    SingleBandRows() = default;
    SingleBandRows(Spots spots, const QString &callSign, int farDistance);

    // Keeps a power text to show; the rows name it by the number given.
    quint32 keepWatts(const QString &text);
    // A shown spot: `spot` indexes the spots, `watts` names a kept power text.
    void append(qsizetype spot, quint32 watts, const AlertFlags &flags, int distance)
    {
        m_rows.push_back({qint32(spot), qint32(distance), watts, flags});
    }
    // Room for `rows` rows at once.
    void reserve(qsizetype rows) { m_rows.reserve(size_t(rows)); }

    qsizetype size() const { return qsizetype(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    // The shown spot of a row, what the refresh decided about it and its distance in km.
    const Spot &spot(qsizetype row) const { return m_spots->at(m_rows[size_t(row)].spot); }
    const AlertFlags &flags(qsizetype row) const { return m_rows[size_t(row)].flags; }
    int distance(qsizetype row) const { return m_rows[size_t(row)].distance; }
    const Spots &spots() const { return m_spots; }
    QStringList at(qsizetype row) const;
    QStringList operator[](qsizetype row) const { return at(row); }

    int rowCount() const override { return int(size()); }
    QString cell(int column, int row) const override;
    QStringList row(int row, int columns) const override;

    class const_iterator {
    public:
        const_iterator(const SingleBandRows *rows, qsizetype row) : m_rows(rows), m_row(row) {}
        QStringList operator*() const { return m_rows->at(m_row); }
        const_iterator &operator++()
        {
            ++m_row;
            return *this;
        }
        bool operator!=(const const_iterator &other) const { return m_row != other.m_row; }

    private:
        const SingleBandRows *m_rows;
        qsizetype m_row;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    friend bool operator==(const SingleBandRows &a, const SingleBandRows &b);
    friend bool operator==(const SingleBandRows &a, const QVector<QStringList> &b);

private:
    struct Row {
        // The spot's place in the spots.
        qint32 spot = 0;
        qint32 distance = 0;
        quint32 watts = 0;
        AlertFlags flags;
    };

    QString cellOf(const Row &shown, int column) const;

    Spots m_spots = std::make_shared<const QList<Spot>>();
    QString m_callSign;
    int m_farDistance = 0;
    std::vector<Row> m_rows;
    // The power texts met, each kept once.
    QStringList m_watts;
};

QDebug operator<<(QDebug debug, const SingleBandRows &rows);

struct SingleBandResult {
    SingleBandRows rows;
    QString diagnostic;
    QStringList alertBody;
    QString currentAlert;
    // The user's own spots met on the way, in list order.
    QList<Spot> mySpots;
    // The time window or the lines limit ended the scan.
    bool stoppedEarly = false;
};

// The single-band view of the spots: one row per shown spot, in list order, every spot
// examined (the newest, first, included). A pure function of its arguments, none of which
// it changes: it may run on any thread.
SingleBandResult refreshSingleBand(const Spots &spots, const RefreshSettings &settings,
                                   const QDateTime &nowUtc);
// The same for spot lines, read into spots first.
SingleBandResult refreshSingleBand(const SpotList &spots, const RefreshSettings &settings,
                                   const QDateTime &nowUtc);

// The calls listed in one all-bands column, found by hash: each entry names the row that
// holds the call, so the column's own texts are the keys.
class ListedCalls {
public:
    static quint32 hashOf(QStringView call);
    void clear();
    // The row that lists `call`; 0 for none.
    int rowOf(QStringView call, quint32 hash, const QStringList &cells) const;
    void insert(quint32 hash, int row);

private:
    // Eight bytes a slot, so that a busy column's index stays in the cache.
    struct Slot {
        quint32 hash = 0;
        // 0 marks an empty slot: row 0 is the caption row and lists no call.
        int row = 0;
    };
    void place(const Slot &slot);

    std::vector<Slot> m_slots;
    size_t m_count = 0;
};

// The all-bands table: each call listed once under its band, growing between fetches.
class AllBandsTable {
public:
    static constexpr int Columns = BandTable::AllBandsColumns;
    static constexpr int Counters = 21;

    // A new fetch: every column starts again empty at row 1. (Calls of an earlier fetch
    // must not count as listed, or they would be blanked instead of shown.)
    void restart();
    int fillCounter(int index) const { return m_fill[index]; }
    // The rows currently held by `column` (row 0 is the caption row and stays empty here).
    const QStringList &column(int index) const { return m_columns[index]; }

    // The cell that lists a spot's call: its column and row (row 0 for none).
    struct Place {
        qint32 column = 0;
        qint32 row = 0;
    };
    // The spots of a refresh and, for each in order, where the table lists its call.
    struct Shown {
        Spots spots = std::make_shared<const QList<Spot>>();
        std::vector<Place> places;
    };
    struct Result {
        QString firstSpotTime;
        QString lastSpotTime;
        int rowCount = 1;
        // The user's own spots met on the way, in list order.
        QList<Spot> mySpots;
        std::shared_ptr<const Shown> shown = std::make_shared<const Shown>();
    };
    Result refresh(const Spots &spots, const RefreshSettings &settings);
    // The same for spot lines, read into spots first.
    Result refresh(const SpotList &spots, const RefreshSettings &settings);

private:
    void setCell(int column, int row, QString text);

    std::array<int, Counters> m_fill = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                        1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::array<QStringList, Columns> m_columns;
    // The calls of each column's rows, so that a spot's call is looked up, not searched.
    std::array<ListedCalls, Columns> m_listed;
};

} // namespace spotmira
