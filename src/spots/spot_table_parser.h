#pragma once

#include "spots/spot_line.h"

#include <QByteArrayView>
#include <QStringList>

namespace spotmira {

enum class SpotTableOutcome {
    // The page was read (possibly too short to hold a table): the spot list is complete.
    Parsed,
    // The page says "No posts found!": nothing was read.
    NoPosts,
};

// Appends one spot line per table row of the WSPRnet spot listing, in page order. The page
// is walked line by line between fixed marker texts; no search reads past the last line,
// and a missing marker ends the walk with the rows found so far.
SpotTableOutcome ParseSpotTable(const QStringList &pageLines, SpotList &spots);
// The same straight from the page's bytes (Latin-1), its lines cut as TextFile::splitLines
// cuts them; the page is read once, without a list of lines.
SpotTableOutcome ParseSpotTable(QByteArrayView page, SpotList &spots);

// The spot line of one table row: the texts that stand between non-breaking-space
// entities, each followed by ",".
QString ParseSpotRow(const QString &rowLine);

} // namespace spotmira
