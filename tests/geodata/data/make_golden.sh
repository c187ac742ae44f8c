#!/bin/sh
# Makes the expected values of the coordinate conversion tests with PROJ
# (Debian proj-bin 9.1.1: cs2cs and cct; the grid from proj-data).
# Points are spread over each area by an R2 low-discrepancy sequence, corners
# included.  Every output file starts with comment lines naming its columns and
# the exact command; rows are "input1 input2 expected1 expected2".
# Run from this folder: sh make_golden.sh
set -e
export LC_ALL=C

# points N lat0 lat1 lon0 lon1 -> "lat lon" rows in degrees (9 decimals)
points() {
    awk -v n="$1" -v a0="$2" -v a1="$3" -v o0="$4" -v o1="$5" 'BEGIN {
        printf "%.9f %.9f\n%.9f %.9f\n%.9f %.9f\n%.9f %.9f\n", a0, o0, a0, o1, a1, o0, a1, o1;
        for (i = 1; i <= n - 4; i++) {
            u = (0.5 + i * 0.7548776662466927) % 1; v = (0.5 + i * 0.5698402909980532) % 1;
            printf "%.9f %.9f\n", a0 + (a1 - a0) * u, o0 + (o1 - o0) * v;
        }
    }'
}
# grid N e0 e1 n0 n1 -> "east north" rows in whole metres
grid() {
    awk -v n="$1" -v e0="$2" -v e1="$3" -v n0="$4" -v n1="$5" 'BEGIN {
        printf "%d %d\n%d %d\n%d %d\n%d %d\n", e0, n0, e0, n1, e1, n0, e1, n1;
        for (i = 1; i <= n - 4; i++) {
            u = (0.5 + i * 0.7548776662466927) % 1; v = (0.5 + i * 0.5698402909980532) % 1;
            printf "%d %d\n", e0 + int((e1 - e0) * u), n0 + int((n1 - n0) * v);
        }
    }'
}

# forward FILE DESCRIPTION N lat0 lat1 lon0 lon1 CS2CS-ARGS... : lat lon -> east north
forward() {
    file=$1; what=$2; n=$3; shift 7
    { echo "# $what"; echo "# columns: latitude longitude (degrees) -> east north (metres)"
      echo "# command: cs2cs -d 6 $*"
      points "$n" "$a0" "$a1" "$o0" "$o1" > /tmp/golden.in
      cs2cs -d 6 "$@" < /tmp/golden.in | paste -d ' ' /tmp/golden.in - | awk -v ne="$ORDER" '{
          if (ne == "ne") print $1, $2, $4, $3; else print $1, $2, $3, $4 }'; } > "$file"
}
# inverse FILE DESCRIPTION N e0 e1 n0 n1 CS2CS-ARGS... : east north -> lat lon
inverse() {
    file=$1; what=$2; n=$3; shift 7
    { echo "# $what"; echo "# columns: east north (metres) -> latitude longitude (degrees)"
      echo "# command: cs2cs -d 10 $*"
      grid "$n" "$e0" "$e1" "$n0" "$n1" | awk -v ne="$ORDER" '{ if (ne == "ne") print $2, $1; else print $1, $2 }' > /tmp/golden.in
      cs2cs -d 10 "$@" < /tmp/golden.in | paste -d ' ' /tmp/golden.in - | awk -v ne="$ORDER" -v ll="$LLORDER" '{
          e = $1; nn = $2; if (ne == "ne") { e = $2; nn = $1 }
          la = $3; lo = $4; if (ll == "lonlat") { la = $4; lo = $3 }
          print e, nn, la, lo }'; } > "$file"
}

# NZGD2000 <-> NZTM: EPSG:4167 is latitude, longitude; EPSG:2193 is northing, easting.
a0=-49; a1=-33; o0=164; o1=179; ORDER=ne
forward nztm_forward.txt "NZGD2000 -> NZTM" 300 $a0 $a1 $o0 $o1 EPSG:4167 EPSG:2193
e0=883000; e1=2524000; n0=4510000; n1=6280000; LLORDER=latlon
inverse nztm_inverse.txt "NZTM -> NZGD2000" 300 $e0 $e1 $n0 $n1 EPSG:2193 EPSG:4167

