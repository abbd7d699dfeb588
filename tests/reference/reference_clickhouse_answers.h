#pragma once

// The chart answer readers written plainly: the body cut into lines and the lines into cells
// with QByteArray::split, each number read by QByteArray::toLongLong after a check of its
// characters, each rule tested in turn. The chart answers' fuzz target holds the readers to it.
#include "history/history_charts.h"

#include <QByteArray>

#include <optional>
#include <utility>

namespace spotmira::reference {

struct ChartAnswer {
    bool readable = true;
    qsizetype dropped = 0;
    bool cut = false;
    HistoryCharts charts;
};

// `chart` 0: hours and bands, 1: hour figures, 2: points.
ChartAnswer chartAnswer(int chart, const QByteArray &body, const HistoryQuery &query);

// The export's reading of "newest time, count": both, or nothing.
std::optional<std::pair<qint64, qint64>> serverHolds(const QByteArray &body);

} // namespace spotmira::reference
