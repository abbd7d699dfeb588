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
};

inline constexpr int ExportBatch = 10000;

// Copies the local spots newer than the server's newest to its wspr.rx (made when missing),
// `ExportBatch` rows per INSERT; `progress` hears the rows sent so far.
Exported exportStore(HistoryStore &store, const ClickHouseClient &server,
                     const std::atomic_bool *cancelled = nullptr,
                     const std::function<void(qint64)> &progress = {});

} // namespace ClickHouseHistory

} // namespace spotmira
