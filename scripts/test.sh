#!/usr/bin/env bash
# Builds and runs every test; runs the thread tests (object store, call
# queue, events, packed series, JPEG decoding, segment cache, raster viewport,
# serial port and simulated receiver) under ThreadSanitizer; then builds every
# test again with AddressSanitizer and UndefinedBehaviorSanitizer and runs them
# again.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"

scripts/build.sh
ctest --test-dir build --output-on-failure -j"$jobs"

# The thread tests, by suite name; their files are listed in tests/CMakeLists.txt.
thread_tests='ObjectCacheStress.*:ObjectCache.*:DatabaseObject.*:ObjectStoreDocument.*:SectionLock*'
thread_tests+=':CallQueue.*:AutoResetEvent.*'
thread_tests+=':PackedSeriesThreads.*:JpegDecoder.Threads*:SegmentCache.*:MapSegmentCacheStress.*'
thread_tests+=':RasterThreads.*'
thread_tests+=':SerialPortThreads.*:GarminSimulatorThreads.*'
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=thread -DTARNWICK_BENCH=OFF \
    -DTARNWICK_SAMPLE_DATA=OFF
cmake --build build-tsan -j"$jobs" --target tarnwick_thread_tests
export TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/tsan.supp"
QT_QPA_PLATFORM=offscreen build-tsan/tests/tarnwick_thread_tests --gtest_filter="$thread_tests"
unset TSAN_OPTIONS

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=address -DTARNWICK_BENCH=OFF \
    -DTARNWICK_SAMPLE_DATA=OFF
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" \
    ctest --test-dir build-asan --output-on-failure -j"$jobs"
