/*
 * Converts waypoints between feature-file rows, this object's fields and the byte layouts of five
 * Garmin waypoint records. Each reader rewinds the packet, checks the fixed size before setting
 * any field, then reads at fixed offsets. D108, D109 and D110 share one reader driven by a
 * VariableLayout. The writers append the same layouts: D109 and D110 share their first 52 bytes
 * through WriteD109Part, and D108 to D110 end with WriteTexts. Fields a record lacks are left as
 * they were on read, and written as zeros, empty texts or unknown values.
 */
#include "gps/GarminWayPoint.h"

#include "foundation/XmlObject.h"
#include "geodata/coords/Projections.h"
#include "gps/GPS.h"
#include "gps/GarminPacketBase.h"
#include "gps/GarminRecordValues.h"

#include <algorithm>
#include <limits>

namespace garmin = tarnwick::garmin;

namespace {

constexpr uint16_t kDotSymbol = 18;
// Float altitudes of D110 records at or above this are unknown.
constexpr float kD110HighestAltitude = 29995.0f;

// These are the 18 subclass bytes between the symbol, which ends at 6, and the position at 24:
// three zero words, then six 0xFFFF words.
void WriteSubclass(CGarminPacketBase& packet)
{
    for (int i = 0; i < 3; ++i)
        packet.WriteUInt16(0x0000);
    for (int i = 0; i < 6; ++i)
        packet.WriteUInt16(0xFFFF);
}

uint8_t DisplayOption(bool showName)
{
    return showName ? 0 : 2;
}

} // namespace

// Examples: "WGS84" gives 0. A name whose system lies in csNZMG..csCITM inclusive gives that
// system. Any other result gives 0.
int CGarminWayPoint::RowGridKind(const CXmlObject& row)
{
    const CStringX grid = row.GetString("Grid");
    if (grid == "WGS84")
        return 0;
    const int system = CoordinateSystemFromName(grid.c_str());
    return system >= csNZMG && system <= csCITM ? system : 0;
}

CGarminWayPoint::CGarminWayPoint(const CXmlObject& row)
{
    m_Name = row.GetString("ShortName");
    m_Comment = row.GetString("Description");
    m_Symbol = static_cast<uint16_t>(row.GetString("Symbol").ToInt());
    m_Colour = garmin::ColourIndex(row.GetString("GPSColor").ToInt());
    m_Proximity = row.GetString("GPSProximity").ToInt();
    m_Altitude = row.GetString("A").ToInt();
    m_Position.ReadXmlFromCollection(row.FindCollection("Root"), RowGridKind(row));
    // The position is kept only in latitude and longitude; the grid coordinates and kind read from
    // the row are cleared.
    m_Position.north = m_Position.east = m_Position.gridKind = 0;
}

uint16_t CGarminWayPoint::SymbolOrDot() const
{
    // Worked case: symbol 0 is written as 18; any other symbol is written as it is.
    return m_Symbol == 0 ? kDotSymbol : m_Symbol;
}

// ---------------------------------------------------------------- readers

bool CGarminWayPoint::ReadD103(CGarminPacketBase& packet)
{
    packet.Rewind();
    // The 60 bytes are name 6, position 8, 4 unused, a 40-byte comment that is skipped, symbol 1
    // and display 1. Colour, comment, proximity and altitude keep their values.
    if (packet.Remaining() < kD103Size)
        return false;
    m_Name = packet.ReadFixedText(6);
    m_Position = packet.ReadPosition();
    packet.Skip(4 + 40);
    m_Symbol = packet.ReadByte();
    packet.Skip(1);
    return true;
}

bool CGarminWayPoint::ReadD108(CGarminPacketBase& packet)
{
    return ReadVariableRecord(packet, {kD108FixedSize, 1, 0xFF, 1.0e24f, false});
}

bool CGarminWayPoint::ReadD109(CGarminPacketBase& packet)
{
    // Bits 5 and 6 of the colour byte hold the display option.
    return ReadVariableRecord(packet, {kD109FixedSize, 2, 0x1F, 1.0e24f, true});
}

