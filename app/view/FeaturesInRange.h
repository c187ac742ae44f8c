// The rows of the "User features" table whose feature lies within a range
// of a centre: points by the chord to their position, tracks, routes and
// navigation routes by the distance to their nearest path segment.
#pragma once

#include "geodata/geometry/GeoPoint.h"

#include <cstdint>
#include <functional>

class CMemoryTable;
class CQuery;
class CUserFeature;

namespace tarnwick {

// The feature with the id and a reference for the caller; null when none loads.
using FeatureLoader = std::function<CUserFeature*(uint32_t id)>;

// Keeps in the query only the rows of the table within range km of the
// centre (which holds its grid coordinates); a range below 1 keeps every row.
void SelectFeaturesInRange(const CMemoryTable& table, CQuery& query, const CGeoPoint& centre, int range,
                           const FeatureLoader& load);

} // namespace tarnwick
