#!/usr/bin/env bash
# The project's checks, as CI runs them: runs the thread tests under
# ThreadSanitizer (build-tsan/), then builds everything (the program, its
# sample data, the tools, the benchmarks and every test) with AddressSanitizer
# and UndefinedBehaviorSanitizer (build-asan/) and runs every test there.
# scripts/build.sh builds the program optimised in build/; `ctest --test-dir
# build` runs the same tests optimised after `cmake --build build`.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"
# Sanitizer trees keep line tables only: enough for their reports, and quicker
# to build; -O1 runs their tests about three times faster than -O0.
# Every tree compiles its libraries in batches of files (TARNWICK_UNITY): the
# whole build takes about a third of the time. mold links the many programs
# (tests, benchmarks, tools) several times quicker than the default linker.
sanitizer_flags=(-G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" -DTARNWICK_UNITY=ON
                 -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=mold)

# The thread tests, by suite name; their files are listed in tests/CMakeLists.txt.
thread_tests='ObjectCacheStress.*:ObjectCache.*:DatabaseObject.*:ObjectStoreDocument.*:SectionLock*'
thread_tests+=':CallQueue.*:AutoResetEvent.*:WorkerPool.*'
thread_tests+=':PackedSeriesThreads.*:JpegDecoder.Threads*:SegmentCache.*:MapSegmentCacheStress.*:MapSegment3DThreads.*'
thread_tests+=':FeatureDrapeLockThreads.*:ManageWindowFlightThreads.*'
thread_tests+=':RasterThreads.*:FeatureArena.*:TerrainJobs.*:AnimationThreads.*:FlightThreads.*'
thread_tests+=':SerialPortThreads.*:GarminSimulatorThreads.*:GarminTransferThreads.*:*/GarminRecordCopyThreads.*:*/GarminDamagedRecordThreads.*:GarminUsbThreads.*'
thread_tests+=':MapImageJobThreads.*:LivePositionThreads.*:VectorSegmentDraw.FourThreads*'
cmake -S . -B build-tsan "${sanitizer_flags[@]}" -DTARNWICK_SANITIZE=thread -DTARNWICK_SAMPLE_DATA=OFF \
      -DTARNWICK_BENCH=OFF
cmake --build build-tsan -j"$jobs" --target tarnwick_thread_tests
# Qt is not built with ThreadSanitizer: what its own threads (the raster
# engine's fill pool) allocate and free under its own locks is not ours to check.
export TSAN_OPTIONS="halt_on_error=1 ignore_noninstrumented_modules=1 suppressions=$PWD/tests/tsan.supp"
QT_QPA_PLATFORM=offscreen build-tsan/tests/tarnwick_thread_tests --gtest_filter="$thread_tests"
unset TSAN_OPTIONS

# The build runs the sample data tool, so it runs under the sanitizers too; the
# benchmarks are built here so that they keep compiling (they are run by hand).
# GCC 12's runtime takes a dynamic TLS block that malloc happens to place 16
# bytes past a page boundary for an old glibc's header and reads a bogus range
# from it: the leak check's tracer then dies at exit with "Tracer caught signal
# 11" although no test failed. Leaving __tls_get_addr alone avoids that.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
cmake -S . -B build-asan "${sanitizer_flags[@]}" -DTARNWICK_SANITIZE=address -DTARNWICK_BENCH=ON
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs"
