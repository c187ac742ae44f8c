#!/usr/bin/env python3
"""Makes the expected readings of the GPX reader's sample files with gpsbabel.

Usage: make_gpsbabel_expected.py SAMPLE_FOLDER OUTPUT_FOLDER

The build runs it into the build tree: the sample files are under the GPL, so
their readings are made on each machine rather than kept with the sources.
For every *.gpx under SAMPLE_FOLDER, writes into OUTPUT_FOLDER, named after
the file's relative path with "/" as "__":

  NAME.w.csv, NAME.r.csv, NAME.t.csv
      gpsbabel -w|-r|-t -i gpx -f FILE -o unicsv,utc=0 -F OUT
      (waypoints, route points, track points), only when gpsbabel wrote
      points, keeping the columns the test compares: Latitude, Longitude,
      Name, Altitude, Description, Notes, Date, Time (no names, descriptions
      or notes for track points).
  NAME.lists.csv
      gpsbabel -r -t -i gpx -f FILE -o gpx -F OUT, read for each route and
      track in order: kind ("rte" or "trk"), number of points, name.

Made with GPSBabel 1.8.0.
"""
import csv
import io
import pathlib
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

HERE = pathlib.Path(__file__).resolve().parent
KEPT = ["Latitude", "Longitude", "Name", "Altitude", "Description", "Notes", "Date", "Time"]
# Track points have no names of their own in the program.
KEPT_FOR_TRACKS = ["Latitude", "Longitude", "Altitude", "Date", "Time"]


def gpsbabel(*arguments):
    return subprocess.run(["gpsbabel", *arguments], check=True, capture_output=True).stdout.decode("utf-8")


def write_points(source, mode, target):
    rows = list(csv.DictReader(io.StringIO(gpsbabel(mode, "-i", "gpx", "-f", str(source), "-o", "unicsv,utc=0",
                                                    "-F", "-"))))
    if not rows:
        return
    columns = [c for c in (KEPT_FOR_TRACKS if mode == "-t" else KEPT) if c in rows[0]]
    with open(target, "w", newline="", encoding="utf-8") as out:
        writer = csv.writer(out, lineterminator="\n")
        writer.writerow(columns)
        for row in rows:
            writer.writerow([row[c] for c in columns])


def local(tag):
    return tag.rsplit("}", 1)[-1]


def write_lists(source, target):
    document = ElementTree.fromstring(gpsbabel("-r", "-t", "-i", "gpx", "-f", str(source), "-o", "gpx", "-F", "-"))
    with open(target, "w", newline="", encoding="utf-8") as out:
        writer = csv.writer(out, lineterminator="\n")
        for element in document:
            kind = local(element.tag)
            if kind not in ("rte", "trk"):
                continue
            name = next((child.text or "" for child in element if local(child.tag) == "name"), "")
            point = "rtept" if kind == "rte" else "trkpt"
            count = sum(1 for child in element.iter() if local(child.tag) == point)
            writer.writerow([kind, count, name])


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_gpsbabel_expected.py SAMPLE_FOLDER OUTPUT_FOLDER")
    folder = pathlib.Path(sys.argv[1])
    output = pathlib.Path(sys.argv[2])
    output.mkdir(parents=True, exist_ok=True)
    for old in output.glob("*.csv"):
        old.unlink()
    for source in sorted(folder.rglob("*.gpx")):
        name = source.relative_to(folder).as_posix().replace("/", "__")
        for mode, suffix in (("-w", "w"), ("-r", "r"), ("-t", "t")):
            write_points(source, mode, output / f"{name}.{suffix}.csv")
        write_lists(source, output / f"{name}.lists.csv")


if __name__ == "__main__":
    main()
