// "SOURCES.txt": where every part of the sample data comes from, under which
// licence, and what was made of it.
#pragma once

#include <string>

namespace tarnwick::sample {

struct SourceVersions {
    std::string mapdata; // r-cran-mapdata's Debian version
    std::string marble;  // marble-qt-data's Debian version
};

std::string SourcesText(const SourceVersions& versions);

} // namespace tarnwick::sample
