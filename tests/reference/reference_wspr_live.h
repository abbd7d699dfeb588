#pragma once

// The wspr.live answer reader as first written: every row cut into cells first, each cell
// checked and written out on its own. The wspr.live fuzz target holds the reader to it.
#include <QByteArray>
#include <QStringList>

namespace spotmira::reference {

struct WsprLiveAnswer {
    bool failed = false;
    QStringList spots;
    qsizetype dropped = 0;
};

// The spot lines of a wspr.live answer (JSON or tab-separated text), reading at most
// `maxRows` rows.
WsprLiveAnswer wsprLiveSpotLines(const QByteArray &body, qsizetype maxRows);

} // namespace spotmira::reference
