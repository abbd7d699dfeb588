#pragma once

#include "spots/spot_line.h"

#include <QDateTime>
#include <QStringList>
#include <QVector>

#include <array>
#include <optional>
#include <vector>

namespace spotmira {

// The all-bands column of a frequency in MHz: 1 ("160") to 16 ("432"), 0 for any other.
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
    int farSlider = 0;
    QString callSign;
    QString lastFetchBand;

    int minDistance() const { return minDistanceSlider * distanceScale; }
    int maxDistance() const { return maxDistanceSlider * distanceScale; }
    int snrThreshold() const { return snrSlider - 30; }
    int farDistance() const { return 2000 + 50 * farSlider; }
};

struct AlertFlags {
    bool highSignal = false;
    bool beyondMinimum = false;
    bool betweenDistances = false;
    bool alert = false;
};

// The four alert flags of a spot and their diagnostic words ("SigHi " ...).
AlertFlags EvaluateAlerts(const RefreshSettings &settings, int distance, int snr,
                          QString *diagnostic);

// Whether a spot's alert line goes into the alert e-mail body: a recent alert, or a far
// spot with "Far" ticked.
bool wantsAlertLine(const RefreshSettings &settings, const AlertFlags &flags, int distance,
                    const QDateTime &time, const QDateTime &recentStart);

// The row tag of a shown spot: "al", the far tag, the own-call tag, "bd", "md" or "sh".
QString RowTag(const AlertFlags &flags, const QString &reportedCall, const QString &distanceText,
               int distance, const QString &callSign, int farDistance);

struct SingleBandResult {
    // Data rows of 13 cells: fields 1 to 12 and the row tag.
    QVector<QStringList> rows;
    QString diagnostic;
    QStringList alertBody;
    QString currentAlert;
    // The user's own spots met on the way, in the single-band form.
    QStringList mySpots;
    // The time window or the lines limit ended the scan.
    bool stoppedEarly = false;
};

// The single-band view of a spot list: one row per shown spot, in list order; the first
// line is not examined.
SingleBandResult refreshSingleBand(const SpotList &spots, const RefreshSettings &settings,
                                   const QDateTime &nowUtc);

// The calls listed in one all-bands column, found by hash: each entry names the row that
// holds the call, so the column's own texts are the keys.
class ListedCalls {
public:
    static quint32 hashOf(QStringView call);
    void clear();
    bool contains(QStringView call, quint32 hash, const QStringList &cells) const;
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
    static constexpr int Columns = 17;
    static constexpr int Counters = 21;

    // A new fetch: every column starts again empty at row 1. (Calls of an earlier fetch
    // must not count as listed, or they would be blanked instead of shown.)
    void restart();
    int fillCounter(int index) const { return m_fill[index]; }
    // The rows currently held by `column` (row 0 is the caption row and stays empty here).
    const QStringList &column(int index) const { return m_columns[index]; }

    struct Result {
        QString firstSpotTime;
        QString lastSpotTime;
        int rowCount = 1;
        QStringList mySpots;
    };
    Result refresh(const SpotList &spots, const RefreshSettings &settings);

private:
    void setCell(int column, int row, const QString &text);

    std::array<int, Counters> m_fill = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                        1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::array<QStringList, Columns> m_columns;
    // The calls of each column's rows, so that a spot's call is looked up, not searched.
    std::array<ListedCalls, Columns> m_listed;
};

} // namespace spotmira
