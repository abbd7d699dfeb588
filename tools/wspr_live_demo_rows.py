#!/usr/bin/python3
"""Writes a small set of wspr.live answers for tools/clickhouse_standin.py.

The spots lie in the hours before --now (default: the present), so that the History
window's ClickHouse charts, Replay and the "wspr.live" spot source all have something to
show: the beacon --call (default Q1ABC) on 20 m every two hours, heard by a few reporters,
and a 6 m sporadic-E opening between the IO and JN fields about six hours ago.

Writes into --out one file per answer and "answers.json", the stand-in's --answers map from
a piece of query text to the file that answers it. The stand-in does no SQL, so the pieces
name the queries Spotmira asks (src/acquisition/wspr_live.cpp, src/openings/replay.cpp,
src/history/clickhouse_history.cpp) closely enough to pick the right rows: a band's rows by
its band condition and order, the call's charts by its condition. Any other query is
answered with an empty table.

Answers have the forms a ClickHouse server gives: JSONCompact with "meta", "data", "rows"
and "statistics", its UInt64 columns (frequency) quoted; TabSeparated without a header.
"""
import argparse
import json
import math
import os
import time

COLUMNS = [
    ("toUnixTimestamp(time)", "UInt32"), ("tx_sign", "LowCardinality(String)"),
    ("frequency", "UInt64"), ("snr", "Int8"), ("drift", "Int8"),
    ("tx_loc", "LowCardinality(String)"), ("power", "Int8"),
    ("rx_sign", "LowCardinality(String)"), ("rx_loc", "LowCardinality(String)"),
    ("distance", "UInt16"),
]


def locator_centre(grid):
    """Latitude and longitude in degrees of the centre of a 4-character locator."""
    lon = (ord(grid[0]) - ord("A")) * 20 - 180 + int(grid[2]) * 2 + 1
    lat = (ord(grid[1]) - ord("A")) * 10 - 90 + int(grid[3]) + 0.5
    return lat, lon


def distance_km(a, b):
    (lat1, lon1), (lat2, lon2) = locator_centre(a), locator_centre(b)
    p1, p2 = math.radians(lat1), math.radians(lat2)
    dp, dl = p2 - p1, math.radians(lon2 - lon1)
    h = math.sin(dp / 2) ** 2 + math.cos(p1) * math.cos(p2) * math.sin(dl / 2) ** 2
    return round(2 * 6371 * math.asin(math.sqrt(h)))


def spot(when, tx, tx_loc, hertz, snr, drift, power, rx, rx_loc):
    return {"time": when, "tx_sign": tx, "tx_loc": tx_loc, "frequency": hertz, "snr": snr,
            "drift": drift, "power": power, "rx_sign": rx, "rx_loc": rx_loc,
            "distance": distance_km(tx_loc, rx_loc), "band": 14 if hertz < 20000000 else 50}


def demo_spots(now, call):
    hour = now - now % 3600
    spots = []
    reporters = [("Q2XYZ", "CD34"), ("Q3DEF", "JO22"), ("Q4GHI", "FN42"), ("Q5JKL", "QF56")]
    # The beacon on 20 m, every second hour of the last day, the hour before now left out.
    for step in range(1, 12):
        when = hour - step * 7200 + 240
        for i, (rx, rx_loc) in enumerate(reporters[: 2 + step % 3]):
            spots.append(spot(when, call, "AB12", 14097100 + 10 * i, -20 + 3 * i - step % 5,
                              0, 37, rx, rx_loc))
    # A 6 m opening: five IO-JN paths within 20 minutes, about six hours ago.
    opened = hour - 6 * 3600 + 1200
    paths = [("Q6AA", "IO91", "Q7BB", "JN45"), ("Q6CC", "IO83", "Q7DD", "JN18"),
             ("Q6AA", "IO91", "Q7EE", "JN61"), ("Q6FF", "IO70", "Q7BB", "JN45"),
             ("Q6CC", "IO83", "Q7GG", "JN33")]
    for i, (tx, tx_loc, rx, rx_loc) in enumerate(paths):
        spots.append(spot(opened + 240 * i, tx, tx_loc, 50294450 + 20 * i, -12 + 2 * i, 0, 30,
                          rx, rx_loc))
    return spots


def row(s):
    return [s["time"], s["tx_sign"], s["frequency"], s["snr"], s["drift"], s["tx_loc"],
            s["power"], s["rx_sign"], s["rx_loc"], s["distance"]]


