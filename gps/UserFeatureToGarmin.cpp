// User features as the Garmin objects a receiver takes.
#include "geodata/features/UserFeature.h"

#include "foundation/DatabaseObjectCollection.h"
#include "gps/GarminRoute.h"
#include "gps/GarminTrack.h"
#include "gps/GarminWayPoint.h"

void CUserFeature::ToGarminWayPoint(CGarminObject& object) const
{
    object.m_Name = m_shortName;
    object.m_Comment = m_description;
    object.m_Position = m_root;
    // The position is copied, then its north, east and grid kind are cleared.
    object.m_Position.north = object.m_Position.east = object.m_Position.gridKind = 0;
    object.m_bShowName = true;
    object.m_Symbol = static_cast<uint16_t>(m_symbol);
    // A colour outside 0 to 16 is sent as 0.
    object.m_Colour = m_gpsColor >= 0 && m_gpsColor <= 16 ? m_gpsColor : 0;
    object.m_Proximity = m_gpsProximity;
}

void CUserFeature::ToGarminTrack(CGarminTrack& track) const
{
    // The track takes the shared way-point fields, its name, comment, symbol and colour among
    // them, before its points.
    ToGarminWayPoint(track);
    track.SetPoints(m_path);
}

void CUserFeature::ToGarminRoute(CGarminRoute& route)
{
    ToGarminWayPoint(route);
    CDatabaseObjectCollection* children = GetChildren();
    // Each child becomes a way point, in the children's order. A child that is not a user feature
    // is skipped, so the route can have fewer points than the feature has children.
    for (int i = 0; i < children->GetCount(); ++i) {
        // GetAt loads a stored child; one that cannot be had is passed over.
        const auto* child = dynamic_cast<const CUserFeature*>(children->GetAt(i));
        if (!child)
            continue;
        auto point = std::make_unique<CGarminWayPoint>();
        child->ToGarminWayPoint(*point);
        route.m_WayPoints.Add(std::move(point));
    }
}
