#pragma once

#include "spots/extract_field.h"

#include <QStringList>

#include <algorithm>
#include <array>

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

// The twelve fields of a spot line as views into it, the line cut once (up to field
// `last`); field 0 and fields beyond the line or `last` are empty.
class SpotFields {
public:
    static constexpr quint8 Count = 12;

    explicit SpotFields(QStringView line, quint8 last = Count)
    {
        SplitFields(line, QLatin1Char(','), std::span(m_fields).first(std::min(last, Count)));
    }
    QStringView operator[](quint8 field) const
    {
        return field >= 1 && field <= Count ? m_fields[field - 1] : QStringView();
    }

private:
    std::array<QStringView, Count> m_fields{};
};

} // namespace spotmira
