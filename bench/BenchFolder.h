// Where benchmarks write their fixture files: $TARNWICK_BENCH_DIR, else the
// temporary folder, in a folder named after the benchmark and the process.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

inline std::filesystem::path BenchFolder(const std::string& name)
{
    const char* base = std::getenv("TARNWICK_BENCH_DIR");
    return (base ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
           (name + "-" + std::to_string(getpid()));
}

} // namespace bench
