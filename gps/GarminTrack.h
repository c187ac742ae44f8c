// CGarminTrack: a track of a Garmin receiver, its points and display
// colour, with the readers and writers of its packet sequences (D310
// header, D300, D301 or D302 points).
#pragma once

#include "geodata/geometry/GeoPath.h"
#include "gps/GarminObject.h"

class CGarminPacketBase;
class CGarminPacketBaseArray;
class CGPS;
class CXmlObject;

class CGarminTrack : public CGarminObject {
public:
    static constexpr int kD310HeaderSize = 2;
    static constexpr int kD300Size = 13;
    static constexpr int kD301Size = 21;
    static constexpr int kD302Size = 25;
    // A later point more than this after the last kept one (days) is kept
    // only when it moved.
    static constexpr double kStandstillDays = 0.010416666666666666;

    CGarminTrack() = default;
    // From a feature-file row: the track as a waypoint, with the points of its "Path" collection.
    explicit CGarminTrack(const CXmlObject& row);

    // Each reads the packets of one track. False, with the track unchanged,
    // when the header or any point cannot be read. D300 tracks have no
    // header and are named "ACTIVE LOG".
    bool ReadD300(CGarminPacketBaseArray& packets);
    bool ReadD301(CGarminPacketBaseArray& packets);
    bool ReadD302(CGarminPacketBaseArray& packets);

    // The path reduced to the unit's MaxTrackPoints (all of it when the unit
    // gives none), then the D310 header (not for D300) and one packet per point.
    void WriteD300(CGarminPacketBaseArray& packets, const CGPS& gps) const;
    void WriteD301(CGarminPacketBaseArray& packets, const CGPS& gps) const;
    void WriteD302(CGarminPacketBaseArray& packets, const CGPS& gps) const;

    void SetPoints(const CGeoPath& path);

    CGeoPath m_Path;

private:
    bool ReadD301Points(CGarminPacketBaseArray& packets, int pointSize);
    void WriteHeader(CGarminPacketBaseArray& packets, const CGPS& gps) const;
    void WritePoints(CGarminPacketBaseArray& packets, const CGPS& gps, int pointSize) const;
};