bool CGarminWayPoint::ReadD110(CGarminPacketBase& packet)
{
    // Colour 31 is the unit's default: read as 0, like every value above 16.
    return ReadVariableRecord(packet, {kD110FixedSize, 2, 0x1F, kD110HighestAltitude, false});
}

// The layout D108, D109 and D110 share: colour, symbol at 4, position at 24,
// altitude at 32, proximity at 40, the texts after the fixed part.
bool CGarminWayPoint::ReadVariableRecord(CGarminPacketBase& packet, const VariableLayout& layout)
{
    packet.Rewind();
    // A short packet fails before any field changes.
    if (packet.Remaining() < layout.fixedSize)
        return false;
    // Traced for D109: skip 2, colour byte 2, skip 1, symbol at 4, skip 18 to the position at 24,
    // altitude at 32, depth at 36 skipped, proximity at 40. That reads 44 bytes, then fixedSize −
    // 44 is skipped (4 for D108, 8 for D109, 18 for D110) to reach the texts.
    packet.Skip(layout.colourOffset);
    // The mask drops bits that are not colour: with 0x1F, byte 0x65 gives 5 before ColourIndex.
    // D108's 0xFF keeps the whole byte.
    m_Colour = garmin::ColourIndex(packet.ReadByte() & layout.colourMask);
    packet.Skip(4 - layout.colourOffset - 1);
    m_Symbol = packet.ReadUInt16();
    packet.Skip(18);
    m_Position = packet.ReadPosition();
    const float altitude = packet.ReadFloat();
    const std::optional<int> metres = layout.roundAltitude ? garmin::Rounded(altitude) : garmin::Truncated(altitude);
    // Worked case: a D110 float of 30000 is at or above 29995 and gives 0, while 123.7 truncates
    // to 123; D109 uses Rounded instead. A NaN fails the comparison and gives 0, as does a value
    // the converter gives none for.
    m_Position.altitude = altitude < layout.unknownAltitude ? metres.value_or(0) : 0;
    packet.Skip(4);
    m_Proximity = garmin::ProximityFromFloat(packet.ReadFloat());
    packet.Skip(layout.fixedSize - 44);
    m_Name = packet.ReadString();
    m_Comment = packet.ReadString();
    return true;
}

bool CGarminWayPoint::ReadD154(CGarminPacketBase& packet)
{
    packet.Rewind();
    // The 126 bytes are name 6, position 8, 4 unused, comment 40, proximity 4, 56 of facility,
    // city and state skipped, altitude 2, 4 skipped and symbol 2.
    if (packet.Remaining() < kD154Size)
        return false;
    m_Name = packet.ReadFixedText(6);
    m_Position = packet.ReadPosition();
    packet.Skip(4);
    m_Comment = packet.ReadFixedText(40);
    m_Proximity = garmin::ProximityFromFloat(packet.ReadFloat());
    packet.Skip(30 + 24 + 2);
    // Unlike the variable records, this altitude goes into m_Altitude, read as signed, so 0xFFFB
    // becomes −5.
    m_Altitude = static_cast<int16_t>(packet.ReadUInt16());
    packet.Skip(2 + 1 + 1);
    m_Symbol = packet.ReadUInt16();
    return true;
}

// ---------------------------------------------------------------- writers

void CGarminWayPoint::WriteD103(CGarminPacketBase& packet, const CGPS&) const
{
    packet.WriteFixedText(m_Name, 6);
    packet.WritePosition(m_Position);
    packet.WriteUInt32(0);
    packet.WriteFixedText(CStringX(), 40); // the comment is not sent
    // Only the symbol's low byte fits: 300 (0x12C) is sent as 0x2C, 44.
    packet.WriteByte(static_cast<uint8_t>(SymbolOrDot() & 0xFF));
    packet.WriteByte(DisplayOption(m_bShowName));
}

