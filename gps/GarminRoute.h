// CGarminRoute: a route of a Garmin receiver, its waypoints in route order,
// with the readers and writers of its packet sequences (D201 or D202
// headers, waypoint records, D210 links).
#pragma once

#include "gps/GarminObject.h"
#include "gps/GarminObjectArray.h"

class CGarminPacketBase;
class CGarminPacketBaseArray;
class CGarminWayPoint;
class CGPS;
class CXmlObject;

class CGarminRoute : public CGarminObject {
public:
    static constexpr int kD201HeaderSize = 21;

    CGarminRoute() = default;
    // From a feature-file row: the route as a waypoint, then one waypoint per
    // row of its "NavigationPoints" collection.
    explicit CGarminRoute(const CXmlObject& row);

    // True when one of the waypoints has the name (ignoring case).
    bool ContainsName(const char* name) const override;

    // Each reads the packets of one route, header first. False, with the
    // route unchanged, when the header or any point cannot be read.
    bool ReadD108Route(CGarminPacketBaseArray& packets);
    bool ReadD109Route(CGarminPacketBaseArray& packets);
    bool ReadD110Route(CGarminPacketBaseArray& packets);
    bool ReadD103Route(CGarminPacketBaseArray& packets);
    bool ReadD154Route(CGarminPacketBaseArray& packets);

    // D202 header, then each waypoint's record with a link after every one but the last.
    void WriteD202D108(CGarminPacketBaseArray& packets, const CGPS& gps) const;
    void WriteD202D109(CGarminPacketBaseArray& packets, const CGPS& gps) const;
    void WriteD202D110(CGarminPacketBaseArray& packets, const CGPS& gps) const;
    // D201 header with the route's number among the routes of one upload
    // (from 0), then the waypoint records.
    void WriteD201D103(CGarminPacketBaseArray& packets, const CGPS& gps, int routeNumber) const;
    void WriteD201D154(CGarminPacketBaseArray& packets, const CGPS& gps, int routeNumber) const;

    CGarminObjectArray m_WayPoints;

private:
    using PointReader = bool (CGarminWayPoint::*)(CGarminPacketBase&);
    using PointWriter = void (CGarminWayPoint::*)(CGarminPacketBase&, const CGPS&) const;
    bool ReadRoute(CGarminPacketBaseArray& packets, bool d202, PointReader read);
    void WriteD202(CGarminPacketBaseArray& packets, const CGPS& gps, PointWriter write) const;
    void WriteD201(CGarminPacketBaseArray& packets, const CGPS& gps, int routeNumber, PointWriter write) const;
};
