#!/usr/bin/env bash
# Draws the Garmin symbol strip resources/GarminSymbols.png (222 pictures of
# 16 x 16 in 16 colours, indexed as the symbol table gives them) with the tool
# tarnwick_symbol_strip, and an enlarged sheet with the names beside it for a
# person to look at before the strip is committed. The strip is drawn once and
# kept with the sources; run this only to change a picture.
#   scripts/make_symbol_strip.sh [SHEET.png]   (default build/GarminSymbolsSheet.png)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sheet="${1:-$root/build/GarminSymbolsSheet.png}"
[ -e /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ] ||
    { echo "make_symbol_strip: DejaVu Sans is missing: run scripts/install-deps.sh" >&2; exit 1; }
[ -d "$root/build" ] || cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" --target tarnwick_symbol_strip
QT_QPA_PLATFORM=offscreen "$root/build/scripts/symbol_strip/tarnwick_symbol_strip" \
    "$root/resources/GarminSymbols.png" "$sheet"
echo "Strip: $root/resources/GarminSymbols.png; sheet to look at: $sheet"
