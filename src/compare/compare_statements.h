#pragma once

#include "compare/compare_pairing.h"
#include "compare/compare_query.h"

#include <QByteArrayView>
#include <QString>

namespace spotmira::CompareStatements {

// The history's one pairing statement: the spots of both calls in the range grouped by
// slot, band and other end, oldest first, each side's strongest spot of a group standing
// for it. Its columns: slot start, other end, band, A's SNR and dBm packed as
// (SNR + 128) * 256 + dBm + 128 and A's own grid (nulls without a spot of A), the same of B,
// the other end's grid, km. Parameters: ?1 A, ?2 B, ?3 from, ?4 to and, `withBand`, ?5 the
// band code.
QString historyStatement(CompareMode mode, bool withBand);

// ClickHouse (wspr.live or a server with its wspr.rx columns) is asked a range page at a
// time: a week, within wspr.live's 31 days an export may span and its 100,000 rows an
// answer may hold.
inline constexpr qint64 ServerPageSeconds = 7 * 86400;
inline constexpr qsizetype ServerRowLimit = 100000;

// The same pairing for [from, to) on the server, in one query: the two sides grouped there
// and joined with ALL FULL OUTER JOIN ... USING (older servers refuse a correlated EXISTS and
// know no null columns in a join, so each side brings a mark of its own). Calls go in as
// escaped literals. Columns: slot start, other end, band, mark, SNR, dBm and grid of A, the
// same of B, other end's grid, km. At most the limit's rows are asked for; an answer that
// reaches it may be cut, and is refused.
QString serverQuery(const CompareQuery &query, qint64 from, qint64 to);

// Reads a TabSeparated answer of serverQuery for [from, to) into `pairing`: the failure in
// words (a row of another shape, as many rows as the limit), empty when it was read. A row
// whose values lie outside what was asked is dropped and counted.
QString readServerAnswer(QByteArrayView body, qint64 from, qint64 to, ComparePairing &pairing);

} // namespace spotmira::CompareStatements
