#pragma once

// Generated spots for the wspr.live tests: each one both as a wspr.rx row and as the cell
// texts the WSPRnet listing page shows for it.
#include "support/clickhouse_server.h"
#include "support/listing_page.h"

#include <QDateTime>
#include <QMap>

#include <algorithm>
#include <functional>

namespace spotmira::testing {

// The listing page's texts of a row, worked out here on their own: the listing shows the
// minute of the spot, MHz with six places, a positive SNR and power with "+", watts with
// three places and whole miles.
inline QString signedNumber(int value)
{
    return value > 0 ? QStringLiteral("+%1").arg(value) : QString::number(value);
}

inline QStringList listingCells(const WsprRxRow &row)
{
    static const QMap<int, QString> Watts = {
        {37, QStringLiteral("5.012")}, {23, QStringLiteral("0.200")},
        {30, QStringLiteral("1.000")}, {10, QStringLiteral("0.010")},
        {0, QStringLiteral("0.001")},  {40, QStringLiteral("10.000")},
        {33, QStringLiteral("1.995")}};
    return {QDateTime::fromSecsSinceEpoch(row.time, Qt::UTC)
                .toString(QStringLiteral("yyyy-MM-dd HH:mm")),
            row.txSign,
            QString::number(double(row.frequency) / 1e6, 'f', 6),
            signedNumber(row.snr),
            QString::number(row.drift),
            row.txLoc,
            signedNumber(row.power),
            Watts.value(row.power),
            row.rxSign,
            row.rxLoc,
            QString::number(row.distance),
            QString::number(qRound(row.distance / 1.609344))};
}

// The spot line the listing parser makes of a row.
inline QString expectedSpotLine(const WsprRxRow &row)
{
    return listingCells(row).join(QLatin1Char(',')) + QLatin1Char(',');
}

// `count` spots one minute apart going back from a minute before `nowUtc`, over six
// bands (20, 40, 80, 2190 and 630 m, and 22 m for a band the selector does not offer), with
// distinct distances;
// the call "Q1ABC" transmits in every 50th and reports in every 50th (offset). Ten more
// 20 m spots lie eight days back.
inline QList<WsprRxRow> generatedSpots(const QDateTime &nowUtc, int count)
{
    struct Band {
        int code;
        qint64 hertz;
    };
    const Band bands[] = {{14, 14097000}, {7, 7040000}, {3, 3570000},
                          {-1, 137500},   {0, 475700},  {13, 13560000}};
    const int powers[] = {37, 23, 30, 10, 0, 40, 33};
    const QString locators[] = {QStringLiteral("AB12"), QStringLiteral("IO91"),
                                QStringLiteral("FN31"), QStringLiteral("JO62")};
    const qint64 now = nowUtc.toSecsSinceEpoch() / 60 * 60;
    QList<WsprRxRow> rows;
    for (int i = 0; i < count + 10; ++i) {
        const bool old = i >= count;
        const Band &band = old ? bands[0] : bands[i % std::size(bands)];
        WsprRxRow row;
        row.time = old ? now - 8 * 86400 - i * 60 : now - 60 - qint64(i) * 60;
        row.band = band.code;
        row.txSign = i % 50 == 3 ? QStringLiteral("Q1ABC") : QStringLiteral("Q%1TX").arg(i % 7);
        row.rxSign = i % 50 == 17 ? QStringLiteral("Q1ABC") : QStringLiteral("Q%1RX").arg(i % 11);
        row.txLoc = locators[i % 4];
        row.rxLoc = locators[(i + 1) % 4];
        row.distance = 100 + int((qint64(i) * 7919) % 19000);
        row.frequency = band.hertz + (i * 13) % 200;
        row.power = powers[i % 7];
        row.snr = -(i % 30);
        row.drift = i % 3 - 1;
        rows << row;
    }
    return rows;
}

// What a query should find: the rows that pass `keep`, newest first (or farthest first),
// at most `limit`.
inline QStringList expectedSpotLines(QList<WsprRxRow> rows,
                                     const std::function<bool(const WsprRxRow &)> &keep,
                                     bool byDistance, int limit)
{
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&keep](const WsprRxRow &row) { return !keep(row); }),
               rows.end());
    std::stable_sort(rows.begin(), rows.end(), [byDistance](const auto &a, const auto &b) {
        if (byDistance && a.distance != b.distance)
            return a.distance > b.distance;
        return a.time != b.time ? a.time > b.time : a.distance > b.distance;
    });
    QStringList lines;
    for (int i = 0; i < rows.size() && i < limit; ++i)
        lines << expectedSpotLine(rows.at(i));
    return lines;
}

// The WSPRnet listing page that shows `lines`' rows.
inline QByteArray listingPageOf(const QList<WsprRxRow> &rows)
{
    QStringList rowLines;
    for (const WsprRxRow &row : rows)
        rowLines << listingRowLine(listingCells(row));
    return listingPage(rowLines).join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
}

} // namespace spotmira::testing
