#pragma once

#include "history/history_charts.h"

#include <QByteArrayView>
#include <QList>

#include <optional>

namespace spotmira::ClickHouseAnswers {

// How a chart answer was read. A row whose shape is wrong (another number of cells, a cell
// that is no number) makes the whole answer unreadable; a row of the right shape whose values
// lie outside what was asked (an hour outside the range, a band the table does not know, a
// count below one, a number beyond its column's type) is dropped and counted. Reading stops
// at the number of rows the question can have: a server cannot grow the charts beyond it.
struct Reading {
    bool readable = true;
    qsizetype dropped = 0;
    // Rows after the limit were left unread.
    bool cut = false;
};

// The rows the charts of `query` can have: hours of its range, times the known bands.
qsizetype hoursOf(const HistoryQuery &query);
qsizetype hourBandLimit(const HistoryQuery &query);

// "hour, band, spots" rows.
Reading readHourBandCounts(QByteArrayView body, const HistoryQuery &query,
                           QList<HourBandCount> &rows);
// "hour, best km, distinct partners" rows.
Reading readHourFigures(QByteArrayView body, const HistoryQuery &query, QList<HourFigures> &rows);
// "time, snr, band, tx, rx, Hz, km" rows, newest first, at most HistoryCharts::MaxPoints.
Reading readPoints(QByteArrayView body, const HistoryQuery &query, QList<HistoryPoint> &rows);

// What a server holds, as the export reads it: "newest time, count" (UTC seconds of the
// newest spot, 0 for none), each within what a history can have (a time the four-digit year
// can show, fewer than 10^12 spots); nothing for any other answer.
struct ServerHolds {
    qint64 newestTime = 0;
    qint64 spots = 0;
    friend bool operator==(const ServerHolds &, const ServerHolds &) = default;
};
std::optional<ServerHolds> readServerHolds(QByteArrayView body);

// A TabSeparated text cell, its escapes undone.
QString unescaped(QByteArrayView cell);

} // namespace spotmira::ClickHouseAnswers
