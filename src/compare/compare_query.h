#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace spotmira {

// What two stations are compared as. Transmitters: the same reporter hearing both in the
// same slot. Reporters: both hearing the same transmitter in the same slot. Receivers: two
// of the user's own receivers decoding the same transmitter in the same slot.
enum class CompareMode { Transmitters, Reporters, Receivers };

struct CompareQuery {
    CompareMode mode = CompareMode::Transmitters;
    // Calls (upper case) or, for receivers, the receivers' ids.
    QString a;
    QString b;
    // A band code of the history's band table; none for every band.
    std::optional<int> band;
    // [from, to) in UTC seconds.
    qint64 from = 0;
    qint64 to = 0;

    // Why the query cannot be asked, in words; empty when it can.
    QString failure() const;
    // Calls as the spots hold them: trimmed, upper case (receiver ids stay as given).
    CompareQuery normalised() const;
};

// WSPR's two-minute slot of a time: spots of one transmission share it.
inline constexpr qint64 SlotSeconds = 120;

// A call as a spot can carry it: letters, digits and "/", 3 to 20 characters.
bool isCallText(const QString &text);

// One transmission heard on both sides.
struct ComparePair {
    // The slot's start, UTC seconds.
    qint64 time = 0;
    int band = 0;
    // The reporter (transmitters compared) or the transmitter (reporters, receivers).
    QString other;
    QString otherGrid;
    // The compared station's grid: A's, else B's.
    QString stationGrid;
    int km = 0;
    // From the compared station towards the other end, degrees; none without both grids.
    std::optional<double> bearing;
    int snrA = 0;
    int snrB = 0;
    int powerA = 0;
    int powerB = 0;

    // SNR of A less SNR of B; for transmitters, less the dBm of A over B unless `raw`.
    int difference(CompareMode mode, bool raw) const
    {
        const int snr = snrA - snrB;
        return mode == CompareMode::Transmitters && !raw ? snr - (powerA - powerB) : snr;
    }
    friend bool operator==(const ComparePair &, const ComparePair &) = default;
};

// Spots of one side that have no partner on the other.
struct CompareUnpartnered {
    qint64 spotsA = 0;
    qint64 spotsB = 0;
    // Other ends heard (or hearing) only A, only B, over the whole range.
    qint64 endsA = 0;
    qint64 endsB = 0;
    friend bool operator==(const CompareUnpartnered &, const CompareUnpartnered &) = default;
};

struct CompareResult {
    CompareQuery query;
    // Oldest first, then by band and other end.
    QList<ComparePair> pairs;
    CompareUnpartnered unpartnered;
    // Empty when the comparison ran; else why not, in words.
    QString failure;
    // Rows of the answer left out because their values could not be read.
    qsizetype dropped = 0;
};

} // namespace spotmira