def json_compact(spots):
    data = [[str(v) if name == "frequency" else v for (name, _), v in zip(COLUMNS, row(s))]
            for s in spots]
    answer = {
        "meta": [{"name": name, "type": kind} for name, kind in COLUMNS],
        "data": data,
        "rows": len(data),
        "statistics": {"elapsed": 0.001, "rows_read": len(data), "bytes_read": 80 * len(data)},
    }
    return json.dumps(answer, indent="\t") + "\n"


def tsv(rows):
    return "".join("\t".join(str(v) for v in r) + "\n" for r in rows)


def hour_of(s):
    return s["time"] - s["time"] % 3600


def charts(spots):
    """The three chart answers for the call as transmitter: spots per hour and band; best
    distance and reporters per hour; the spots' points, newest first."""
    per_band = {}
    per_hour = {}
    for s in spots:
        key = (hour_of(s), s["band"])
        per_band[key] = per_band.get(key, 0) + 1
        best, heard = per_hour.get(hour_of(s), (0, set()))
        per_hour[hour_of(s)] = (max(best, s["distance"]), heard | {s["rx_sign"]})
    counts = [[h, b, n] for (h, b), n in sorted(per_band.items())]
    figures = [[h, best, len(heard)] for h, (best, heard) in sorted(per_hour.items())]
    points = [[s["time"], s["snr"], s["band"], s["tx_sign"], s["rx_sign"], s["frequency"],
               s["distance"]] for s in sorted(spots, key=lambda s: -s["time"])]
    return tsv(counts), tsv(figures), tsv(points)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--call", default="Q1ABC")
    parser.add_argument("--now", type=int, default=int(time.time()))
    options = parser.parse_args()
    call = options.call.upper()
    spots = demo_spots(options.now, call)
    newest = sorted(spots, key=lambda s: (-s["time"], -s["distance"]))
    oldest = sorted(spots, key=lambda s: (s["time"], s["tx_sign"], s["rx_sign"]))
    farthest = sorted(spots, key=lambda s: (-s["distance"], -s["time"]))
    files = {}

    def write(name, text):
        path = os.path.abspath(os.path.join(options.out, name))
        with open(path, "w") as file:
            file.write(text)
        return path

    literal = "'%s'" % call.replace("\\", "\\\\").replace("'", "\\'")
    count_answer, figure_answer, point_answer = charts([s for s in spots if s["tx_sign"] == call])
    # The call's charts (History window, ClickHouse source, the call as transmitter).
    files["count() FROM wspr.rx WHERE tx_sign = %s " % literal] = write("chart-counts.tsv",
                                                                       count_answer)
    files["uniqExact(rx_sign) FROM wspr.rx WHERE tx_sign = %s " % literal] = write(
        "chart-hours.tsv", figure_answer)
    files["frequency, distance FROM wspr.rx WHERE tx_sign = %s " % literal] = write(
        "chart-points.tsv", point_answer)
    # A band's fetch (newest or farthest first) and its replay (oldest first).
    for code in (14, 50):
        of_band = lambda ordered: [s for s in ordered if s["band"] == code]
        files["band = %d ORDER BY time DESC" % code] = write(
            "band%d-newest.json" % code, json_compact(of_band(newest)))
        files["band = %d ORDER BY distance DESC" % code] = write(
            "band%d-farthest.json" % code, json_compact(of_band(farthest)))
        files["band = %d ORDER BY time, tx_sign" % code] = write(
            "band%d-replay.tsv" % code, tsv(row(s) for s in of_band(oldest)))
    # "MyCall": the call as transmitter or reporter.
    files["OR rx_sign = %s)" % literal] = write(
        "mycall-newest.json",
        json_compact([s for s in newest if call in (s["tx_sign"], s["rx_sign"])]))
    # Every other band, by code, by frequency range or "u": no spots.
    empty = write("empty.json", json_compact([]))
    for piece in ("band = ", "band NOT IN", "AND (frequency >"):
        files[piece] = empty
    # "All": every spot.
    files["FORMAT JSONCompact"] = write("all-newest.json", json_compact(newest))
    files["ORDER BY time, tx_sign, rx_sign FORMAT TSV"] = write("all-replay.tsv",
                                                               tsv(row(s) for s in oldest))
    write("answers.json", json.dumps(files, indent=1) + "\n")


if __name__ == "__main__":
    main()
