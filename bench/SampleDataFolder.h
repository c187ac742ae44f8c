// The sample data that benchmarks of the whole program run on: the build's
// (share/tarnwick beside the bin folder), or the folder named by
// TARNWICK_SAMPLE_DATA_DIR.
#pragma once

#include "foundation/Utilities.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

inline std::string SampleDataFolder()
{
    if (const char* folder = std::getenv("TARNWICK_SAMPLE_DATA_DIR"))
        return folder;
    return (std::filesystem::path(std::string(GetProgramPath())).parent_path().parent_path() / "share" / "tarnwick")
        .string();
}

} // namespace bench
