#!/usr/bin/env bash
# Configures build/ (Ninja, optimised with debug info) and builds the program
# with its data folder and the sample map data; the tests and benchmarks are
# configured but not built (`cmake --build build` builds them; scripts/test.sh
# builds them under the sanitizers in trees of its own). The libraries compile in batches of files, the quickest whole build
# (-DTARNWICK_UNITY=OFF builds file by file). Extra arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_UNITY=ON "$@"
cmake --build build -j"$(nproc)" --target tarnwick_with_data
