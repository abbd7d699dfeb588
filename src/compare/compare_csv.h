#pragma once

#include "compare/compare_query.h"

#include <QByteArray>
#include <QString>

namespace spotmira::CompareCsv {

// Every pair, one line each under a header: time (UTC), band, other end, its grid, km,
// bearing, SNR of A and B, dBm of A and B, and the difference as the window shows it
// (`raw` or corrected for the power).
QByteArray text(const CompareResult &result, bool raw);

// Writes `text(result, raw)` to `path` whole or not at all; the failure's text, empty when
// it was written.
QString save(const QString &path, const CompareResult &result, bool raw);

} // namespace spotmira::CompareCsv
