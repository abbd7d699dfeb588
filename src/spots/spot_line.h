#pragma once

#include "spots/extract_field.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <optional>

namespace spotmira {

// A spot line holds the cell texts of one row of the spot listing, each followed by ",":
// UTC date-time, reported call, MHz, SNR, drift, grid, dBm, watts, reporter, reporter
// grid, km, miles; the live listing adds the mode ("WSPR-2") and the reporter's version,
// and a line keeps them as the page gave them. A cell holding only padding gives no field.
// A spot list keeps the lines in listing order, duplicates included.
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

// The twelve fields of a spot line read by their meaning, views into the line: for the
// twelve cells of older listing pages and for the fourteen of the live page (the mode and
// version after the miles, the version often only padding), the transmitter's empty grid
// (a compound call sends none) given back as an empty field. Told apart by the one cell
// that shows itself: a grid and a mode begin with a letter, the numbers around them do
// not. Nothing for a line whose cells cannot be told (another empty cell moved them).
std::optional<std::array<QStringView, SpotFields::Count>> spotCellsOf(QStringView line);
// The same rule over a line's cells as its source wrote them, in order (without the empty
// text after the last ","): a source that composes a line knows its cells and cuts nothing.
std::optional<std::array<QStringView, SpotFields::Count>>
spotCellsOf(std::span<const QStringView> cells);

// How far ahead of the program's clock a spot's time may lie: the clocks of reporters and
// of this machine differ a little, a spot from the future is a fault.
inline constexpr qint64 MaxSecondsAhead = 600;

// Whether a spot at `spotSeconds` lies more than MaxSecondsAhead after `nowSeconds` (UTC
// seconds): every reader refuses such a spot.
inline bool isAheadOfClock(qint64 spotSeconds, qint64 nowSeconds)
{
    return spotSeconds > nowSeconds + MaxSecondsAhead;
}

} // namespace spotmira
