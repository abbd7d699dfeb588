#include "view/alert_flags.h"

namespace spotmira {

bool isRecordingBand(const QString &bandText)
{
    // The band text is looked for inside this text, as it always was.
    return QStringLiteral("6 4 2 432").contains(bandText);
}

bool recordsAlert(const QString &bandText, const AlertFlags &flags, bool farTicked,
                  bool farAllBands)
{
    if (farTicked && flags.far)
        return farAllBands || isRecordingBand(bandText);
    return isRecordingBand(bandText) && flags.alert;
}

} // namespace spotmira
