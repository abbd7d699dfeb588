#pragma once

#include "spots/spot.h"
#include "spots/spot_fetch.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace spotmira {

// One spot as the history keeps it: UTC seconds since the epoch, calls in upper case,
// frequency in Hz and the band's code from the band table.
struct HistorySpot {
    qint64 time = 0;
    QString txSign;
    QString txLoc;
    QString rxSign;
    QString rxLoc;
    qint64 hertz = 0;
    int band = 0;
    int snr = 0;
    int drift = 0;
    int power = 0;
    int distance = 0;
    SpotSource source = SpotSource::Wsprnet;
};

namespace HistoryBand {

// The code of a frequency outside every band of the table.
inline constexpr int Other = -99;

// The band code of a frequency: the band's wspr.live code, the whole MHz of its lower edge
// for a band without one, `Other` outside every band. The same ranges as the grid's.
int codeOf(qint64 hertz);

// A band's name on the charts: its selector text, else its lower edge in MHz.
QString label(int code);

// The Hz range (lower, upper; both excluded) of a band code; nothing for `Other`.
std::optional<std::pair<qint64, qint64>> range(int code);

// The band code for a band selector text; nothing for a text that names no band.
std::optional<int> ofSelector(QStringView text);

// Every band code in order of frequency, `Other` last.
QList<int> codes();

} // namespace HistoryBand

// The history's spot of a spot of the live listing's form or the older one (see
// spotCellsOf), from `source`; nothing for one whose time, frequency or numbers cannot be
// read or lie outside the history's columns (a line whose empty cells moved its fields), or
// without both calls.
std::optional<HistorySpot> historySpotOf(const Spot &spot, SpotSource source);

} // namespace spotmira
