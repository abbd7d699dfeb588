#pragma once

#include <QStringList>

namespace spotmira {

// A spot line holds the cell texts of one row of the spot listing, each followed by ",":
// UTC date-time, reported call, MHz, SNR, drift, grid, dBm, watts, reporter, reporter
// grid, km, miles. A spot list keeps them in listing order, duplicates included.
using SpotList = QStringList;

namespace SpotField {
enum : quint8 {
    DateTime = 1,
    Reported = 2,
    Frequency = 3,
    Snr = 4,
    Drift = 5,
    Grid = 6,
    Dbm = 7,
    Watts = 8,
    Reporter = 9,
    ReporterGrid = 10,
    Km = 11,
    Miles = 12,
};
} // namespace SpotField

} // namespace spotmira