# NZGD49 <-> NZMG: EPSG:4272 is latitude, longitude; EPSG:27200 is easting, northing.
ORDER=en
forward nzmg_forward.txt "NZGD49 -> NZMG" 300 $a0 $a1 $o0 $o1 EPSG:4272 EPSG:27200
e0=1800000; e1=3100000; n0=5080000; n1=6840000
inverse nzmg_inverse.txt "NZMG -> NZGD49" 300 $e0 $e1 $n0 $n1 EPSG:27200 EPSG:4272

# NZGD2000 <-> UTM zone 4 south: PROJ strings, longitude first, easting first.
a0=-23; a1=-17; o0=-161; o1=-155; ORDER=en
{ points 300 $a0 $a1 $o0 $o1 | awk '{ print $2, $1 }' > /tmp/golden.ll
  echo "# NZGD2000 -> UTM zone 4 south"; echo "# columns: latitude longitude (degrees) -> east north (metres)"
  echo "# command: cs2cs -d 6 +proj=longlat +ellps=GRS80 +to +proj=utm +zone=4 +south +ellps=GRS80"
  cs2cs -d 6 +proj=longlat +ellps=GRS80 +to +proj=utm +zone=4 +south +ellps=GRS80 < /tmp/golden.ll |
      paste -d ' ' /tmp/golden.ll - | awk '{ print $2, $1, $3, $4 }'; } > utm4_forward.txt
{ grid 300 0 1000000 7000000 8000000 > /tmp/golden.in
  echo "# UTM zone 4 south -> NZGD2000"; echo "# columns: east north (metres) -> latitude longitude (degrees)"
  echo "# command: cs2cs -d 10 +proj=utm +zone=4 +south +ellps=GRS80 +to +proj=longlat +ellps=GRS80"
  cs2cs -d 10 +proj=utm +zone=4 +south +ellps=GRS80 +to +proj=longlat +ellps=GRS80 < /tmp/golden.in |
      paste -d ' ' /tmp/golden.in - | awk '{ print $1, $2, $4, $3 }'; } > utm4_inverse.txt

# NZGD2000 <-> Chatham Islands TM 2000: EPSG:3793 is northing, easting.
a0=-45; a1=-42; o0=-178; o1=-174; ORDER=ne
forward citm_forward.txt "NZGD2000 -> CITM" 300 $a0 $a1 $o0 $o1 EPSG:4167 EPSG:3793
e0=3340000; e1=3660000; n0=5010000; n1=5350000; LLORDER=latlon
inverse citm_inverse.txt "CITM -> NZGD2000" 300 $e0 $e1 $n0 $n1 EPSG:3793 EPSG:4167

# NZGD49 <-> NZGD2000 on the distortion grid itself (an explicit pipeline, so
# that PROJ cannot pick another transformation); cct works in longitude, latitude.
for direction in forward inverse; do
    flag=; [ $direction = inverse ] && flag=-I
    points 300 -47.95 -34.05 166.05 179.95 | awk '{ print $2, $1, 0, 0 }' > /tmp/golden.ll
    { if [ $direction = forward ]; then echo "# NZGD49 -> NZGD2000"; else echo "# NZGD2000 -> NZGD49"; fi
      echo "# columns: latitude longitude -> latitude longitude (degrees)"
      echo "# command: cct $flag -d 10 +proj=hgridshift +grids=nzgd2kgrid0005.gsb"
      cct $flag -d 10 +proj=hgridshift +grids=nzgd2kgrid0005.gsb < /tmp/golden.ll |
          paste -d ' ' /tmp/golden.ll - | awk '{ print $2, $1, $6, $5 }'; } > datum_$direction.txt
done
rm -f /tmp/golden.in /tmp/golden.ll
