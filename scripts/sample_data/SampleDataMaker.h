// Makes the whole sample data set in a data folder from the unpacked inputs:
// reads the outline, the towns and the relief, replaces what an earlier run
// left, writes every series and table, and lists the files with the inputs'
// signature last, so that an interrupted run is redone.
#pragma once

#include "SourcesText.h"

#include <filesystem>
#include <string>

namespace tarnwick::sample {

struct SampleInputs {
    std::string mapdataBase; // the outline files without extension: ".../nzHires"
    std::string marbleData;  // marble's data folder: "/usr/share/marble/data"
    SourceVersions versions;
    std::string signature;   // kept with the list of files
    int jobs = 2;
};

// Throws std::runtime_error, naming what is missing or wrong, when an input
// cannot be read. Reports its steps and times on standard output.
void MakeSampleData(const SampleInputs& inputs, const std::filesystem::path& output);

// Removes what an earlier run listed in the data folder, and the tables and
// files of the set; other files there (help pages, a user's own maps) stay.
void RemoveSampleData(const std::filesystem::path& output);

} // namespace tarnwick::sample
