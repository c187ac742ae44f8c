#include "app/view/ImportIdentity.h"

#include "editing/ImportHost.h"
#include "foundation/CaseFold.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"

#include <vector>

namespace tarnwick {

namespace {

// A stored name longer than this is taken to be a description of the point
// that a receiver's short name stands for.
constexpr size_t kLongNameLength = 10;

// The places a route or a track runs through, in order; a navigation route's
// are its waypoints' (a stored route's are loaded as they are looked at).
std::vector<CGeoPoint> PlacesOf(const CUserFeature& feature)
{
    std::vector<CGeoPoint> places;
    if (feature.GetType() != uftNavigationRoute)
        return feature.PathRef().GetPoints();
    CDatabaseObjectCollection* waypoints = feature.FindChildren();
    for (int index = 0; waypoints && index < waypoints->GetCount(); ++index) {
        const auto* waypoint = dynamic_cast<const CUserFeature*>(waypoints->GetAt(index));
        // A waypoint that cannot be had is a place the other may not share.
        if (!waypoint)
            return {};
        places.push_back(waypoint->RootRef());
    }
    return places;
}

} // namespace

CStringX OwnShortName(const CUserFeature& candidate)
{
    return candidate.IsShortNameMade() ? CStringX() : candidate.GetShortName();
}

CStringX KnownName(const CUserFeature& candidate)
{
    return candidate.GetName().IsEmpty() ? candidate.GetShortName() : candidate.GetName();
}

bool BearsName(const CUserFeature& stored, const CUserFeature& candidate, NameRule rule)
{
    const CStringX shortName = OwnShortName(candidate);
    const CStringX name = KnownName(candidate);
    const CStringX storedShortName = stored.GetShortName();
    const CStringX storedName = stored.GetName();
    if (shortName.IsEmpty() && name.IsEmpty())
        return storedShortName.IsEmpty() && storedName.IsEmpty();
    if (!shortName.IsEmpty() && !storedShortName.IsEmpty())
        return EqualsNoCase(storedShortName, shortName);
    // A route or a track of a short name of its own is not one without; a
    // short name a reader made is no name of its own, and the names decide.
    if (rule == NameRule::Route && !candidate.IsShortNameMade())
        return shortName.IsEmpty() && storedShortName.IsEmpty() && EqualsNoCase(storedName, name);
    if (EqualsNoCase(storedName, name))
        return true;
    if (!EqualsNoCase(storedShortName, name))
        return false;
    return rule == NameRule::RoutePoint || storedName.size() > kLongNameLength;
}

bool RunsThroughSamePlaces(const CUserFeature& stored, const CUserFeature& candidate)
{
    const std::vector<CGeoPoint> storedPlaces = PlacesOf(stored);
    const std::vector<CGeoPoint> places = PlacesOf(candidate);
    if (storedPlaces.size() != places.size())
        return false;
    for (size_t index = 0; index < places.size(); ++index)
        if (!IsSamePlace(storedPlaces[index], places[index]))
            return false;
    return true;
}

} // namespace tarnwick
