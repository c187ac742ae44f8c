// The orders in which a vector segment draws its feature codes: underneath
// first, each step a code, a style variant and a mode, for folder series by
// scale and detail level, for packed series by detail level and print mode,
// and the overlay drawn on raster segments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

struct VectorDrawStep {
    enum Mode : uint8_t {
        Single,  // every feature of the code drawn by itself
        Batched, // the features of the code drawn through shared paths
        Grid,    // the series' grid lines, when the series has its own grid
    };
    Mode mode = Single;
    uint16_t code = 0;
    int16_t variant = 0;

    bool operator==(const VectorDrawStep&) const = default;
};

using VectorDrawOrder = std::vector<VectorDrawStep>;

// Steps written "S2015/0", "B26/1" or "GRID", separated by blanks; an
// unreadable step throws std::invalid_argument.
VectorDrawOrder ParseVectorDrawSteps(std::string_view text);
// The steps back in that form, for messages and tests.
std::string FormatVectorDrawSteps(const VectorDrawOrder& order);

VectorDrawOrder FolderSeriesDrawOrder(double scale, int detailLevel);
VectorDrawOrder PackedSeriesDrawOrder(int detailLevel, bool printMode);
const VectorDrawOrder& OverlayDrawOrder();

} // namespace tarnwick
