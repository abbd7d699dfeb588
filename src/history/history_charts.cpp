/*
 * Sums the spots per hour and band into a total and a daily pattern.
 */
#include "history/history_charts.h"

namespace spotmira {

qint64 HistoryCharts::spotCount() const
{
    qint64 count = 0;
    for (const HourBandCount &cell : perHourBand)
        count += cell.spots;
    return count;
}

QMap<int, std::array<qint64, 24>> HistoryCharts::bandByHourOfDay() const
{
    QMap<int, std::array<qint64, 24>> map;
    for (const HourBandCount &cell : perHourBand) {
        auto found = map.find(cell.band);
        if (found == map.end())
            found = map.insert(cell.band, {});
        (*found)[int((cell.hour / 3600) % 24)] += cell.spots;
    }
    return map;
}

} // namespace spotmira
