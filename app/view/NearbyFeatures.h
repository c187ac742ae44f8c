// The user features near a place, for the commands that export or mail them:
// the rows of the "User features" table shown on screen whose feature lies
// within the range, as a collection the document resolves.
#pragma once

#include "editing/manage/FeatureSelection.h"
#include "geodata/geometry/GeoPoint.h"

#include <functional>
#include <memory>
#include <string>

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

// The question before features near a place go to the GPS: "Export ", the
// non-zero counts of tracks (and routes), navigation routes and points, each
// as "1 track " or "2 tracks ", and "?".
std::string NearbyGpsQuestion(int tracks, int navigationRoutes, int points);

} // namespace tarnwick
