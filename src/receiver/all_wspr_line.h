#pragma once

#include "spots/spot.h"

#include <QStringView>

#include <optional>

namespace spotmira::AllWspr {

// One decode of an ALL_WSPR.TXT line, as wsprd wrote it. The texts are views into the line.
struct Decode {
    // UTC seconds since the epoch of the slot's start ("yymmdd hhmm").
    qint64 seconds = 0;
    // The signal's frequency, to the nearest hertz.
    qint64 hertz = 0;
    int snr = 0;
    // The time offset in hundredths of a second.
    int dtHundredths = 0;
    int drift = 0;
    int dbm = 0;
    // The transmitter's call without the brackets of a hashed call ("<PJ4/K1ABC>").
    QStringView call;
    // Its locator of 4 or 6 characters; empty for a message without one ("PJ4/K1ABC 37").
    QStringView grid;
};

enum class LineKind {
    // A decode, in `decode`.
    Decode,
    // A line that is no decode and no fault: WSJT-X's own "Transmitting" lines, blank lines.
    Skipped,
    // A line of no form wsprd or WSJT-X writes, or with a value out of its range: `refusal`.
    Refused,
};

struct Line {
    LineKind kind = LineKind::Refused;
    Decode decode;
    // Why the line was refused, as a log line says it; empty otherwise.
    QLatin1StringView refusal;
};

// The longest line read; wsprd's lines are under 110 characters.
inline constexpr qsizetype MaxLineLength = 200;

// Reads one line (its end of line, "\n" or "\r\n", may be there or not). The forms:
//   wsprd 2.2 and later (WSJT-X 2.2 to 2.7):
//     yymmdd hhmm snr dt freq-MHz message drift sync pass block jitter type hard cycles metric
//   wsprd before 2.2, the WSPR program and WSPR-X, with the sync first and fewer figures:
//     yymmdd hhmm sync snr dt freq-MHz message drift cycles jitter
// The message is "CALL GRID DBM", "CALL DBM" (a compound call) or "<CALL> GRID6 DBM" (a
// hashed call); a hash wsprd could not resolve ("<...>") is refused, as are calls and
// locators of characters no call or locator has, and numbers out of their range.
// WSJT-X's "yymmdd hhmm  Transmitting 14.0956 MHz:  ..." lines are skipped.
Line readLine(QStringView line);

// The spot WSPRnet would list for `decode` as heard by `rxCall` at `rxGrid`: the listing
// row's cells, the distance between the two locators' centres (0 when either is none).
// Nothing when a value does not fit a listing row.
std::optional<Spot> spotOf(const Decode &decode, QStringView rxCall, QStringView rxGrid,
                           SpotComposer &composer);

} // namespace spotmira::AllWspr
