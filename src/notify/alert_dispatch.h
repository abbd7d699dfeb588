#pragma once

#include "spots/sorted_text_list.h"

#include <QDateTime>
#include <QStringList>

#include <optional>

namespace spotmira {

// What one ten-second dispatch mark decides from the alert list; the openings' lines in it,
// told by the openings themselves, are passed over.
struct DispatchPlan {
    // The newest alert when it is to be looked at, else empty.
    QString currentAlert;
    // The last alert sent after the first-ticks rule.
    QString lastAlertSent;
    // "Spotmira Alerts:" and up to three alert lines of the newest alert's date.
    QStringList body;
    // The current alert is new: log it, then tones and e-mail, or the script.
    bool announce = false;
};

// `utc` is the UTC time when this tick read it: only then is the newest alert tested for
// age (stale when utc − interval is at or after its time). `tickCounter` is the timer's
// tick counter of the five-minute cycle: within its first ten ticks an empty last alert
// sent takes the current alert as already sent when it is `newestLoaded`, the newest line
// of the alert log as read at start (a line of an earlier run, whose fate is unknown). A
// line recorded in this run is always announced, the list's first one included.
DispatchPlan planDispatch(const SortedTextList &alerts, const std::optional<QDateTime> &utc,
                          int intervalMinutes, int tickCounter, const QString &lastAlertSent,
                          const QString &newestLoaded = {});

// "Spotmira Alerts:" and the newest alert line with the same-date lines before it, at most
// three alert lines in all; the openings' lines are passed over. (A list of one line gives
// that line.)
QStringList alertBody(const SortedTextList &alerts, const QString &currentAlert);

} // namespace spotmira
