#pragma once

#include "spots/spot.h"
#include "spots/spot_fetch.h"
#include "spots/spot_line.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <limits>
#include <optional>

namespace spotmira::WsprLive {

// The source's name as the status line and the log say it.
QString sourceName(SpotSource source);

// A ClickHouse string literal holding `text` exactly: in quotes, with backslash and quote
// escaped, so that no text can end the literal.
QString sqlString(const QString &text);

// The wspr.rx condition for the band selector's text: the band's wspr.live code, or its
// frequency range for a band without one, so that its spots are found whatever code they
// carry; any other text (the unknown band "u" included) asks for the spots none of the
// selector's bands would find. The text itself never reaches the query.
QString bandCondition(const QString &band);

// The query that asks wspr.live for what the WSPRnet listing request would have: the band
// (or all bands), the row limit, the MyCall form (the call as transmitter or reporter), the
// sort by date or distance, over the 24 hours before `nowUtc` (7 days with "Historical").
QString query(const FetchRequest &request, const QDateTime &nowUtc);

// The address of a GET that runs `query`: `base` with the query as its "query" parameter.
// A base without a scheme is reached by HTTPS.
QString address(const QString &base, const QString &query);

// The number of rows `query` asks for: 1000, or 5000 with "Historical".
int rowLimit(const FetchRequest &request);

struct Answer {
    // Empty when the answer could be read.
    QString failure;
    QList<Spot> spots;
    // Rows left out for a value out of its column's range or of the wrong type.
    qsizetype dropped = 0;
};

// Bounds of reading an answer.
struct ReadLimits {
    // Rows past this many are not read: a server may send more than the query asked for.
    qsizetype maxRows = std::numeric_limits<qsizetype>::max();
    // Once set, the reading ends with a failure and no spots.
    const std::atomic_bool *cancelled = nullptr;
};

// One spot's values as wspr.rx keeps them (and the history after it).
struct SpotValues {
    // UTC seconds since the epoch.
    qint64 seconds = 0;
    qint64 hertz = 0;
    qint64 snr = 0;
    qint64 drift = 0;
    qint64 dbm = 0;
    qint64 km = 0;
    QStringView txSign;
    QStringView txLoc;
    QStringView rxSign;
    QStringView rxLoc;
};

// The spot of these values, made without cutting a line (see readAnswer); nothing when a
// value is out of its column's range.
std::optional<Spot> spotOf(const SpotValues &spot, SpotSource source = SpotSource::WsprLive);
// The same with a composer kept for many spots.
std::optional<Spot> spotOf(const SpotValues &spot, SpotComposer &composer);

// The spots of an answer to `query`, in answer order: JSON (the compact form's arrays or the
// named form's objects) or tab-separated text. Each row (unix time, tx_sign, frequency in
// Hz, snr, drift, tx_loc, power in dBm, rx_sign, rx_loc, distance in km) becomes a spot
// whose line is the one the listing parser makes of the same spot: each non-empty cell text
// followed by ",", a positive SNR and power with "+", watts and miles worked out. Every
// number is checked against its column's range before it is converted; the spot's numbers
// are the row's, read once.
Answer readAnswer(const QByteArray &body, const ReadLimits &limits = {});

// Why an answer from which no row was read is not wspr.live's table of no rows: it is empty,
// or JSON without its "data" rows. Empty when it is such a table.
QString tableFailure(const QByteArray &body);

} // namespace spotmira::WsprLive
