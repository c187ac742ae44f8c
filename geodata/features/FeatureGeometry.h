// The two ways user-feature editing grows an invalidation rectangle, and the
// drawing factors of the detail levels.
#pragma once

#include "geodata/geometry/MapRect.h"

#include <algorithm>
#include <cstdint>

namespace tarnwick {

// The rectangle spanned by two ground points, widened by the margin on every side.
inline CMapRect BoxAround(int north1, int east1, int north2, int east2, int margin, int gridKind)
{
    CMapRect box;
    box.left = std::min(east1, east2) - margin;
    box.right = std::max(east1, east2) + margin;
    box.top = std::max(north1, north2) + margin;
    box.bottom = std::min(north1, north2) - margin;
    box.gridKind = gridKind;
    return box;
}

// Takes in a point with the margin: each axis moves the one side the point lies beyond.
inline void GrowWithMargin(CMapRect& rect, int north, int east, int margin)
{
    if (east < rect.left)
        rect.left = east - margin;
    else if (east > rect.right)
        rect.right = east + margin;
    if (north > rect.top)
        rect.top = north + margin;
    else if (north < rect.bottom)
        rect.bottom = north - margin;
}

// Symbol and line factors of the viewport's detail level (0 least .. 4 most detail).
inline double SymbolFactor(int detailLevel)
{
    static constexpr double kFactors[] = {6, 3, 1, 0.7, 0.4};
    return kFactors[std::clamp(detailLevel, 0, 4)];
}

inline double LineFactor(int detailLevel)
{
    static constexpr double kFactors[] = {6, 3, 1, 0.5, 0.3};
    return kFactors[std::clamp(detailLevel, 0, 4)];
}

} // namespace tarnwick
