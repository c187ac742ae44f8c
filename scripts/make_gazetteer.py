#!/usr/bin/env python3
"""Writes national-size gazetteer tables (Places.dat, Roads.dat, Addresses.dat)
in the memory-table file format, with made-up but realistic New Zealand names
and positions, for benchmarks and manual testing.

Table file: int32 column count; per column a uint16 type code (1 Text,
3 Int32, 5 Bool, 6 Double, 8 Blob) and its NUL-terminated name; then rows of
values in column order (Text NUL-terminated, Int32 little-endian, Blob as an
int32 length and its bytes). Positions are longitude and latitude in units of
180/2^31 degrees.

Usage: make_gazetteer.py OUTPUT_FOLDER [--places N] [--roads N]
       [--addresses N] [--seed S]
"""

import argparse
import os
import random
import struct

TEXT, INT32, BLOB = 1, 3, 8

MAORI_START = ["Wai", "Roto", "Mata", "Kai", "Tara", "Manga", "Pae", "Awa", "Ohau", "Puke",
               "Whanga", "Rangi", "Motu", "Hine", "Ure", "Tau", "Ka", "Pao", "Ngā", "Tī",
               "Ō", "Mā", "Te ", "Maunga", "Pā", "Kō", "Tē", "Wha", "Papa", "Ara"]
MAORI_END = ["rua", "tapu", "nui", "iti", "kato", "mea", "roa", "whero", "iti", "kawa",
             "ātea", "puna", "tere", "ora", "hau", "moana", "rangi", "tahi", "kura", "pō",
             "ngaro", "hine", "riki", "āhua", "tū", "tiki", "kau", "waka", "ika", "rere"]
ENGLISH_START = ["Glen", "Ash", "Brook", "Green", "Kings", "Queens", "Mount", "Port", "Spring",
                 "Fair", "Oak", "River", "Lake", "Rock", "Stony", "Sandy", "Clear", "Deep",
                 "Long", "Black", "White", "Red", "Hill", "West", "East", "North", "South"]
ENGLISH_END = ["field", "ton", "wood", "dale", "burn", "vale", "ford", "bury", "leigh", "bank",
               "side", "view", "haven", "mere", "well", "hurst", "wick", "by", "gate", "stead"]
PERSON = ["Cook", "Hobson", "Grey", "Selwyn", "Fitzroy", "Seddon", "Ballance", "Vogel",
          "Sheppard", "Rutherford", "Hillary", "Marsden", "Busby", "Te Whiti", "Ngata",
          "Pomare", "Buck", "Kingi", "Heke", "Tamihana", "Rewi", "Tainui", "Aotea"]
FEATURE = ["Stream", "River", "Creek", "Hill", "Peak", "Bay", "Point", "Saddle", "Lake",
           "Spur", "Range", "Flat", "Gully", "Island", "Beach", "Falls", "Swamp", "Valley"]
PREFIX_FEATURE = ["Mount", "Mt", "Lake", "Cape", "Port"]
CATEGORY = ["Locality", "Suburb", "Town", "Stream", "Hill", "Bay", "Lake", "Homestead",
            "Hut", "Point", "Peak", "Saddle", "Island", "Beach", "Trig"]
ROAD_SUFFIX = ["Road", "Street", "Avenue", "Drive", "Lane", "Place", "Terrace", "Crescent",
               "Way", "Close", "Grove", "Highway", "Parade", "Rise", "Track"]

# Populated areas (latitude, longitude, spread in degrees, weight); the rest
# of the places spread over both islands.
CENTRES = [(-36.85, 174.76, 0.35, 30), (-41.29, 174.78, 0.25, 10), (-43.53, 172.63, 0.3, 10),
           (-37.79, 175.28, 0.25, 5), (-37.69, 176.17, 0.25, 4), (-45.87, 170.50, 0.2, 4),
           (-39.49, 176.91, 0.2, 3), (-40.35, 175.61, 0.2, 3), (-39.06, 174.08, 0.2, 2),
           (-41.27, 173.28, 0.2, 2), (-46.41, 168.35, 0.2, 2)]
