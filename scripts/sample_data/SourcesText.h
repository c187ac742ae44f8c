// "SOURCES.txt": where every part of the sample data comes from, under which
// licence, and what was made of it; "ATTRIBUTION.txt": the attribution of the
// sources with their licences, in a few lines, as the About box shows it.
#pragma once

#include <string>

namespace tarnwick::sample {

struct SourceVersions {
    std::string mapdata; // r-cran-mapdata's Debian version
    std::string marble;  // marble-qt-data's Debian version
};

constexpr const char* kAttributionFile = "ATTRIBUTION.txt";

std::string AttributionText();
std::string SourcesText(const SourceVersions& versions);

} // namespace tarnwick::sample
