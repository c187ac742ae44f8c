// The table files of the sample data: "Series.dat" (the three raster series,
// the packed vector series and the raster series' legend series), "Sheets.dat" (an invented sheet grid over
// the land) and "Places.dat" (the towns and the named islands and lakes).
#pragma once

#include "CityPlacemarks.h"
#include "GroundOutline.h"

#include <string>

namespace tarnwick::sample {

// The line every series' "sCopyright" carries.
extern const char* const kCopyright;

std::string SeriesTable();
std::string SheetsTable(const GroundOutline& outline, const std::vector<Town>& towns);
std::string PlacesTable(const GroundOutline& outline, const std::vector<Town>& towns);

// The name of an invented sheet: two letters for its row from the north, two
// digits for its column from the west ("AC07").
std::string SheetName(int row, int column);

} // namespace tarnwick::sample