ISLANDS = [(-41.6, -34.4, 172.6, 178.6), (-46.7, -40.5, 166.5, 174.4)]

UNITS = 2147483648.0 / 180.0


def units(degrees):
    return int(round(degrees * UNITS))


def place_name(rng):
    kind = rng.random()
    if kind < 0.45:
        name = rng.choice(MAORI_START) + rng.choice(MAORI_END)
        if name.startswith("Te "):
            name = "Te " + name[3:].capitalize()
    elif kind < 0.75:
        name = rng.choice(ENGLISH_START) + rng.choice(ENGLISH_END)
    else:
        name = rng.choice(PERSON)
    roll = rng.random()
    if roll < 0.3:
        name += " " + rng.choice(FEATURE)
    elif roll < 0.4:
        name = rng.choice(PREFIX_FEATURE) + " " + name
    return name


def road_name(rng):
    base = place_name(rng) if rng.random() < 0.6 else rng.choice(PERSON)
    return base + " " + rng.choice(ROAD_SUFFIX)


def position(rng):
    if rng.random() < 0.6:
        lat, lon, spread, _ = rng.choices(CENTRES, weights=[c[3] for c in CENTRES])[0]
        return lat + rng.gauss(0, spread), lon + rng.gauss(0, spread)
    south, north, west, east = rng.choice(ISLANDS)
    return rng.uniform(south, north), rng.uniform(west, east)


def header(columns):
    out = bytearray(struct.pack("<i", len(columns)))
    for code, name in columns:
        out += struct.pack("<H", code) + name.encode("utf-8") + b"\0"
    return out


def text(value):
    return value.encode("utf-8") + b"\0"


def write_places(path, count, rng):
    out = header([(TEXT, "Category"), (TEXT, "Name"), (INT32, "East"), (INT32, "North")])
    for _ in range(count):
        lat, lon = position(rng)
        out += text(rng.choice(CATEGORY)) + text(place_name(rng)) + struct.pack("<ii", units(lon), units(lat))
    with open(path, "wb") as f:
        f.write(out)


def write_roads(path, count, rng):
    out = header([(TEXT, "Name"), (TEXT, "Crossroad"), (INT32, "East"), (INT32, "North")])
    for _ in range(count):
        lat, lon = position(rng)
        cross = road_name(rng) if rng.random() < 0.8 else ""
        out += text(road_name(rng)) + text(cross) + struct.pack("<ii", units(lon), units(lat))
    with open(path, "wb") as f:
        f.write(out)


def write_addresses(path, count, rng):
    out = header([(TEXT, "Name"), (BLOB, "Addresses")])
    for _ in range(count):
        lat, lon = position(rng)
        locality = place_name(rng)
        blob = bytearray()
        for number in range(1, rng.randint(2, 40)):
            label = str(number) if rng.random() < 0.9 else "%d/%d" % (rng.randint(1, 6), number)
            blob += text(label) + struct.pack("<ii", units(lat + number * 1e-4), units(lon))
        out += text(road_name(rng) + ", " + locality) + struct.pack("<i", len(blob)) + blob
    with open(path, "wb") as f:
        f.write(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--places", type=int, default=150000)
    parser.add_argument("--roads", type=int, default=250000)
    parser.add_argument("--addresses", type=int, default=0)
    parser.add_argument("--seed", type=int, default=2026)
    args = parser.parse_args()
    os.makedirs(args.output, exist_ok=True)
    rng = random.Random(args.seed)
    if args.places:
        write_places(os.path.join(args.output, "Places.dat"), args.places, rng)
    if args.roads:
        write_roads(os.path.join(args.output, "Roads.dat"), args.roads, rng)
    if args.addresses:
        write_addresses(os.path.join(args.output, "Addresses.dat"), args.addresses, rng)


if __name__ == "__main__":
    main()