void CGarminWayPoint::WriteD108(CGarminPacketBase& packet, const CGPS& gps) const
{
    // Bytes 0..47, kD108FixedSize, follow ReadVariableRecord's offsets: class, colour at 1,
    // display, attributes, symbol at 4, subclass, position at 24, altitude, depth, proximity at
    // 40, then two 2-byte texts.
    packet.WriteByte(0); // user waypoint
    packet.WriteByte(static_cast<uint8_t>(garmin::ColourIndex(m_Colour)));
    packet.WriteByte(DisplayOption(m_bShowName));
    packet.WriteByte(0x60);
    packet.WriteUInt16(SymbolOrDot());
    WriteSubclass(packet);
    packet.WritePosition(m_Position);
    packet.WriteFloat(static_cast<float>(m_Position.altitude));
    packet.WriteFloat(0.0f);
    packet.WriteFloat(static_cast<float>(m_Proximity));
    packet.WriteFixedText(CStringX(), 2);
    packet.WriteFixedText(CStringX(), 2);
    WriteTexts(packet, gps);
}

// Writes 52 bytes, kD109FixedSize: data type, class, colour at 2 (where ReadD109 reads it),
// attributes, symbol at 4, subclass, position at 24, altitude, depth, proximity at 40, two 2-byte
// texts and the link time at 48.
void CGarminWayPoint::WriteD109Part(CGarminPacketBase& packet, uint8_t attributes) const
{
    packet.WriteByte(1); // data type
    packet.WriteByte(0); // user waypoint
    packet.WriteByte(static_cast<uint8_t>(garmin::ColourIndex(m_Colour))); // display bits 0: symbol and name
    packet.WriteByte(attributes);
    packet.WriteUInt16(m_Symbol);
    WriteSubclass(packet);
    packet.WritePosition(m_Position);
    packet.WriteFloat(static_cast<float>(m_Position.altitude));
    packet.WriteFloat(0.0f);
    packet.WriteFloat(static_cast<float>(m_Proximity));
    packet.WriteFixedText(CStringX(), 2);
    packet.WriteFixedText(CStringX(), 2);
    packet.WriteUInt32(0xFFFFFFFF); // outbound link time
}

void CGarminWayPoint::WriteD109(CGarminPacketBase& packet, const CGPS& gps) const
{
    WriteD109Part(packet, 0x70);
    WriteTexts(packet, gps);
}

void CGarminWayPoint::WriteD110(CGarminPacketBase& packet, const CGPS& gps) const
{
    // Temperature, time and category add 10 bytes, giving the 62 of kD110FixedSize before the
    // texts.
    WriteD109Part(packet, 0x80);
    packet.WriteFloat(garmin::kUnknownFloat); // temperature
    packet.WriteUInt32(0xFFFFFFFF);           // time
    packet.WriteUInt16(0);                    // category
    WriteTexts(packet, gps);
}

void CGarminWayPoint::WriteD154(CGarminPacketBase& packet, const CGPS&) const
{
    packet.WriteFixedText(m_Name, 6);
    packet.WritePosition(m_Position);
    packet.WriteUInt32(0);
    packet.WriteFixedText(m_Comment, 40);
    packet.WriteFloat(static_cast<float>(m_Proximity));
    packet.WriteFixedText(CStringX(), 30 + 24 + 2); // facility, city, state
    // The field holds 16 signed bits: 40000 is sent as 32767 and −40000 as −32768. −5 goes out as
    // 0xFFFB, which ReadD154 reads back as −5.
    const int altitude = std::clamp(m_Altitude, int{std::numeric_limits<int16_t>::min()},
                                    int{std::numeric_limits<int16_t>::max()});
    packet.WriteUInt16(static_cast<uint16_t>(static_cast<int16_t>(altitude)));
    packet.WriteFixedText(CStringX(), 2); // country code
    packet.WriteByte(0);
    packet.WriteByte(4); // user waypoint
    packet.WriteUInt16(SymbolOrDot());
}

// Identifier and comment, then empty facility, city, address and cross road.
void CGarminWayPoint::WriteTexts(CGarminPacketBase& packet, const CGPS& gps) const
{
    packet.WriteString(m_Name, garmin::NameLimit(gps.MaxPointName));
    packet.WriteString(m_Comment, garmin::kCommentLength);
    for (int i = 0; i < 4; ++i)
        packet.WriteByte(0);
}
