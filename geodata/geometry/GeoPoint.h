// CGeoPoint: the one position type of the program. Latitude and longitude on
// NZGD2000 in semicircles are the master position; grid coordinates of one
// grid kind are cached beside them so that a track drawn on a series converts
// each point once. The point also carries an altitude and a time.
#pragma once

#include "foundation/StringX.h"
#include "geodata/geometry/Geometry.h"

#include <cstdint>
#include <limits>
#include <memory>

class CQuillonOptions;
class CXmlObject;
class CXmlObjectCollection;

class CGeoPoint {
public:
    CGeoPoint() = default;
    // Semicircles; no grid coordinates cached.
    CGeoPoint(int latitude, int longitude, int altitude, double time)
        : altitude(altitude), time(time), longitude(longitude), latitude(latitude)
    {
    }

    // Makes north and east valid for the grid kind (0 clears them); false, with
    // the point unchanged, when the position lies outside that grid.
    bool EnsureGrid(int kind);
    // Sets the position from grid coordinates. Altitude and time are always
    // stored; coordinates outside the grid's validity box give false and leave
    // the position as it was.
    bool SetFromGrid(int east, int north, int altitude, double time, int kind);
    // The grid midpoint of two points of the same grid kind.
    bool SetMidpoint(const CGeoPoint& a, const CGeoPoint& b);

    // Square of the straight-line distance through a sphere of radius 6378135 m.
    double SquaredChordTo(const CGeoPoint& other) const;
    double DistanceTo(const CGeoPoint& other) const;
    int64_t SquaredGridDistance(const CGeoPoint& other) const;
    // The largest int64 when this point holds no grid coordinates.
    int64_t SquaredGridDistanceChecked(const CGeoPoint& other) const;
    // Radians from grid east, counter-clockwise, -pi..pi; equal positions give +pi/2.
    double BearingTo(int north, int east) const;

    // "NZTM E1600000 N5461243"; empty without grid coordinates.
    CStringX FormatGridRef() const;
    // Texts in the notation of the options' "LatLonFormat" (0 degrees and
    // decimal minutes, 1 decimal degrees).
    // "NZGD2000 E174°15.000' S41°30.000'": datum, longitude, latitude.
    CStringX FormatCoordinates(const CQuillonOptions& options) const;
    void FormatLatLonFields(bool toNZGD49, CStringX& longitudeText, CStringX& latitudeText,
                            const CQuillonOptions& options) const;
    // First the easting or longitude, second the northing or latitude, in the
    // notation of a CoordinateSystem 1..7; other systems leave both unchanged.
    void FormatByKind(int system, CStringX& first, CStringX& second, const CQuillonOptions& options);
    // The same with the "LatLonFormat" number itself.
    CStringX FormatCoordinates(int latLonFormat) const;
    void FormatLatLonFields(bool toNZGD49, CStringX& longitudeText, CStringX& latitudeText, int latLonFormat) const;
    void FormatByKind(int system, CStringX& first, CStringX& second, int latLonFormat);

    // Feature-file rows: a collection of "Point" rows with the columns "E",
    // "N", "A", "T", "LA", "LO"; cells only for non-zero values, never "E" and
    // "N"; "LA" and "LO" in degrees with nine decimals.
    std::unique_ptr<CXmlObjectCollection> WriteXml() const;
    static void AddXmlColumns(CXmlObjectCollection& collection);
    void WriteXmlRow(CXmlObject& row) const;
    // An OLE date into the row's "T" cell (nothing for 0) with 15 significant
    // digits, which keep it to the microsecond; 9 would round it to 8.6 s.
    static void SetXmlTime(CXmlObject& row, double time);
    // With a file grid kind the point comes from "E" and "N", otherwise from
    // "LA" and "LO" (degrees; values outside the globe give 0). False, with
    // the position 0, when the row's coordinates are no place: off the grid,
    // off the globe or not a number.
    bool ReadXml(const CXmlObject& row, int fileGridKind);
    // Whether the row holds a coordinate at all ("E", "N", "LA" or "LO"): the
    // writer leaves out a coordinate of 0.
    static bool HasCoordinateCells(const CXmlObject& row);
    void ReadXmlFromCollection(const CXmlObjectCollection* collection, int fileGridKind);

    bool SameGridPosition(const CGeoPoint& other) const { return north == other.north && east == other.east; }

    int32_t north = 0;     // grid northing, valid only for gridKind
    int32_t east = 0;      // grid easting, valid only for gridKind
    int32_t altitude = 0;  // metres; 0 when missing
    double time = 0;       // OLE date; 0 when none
    int32_t longitude = 0; // semicircles, NZGD2000, east positive
    int32_t latitude = 0;  // semicircles, NZGD2000, north positive
    int32_t gridKind = 0;  // 0 none, 1 NZMG, 2 NZTM, 3 UTM4, 4 CITM
};

static_assert(sizeof(CGeoPoint) == 40, "the point is a 40-byte record");

// Whether the point lies where a CoordinateSystem can be offered for it.
bool IsInSystemArea(const CGeoPoint& point, int system);

namespace tarnwick {

constexpr int64_t kNoGridDistance = std::numeric_limits<int64_t>::max();

// Longitude and latitude texts for one notation: "E174°15.000'" style for
// format 0, "E174.25000°" for format 1. The degree sign is UTF-8.
CStringX FormatDegreesMinutes(double absoluteDegrees, const char* separator, const char* minuteSuffix);

} // namespace tarnwick
