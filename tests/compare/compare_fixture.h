#pragma once

// The spots the comparison tests count by hand: two transmitters in one grid heard by
// reporters in five directions and distances, and the same spots decoded by the user's
// own receivers from wsprsim's simulated transmissions.
#include "history/history_spot.h"
#include "receiver/all_wspr_line.h"
#include "receiver/received_spot.h"
#include "support/wsprd_decode.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace spotmira::testing {

// 2026-12-01 00:00 UTC
inline constexpr qint64 T0 = 1796083200;

struct HandSpot {
    qint64 time;
    const char *tx;
    const char *rx;
    const char *rxGrid;
    qint64 hertz;
    int snr;
    int power;
    int km;
};

// A = K1AAA, B = K1BBB, both in FN42 (A at 37 dBm, B at 30).
// Reporters: G4XYZ IO91 (north-east, 5,200 km), W4AAA EM73 (south-west, 1,500 km), N1AAA
// FN43 (north, 111 km), PY1AAA GG87 (south-east, 7,700 km); DL1AAA heard only A, JA1AAA
// only B; W8AAA and W9AAA each heard one of them, two hours later.
inline QList<HistorySpot> handSpots()
{
    constexpr qint64 M20 = 14097100;
    constexpr qint64 M40 = 7040100;
    const HandSpot spots[] = {
        {T0, "K1AAA", "G4XYZ", "IO91", M20, -10, 37, 5200},
        {T0, "K1BBB", "G4XYZ", "IO91", M20, -14, 30, 5200},
        {T0, "K1AAA", "W4AAA", "EM73", M20, -5, 37, 1500},
        {T0, "K1BBB", "W4AAA", "EM73", M20, -3, 30, 1500},
        {T0 + 120, "K1AAA", "N1AAA", "FN43", M20, 5, 37, 111},
        {T0 + 120, "K1BBB", "N1AAA", "FN43", M20, 1, 30, 111},
        // The same slot's odd minute: the stronger spot stands for B.
        {T0 + 180, "K1BBB", "N1AAA", "FN43", M20 + 3, -30, 30, 111},
        {T0 + 120, "K1AAA", "PY1AAA", "GG87", M20, -20, 37, 7700},
        {T0 + 120, "K1BBB", "PY1AAA", "GG87", M20, -21, 30, 7700},
        {T0 + 3600, "K1AAA", "G4XYZ", "IO91", M20, -8, 37, 5200},
        {T0 + 3600, "K1BBB", "G4XYZ", "IO91", M20, -9, 30, 5200},
        // Unpartnered.
        {T0 + 3600, "K1AAA", "W4AAA", "EM73", M20, -7, 37, 1500},
        {T0, "K1BBB", "JA1AAA", "PM95", M20, -25, 30, 10800},
        {T0 + 240, "K1AAA", "DL1AAA", "JO62", M20, -15, 37, 6100},
        // Another band: a pair of all bands only.
        {T0, "K1AAA", "G4XYZ", "IO91", M40, -12, 37, 5200},
        {T0, "K1BBB", "G4XYZ", "IO91", M40, -12, 30, 5200},
        // Another transmitter, and a pair outside the range.
        {T0, "K1CCC", "G4XYZ", "IO91", M20, 0, 30, 5200},
        {T0 - 86400 * 40, "K1AAA", "G4XYZ", "IO91", M20, 0, 37, 5200},
        {T0 - 86400 * 40, "K1BBB", "G4XYZ", "IO91", M20, 0, 30, 5200},
        // Two hours on: each heard by a reporter of its own, no pair.
        {T0 + 7200, "K1AAA", "W8AAA", "EN80", M20, -11, 37, 1000},
        {T0 + 7200, "K1BBB", "W9AAA", "EN61", M20, -12, 30, 1300},
        // A transmitter never heard in a slot of A's by the same reporter.
        {T0 + 7200, "K1DDD", "W9AAA", "EN61", M20, -17, 30, 1300},
    };
    QList<HistorySpot> made;
    for (const HandSpot &hand : spots) {
        HistorySpot spot;
        spot.time = hand.time;
        spot.txSign = QLatin1String(hand.tx);
        spot.txLoc = QStringLiteral("FN42");
        spot.rxSign = QLatin1String(hand.rx);
        spot.rxLoc = QLatin1String(hand.rxGrid);
        spot.hertz = hand.hertz;
        spot.band = HistoryBand::codeOf(hand.hertz);
        spot.snr = hand.snr;
        spot.power = hand.power;
        spot.distance = hand.km;
        made << spot;
    }
    return made;
}

// The same spots with the transmitter and reporter swapped: K1AAA and K1BBB as reporters.
inline QList<HistorySpot> swapped(QList<HistorySpot> spots)
{
    for (HistorySpot &spot : spots) {
        std::swap(spot.txSign, spot.rxSign);
        std::swap(spot.txLoc, spot.rxLoc);
    }
    return spots;
}

// Two of the user's receivers, each an ALL_WSPR.TXT that wsprd wrote from wsprsim's
// simulated transmissions of the same messages at two SNRs.
struct SimulatedReceivers {
    QString failure;
    QString fileA;
    QString fileB;
    ReceivedSpots spots;
};

// Each transmission: the message and the SNR it is simulated at for A and for B.
struct Simulated {
    const char *slot; // yymmdd_hhmm
    const char *message;
    int snrA;
    int snrB;
};

// The decodes of an ALL_WSPR.TXT, read as the program reads them, as the receiver `id` at
// `grid` heard them; played from wsprsim's files, they are decodes of recordings.
inline ReceivedSpots readAllWspr(const QString &path, const QString &id, const QString &grid)
{
    ReceivedSpots read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return read;
    SpotComposer composer;
    while (!file.atEnd()) {
        const QString text = QString::fromLatin1(file.readLine());
        const AllWspr::Line line = AllWspr::readLine(text);
        if (line.kind != AllWspr::LineKind::Decode)
            continue;
        const std::optional<Spot> spot = AllWspr::spotOf(line.decode, u"OWN", grid, composer);
        if (spot)
            read << ReceivedSpot{*spot, ReceiverSource::AllWspr, id, true};
    }
    return read;
}

inline SimulatedReceivers simulateReceivers(const QString &folder,
                                            const QList<Simulated> &transmissions)
{
    SimulatedReceivers made;
    if (!wsprToolsInstalled()) {
        made.failure = QStringLiteral("wsprsim and wsprd (WSJT-X) are not installed");
        return made;
    }
    for (const char *side : {"a", "b"}) {
        const QString dir = folder + QLatin1Char('/') + QLatin1String(side);
        for (const Simulated &sent : transmissions) {
            made.failure =
                decodeWithWsprd(dir, QLatin1String(sent.slot), QLatin1String(sent.message),
                                *side == 'a' ? sent.snrA : sent.snrB);
            if (!made.failure.isEmpty())
                return made;
        }
    }
    made.fileA = folder + QStringLiteral("/a/ALL_WSPR.TXT");
    made.fileB = folder + QStringLiteral("/b/ALL_WSPR.TXT");
    made.spots = readAllWspr(made.fileA, made.fileA, QStringLiteral("FN31")) +
                 readAllWspr(made.fileB, made.fileB, QStringLiteral("FN31"));
    return made;
}

} // namespace spotmira::testing
