#pragma once

#include "spots/sorted_text_list.h"

#include <QString>

namespace spotmira {

// The line kept in the spots file for one of the user's own spots: date-time, reported
// call, MHz, SNR, reporter, reporter grid and km, each followed by ",". In the single-band
// view the fields are trimmed and the date-time follows again in the regional format; in
// the all-bands view the fields stand as they are and nothing follows.
QString MySpotsLine(const QString &spotLine, bool allBandsView);

// The user's own spots, sorted and free of duplicates, as kept in the spots file.
using MySpotsList = SortedTextList;

} // namespace spotmira
