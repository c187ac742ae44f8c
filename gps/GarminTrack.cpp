/*
 * Turns the packets of one track download into a CGarminTrack and back. D300 sends one point per
 * packet. D301 and D302 send a D310 header packet (display flag, colour, name), then one packet
 * per point. Those points are filtered by KeepsPoint, and an altitude outside the range a record
 * can mean is replaced by the last kept one. Readers build the path in a local and assign members
 * only at the end, so a failed read leaves the track as it was. Writers append the header first
 * (not for D300), then the points resampled to the unit's limit.
 */
#include "gps/GarminTrack.h"

#include "foundation/XmlObject.h"
#include "gps/GPS.h"
#include "gps/GarminPacketBaseArray.h"
#include "gps/GarminPacketIds.h"
#include "gps/GarminRecordValues.h"
#include "gps/GarminWayPoint.h"

#include <cstdlib>

namespace garmin = tarnwick::garmin;

namespace {

// Altitudes a D301 or D302 record can mean; others keep the last kept point's.
constexpr int kLowestAltitude = -99;
constexpr int kHighestAltitude = 29994;
// Semicircles a point must have moved to be kept after a standstill.
constexpr int64_t kMovedSemicircles = 10;

// The reading rule of D301 and D302 points: the first point is kept; a later
// one when it is not earlier than the last kept one and either follows it
// within the standstill time or has moved.
bool KeepsPoint(const CGeoPath& path, const CGeoPoint& point)
{
    if (path.GetCount() == 0)
        return true;
    const CGeoPoint& last = path.GetPoints().back();
    // Worked case: with the last kept point at time t, a point at exactly t is kept (a difference
    // of 0 is under the standstill time) and one before t is dropped. One later than t plus
    // kStandstillDays is kept only when its latitude or longitude differs by 10 semicircles or
    // more.
    if (point.time < last.time)
        return false;
    // The differences are taken in 64 bits, so coordinates of opposite sign near the int limits
    // cannot overflow.
    return point.time - last.time < CGarminTrack::kStandstillDays ||
           std::llabs(int64_t{point.latitude} - last.latitude) >= kMovedSemicircles ||
           std::llabs(int64_t{point.longitude} - last.longitude) >= kMovedSemicircles;
}

} // namespace

// The CGarminObject part comes from a waypoint built from the same row, so the track takes the
// same fields a waypoint reads from it.
CGarminTrack::CGarminTrack(const CXmlObject& row)
{
    CGarminObject::operator=(CGarminWayPoint(row));
    CGeoPath path;
    path.ReadXml(row.FindCollection("Path"), CGarminWayPoint::RowGridKind(row));
    // Grid coordinates and kind read from the row are cleared, leaving latitude, longitude and the
    // rest, as for a waypoint's position.
    for (CGeoPoint& point : path.GetPoints())
        point.north = point.east = point.gridKind = 0;
    m_Path = CGeoPath();
    m_Path.Append(path);
}

void CGarminTrack::SetPoints(const CGeoPath& path)
{
    // Unlike the row constructor, which starts from a default-made path, the new path first takes
    // the given path's grid kind.
    m_Path = CGeoPath(path.GetGridKind());
    m_Path.Append(path);
}

// ---------------------------------------------------------------- readers

bool CGarminTrack::ReadD300(CGarminPacketBaseArray& packets)
{
    CGeoPath path;
    for (int i = 0; i < packets.GetSize(); ++i) {
        CGarminPacketBase& packet = packets.GetAt(i);
        packet.Rewind();
        // Each packet must hold the 13 bytes of a D300 point: 8 of position, 4 of time and 1
        // new-segment flag, which is not read. One short packet fails the whole read.
        if (packet.Remaining() < kD300Size)
            return false;
        CGeoPoint point = packet.ReadPosition();
        point.time = garmin::OleDateFromTime(packet.ReadUInt32());
        path.AddPointInKind(point);
    }
    // An empty packet array still succeeds, giving an empty path named ACTIVE LOG with a default
    // position.
    m_Name = "ACTIVE LOG";
    m_Path = std::move(path);
    m_Position = m_Path.GetCount() > 0 ? m_Path.GetPoints().front() : CGeoPoint();
    return true;
}

bool CGarminTrack::ReadD301(CGarminPacketBaseArray& packets)
{
    return ReadD301Points(packets, kD301Size);
}

bool CGarminTrack::ReadD302(CGarminPacketBaseArray& packets)
{
    return ReadD301Points(packets, kD302Size);
}

