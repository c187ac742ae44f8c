// How far listed user features lie from the map's centre, as the management
// list and the user-feature search show it: a point from its position, a
// track, route or navigation route from the nearest point of its path.
#pragma once

#include "geodata/geometry/GeoPoint.h"

#include <cstdint>
#include <vector>

class CMemoryTable;
class CObjectManager;

namespace tarnwick {

// Where the distances and grid positions are measured: the document that
// loads path features, the grid of the map shown (0: none) and its centre.
struct ListGeometry {
    CObjectManager* document = nullptr;
    int gridKind = 0;
    CGeoPoint centre;
};

// Metres from the centre to each of the rows of the "User features" table.
// A path is loaded, a batch at a time, and measured in the map's grid; one
// that cannot be put in that grid is measured from its position, one that
// cannot be loaded measures 0.
std::vector<double> MeasureFeatureDistances(const CMemoryTable& table, const std::vector<int32_t>& rows,
                                            const ListGeometry& geometry);

} // namespace tarnwick
