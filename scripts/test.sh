#!/usr/bin/env bash
# Builds and runs every test; runs the thread tests (object store, call
# queue, packed series, JPEG decoding, the raster viewport's loaders) under
# ThreadSanitizer; then builds every test again with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs them again.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"

scripts/build.sh
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=thread -DTARNWICK_BENCH=OFF
cmake --build build-tsan -j"$jobs" --target tarnwick_foundation_tests tarnwick_platform_tests tarnwick_geodata_tests \
    tarnwick_render_tests
export TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/tsan.supp"
QT_QPA_PLATFORM=offscreen build-tsan/tests/tarnwick_foundation_tests \
    --gtest_filter='ObjectCacheStress.*:ObjectCache.*:DatabaseObject.*:ObjectStoreDocument.*:SectionLock*'
QT_QPA_PLATFORM=offscreen build-tsan/tests/tarnwick_platform_tests --gtest_filter='CallQueue.*'
QT_QPA_PLATFORM=offscreen build-tsan/tests/tarnwick_geodata_tests --gtest_filter='PackedSeriesThreads.*:JpegDecoder.Threads*'
QT_QPA_PLATFORM=offscreen build-tsan/tests/tarnwick_render_tests --gtest_filter='RasterThreads.*'
unset TSAN_OPTIONS

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=address -DTARNWICK_BENCH=OFF
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs"