bool CGarminTrack::ReadD301Points(CGarminPacketBaseArray& packets, int pointSize)
{
    // With no header packet there is nothing to read, so, unlike D300, the read fails.
    if (packets.IsEmpty())
        return false;
    CGarminPacketBase& header = packets.GetAt(0);
    header.Rewind();
    if (header.Remaining() < kD310HeaderSize)
        return false;
    // Byte 0 is the displayed flag that WriteHeader sets to 1; it is not kept.
    header.Skip(1);
    const int colour = garmin::ColourIndex(header.ReadByte());
    const CStringX name = header.ReadString();

    CGeoPath path;
    int lastAltitude = 0;
    // Points start at packet 1. A D301 point is 21 bytes (position, time, altitude, depth,
    // new-segment byte) and D302 adds 4 of temperature. Only position, time and altitude are read.
    for (int i = 1; i < packets.GetSize(); ++i) {
        CGarminPacketBase& packet = packets.GetAt(i);
        packet.Rewind();
        if (packet.Remaining() < pointSize)
            return false;
        CGeoPoint point = packet.ReadPosition();
        point.time = garmin::OleDateFromTime(packet.ReadUInt32());
        const std::optional<int> altitude = garmin::Truncated(packet.ReadFloat());
        // Worked case: 30000, or a float Truncated gives no value for, takes lastAltitude.
        // lastAltitude starts at 0 and changes only when a point is kept, so a dropped point's
        // altitude never carries forward.
        const bool known = altitude && *altitude >= kLowestAltitude && *altitude <= kHighestAltitude;
        point.altitude = known ? *altitude : lastAltitude;
        if (!KeepsPoint(path, point))
            continue;
        lastAltitude = point.altitude;
        path.AddPointInKind(point);
    }
    m_Name = name;
    m_Colour = colour;
    m_Path = std::move(path);
    m_Position = m_Path.GetCount() > 0 ? m_Path.GetPoints().front() : CGeoPoint();
    return true;
}

// ---------------------------------------------------------------- writers

void CGarminTrack::WriteHeader(CGarminPacketBaseArray& packets, const CGPS& gps) const
{
    // The header must precede the points, since ReadD301Points takes packet 0 as the header.
    CGarminPacketBase& header = packets.AddNew(garmin::kPidTrackHeader);
    header.WriteByte(1); // displayed
    header.WriteByte(static_cast<uint8_t>(garmin::ColourIndex(m_Colour)));
    header.WriteString(m_Name, garmin::NameLimit(gps.MaxTrackName));
}

void CGarminTrack::WritePoints(CGarminPacketBaseArray& packets, const CGPS& gps, int pointSize) const
{
    // A unit that gives no limit takes the track as it is.
    const std::unique_ptr<CGeoPath> sent =
        gps.MaxTrackPoints >= 1 ? m_Path.Resample(gps.MaxTrackPoints) : std::make_unique<CGeoPath>(m_Path);
    for (const CGeoPoint& point : sent->GetPoints()) {
        CGarminPacketBase& packet = packets.AddNew(garmin::kPidTrackPoint);
        packet.WritePosition(point);
        packet.WriteUInt32(0); // no time
        // Byte counts match the readers: 8 position + 4 time + 1 flag = 13 for D300. Two more
        // floats give 21 for D301, and a third gives 25 for D302.
        if (pointSize >= kD301Size) {
            // A point at exactly 0 m is sent as unknown, the same as a point with no altitude.
            packet.WriteFloat(point.altitude != 0 ? static_cast<float>(point.altitude) : garmin::kUnknownFloat);
            packet.WriteFloat(0.0f); // depth
        }
        if (pointSize >= kD302Size)
            packet.WriteFloat(garmin::kUnknownFloat); // temperature
        packet.WriteByte(0);                          // no new segment
    }
}

// D300 has no header packet, so only points are appended.
void CGarminTrack::WriteD300(CGarminPacketBaseArray& packets, const CGPS& gps) const
{
    WritePoints(packets, gps, kD300Size);
}

void CGarminTrack::WriteD301(CGarminPacketBaseArray& packets, const CGPS& gps) const
{
    WriteHeader(packets, gps);
    WritePoints(packets, gps, kD301Size);
}

void CGarminTrack::WriteD302(CGarminPacketBaseArray& packets, const CGPS& gps) const
{
    WriteHeader(packets, gps);
    WritePoints(packets, gps, kD302Size);
}
