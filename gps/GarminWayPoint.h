// CGarminWayPoint: a waypoint of a Garmin receiver, with the readers and
// writers of its records D103, D108, D109, D110 and D154.
#pragma once

#include "gps/GarminObject.h"

class CGarminPacketBase;
class CGPS;
class CXmlObject;

class CGarminWayPoint : public CGarminObject {
public:
    // The bytes each record holds before its texts (all of it for D103 and D154).
    static constexpr int kD103Size = 60;
    static constexpr int kD108FixedSize = 48;
    static constexpr int kD109FixedSize = 52;
    static constexpr int kD110FixedSize = 62;
    static constexpr int kD154Size = 126;

    CGarminWayPoint() = default;
    CGarminWayPoint(const CGarminWayPoint&) = default;
    CGarminWayPoint& operator=(const CGarminWayPoint&) = default;
    // From a feature-file row: "ShortName", "Description", "Symbol",
    // "GPSColor", "GPSProximity", "A" (into m_Altitude), the position from
    // the "Root" collection in the grid the row's "Grid" names.
    explicit CGarminWayPoint(const CXmlObject& row);
    // The grid kind of a feature-file row's positions: 0 (degrees) for
    // "WGS84", else the grid its "Grid" names.
    static int RowGridKind(const CXmlObject& row);

    // Each reads the packet's record from its first byte. False, with the
    // waypoint unchanged, when the packet is shorter than the record's fixed
    // part; bytes after the record are ignored, a text without its NUL ends
    // at the end of the data.
    bool ReadD103(CGarminPacketBase& packet);
    bool ReadD108(CGarminPacketBase& packet);
    bool ReadD109(CGarminPacketBase& packet);
    bool ReadD110(CGarminPacketBase& packet);
    bool ReadD154(CGarminPacketBase& packet);

    // Each appends the record to the packet's data; the caller sets the id.
    // Names are cut to the unit's MaxPointName (at most 50 characters).
    void WriteD103(CGarminPacketBase& packet, const CGPS& gps) const;
    void WriteD108(CGarminPacketBase& packet, const CGPS& gps) const;
    void WriteD109(CGarminPacketBase& packet, const CGPS& gps) const;
    void WriteD110(CGarminPacketBase& packet, const CGPS& gps) const;
    void WriteD154(CGarminPacketBase& packet, const CGPS& gps) const;

private:
    struct VariableLayout {
        int fixedSize;
        int colourOffset;
        uint8_t colourMask;
        // Altitudes at or above this are unknown (0).
        float unknownAltitude;
        bool roundAltitude; // else truncated toward zero
    };
    bool ReadVariableRecord(CGarminPacketBase& packet, const VariableLayout& layout);
    // Bytes 0..51 of D109 and D110, which differ in their attribute byte.
    void WriteD109Part(CGarminPacketBase& packet, uint8_t attributes) const;
    void WriteTexts(CGarminPacketBase& packet, const CGPS& gps) const;
    // The symbol written where a record cannot carry 0.
    uint16_t SymbolOrDot() const;
};
