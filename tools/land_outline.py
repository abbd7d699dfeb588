#!/usr/bin/python3
"""Converts Natural Earth's 1:110m land polygons, as the npm package world-atlas carries
them (land-110m.json, TopoJSON), into the compact outline file the map window loads.

  npm install --prefix /tmp/wa world-atlas@2
  tools/land_outline.py /tmp/wa/node_modules/world-atlas/land-110m.json \
      src/map/resources/land-110m.bin

Output, big-endian: "SMLO", uint16 version 1, uint32 ring count; per ring a uint32 point
count, then per point int16 longitude and int16 latitude in hundredths of a degree.
Hundredths (about 1 km) are far finer than the 1:110m data itself.
"""
import json
import struct
import sys


def decode_arcs(topology):
    scale = topology["transform"]["scale"]
    translate = topology["transform"]["translate"]
    arcs = []
    for arc in topology["arcs"]:
        x = y = 0
        points = []
        for dx, dy in arc:
            x += dx
            y += dy
            points.append((x * scale[0] + translate[0], y * scale[1] + translate[1]))
        arcs.append(points)
    return arcs


def ring_points(ring, arcs):
    points = []
    for index in ring:
        arc = arcs[index] if index >= 0 else list(reversed(arcs[~index]))
        # Each arc starts where the previous one ended.
        points.extend(arc if not points else arc[1:])
    return points


def rings(topology):
    arcs = decode_arcs(topology)
    for geometry in topology["objects"]["land"]["geometries"]:
        polygons = geometry["arcs"]
        if geometry["type"] == "Polygon":
            polygons = [polygons]
        for polygon in polygons:
            for ring in polygon:
                yield ring_points(ring, arcs)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: land_outline.py land-110m.json output.bin")
    with open(sys.argv[1], encoding="utf-8") as source:
        topology = json.load(source)
    out = [b"SMLO", struct.pack(">H", 1)]
    all_rings = [r for r in rings(topology) if len(r) >= 3]
    out.append(struct.pack(">I", len(all_rings)))
    total = 0
    for ring in all_rings:
        out.append(struct.pack(">I", len(ring)))
        for lon, lat in ring:
            out.append(struct.pack(">hh", round(lon * 100), round(lat * 100)))
        total += len(ring)
    with open(sys.argv[2], "wb") as target:
        target.write(b"".join(out))
    print("%d rings, %d points" % (len(all_rings), total))


if __name__ == "__main__":
    main()
