/*
 * Joins spot cells into one comma-separated line and supplies times on a single fixed UTC day, so
 * a line stamped by spotTimeText matches a clock set from utcAt.
 */
#pragma once

// Spot lines as a listing gives them, for the openings' tests and benchmarks.
#include "spots/spot_line.h"

#include <QDateTime>
#include <QString>

namespace spotmira::testing {

// "2026-06-15 14:20,Q1ABC,50.294512,+3,0,IO91,+23,0.200,Q2XYZ,JN45,1000,621,"
inline QString openingSpot(const QString &time, const QString &tx, const QString &txGrid,
                           const QString &rx, const QString &rxGrid, int km, int snr,
                           const QString &mhz = QStringLiteral("50.294512"))
{
    // Only a positive SNR needs its sign added: 3 gives "+3", -10 has its minus already, 0 stays
    // bare.
    const QString signedSnr = snr > 0 ? QStringLiteral("+%1").arg(snr) : QString::number(snr);
    // Miles follow from km: 1000 / 1.609344 = 621.37, rounded to 621. The closing comma leaves an
    // empty last cell on splitting.
    return QStringList{time,
                       tx,
                       mhz,
                       signedSnr,
                       QStringLiteral("0"),
                       txGrid,
                       QStringLiteral("+23"),
                       QStringLiteral("0.200"),
                       rx,
                       rxGrid,
                       QString::number(km),
                       QString::number(qRound(km / 1.609344))}
               .join(QLatin1Char(',')) +
           QLatin1Char(',');
}

// Minutes don't carry: 60 makes an invalid QTime, not the next hour.
inline QDateTime utcAt(int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2026, 6, 15), QTime(hour, minute, second), Qt::UTC);
}

inline QString spotTimeText(int hour, int minute)
{
    return utcAt(hour, minute).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace spotmira::testing
