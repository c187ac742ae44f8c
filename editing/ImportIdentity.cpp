#include "editing/ImportIdentity.h"

#include "editing/ImportHost.h"
#include "editing/WaypointValues.h"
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

// A navigation route's waypoints, in order (a stored route's are loaded as
// they are looked at); none where one cannot be had: a waypoint that cannot
// be had is a place the other may not share.
std::vector<const CUserFeature*> WaypointsOf(const CUserFeature& route)
{
    std::vector<const CUserFeature*> waypoints;
    CDatabaseObjectCollection* children = route.FindChildren();
    for (int index = 0; children && index < children->GetCount(); ++index) {
        const auto* waypoint = dynamic_cast<const CUserFeature*>(children->GetAt(index));
        if (!waypoint)
            return {};
        waypoints.push_back(waypoint);
    }
    return waypoints;
}

// The places a route or a track runs through, in order; a navigation route's
// are its waypoints'.
std::vector<CGeoPoint> PlacesOf(const CUserFeature& feature)
{
    if (feature.GetType() != uftNavigationRoute)
        return feature.PathRef().GetPoints();
    std::vector<CGeoPoint> places;
    for (const CUserFeature* waypoint : WaypointsOf(feature))
        places.push_back(waypoint->RootRef());
    return places;
}

// Whether each stored waypoint is the one the candidate's waypoint at its
// visit names: a nameless one names none but a nameless point there.
bool NamesEveryWaypoint(const CUserFeature& stored, const CUserFeature& candidate)
{
    const std::vector<const CUserFeature*> storedWaypoints = WaypointsOf(stored);
    const std::vector<const CUserFeature*> waypoints = WaypointsOf(candidate);
    if (storedWaypoints.size() != waypoints.size())
        return false;
    for (size_t index = 0; index < waypoints.size(); ++index) {
        const CUserFeature& point = *storedWaypoints[index];
        const CUserFeature& waypoint = *waypoints[index];
        if (!BearsName(point, waypoint, NameRule::RoutePoint) || !BringsNothingNew(point, waypoint))
            return false;
    }
    return true;
}

// A replacement takes a track's path whole: a height or a time the file
// leaves out is taken out of the stored point too.
bool HoldsEveryHeightAndTime(const CUserFeature& stored, const CUserFeature& candidate)
{
    const std::vector<CGeoPoint>& storedPoints = stored.PathRef().GetPoints();
    const std::vector<CGeoPoint>& points = candidate.PathRef().GetPoints();
    if (storedPoints.size() != points.size())
        return false;
    for (size_t index = 0; index < points.size(); ++index)
        if (storedPoints[index].altitude != points[index].altitude || storedPoints[index].time != points[index].time)
            return false;
    return true;
}

bool HoldsText(const CStringX& stored, const CStringX& given)
{
    return given.IsEmpty() || stored == given;
}

bool HoldsSetting(int32_t stored, int32_t given)
{
    return given == 0 || stored == given;
}

// The settings a replacement takes from the candidate where it gives them.
bool HoldsEverySetting(const CUserFeature& stored, const CUserFeature& candidate)
{
    return HoldsText(stored.GetGroup1(), candidate.GetGroup1()) && HoldsText(stored.GetGroup2(), candidate.GetGroup2()) &&
           HoldsText(stored.GetDescription(), candidate.GetDescription()) &&
           HoldsText(stored.GetLink(), candidate.GetLink()) &&
           HoldsSetting(stored.GetGpsProximity(), candidate.GetGpsProximity()) &&
           HoldsSetting(stored.GetSymbol(), candidate.GetSymbol()) &&
           HoldsSetting(stored.GetGpsColor(), candidate.GetGpsColor()) &&
           HoldsSetting(stored.GetTrackColor(), candidate.GetTrackColor()) &&
           HoldsSetting(stored.GetFontColor(), candidate.GetFontColor()) &&
           HoldsSetting(stored.GetFontSize(), candidate.GetFontSize());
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

bool HoldsEverythingItBrings(const CUserFeature& stored, const CUserFeature& candidate)
{
    if (candidate.GetType() == uftNavigationRoute)
        return NamesEveryWaypoint(stored, candidate);
    return HoldsEveryHeightAndTime(stored, candidate) && HoldsEverySetting(stored, candidate);
}

} // namespace tarnwick
