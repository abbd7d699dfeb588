#pragma once

#include "history/history_charts.h"
#include "history/history_spot.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <atomic>
#include <functional>

namespace spotmira {

class ClickHouseClient;
class HistoryStore;

// The charts' numbers from a ClickHouse server with wspr.live's wspr.rx table: wspr.live
// itself or the user's own server. The server groups and counts; only the SNR chart reads
// spots, the newest few thousand of them.
namespace ClickHouseHistory {

// The band code of wspr.rx's `frequency` by the band table, as the local store gives it.
QString bandExpression();

// The three statements of the charts (hour and band counts, hour figures, SNR points).
QStringList chartQueries(const HistoryQuery &query);

HistoryCharts charts(const ClickHouseClient &server, const HistoryQuery &query,
                     const std::atomic_bool *cancelled = nullptr);

// The export's statement and the rows of one batch in its tab-separated form.
QString insertStatement();
QByteArray tsvRows(const QList<HistorySpot> &spots);

struct Exported {
    QString failure;
    qint64 sent = 0;
    // The times (UTC seconds) of the oldest and newest spot sent.
    qint64 oldest = 0;
    qint64 newest = 0;
    // Spots dated more than MaxSecondsAhead after the clock: kept, never sent.
    qint64 ahead = 0;
    // What was sent, in words: "dated 2026-12-30 10:02 to 2026-12-31 19:20 UTC", and the
    // spots not sent for their time.
    QString summary() const;
};

inline constexpr int ExportBatch = 100000;

// The name the export's place is kept under for a server's address: scheme, host, port and
// path, without the login or the query.
QString serverKey(const QString &address);

// Copies to the server's wspr.rx (made when missing) the local spots it lacks, in the order
// they were stored, whatever their times: the place reached is kept per server in the store,
// and a server that holds nothing gets every spot. The first export from a file to a server
// that already holds spots sends those newer than the server's newest not ahead of the
// clock. Spots dated more than MaxSecondsAhead after `now` (UTC seconds) are not sent.
// `ExportBatch` rows per INSERT; `progress` hears the rows sent so far.
Exported exportStore(HistoryStore &store, const ClickHouseClient &server, qint64 now,
                     const std::atomic_bool *cancelled = nullptr,
                     const std::function<void(qint64)> &progress = {});

} // namespace ClickHouseHistory

} // namespace spotmira
