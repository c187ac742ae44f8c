#!/usr/bin/env bash
# The project's checks, as CI runs them: builds the program, its sample data,
# the tools and the benchmarks optimised in build/; runs the thread tests under
# ThreadSanitizer (build-tsan/); then builds every test with AddressSanitizer
# and UndefinedBehaviorSanitizer (build-asan/, which makes its own sample data)
# and runs them all there. `ctest --test-dir build` runs the same tests
# optimised, after scripts/build.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"
# Sanitizer trees keep line tables only: enough for their reports, and quicker
# to build; -O1 runs their tests about three times faster than -O0.
# Every tree compiles its libraries in batches of files (TARNWICK_UNITY): the
# whole build takes about a third of the time.
sanitizer_flags=(-G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" -DTARNWICK_BENCH=OFF -DTARNWICK_UNITY=ON)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_UNITY=ON
cmake --build build -j"$jobs" --target tarnwick_programs

# The thread tests, by suite name; their files are listed in tests/CMakeLists.txt.
thread_tests='ObjectCacheStress.*:ObjectCache.*:DatabaseObject.*:ObjectStoreDocument.*:SectionLock*'
thread_tests+=':CallQueue.*:AutoResetEvent.*:WorkerPool.*'
thread_tests+=':PackedSeriesThreads.*:JpegDecoder.Threads*:SegmentCache.*:MapSegmentCacheStress.*'
thread_tests+=':RasterThreads.*:FeatureArena.*:TerrainJobs.*:AnimationThreads.*'
thread_tests+=':SerialPortThreads.*:GarminSimulatorThreads.*:GarminTransferThreads.*:GarminUsbThreads.*'
thread_tests+=':MapImageJobThreads.*:LivePositionThreads.*'
cmake -S . -B build-tsan "${sanitizer_flags[@]}" -DTARNWICK_SANITIZE=thread -DTARNWICK_SAMPLE_DATA=OFF
cmake --build build-tsan -j"$jobs" --target tarnwick_thread_tests
# Qt is not built with ThreadSanitizer: what its own threads (the raster
# engine's fill pool) allocate and free under its own locks is not ours to check.
export TSAN_OPTIONS="halt_on_error=1 ignore_noninstrumented_modules=1 suppressions=$PWD/tests/tsan.supp"
QT_QPA_PLATFORM=offscreen build-tsan/tests/tarnwick_thread_tests --gtest_filter="$thread_tests"
unset TSAN_OPTIONS

# The build runs the sample data tool, so it runs under the sanitizers too.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
cmake -S . -B build-asan "${sanitizer_flags[@]}" -DTARNWICK_SANITIZE=address
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs"
