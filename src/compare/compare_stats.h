#pragma once

#include "compare/compare_query.h"

#include <QList>
#include <QString>

#include <array>

namespace spotmira {

// A mean of differences with the number it is of.
struct CompareMean {
    qsizetype count = 0;
    double mean = 0;
    friend bool operator==(const CompareMean &, const CompareMean &) = default;
};

// What the window shows of the pairs: the difference's mean and median with the mean's 95 %
// confidence interval (Student's t), its histogram in whole dB, its mean per hour of the
// range, per bearing sector and per distance ring.
struct CompareStats {
    static constexpr int Sectors = 8;
    static constexpr int Rings = 4;
    // The rings' outer edges in km; the last ring has none.
    static constexpr std::array<int, Rings - 1> RingEdgesKm = {1000, 3000, 6000};

    qsizetype count = 0;
    double mean = 0;
    double median = 0;
    double low = 0;
    double high = 0;
    // Differences from `histogramFrom` dB up, one count per dB.
    int histogramFrom = 0;
    QList<qsizetype> histogram;
    struct Hour {
        qint64 start = 0;
        CompareMean mean;
    };
    // Each hour of the range with pairs, oldest first.
    QList<Hour> hours;
    // North (337.5 to 22.5 degrees) first, clockwise; pairs without a bearing in none.
    std::array<CompareMean, Sectors> sectors{};
    std::array<CompareMean, Rings> rings{};

    static CompareStats of(const QList<ComparePair> &pairs, CompareMode mode, bool raw);

    // The sector of a bearing in degrees, 0 (north) to 7 (north-west).
    static int sectorOf(double bearing);
    static QString sectorName(int sector);
    static int ringOf(int km);
    static QString ringName(int ring);
    // "B is 3.1 dB better (2.4 to 3.8), 812 pairs"; for no pairs, that there are none.
    QString sentence() const;
};

} // namespace spotmira
