/*
 * Turns the signed differences of the pairs into the figures, groups and sentence the window
 * shows. CompareStats::of does the work: one pass over the pairs fills the hour, sector and ring
 * means and collects the integer differences, from which the interval, median and histogram
 * follow. sentence() later words the finished fields without needing the pairs again.
 */
#include "compare/compare_stats.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace spotmira {

namespace {

// Student's t for a two-sided 95 % interval, by degrees of freedom 1 to 30; beyond, the
// normal's 1.96 is within a few hundredths.
double tCritical(qsizetype freedom)
{
    static constexpr double Table[] = {12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306,
                                       2.262,  2.228, 2.201, 2.179, 2.160, 2.145, 2.131, 2.120,
                                       2.110,  2.101, 2.093, 2.086, 2.080, 2.074, 2.069, 2.064,
                                       2.060,  2.056, 2.052, 2.048, 2.045, 2.042};
    // A single pair leaves no degree of freedom: 0 lets the interval collapse onto the mean.
    if (freedom < 1)
        return 0;
    return freedom <= 30 ? Table[freedom - 1] : 1.96;
}

void addTo(CompareMean &mean, int value)
{
    // A running mean, so no sum is kept: 4 then 1 gives 4, then 4 + (1 - 4) / 2 = 2.5. The count
    // goes up first because the step divides by it.
    ++mean.count;
    mean.mean += (value - mean.mean) / double(mean.count);
}

QString decibels(double value)
{
    return QString::number(value, 'f', 1);
}

} // namespace

int CompareStats::sectorOf(double bearing)
{
    // The shift by half a sector centres north on 0: 350 turns into 12.5 and gives 0, 22.5 turns
    // into 45 and gives 1. fmod keeps the sign, hence the 360 added for a negative bearing.
    const double turned = std::fmod(bearing + 22.5, 360.0);
    return int((turned < 0 ? turned + 360.0 : turned) / 45.0) % Sectors;
}

QString CompareStats::sectorName(int sector)
{
    static const char *const Names[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    return QLatin1String(Names[std::clamp(sector, 0, Sectors - 1)]);
}

int CompareStats::ringOf(int km)
{
    int ring = 0;
    while (ring < Rings - 1 && km >= RingEdgesKm[size_t(ring)])
        ++ring;
    return ring;
}

QString CompareStats::ringName(int ring)
{
    static const char *const Names[] = {"0-1,000 km", "1,000-3,000 km", "3,000-6,000 km",
                                        "over 6,000 km"};
    return QLatin1String(Names[std::clamp(ring, 0, Rings - 1)]);
}

CompareStats CompareStats::of(const QList<ComparePair> &pairs, CompareMode mode, bool raw)
{
    CompareStats stats;
    stats.count = pairs.size();
    if (pairs.isEmpty())
        return stats;
    std::vector<int> differences;
    differences.reserve(size_t(pairs.size()));
    double sum = 0;
    // Ordered by the hour's start, so that the copy into stats.hours comes out oldest first.
    std::map<qint64, CompareMean> hours;
    for (const ComparePair &pair : pairs) {
        const int difference = pair.difference(mode, raw);
        differences.push_back(difference);
        sum += difference;
        addTo(hours[pair.time - pair.time % 3600], difference);
        if (pair.bearing)
            addTo(stats.sectors[size_t(sectorOf(*pair.bearing))], difference);
        addTo(stats.rings[size_t(ringOf(pair.km))], difference);
    }
    for (const auto &[start, mean] : hours)
        stats.hours.append({start, mean});
    const double n = double(differences.size());
    stats.mean = sum / n;
    double squares = 0;
    for (const int difference : differences)
        squares += (difference - stats.mean) * (difference - stats.mean);
    // The sample deviation, over n - 1. Differences 1, 2, 4 and 5 have mean 3 and squares 10:
    // deviation 1.83, half width 3.182 * 1.83 / 2 = 2.9, so 0.1 to 5.9.
    const double deviation = differences.size() > 1 ? std::sqrt(squares / (n - 1)) : 0;
    const double half = tCritical(qsizetype(differences.size()) - 1) * deviation / std::sqrt(n);
    stats.low = stats.mean - half;
    stats.high = stats.mean + half;

    std::sort(differences.begin(), differences.end());
    const size_t middle = differences.size() / 2;
    stats.median = differences.size() % 2 == 1
                       ? differences[middle]
                       : (differences[middle - 1] + differences[middle]) / 2.0;
    stats.histogramFrom = differences.front();
    // The sort above puts the extremes at the ends: -2 to 3 makes 6 bins, and a value nobody had
    // stays 0.
    stats.histogram.resize(differences.back() - differences.front() + 1);
    for (const int difference : differences)
        ++stats.histogram[difference - stats.histogramFrom];
    return stats;
}

QString CompareStats::sentence() const
{
    if (count == 0)
        return QStringLiteral("No pairs: no transmission was heard on both sides.");
    const QString pairs =
        count == 1 ? QStringLiteral("1 pair") : QStringLiteral("%1 pairs").arg(count);
    // The mean rounded as it is shown: a level result is said as such.
    if (decibels(mean) == decibels(0.0) || decibels(mean) == decibels(-0.0))
        return QStringLiteral("A and B are level (%1 to %2 dB), %3")
            .arg(decibels(low), decibels(high), pairs);
    if (mean > 0)
        return QStringLiteral("A is %1 dB better (%2 to %3), %4")
            .arg(decibels(mean), decibels(low), decibels(high), pairs);
    // With B ahead the signs turn and the ends swap: mean -3.1, low -3.8 and high -2.4 read 3.1
    // (2.4 to 3.8).
    return QStringLiteral("B is %1 dB better (%2 to %3), %4")
        .arg(decibels(-mean), decibels(-high), decibels(-low), pairs);
}

} // namespace spotmira
