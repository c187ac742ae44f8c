#!/usr/bin/env python3
"""Makes the expected readings of the activity readers' sample files with gpsbabel.

Usage: make_activity_expected.py SAMPLE_FOLDER OUTPUT_FOLDER

The build runs it into the build tree: the sample files are under the GPL, so
their readings are made on each machine rather than kept with the sources.
For every *.fit and *.tcx under SAMPLE_FOLDER, writes into OUTPUT_FOLDER,
named after the file's relative path with "/" as "__":

  NAME.t.csv
      gpsbabel -t -i garmin_fit|gtrnctr -f FILE -o unicsv,utc=0 -F OUT
      (track points in order), keeping Latitude, Longitude, Altitude, Date
      and Time; a header alone when gpsbabel read no point.
  NAME.error.txt
      instead, when gpsbabel refused the file: what it said.

Made with GPSBabel 1.8.0.
"""
import csv
import io
import pathlib
import subprocess
import sys

KEPT = ["Latitude", "Longitude", "Altitude", "Date", "Time"]
FORMATS = {".fit": "garmin_fit", ".tcx": "gtrnctr"}


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_activity_expected.py SAMPLE_FOLDER OUTPUT_FOLDER")
    folder = pathlib.Path(sys.argv[1])
    output = pathlib.Path(sys.argv[2])
    output.mkdir(parents=True, exist_ok=True)
    for old in list(output.glob("*.csv")) + list(output.glob("*.txt")):
        old.unlink()
    for source in sorted(p for p in folder.rglob("*") if p.suffix in FORMATS):
        name = source.relative_to(folder).as_posix().replace("/", "__")
        run = subprocess.run(["gpsbabel", "-t", "-i", FORMATS[source.suffix], "-f", str(source),
                              "-o", "unicsv,utc=0", "-F", "-"], capture_output=True)
        if run.returncode != 0:
            (output / f"{name}.error.txt").write_bytes(run.stderr)
            continue
        rows = list(csv.DictReader(io.StringIO(run.stdout.decode("utf-8"))))
        with open(output / f"{name}.t.csv", "w", newline="", encoding="utf-8") as out:
            writer = csv.writer(out, lineterminator="\n")
            writer.writerow(KEPT)
            for row in rows:
                writer.writerow([row.get(c, "") for c in KEPT])


if __name__ == "__main__":
    main()
