#pragma once

#include "spots/sorted_text_list.h"

#include <QDateTime>

namespace spotmira {

// The alert list: alert lines sorted and free of duplicates ignoring case, each beginning
// with the alert's date-time as its first comma field.
using AlertList = SortedTextList;

// Removes the lines whose first field, read as a date-time, lies more than 7 days before
// `nowUtc`. A line whose first field is no date-time is kept. Returns how many went.
qsizetype trimAlertLines(AlertList &alerts, const QDateTime &nowUtc);

} // namespace spotmira
