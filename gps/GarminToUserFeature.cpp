/*
 * Turns a downloaded Garmin route, waypoint or track into a user feature. Each starts from
 * NewFeature, which sets the type, names, font and a line colour taken from the options; routes
 * and tracks then add the options' line and flight settings. Positions go in with north, east and
 * grid kind zeroed, and the caller's grid kind is set on the feature last.
 */
#include "gps/GarminToUserFeature.h"

#include "foundation/QuillonOptions.h"
#include "geodata/features/UserFeature.h"
#include "gps/GarminRoute.h"
#include "gps/GarminTrack.h"

namespace tarnwick {
namespace {

// Name, short name and the font of every downloaded feature.
std::unique_ptr<CUserFeature> NewFeature(int type, const CGarminObject& object, const CQuillonOptions& options,
                                         int32_t lineColour)
{
    auto feature = std::make_unique<CUserFeature>();
    feature->SetType(type);
    feature->SetName(object.m_Name);
    // The short name is the full name as well; nothing here shortens it.
    feature->SetShortName(object.m_Name);
    feature->SetFontColor(options.FeatureFontColor);
    feature->SetTrackColor(lineColour);
    feature->SetFontSize(options.FeatureFontHeight);
    // Layout 0 by default; NavigationRouteFromGarmin sets 5 over it.
    feature->SetLayout(0);
    return feature;
}

void SetLineSettings(CUserFeature& feature, const CQuillonOptions& options)
{
    feature.SetLineStyle(options.LineStyle);
    feature.SetFlyClearance(options.FlyClearance);
    feature.SetFlyPitchAngle(options.FlyPitchAngle);
    feature.SetFlySpeed(options.FlySpeed);
}

CGeoPoint PlainPosition(const CGeoPoint& position)
{
    CGeoPoint point = position;
    // Only these three fields are cleared; the rest of the point stays as the unit gave it.
    point.north = point.east = point.gridKind = 0;
    return point;
}

} // namespace

std::unique_ptr<CUserFeature> NavigationRouteFromGarmin(const CGarminRoute& route, const CQuillonOptions& options,
                                                        int gridKind)
{
    auto feature = NewFeature(uftNavigationRoute, route, options, options.RouteColor);
    feature->SetLayout(5);
    SetLineSettings(*feature, options);
    feature->SetGpsColor(route.m_Colour);
    // With no waypoints the root stays as a new feature has it, and the loop below adds no
    // children.
    if (!route.m_WayPoints.IsEmpty())
        feature->SetRoot(PlainPosition(route.m_WayPoints.GetAt(0).m_Position));
    for (int i = 0; i < route.m_WayPoints.GetSize(); ++i) {
        const CGarminObject& waypoint = route.m_WayPoints.GetAt(i);
        // Each waypoint becomes a place child in the point colour, its name hidden, so a route of
        // n waypoints gets n children in route order.
        auto point = NewFeature(uftPlace, waypoint, options, options.PointColor);
        point->SetRoot(PlainPosition(waypoint.m_Position));
        point->SetSymbol(waypoint.m_Symbol);
        point->SetDontShowName(true);
        // The unique_ptr gives up the point here; the route feature holds only the raw pointer.
        feature->AddChild(point.release());
    }
    feature->SetGridKind(gridKind);
    return feature;
}

std::unique_ptr<CUserFeature> PlaceFromGarmin(const CGarminObject& waypoint, const CQuillonOptions& options,
                                              int gridKind)
{
    auto feature = NewFeature(uftPlace, waypoint, options, options.PointColor);
    feature->SetRoot(PlainPosition(waypoint.m_Position));
    feature->SetSymbol(waypoint.m_Symbol);
    feature->SetGpsColor(waypoint.m_Colour);
    feature->SetGpsProximity(waypoint.m_Proximity);
    feature->SetDescription(waypoint.m_Comment);
    feature->SetGridKind(gridKind);
    return feature;
}

std::unique_ptr<CUserFeature> TrackFromGarmin(const CGarminTrack& track, const CQuillonOptions& options, int gridKind)
{
    auto feature = NewFeature(uftRoute, track, options, options.TrackColor);
    SetLineSettings(*feature, options);
    feature->SetGpsColor(track.m_Colour);
    feature->SetRoot(PlainPosition(track.m_Position));
    // Track points, unlike the root, go in unchanged, each copied and added in the caller's grid
    // kind.
    CGeoPath path(gridKind);
    for (CGeoPoint point : track.m_Path.GetPoints())
        path.AddPointInKind(point);
    feature->SetPath(path);
    feature->SetGridKind(gridKind);
    return feature;
}

} // namespace tarnwick
