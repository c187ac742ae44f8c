// What the search dialogs ask of the map view: where the map's centre is, in
// which grid, and to go to a place or make a point there. The map view answers
// for itself; tests answer with a fake map.
#pragma once

#include "foundation/StringX.h"
#include "geodata/geometry/GeoPoint.h"

namespace tarnwick {

class ISearchMapView {
public:
    virtual ~ISearchMapView() = default;

    // The centre of the map on screen, holding its grid coordinates in the
    // current series' grid (whose kind it carries).
    virtual CGeoPoint GetSearchCentre() = 0;
    // Centres the map on the place and marks it; refuses, with its own
    // message, a place outside the current series.
    virtual void GoToPosition(int north, int east, bool force) = 0;
    // Makes a point feature named after the place.
    virtual void CreateFeatureFromSearchResult(const CStringX& name, const CStringX& description, int north,
                                               int east) = 0;
    // A point made now could be stored: the user-feature database is open.
    virtual bool CanStoreFeatures() = 0;
};

} // namespace tarnwick
