/*
 * Sums the spot counts per hour and band into a total, a table by hour of day and the ordered
 * lists in `drawing`. Everything here comes from perHourBand, so prepare has to run again when
 * that list changes. It gets its hour-of-day rows from bandByHourOfDay and sets `prepared` last.
 */
#include "history/history_charts.h"

#include "history/history_spot.h"

#include <QHash>

#include <algorithm>

namespace spotmira {

namespace {

// The UTC hour of day of a time, for times before 1970 too.
int hourOfDay(qint64 time)
{
    // Division rounds towards zero, so a negative remainder takes one hour off: -1 gives hour -1,
    // which the next line turns into 23.
    const qint64 hours = time / 3600 - (time % 3600 < 0 ? 1 : 0);
    return int(((hours % 24) + 24) % 24);
}

} // namespace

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
        (*found)[hourOfDay(cell.hour)] += cell.spots;
    }
    return map;
}

void HistoryCharts::prepare()
{
    // Starts from the defaults, so a second call adds nothing twice and both busiest counts stay
    // at least 1.
    drawing = {};
    QHash<int, qsizetype> rank;
    const QList<int> order = HistoryBand::codes();
    for (qsizetype i = 0; i < order.size(); ++i)
        rank.insert(order.at(i), i);
    // A band missing from the table ranks after all the listed ones.
    const auto rankOf = [&rank](int band) { return rank.value(band, rank.size()); };

    // The bands in frequency order, each band's hours in the answer's order: stacked from the
    // lowest band up.
    drawing.stacked = perHourBand;
    // The sort must be stable: it compares bands alone, and the hours within a band keep their
    // order.
    std::stable_sort(drawing.stacked.begin(), drawing.stacked.end(),
                     [&rankOf](const HourBandCount &a, const HourBandCount &b) {
                         return rankOf(a.band) < rankOf(b.band);
                     });
    QHash<qint64, qint64> hourTotals;
    for (const HourBandCount &cell : perHourBand) {
        qint64 &total = hourTotals[cell.hour];
        total += cell.spots;
        drawing.busiestHour = std::max(drawing.busiestHour, total);
    }

    const QMap<int, std::array<qint64, 24>> byHour = bandByHourOfDay();
    QList<int> bands = byHour.keys();
    std::sort(bands.begin(), bands.end(),
              [&rankOf](int a, int b) { return rankOf(a) < rankOf(b); });
    for (const int band : bands) {
        const std::array<qint64, 24> hours = byHour.value(band);
        drawing.bands << band;
        drawing.bandHours << hours;
        for (const qint64 count : hours)
            drawing.busiestBandHour = std::max(drawing.busiestBandHour, count);
    }
    prepared = true;
}

} // namespace spotmira
