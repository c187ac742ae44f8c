// The datum shift grid: 141 x 141 cells of (latitude shift, longitude shift)
// float pairs, 0.1 degree apart, from latitude -48 (row 0) northwards and from
// longitude 180 (column 0) westwards.
#include "geodata/coords/ShiftGrid.h"

#include <atomic>

namespace {

// The cells as the program carries them, converted from the public NTv2
// distortion grid by scripts/convert_shift_grid.py.  Compiled in rather than
// read from a file so that no installation can lose it.
constexpr float kShiftGrid[] = {
#include "resources/ShiftGrid.inc"
};
static_assert(sizeof(kShiftGrid) == tarnwick::kShiftGridBytes, "the shift grid must hold 141 x 141 cells");

std::atomic<const float*> g_grid{nullptr};

} // namespace

namespace tarnwick {

const float* ShiftGridCells()
{
    LoadShiftGrid();
    return g_grid.load(std::memory_order_acquire);
}

} // namespace tarnwick

void LoadShiftGrid()
{
    // Loaders and scene builders may race here; both store the same address.
    if (g_grid.load(std::memory_order_acquire) == nullptr)
        g_grid.store(kShiftGrid, std::memory_order_release);
}

bool InterpolateShiftGrid(double latitude, double longitude, double* latitudeShift, double* longitudeShift)
{
    const float* grid = g_grid.load(std::memory_order_acquire);
    if (grid == nullptr)
        return false;

    // Truncation toward zero lets positions up to one step south of -48 or west
    // of 166 extrapolate from the first row or column.  NaN fails every test below.
    const double a = (latitude + 48.0) / 0.1;
    const double b = (longitude - 166.0) / 0.1;
    if (!(a > -1.0 && a < 140.0) || !(b > -1.0 && b < 140.0))
        return false;
    const int r = static_cast<int>(a);
    const int d = static_cast<int>(b);
    if (r < 0 || r >= 140 || d < 0 || d >= 140)
        return false;
    const double fa = a - r;
    const double fb = b - d;

    const int j = 140 - d; // d counts eastwards from the western edge, columns westwards from the eastern
    const float* p00 = grid + 2 * (141 * r + j);
    const float* p01 = p00 - 2; // one column east
    const float* p10 = p00 + 2 * 141;
    const float* p11 = p10 - 2;
    double shift[2];
    for (int k = 0; k < 2; ++k) {
        shift[k] = (1.0 - fa) * (double(p00[k]) * (1.0 - fb) + double(p01[k]) * fb) +
                   fa * (double(p10[k]) * (1.0 - fb) + double(p11[k]) * fb);
    }
    *latitudeShift = shift[0];
    *longitudeShift = shift[1];
    return true;
}
