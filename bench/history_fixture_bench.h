/*
 * Builds synthetic spots and turns them into comma-separated text, so that a benchmark can have
 * the same data as structures and as lines. fetchSpots() draws the varying fields from a small
 * seeded generator, and lines() formats such a list row by row. Nothing is kept between calls: the
 * seed is a by-value argument that restarts the sequence.
 */
#pragma once

// Spots for the history benchmarks: a busy network's worth, the same every run.
#include "history/history_spot.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <cmath>

namespace spotmira::bench {

// 2024-05-01 00:00 UTC
inline constexpr qint64 Start = 1714521600;

// `count` spots within `span` seconds from `from`: 2,000 transmitters, 3,000 reporters, ten
// bands.
inline QList<HistorySpot> fetchSpots(int count, qint64 from, quint32 seed = 1, qint64 span = 86400)
{
    static const qint64 Hertz[] = {1838100,  3570100,  5288700,  7040100,  10140200,
                                   14097100, 18106100, 21096100, 24926100, 28126100};
    QList<HistorySpot> spots;
    spots.reserve(count);
    // A linear congruential step modulo 2^32; the low eight bits are dropped because they repeat
    // with short periods. The result lies in 0 to range - 1, so range must not be 0.
    const auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % quint32(range));
    };
    for (int i = 0; i < count; ++i) {
        HistorySpot spot;
        // The offset is rounded down to whole minutes: with count 1000 and the default span, i = 1
        // gives 86 and so 60. The product is taken in 64 bits, since i * span can outgrow an int.
        spot.time = from + qint64(i) * span / count / 60 * 60;
        spot.txSign = QStringLiteral("Q%1TX").arg(next(2000));
        spot.txLoc = QStringLiteral("JO01");
        spot.rxSign = QStringLiteral("R%1RX").arg(next(3000));
        spot.rxLoc = QStringLiteral("FN42");
        spot.hertz = Hertz[next(10)] + next(200);
        spot.band = HistoryBand::codeOf(spot.hertz);
        spot.snr = next(50) - 30;
        spot.drift = next(3) - 1;
        spot.power = 23 + next(15);
        spot.distance = next(19000);
        spots << spot;
    }
    return spots;
}

inline QStringList lines(const QList<HistorySpot> &spots)
{
    QStringList texts;
    texts.reserve(spots.size());
    for (const HistorySpot &spot : spots) {
        // 14097100 Hz becomes "14.097100": without the padding to six digits the remainder would
        // read "14.97100".
        texts << QStringLiteral("%1,%2,%3.%4,%5,%6,%7,%8,%9,%10,%11,%12,%13,")
                     .arg(QDateTime::fromSecsSinceEpoch(spot.time, Qt::UTC)
                              .toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                          spot.txSign)
                     .arg(spot.hertz / 1000000)
                     .arg(spot.hertz % 1000000, 6, 10, QLatin1Char('0'))
                     .arg(spot.snr)
                     .arg(spot.drift)
                     .arg(spot.txLoc)
                     .arg(spot.power)
                     .arg(QStringLiteral("0.200"), spot.rxSign, spot.rxLoc)
                     .arg(spot.distance)
                     .arg(std::llround(spot.distance / 1.609344));
    }
    return texts;
}

} // namespace spotmira::bench
