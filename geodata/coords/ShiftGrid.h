// The NZGD49/NZGD2000 datum shift grid carried inside the program, and its
// bilinear interpolation.
#pragma once

#include <cstddef>

// Locates the grid resource on first use; later calls do nothing.
void LoadShiftGrid();

// Latitude and longitude shift in arc-seconds at an NZGD49 or NZGD2000
// position (decimal degrees).  NZGD2000 latitude = NZGD49 latitude + latitude
// shift / 3600; the longitude shift counts westwards: NZGD2000 longitude =
// NZGD49 longitude - longitude shift / 3600.  False, with nothing written,
// outside the grid or when the grid could not be loaded.
bool InterpolateShiftGrid(double latitude, double longitude, double* latitudeShift, double* longitudeShift);

namespace tarnwick {

constexpr int kShiftGridSize = 141;
constexpr size_t kShiftGridBytes = size_t(kShiftGridSize) * kShiftGridSize * 8;

// The grid cells: two floats (latitude shift, longitude shift) per cell, row 0
// the southern edge, column 0 the eastern edge; loads the grid when needed.
const float* ShiftGridCells();

} // namespace tarnwick
