#pragma once

#include <QString>

namespace spotmira {

// What the refresh decided about one shown spot. The painting, the alert list and the map
// read these flags; the row tag is only their text for the grid's last column.
struct AlertFlags {
    bool highSignal = false;
    bool beyondMinimum = false;
    bool betweenDistances = false;
    bool alert = false;
    // At or beyond the far distance, and no alert (an alert row is marked as one).
    bool far = false;
    // The reported call is the user's own, whatever the case of its letters.
    bool ownCall = false;
};

// The recording bands "6", "4", "2" and "432" get the category colours and record alerts.
bool isRecordingBand(const QString &bandText);

// Whether a single-band row with `flags` is an alert to record: an alert on a recording band,
// or a far spot with "Far" ticked on a recording band or, with "Far on all bands" ticked as
// well, on any band. The one rule for the alert list, the painting and the map.
bool recordsAlert(const QString &bandText, const AlertFlags &flags, bool farTicked,
                  bool farAllBands);

} // namespace spotmira
