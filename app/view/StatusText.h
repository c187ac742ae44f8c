// Texts of the status line and of printed captions: the map scale with its
// thousands grouped, and the map sheet holding a ground point.
#pragma once

#include "foundation/StringX.h"

#include <cstdint>

class CMemoryTable;
class CSourceMap;

namespace tarnwick {

// The number in decimal with "," between every three digits: "1,000,000".
CStringX GroupThousands(int64_t value);
// The first row of the Sheets table whose bounds hold the point (fX0 <= east
// < fX1, fY0 <= north < fY1), whose "sSeries" occurs in the series' identifier
// and that names a sheet: "<sheet> <name> <series display name> <edition>
// <year>"; four blanks when no row does.
CStringX DescribeSheet(const CMemoryTable& sheets, const CSourceMap& series, int north, int east);

} // namespace tarnwick
