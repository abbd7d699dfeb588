#pragma once

#include "spots/sorted_text_list.h"

#include <QDateTime>

namespace spotmira {

// The alert list: alert lines sorted and free of duplicates ignoring case, each beginning
// with the alert's date-time as its first comma field.
using AlertList = SortedTextList;

// The alert-list line of a single-band grid row: date-time, reported call, frequency,
// SNR "dBm", reporter call and "Km. " after the kilometres.
QString alertListLine(const QStringList &rowCells);

// Adds a painted alert row's line to the alert list: only a row above the lines slider's
// value, and only when no line held (with at least 2 held) contains it. Returns whether
// the list grew.
bool recordAlertRow(AlertList &alerts, int row, const QStringList &rowCells, int linesSlider);

// Removes the lines whose first field, read as a date-time, lies more than 7 days before
// `nowUtc`. A line whose first field is no date-time is kept. Returns how many went.
qsizetype trimAlertLines(AlertList &alerts, const QDateTime &nowUtc);

} // namespace spotmira
