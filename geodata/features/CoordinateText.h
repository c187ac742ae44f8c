// Positions typed as text: latitude and longitude with hemisphere letters,
// words or signs, in decimal degrees or degrees, minutes and seconds; full
// grid coordinates; short grid references completed around a map sheet or the
// current position; and single angles, among them the NMEA form of degrees
// followed directly by decimal minutes.
#pragma once

#include "geodata/geometry/GeoPoint.h"
#include "geodata/geometry/Geometry.h"

class CMemoryTable;

// Parses the two fields of the coordinate entry (first the easting or
// longitude, second the northing or latitude) as a position in the
// CoordinateSystem 1..7. Short references are completed around reference (a
// position on the system's grid, usually the map's centre) or around the
// centre of a sheet named in the text and found in the "Sheets" table (may be
// null). True with result set; false with result untouched.
bool ParseCoordinateString(const char* first, const char* second, CGeoPoint* result, int system,
                           CGeoPoint reference, const CMemoryTable* sheets);

// The centre of the first sheet whose "sSheet" equals the name ignoring case,
// from its "fX0", "fY0", "fX1", "fY1" bounds read as integers; (0, 0) when no
// sheet has that name.
CGroundPoint GetSheetCentre(const char* name, const CMemoryTable& sheets);

// Completes three-digit (hundreds of metres) or four-digit (tens of metres)
// values to the full grid coordinates nearest to the reference's grid
// position; larger values stay as they are.
void ExpandShortRef100(int* east, int* north, const CGeoPoint& reference);
void ExpandShortRef10(int* east, int* north, const CGeoPoint& reference);

namespace tarnwick {
// What ParseAngleText gives for a text that is no angle.
constexpr double kNoAngle = 999.0;
} // namespace tarnwick

// Degrees from "[sign or hemisphere letter]degrees [minutes [seconds]]";
// tarnwick::kNoAngle when the text is no angle.
double ParseAngleText(const char* text);
// The angle in semicircles (degrees x 2^31 / 180, truncated). A text that is no
// angle, or an angle beyond +-180 degrees, gives 0 and sets *valid false.
int AngleTextToSemicircles(const char* text, bool* valid = nullptr);
// The NMEA form: an optional hemisphere letter, then degrees directly followed
// by decimal minutes ("S4117.1234", "17445.12"); as AngleTextToSemicircles.
int ParseDDMMToSemicircles(const char* text, bool* valid = nullptr);
