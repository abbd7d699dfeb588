#pragma once

// Spots for the history tests: spread over hours, bands, transmitters and reporters, the
// same every run, as spot lines in the listing's form.
#include "history/history_spot.h"
#include "spots/spot.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <cmath>

namespace spotmira::testing {

// 2024-05-01 00:00 UTC
inline constexpr qint64 FixtureStart = 1714521600;

inline QString spotLine(const HistorySpot &spot)
{
    const auto sign = [](int value) {
        return value > 0 ? QStringLiteral("+%1").arg(value) : QString::number(value);
    };
    return QStringLiteral("%1,%2,%3.%4,%5,%6,%7,%8,%9,%10,%11,%12,%13,")
        .arg(QDateTime::fromSecsSinceEpoch(spot.time, Qt::UTC)
                 .toString(QStringLiteral("yyyy-MM-dd HH:mm")),
             spot.txSign)
        .arg(spot.hertz / 1000000)
        .arg(spot.hertz % 1000000, 6, 10, QLatin1Char('0'))
        .arg(sign(spot.snr))
        .arg(spot.drift)
        .arg(spot.txLoc, sign(spot.power))
        .arg(QString::number(std::pow(10.0, (spot.power - 30) / 10.0), 'f', 3), spot.rxSign,
             spot.rxLoc)
        .arg(spot.distance)
        .arg(std::llround(spot.distance / 1.609344));
}

inline SpotList spotLines(const QList<HistorySpot> &spots)
{
    SpotList lines;
    for (const HistorySpot &spot : spots)
        lines << spotLine(spot);
    return lines;
}

// The spots of a fetch that brought `spots`, as the listing's lines of them read.
inline Spots fetchOf(const QList<HistorySpot> &spots)
{
    return sharedSpotsOf(spotLines(spots));
}

// `count` spots from `start`, two minutes apart in turns of transmitters, every band of a
// small set, reporters from a pool; `salt` makes another set of calls.
inline QList<HistorySpot> fixtureSpots(int count, qint64 start = FixtureStart, int salt = 0)
{
    static const qint64 Hertz[] = {14097100, 7040100,  28126100,  50294500,
                                   3570100,  10140200, 144490000, 222100000};
    static const char *const Grids[] = {"JO01", "FN42", "PM95", "QF56", "IO91", "EM12"};
    QList<HistorySpot> spots;
    quint32 seed = 2024u + quint32(salt);
    const auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % quint32(range));
    };
    for (int i = 0; i < count; ++i) {
        HistorySpot spot;
        spot.time = start + qint64(i / 7) * 120;
        spot.txSign = QStringLiteral("Q%1TX%2").arg(salt).arg(next(5));
        spot.txLoc = QLatin1String(Grids[next(6)]);
        spot.rxSign = QStringLiteral("R%1X%2").arg(salt).arg(i % 7 + 7 * next(40));
        spot.rxLoc = QLatin1String(Grids[next(6)]);
        spot.hertz = Hertz[next(8)] + next(150);
        spot.band = HistoryBand::codeOf(spot.hertz);
        spot.snr = next(50) - 30;
        spot.drift = next(3) - 1;
        spot.power = 23 + next(15);
        spot.distance = next(19000);
        spots << spot;
    }
    return spots;
}

} // namespace spotmira::testing
