#include "notify/alert_dispatch.h"

#include "platform/date_time_text.h"
#include "spots/extract_field.h"
#include "view/alert_log.h"

namespace spotmira {

namespace {

// Where the newest alert stands in the list, passing over the openings' lines; -1 for none.
qsizetype newestSpotAlert(const SortedTextList &alerts)
{
    qsizetype i = alerts.count() - 1;
    while (i >= 0 && isOpeningLine(alerts.at(i)))
        --i;
    return i;
}

} // namespace

QStringList alertBody(const SortedTextList &alerts, const QString &currentAlert)
{
    QStringList body{QStringLiteral("Spotmira Alerts:")};
    const qsizetype newest = newestSpotAlert(alerts);
    if (newest < 0)
        return body;
    body << alerts.at(newest);
    const QString day = currentAlert.left(11);
    int added = 1;
    for (qsizetype i = newest - 1; i >= 0 && added < 3; --i) {
        const QString &line = alerts.at(i);
        if (isOpeningLine(line))
            continue;
        if (line.isEmpty() || ExtractField(line, QLatin1Char(','), 1).left(11) != day)
            break;
        body << line;
        ++added;
    }
    return body;
}

DispatchPlan planDispatch(const SortedTextList &alerts, const std::optional<QDateTime> &utc,
                          int intervalMinutes, int tickCounter, const QString &lastAlertSent,
                          const QString &newestLoaded)
{
    DispatchPlan plan;
    plan.lastAlertSent = lastAlertSent;
    if (const qsizetype at = newestSpotAlert(alerts); at >= 0) {
        const QString &newest = alerts.at(at);
        bool stale = false;
        if (utc) {
            // Alert times are UTC texts, compared as UTC (never through the local zone, where
            // an hour of them may not exist); one that cannot be read counts as stale.
            const QDateTime now = utc->toUTC();
            const auto time = DateTimeText::parseUtc(ExtractField(newest, QLatin1Char(','), 1));
            stale = !time || now.addSecs(-60 * qint64(intervalMinutes)) >= *time;
        }
        if (!stale)
            plan.currentAlert = newest;
    }
    if (plan.lastAlertSent.isEmpty() && tickCounter < 10 && !plan.currentAlert.isEmpty() &&
        plan.currentAlert == newestLoaded)
        plan.lastAlertSent = plan.currentAlert;
    plan.body = alertBody(alerts, plan.currentAlert);
    plan.announce = !plan.currentAlert.isEmpty() && plan.currentAlert != plan.lastAlertSent;
    return plan;
}

} // namespace spotmira
