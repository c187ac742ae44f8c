// CGarminObject: a waypoint, route or track as a Garmin receiver holds it,
// the form every transfer with a receiver produces or consumes.
#pragma once

#include "foundation/StringX.h"
#include "geodata/geometry/GeoPoint.h"

#include <cstdint>

class CGarminObject {
public:
    CGarminObject() = default;
    virtual ~CGarminObject();

    // Whether the object holds a point of that name (routes); false here.
    virtual bool ContainsName(const char* name) const;

    // The identifier on the unit: route and track name, waypoint ident.
    CStringX m_Name;
    // A waypoint's position; the first point's for routes and tracks. Grid
    // values stay 0.
    CGeoPoint m_Position;
    // Chooses the display option of D103 and D108 records.
    bool m_bShowName = true;
    // The Garmin symbol code.
    uint16_t m_Symbol = 0;
    // 0..16, an index into the Garmin colours.
    int m_Colour = 0;
    // Metres, 0..99999; 0 is none.
    int m_Proximity = 0;
    // Metres, carried only by D154 records; other records keep the altitude in m_Position.
    int m_Altitude = 0;
    CStringX m_Comment;

protected:
    CGarminObject(const CGarminObject&) = default;
    CGarminObject& operator=(const CGarminObject&) = default;
};
