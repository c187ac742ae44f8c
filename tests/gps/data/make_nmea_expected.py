#!/usr/bin/env python3
"""Makes the expected readings of the sample NMEA logs with gpsbabel.

Usage: make_nmea_expected.py REFERENCE_FOLDER OUTPUT_FOLDER

For every *.nmea under the shared gpsbabel-reference folder in which gpsbabel
finds track points, writes OUTPUT_FOLDER/NAME.csv (NAME: the file's relative
path with "/" as "__") from

  gpsbabel -t -i nmea -f FILE -o unicsv,utc=0 -F -

or, for the logs without any date (adddate.nmea, addmultipledaysfwd.nmea),
"-i nmea,date=20200101", keeping Latitude, Longitude, Altitude and Time.
The UTF-16 log and the log of waypoints alone hold no track points. The logs
are under the GPL, so their readings are made by the build and not kept with
the sources.

Made with GPSBabel 1.8.0.
"""
import csv
import io
import pathlib
import subprocess
import sys

DATELESS = {"track/adddate.nmea", "track/addmultipledaysfwd.nmea"}
KEPT = ["Latitude", "Longitude", "Altitude", "Time"]


def main():
    root = pathlib.Path(sys.argv[1])
    out_folder = pathlib.Path(sys.argv[2])
    out_folder.mkdir(parents=True, exist_ok=True)
    for source in sorted(root.rglob("*.nmea")):
        relative = source.relative_to(root).as_posix()
        reader = "nmea,date=20200101" if relative in DATELESS else "nmea"
        text = subprocess.run(["gpsbabel", "-t", "-i", reader, "-f", str(source), "-o", "unicsv,utc=0", "-F", "-"],
                              check=True, capture_output=True).stdout.decode()
        rows = list(csv.DictReader(io.StringIO(text)))
        if not rows:
            continue
        with open(out_folder / (relative.replace("/", "__") + ".csv"), "w", newline="", encoding="utf-8") as out:
            writer = csv.writer(out, lineterminator="\n")
            writer.writerow(KEPT)
            for row in rows:
                writer.writerow([row.get(column, "") for column in KEPT])


if __name__ == "__main__":
    main()
