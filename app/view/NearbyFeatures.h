// The user features near a place, for the commands that export or mail them:
// the rows of the "User features" table shown on screen whose feature lies
// within the range, as a collection the document resolves.
#pragma once

#include "editing/manage/FeatureSelection.h"
#include "geodata/geometry/GeoPoint.h"

#include <memory>

class CDatabaseObjectCollection;
class CMemoryTable;
class CObjectManager;
class CQuery;

namespace tarnwick {

// A new collection of user features, with the document as its manager: the
// rows not hidden on screen that the range selection keeps. The table and its
// registered queries are left as they were.
std::unique_ptr<CDatabaseObjectCollection> CollectNearbyFeatures(CMemoryTable& userFeatures,
                                                                 CObjectManager* document, const CGeoPoint& centre,
                                                                 int range, const RangeSelection& selectInRange);

} // namespace tarnwick
