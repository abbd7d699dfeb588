#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <array>

namespace spotmira {

// What the charts are about: a call as transmitter or as reporter, or a band.
enum class HistorySubject { Transmitter = 0, Reporter = 1, Band = 2 };

// One chart request: the subject over [from, to), UTC seconds since the epoch.
struct HistoryQuery {
    HistorySubject subject = HistorySubject::Transmitter;
    QString call;
    int band = 14;
    qint64 from = 0;
    qint64 to = 0;
    friend bool operator==(const HistoryQuery &, const HistoryQuery &) = default;
};

struct HourBandCount {
    qint64 hour = 0; // start of the UTC hour
    int band = 0;
    qint64 spots = 0;
    friend bool operator==(const HourBandCount &, const HourBandCount &) = default;
};

struct HourFigures {
    qint64 hour = 0;
    int bestKm = 0;
    // Distinct reporters, or transmitters when the call is the reporter.
    qint64 distinct = 0;
    friend bool operator==(const HourFigures &, const HourFigures &) = default;
};

// One spot on the SNR chart.
struct HistoryPoint {
    qint64 time = 0;
    int snr = 0;
    int band = 0;
    QString txSign;
    QString rxSign;
    qint64 hertz = 0;
    int distance = 0;
    friend bool operator==(const HistoryPoint &, const HistoryPoint &) = default;
};

// The five charts' numbers, as a store or a server computed them.
struct HistoryCharts {
    // The SNR chart shows at most this many spots, the newest.
    static constexpr int MaxPoints = 5000;

    HistoryQuery query;
    // Empty when the numbers could be had.
    QString failure;
    // Spots per hour and band, by hour then band.
    QList<HourBandCount> perHourBand;
    // Best distance and distinct partners per hour, by hour.
    QList<HourFigures> perHour;
    // The newest spots, newest first.
    QList<HistoryPoint> points;
    // Rows of a server's answers dropped for values outside what was asked, and whether an
    // answer held more rows than its chart can have.
    qsizetype droppedRows = 0;
    bool cut = false;

    // What the charts draw, worked out once where the numbers are read (off the window
    // thread), so that painting only draws.
    struct Drawing {
        // Spots per hour and band, the bands of an hour in frequency order.
        QList<HourBandCount> stacked;
        // The busiest hour's spots.
        qint64 busiestHour = 1;
        // The bands the range holds, in frequency order, with their spots per UTC hour of day.
        QList<int> bands;
        QList<std::array<qint64, 24>> bandHours;
        qint64 busiestBandHour = 1;
    };
    Drawing drawing;
    bool prepared = false;

    qint64 spotCount() const;
    bool isEmpty() const { return perHourBand.isEmpty(); }
    // Spots per band and UTC hour of day, summed over the range's days.
    QMap<int, std::array<qint64, 24>> bandByHourOfDay() const;
    // Fills `drawing` from the numbers.
    void prepare();
};

} // namespace spotmira
