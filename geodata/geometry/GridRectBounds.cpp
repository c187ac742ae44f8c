#include "geodata/geometry/GridRectBounds.h"

#include "geodata/coords/Projections.h"

#include <algorithm>
#include <limits>

namespace tarnwick {

namespace {

// A straight edge of a grid bows in latitude and longitude between its
// corners (away from the central meridian a parallel curves towards the
// pole), so the box is taken from points along the edges. At this spacing a
// box of all New Zealand stays within some tens of metres of the bow.
constexpr int64_t kEdgeStepMetres = 20000;
constexpr int64_t kMostEdgeSteps = 64;

// The part of the rectangle inside the grid's extent; none when it has none.
std::optional<CMapRect> CutToExtent(CMapRect rect, int kind)
{
    int minEast = std::numeric_limits<int>::min();
    int maxNorth = std::numeric_limits<int>::max();
    int maxEast = std::numeric_limits<int>::max();
    int minNorth = std::numeric_limits<int>::min();
    GetSystemExtent(&minEast, &maxNorth, &maxEast, &minNorth, kind);
    rect.left = std::max(rect.left, minEast);
    rect.right = std::min(rect.right, maxEast);
    rect.top = std::min(rect.top, maxNorth);
    rect.bottom = std::max(rect.bottom, minNorth);
    if (rect.left > rect.right || rect.bottom > rect.top)
        return std::nullopt;
    return rect;
}

int64_t EdgeSteps(int32_t from, int32_t to)
{
    return std::clamp<int64_t>((int64_t{to} - from) / kEdgeStepMetres + 1, 1, kMostEdgeSteps);
}

// The value a share of the way from one edge to the other.
int32_t Along(int32_t from, int32_t to, int64_t step, int64_t steps)
{
    return static_cast<int32_t>(from + (int64_t{to} - from) * step / steps);
}

} // namespace

std::optional<CGeoPath::LatLonBounds> LatLonBoundsOfGridRect(const CMapRect& rect, int kind)
{
    const std::optional<CMapRect> cut = CutToExtent(rect, kind);
    if (!cut)
        return std::nullopt;
    // Latitude and longitude have no extreme inside a rectangle of a
    // conformal grid: its outline holds them. Points the grid cannot give a
    // position (far out on a grid without an extent) are left out.
    CGeoPath outline;
    const auto add = [&](int32_t east, int32_t north) {
        int latitude = 0;
        int longitude = 0;
        if (GridToSemicircles(east, north, kind, &latitude, &longitude))
            outline.GetPoints().push_back(CGeoPoint(latitude, longitude, 0, 0));
    };
    const int64_t across = EdgeSteps(cut->left, cut->right);
    for (int64_t i = 0; i <= across; ++i) {
        const int32_t east = Along(cut->left, cut->right, i, across);
        add(east, cut->top);
        add(east, cut->bottom);
    }
    const int64_t down = EdgeSteps(cut->bottom, cut->top);
    for (int64_t i = 1; i < down; ++i) {
        const int32_t north = Along(cut->bottom, cut->top, i, down);
        add(cut->left, north);
        add(cut->right, north);
    }
    if (outline.GetPoints().empty())
        return std::nullopt;
    return outline.GetLatLonBounds();
}

bool LatLonBoundsMeet(const CGeoPath::LatLonBounds& a, const CGeoPath::LatLonBounds& b)
{
    return CompareSemicircles(a.maxLongitude, b.minLongitude) >= 0 &&
           CompareSemicircles(b.maxLongitude, a.minLongitude) >= 0 &&
           CompareSemicircles(a.maxLatitude, b.minLatitude) >= 0 &&
           CompareSemicircles(b.maxLatitude, a.minLatitude) >= 0;
}

} // namespace tarnwick
