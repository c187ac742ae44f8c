#!/usr/bin/env python3
"""Writes a synthetic national-size altitude file ("3ZADOduvarorIrar.dat") for
benchmarks and manual tests of the 3D view.

Layout (little-endian, packed): int32 yMin, yMax, yStep (latitudes in
semicircles, 180/2^31 degrees), then one row per parallel from south to north:
int32 xMin, xMax, xStep (longitudes in semicircles) and int16 altitudes in
metres from west to east. Each row covers only a band of longitudes around a
line running up New Zealand, as the real file covers only the land of each
parallel. The terrain is a smooth sum of waves, 0 to about 3000 m.

    scripts/make_altitude_grid.py [--step DEGREES] [--output PATH]
"""

import argparse
import math
import struct
import sys
from array import array

SEMICIRCLES_PER_DEGREE = 11930464.711111112


def semicircles(degrees):
    return int(degrees * SEMICIRCLES_PER_DEGREE)


def land_band(latitude):
    """Western and eastern longitude of the synthetic land on a parallel."""
    t = (latitude + 47.5) / 13.0  # 0 in the far south, 1 in the far north
    centre = 167.5 + 6.0 * t
    half_width = 1.2 + 1.3 * math.sin(math.pi * t)
    return centre - half_width, centre + half_width


def altitude(latitude, longitude):
    ridge = 2200.0 * math.exp(-((longitude - (167.5 + 6.0 * (latitude + 47.5) / 13.0)) ** 2) / 0.4)
    waves = 400.0 * math.sin(latitude * 7.3) * math.cos(longitude * 5.1) + 250.0 * math.sin(latitude * 23.0 + longitude * 17.0)
    return max(0, min(3700, int(ridge + waves + 300.0)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--step", type=float, default=0.005, help="grid step in degrees (default 0.005, about 550 m)")
    parser.add_argument("--output", default="3ZADOduvarorIrar.dat", help="file to write")
    args = parser.parse_args()
    if args.step <= 0:
        sys.exit("the step must be positive")

    step = semicircles(args.step)
    y_min = semicircles(-47.5)
    y_max = y_min + step * int((semicircles(-34.0) - y_min) / step)
    rows = (y_max - y_min) // step + 1
    samples_written = 0
    with open(args.output, "wb") as out:
        out.write(struct.pack("<iii", y_min, y_max, step))
        for r in range(rows):
            y = y_min + r * step
            latitude = y / SEMICIRCLES_PER_DEGREE
            west, east = land_band(latitude)
            x_min = semicircles(west)
            count = (semicircles(east) - x_min) // step + 1
            x_max = x_min + (count - 1) * step
            out.write(struct.pack("<iii", x_min, x_max, step))
            values = array("h", (altitude(latitude, (x_min + k * step) / SEMICIRCLES_PER_DEGREE) for k in range(count)))
            if sys.byteorder != "little":
                values.byteswap()
            out.write(values.tobytes())
            samples_written += count
    print(f"{args.output}: {rows} rows, {samples_written} samples")


if __name__ == "__main__":
    main()
