#pragma once

#include "compare/compare_query.h"

#include <atomic>
#include <functional>

namespace spotmira {

class ClickHouseClient;
class HistoryStore;

namespace CompareSources {

// The comparison over the history file by its one pairing statement; interrupted when the
// store's stop says so ("cancelled").
CompareResult fromHistory(HistoryStore &store, const CompareQuery &query);

// The comparison over a ClickHouse server, a week of the range a query, oldest first;
// `pagePauseMs` between two queries (wspr.live asks for a few seconds), waited in short
// steps so that a cancel ends it. `progress` hears each page as it is asked.
CompareResult fromServer(const ClickHouseClient &server, const CompareQuery &query,
                         const std::atomic_bool *cancelled, int pagePauseMs = 0,
                         const std::function<void(int page, int pages)> &progress = {});

// "heard only A: 41 reporters, only B: 12" (and the spots without a partner).
QString unpartneredText(const CompareResult &result);
// Why a comparison that ran has no pairs, in words (a call without a spot, two calls
// never heard in one slot); empty when it has pairs.
QString emptyText(const CompareResult &result);

} // namespace CompareSources

} // namespace spotmira
