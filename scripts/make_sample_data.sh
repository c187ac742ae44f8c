#!/usr/bin/env bash
# Makes the sample New Zealand map data in OUTPUT_FOLDER (the build puts it in
# build/share/tarnwick) from Debian packages, unless what is there is already
# complete and was made by the same tool from the same inputs:
#   r-cran-mapdata     the nzHires coast outline (GPL-2); its .deb is fetched with
#                      apt-get download and unpacked, never installed (it needs R)
#   marble-qt-data     towns (GeoNames, CC BY 3.0), relief (SRTM30, public domain), the
#                      large lakes of Natural Earth (public domain) and the islands of the
#                      Micro World Data Bank II (the searches' small map)
#   fonts-dejavu-core  the names drawn on the maps
# Environment: TARNWICK_SAMPLE_TOOL, the tarnwick_sample_data program (default:
# build/scripts/sample_data/tarnwick_sample_data); TARNWICK_SAMPLE_CACHE, the
# folder that keeps the .deb and the outline files (default: build/sample-data-cache).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -ne 1 ]; then
    echo "usage: $0 OUTPUT_FOLDER" >&2
    exit 2
fi
output="$1"
tool="${TARNWICK_SAMPLE_TOOL:-$root/build/scripts/sample_data/tarnwick_sample_data}"
cache="${TARNWICK_SAMPLE_CACHE:-$root/build/sample-data-cache}"
marble=/usr/share/marble/data

fail() {
    echo "make_sample_data: $*" >&2
    exit 1
}

need_file() { # package, a file it installs
    [ -e "$2" ] || fail "package $1 is missing ($2 not found): run scripts/install-deps.sh"
}

[ -x "$tool" ] || fail "the tool $tool is not built: run scripts/build.sh"
need_file marble-qt-data "$marble/placemarks/cityplacemarks.cache"
need_file marble-qt-data "$marble/mwdbii/PISLAND.PNT"
need_file marble-qt-data "$marble/naturalearth/ne_50m_lakes.pn2"
for tile in 000005/000005_000015 000006/000006_000015 000005/000005_000000; do
    need_file marble-qt-data "$marble/maps/earth/srtm/3/$tile.jpg"
done
need_file fonts-dejavu-core /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
marble_version="$(dpkg-query -W -f='${Version}' marble-qt-data 2>/dev/null)" ||
    fail "package marble-qt-data is missing: run scripts/install-deps.sh"

# The outline: the .deb is downloaded once into the cache.
mkdir -p "$cache"
deb="$(ls "$cache"/r-cran-mapdata_*.deb 2>/dev/null | head -n 1 || true)"
if [ -z "$deb" ]; then
    (cd "$cache" && apt-get download r-cran-mapdata >"$cache/apt-get.log" 2>&1) ||
        fail "cannot download package r-cran-mapdata with apt-get download (see $cache/apt-get.log)"
    deb="$(ls "$cache"/r-cran-mapdata_*.deb | head -n 1)"
fi
mapdata_version="$(dpkg-deb -f "$deb" Version 2>/dev/null)" ||
    fail "$deb is not a Debian package of r-cran-mapdata: delete it and run again"
outline="$cache/nzHires"
if [ ! -s "$outline.L" ] || [ ! -s "$outline.G" ] || [ ! -s "$outline.N" ] || [ "$deb" -nt "$outline.L" ]; then
    unpacked="$cache/unpacked"
    rm -rf "$unpacked"
    dpkg-deb -x "$deb" "$unpacked"
    for ext in L G N; do
        cp "$unpacked/usr/lib/R/site-library/mapdata/mapdata/nzHires.$ext" "$outline.$ext" ||
            fail "package r-cran-mapdata $mapdata_version holds no nzHires.$ext"
    done
    rm -rf "$unpacked"
fi

# What the data is made by and from: a change to any of it remakes the data.
signature="$( {
    sha256sum "$tool" "$0" "$outline.L" "$outline.G" "$outline.N" | cut -d ' ' -f 1
    echo "r-cran-mapdata $mapdata_version marble-qt-data $marble_version"
} | sha256sum | cut -d ' ' -f 1)"
if reason="$("$tool" verify "$output" --signature "$signature")"; then
    echo "Sample data in $output is up to date"
    exit 0
fi
echo "$reason"
"$tool" make "$output" --mapdata "$outline" --marble "$marble" --mapdata-version "$mapdata_version" \
    --marble-version "$marble_version" --signature "$signature"
