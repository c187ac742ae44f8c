/*
 * Reads routes from packet sequences and writes them back in two layouts. D202 headers carry a
 * NUL-ended name and put a link packet between consecutive points. D201 headers carry a route
 * number and a 20-byte name, with the points following directly. Each public reader or writer
 * picks the layout and passes the CGarminWayPoint member that handles one point's record, so the
 * point format and the route layout vary separately. Reading builds the point list aside and
 * replaces the route's name, points and position only when every point parses.
 */
#include "gps/GarminRoute.h"

#include "foundation/XmlObject.h"
#include "foundation/XmlObjectCollection.h"
#include "gps/GPS.h"
#include "gps/GarminPacketBaseArray.h"
#include "gps/GarminPacketIds.h"
#include "gps/GarminRecordValues.h"
#include "gps/GarminWayPoint.h"

namespace garmin = tarnwick::garmin;

namespace {

void WriteLink(CGarminPacketBase& packet)
{
    // Every link written has this same content whatever the points, and its text is cut at
    // kLongestName.
    packet.WriteUInt16(3); // direct
    for (int i = 0; i < 3; ++i)
        packet.WriteUInt16(0x0000);
    for (int i = 0; i < 6; ++i)
        packet.WriteUInt16(0xFFFF);
    packet.WriteString("L-1", garmin::kLongestName);
}

} // namespace

CGarminRoute::CGarminRoute(const CXmlObject& row)
{
    // Base fields are copied from a waypoint built from the same row; points come only from a
    // NavigationPoints collection, and without one the route has none.
    CGarminObject::operator=(CGarminWayPoint(row));
    if (const CXmlObjectCollection* points = row.FindCollection("NavigationPoints"))
        for (int i = 0; i < points->GetCount(); ++i)
            m_WayPoints.Add(std::make_unique<CGarminWayPoint>(*points->GetAt(i)));
}

bool CGarminRoute::ContainsName(const char* name) const
{
    for (int i = 0; i < m_WayPoints.GetSize(); ++i)
        if (m_WayPoints.GetAt(i).m_Name.CompareNoCase(name) == 0)
            return true;
    return false;
}

bool CGarminRoute::ReadRoute(CGarminPacketBaseArray& packets, bool d202, PointReader read)
{
    if (packets.IsEmpty())
        return false;
    CGarminPacketBase& header = packets.GetAt(0);
    header.Rewind();
    CStringX name;
    if (d202) {
        name = header.ReadString();
    } else {
        // A header too short for the D201 layout is rejected before any field is read.
        if (header.Remaining() < kD201HeaderSize)
            return false;
        header.Skip(1);
        name = header.ReadFixedText(20);
    }
    CGarminObjectArray points;
    // D202 routes put a link between two points.
    for (int i = 1; i < packets.GetSize(); i += d202 ? 2 : 1) {
        auto point = std::make_unique<CGarminWayPoint>();
        // A point that fails to read returns false with the route's name, points and position
        // untouched.
        if (!((*point).*read)(packets.GetAt(i)))
            return false;
        points.Add(std::move(point));
    }
    m_Name = name;
    m_WayPoints = std::move(points);
    // The first point's position, or an all-zero point for a route with no points.
    m_Position = m_WayPoints.IsEmpty() ? CGeoPoint() : m_WayPoints.GetAt(0).m_Position;
    return true;
}

bool CGarminRoute::ReadD108Route(CGarminPacketBaseArray& packets)
{
    return ReadRoute(packets, true, &CGarminWayPoint::ReadD108);
}

bool CGarminRoute::ReadD109Route(CGarminPacketBaseArray& packets)
{
    return ReadRoute(packets, true, &CGarminWayPoint::ReadD109);
}

bool CGarminRoute::ReadD110Route(CGarminPacketBaseArray& packets)
{
    return ReadRoute(packets, true, &CGarminWayPoint::ReadD110);
}

bool CGarminRoute::ReadD103Route(CGarminPacketBaseArray& packets)
{
    return ReadRoute(packets, false, &CGarminWayPoint::ReadD103);
}

bool CGarminRoute::ReadD154Route(CGarminPacketBaseArray& packets)
{
    return ReadRoute(packets, false, &CGarminWayPoint::ReadD154);
}

void CGarminRoute::WriteD202(CGarminPacketBaseArray& packets, const CGPS& gps, PointWriter write) const
{
    // The name is cut at the unit's route-name limit through NameLimit, so a limit of 0 cuts at
    // 50.
    packets.AddNew(garmin::kPidRouteHeader).WriteString(m_Name, garmin::NameLimit(gps.MaxRouteName));
    bool first = true;
    for (int i = 0; i < m_WayPoints.GetSize(); ++i) {
        // Objects that are not waypoints are skipped, and first tracks the first point written, so
        // links fall only between written points: three points give point, link, point, link,
        // point.
        const auto* point = dynamic_cast<const CGarminWayPoint*>(&m_WayPoints.GetAt(i));
        if (!point)
            continue;
        if (!first)
            WriteLink(packets.AddNew(garmin::kPidRouteLink));
        first = false;
        (point->*write)(packets.AddNew(garmin::kPidRouteWaypoint), gps);
    }
}

void CGarminRoute::WriteD201(CGarminPacketBaseArray& packets, const CGPS& gps, int routeNumber,
                             PointWriter write) const
{
    CGarminPacketBase& header = packets.AddNew(garmin::kPidRouteHeader);
    // Only the route number's low 8 bits are sent.
    header.WriteByte(static_cast<uint8_t>(routeNumber));
    // Padded with blanks or cut to the 20 bytes the reader takes back.
    header.WriteFixedText(m_Name, 20);
    for (int i = 0; i < m_WayPoints.GetSize(); ++i)
        if (const auto* point = dynamic_cast<const CGarminWayPoint*>(&m_WayPoints.GetAt(i)))
            (point->*write)(packets.AddNew(garmin::kPidRouteWaypoint), gps);
}

void CGarminRoute::WriteD202D108(CGarminPacketBaseArray& packets, const CGPS& gps) const
{
    WriteD202(packets, gps, &CGarminWayPoint::WriteD108);
}

void CGarminRoute::WriteD202D109(CGarminPacketBaseArray& packets, const CGPS& gps) const
{
    WriteD202(packets, gps, &CGarminWayPoint::WriteD109);
}

void CGarminRoute::WriteD202D110(CGarminPacketBaseArray& packets, const CGPS& gps) const
{
    WriteD202(packets, gps, &CGarminWayPoint::WriteD110);
}

void CGarminRoute::WriteD201D103(CGarminPacketBaseArray& packets, const CGPS& gps, int routeNumber) const
{
    WriteD201(packets, gps, routeNumber, &CGarminWayPoint::WriteD103);
}

void CGarminRoute::WriteD201D154(CGarminPacketBaseArray& packets, const CGPS& gps, int routeNumber) const
{
    WriteD201(packets, gps, routeNumber, &CGarminWayPoint::WriteD154);
}
