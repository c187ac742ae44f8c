// Coordinate systems of the program and every conversion between them: the
// New Zealand Map Grid on NZGD49, the transverse Mercator grids (NZTM, UTM
// zone 4, Chatham Islands) on GRS80, and the NZGD49/NZGD2000 datum change.
// All functions are pure and may run on any thread.
#pragma once

#include <cstdint>
#include <string>

enum CoordinateSystem : int {
    csNone = 0,
    csNZMG = 1,     // grid, NZGD49 datum
    csNZTM = 2,     // grid, NZGD2000 datum
    csUTM4 = 3,     // grid, UTM zone 4 (Cook Islands)
    csCITM = 4,     // grid, Chatham Islands
    csNZGD49 = 5,   // latitude/longitude notations
    csNZGD2000 = 6,
    csWGS84 = 7,
};

// ---- Names and areas ----

// Index of the name ("None", "NZMG", "NZTM", "UTM4", "CITM", "NZGD49",
// "NZGD2000", "WGS84"), case-sensitive; 0 when not found.
int CoordinateSystemFromName(const char* name);
// -49 <= latitude <= -33 and 164 <= longitude <= 179.
bool IsInNewZealandBox(double latitude, double longitude);
// The validity box of grid kind 1..3; true for kind 4 (unbounded); false otherwise.
bool IsInGridExtent(int easting, int northing, int kind);
// The rectangle a map of the grid kind may cover; outputs unchanged for other kinds.
void GetSystemExtent(int* minEast, int* maxNorth, int* maxEast, int* minNorth, int kind);
// |a - b| without overflow.
inline int64_t AbsDifference64(int a, int b)
{
    const int64_t d = int64_t(a) - int64_t(b);
    return d < 0 ? -d : d;
}
// Three-way comparison of two angles in semicircles taking the shorter way
// round. Inline: bounds of long paths compare every point four times.
inline int CompareSemicircles(int a, int b)
{
    if ((a >= 0) == (b >= 0))
        return a - b; // same sign: cannot overflow
    if (AbsDifference64(a, b) < (int64_t(1) << 31))
        return a >= 0 ? 1 : -1;
    return a <= 0 ? 1 : -1;
}

// ---- Datum changes (degrees) ----

// By the shift grid; false, with the input copied to the outputs, where it cannot answer.
bool NZGD49ToNZGD2000(double lat, double lon, double* lat2000, double* lon2000);
bool NZGD2000ToNZGD49(double lat, double lon, double* lat49, double* lon49);
// By the polynomial, anywhere.
void NZGD49ToNZGD2000Approx(double lat, double lon, double* lat2000, double* lon2000);
void NZGD2000ToNZGD49Approx(double lat, double lon, double* lat49, double* lon49);

// ---- Projections on degrees ----

bool NZGD49ToNZMG(double* east, double* north, double lon, double lat);
void NZMGToNZGD49(double east, double north, double* lon, double* lat);
bool LatLonToNZMG(double* east, double* north, double lon, double lat);
void NZMGToLatLon(double east, double north, double* lon, double* lat);
void LatLonToNZTM(double lon, double lat, int* east, int* north);
bool NZTMToLatLon(int east, int north, double* lon, double* lat);
bool LatLonToCITM(double lon, double lat, int* east, int* north);
bool CITMToLatLon(int east, int north, double* lon, double* lat);
void TransverseMercatorForward(double lat, double lon, int* east, int* north, double centralMeridianRadians,
                               int falseEasting, int falseNorthing, double scale);
void TransverseMercatorInverse(int east, int north, double* lat, double* lon, double centralMeridianRadians,
                               int falseEasting, int falseNorthing, double scale);
void NZTMToNZMG(int east, int north, int* nzmgEast, int* nzmgNorth);
void NZMGToNZTM(int east, int north, int* nztmEast, int* nztmNorth);

// ---- Semicircle forms (180 / 2^31 degrees), as points store them ----
// A failed check returns false and leaves the outputs untouched.

bool SemicirclesToNZMG(int* east, int* north, int lonSemicircles, int latSemicircles);
bool SemicirclesToNZTM(int* east, int* north, int lonSemicircles, int latSemicircles);
bool SemicirclesToUTM4(int latSemicircles, int lonSemicircles, int* east, int* north);
bool SemicirclesToCITM(int latSemicircles, int lonSemicircles, int* east, int* north);
bool NZMGToSemicircles(int east, int north, int* lon, int* lat);
bool NZTMToSemicircles(int east, int north, int* lon, int* lat);
bool UTM4ToSemicircles(int east, int north, int* lat, int* lon);
bool CITMToSemicircles(int east, int north, int* lat, int* lon);
// Any of the four above by grid kind (1 to 4); false for another kind.
bool GridToSemicircles(int east, int north, int kind, int* lat, int* lon);

// ---- Bearings ----

// The true azimuth, degrees from 0 up to 360 clockwise from true north, of a
// direction given by its grid bearing at a grid point of the kind: the grid
// bearing turned by the grid convergence there. Where the point has no
// position in the grid, the grid bearing as it is.
double GridToTrueBearing(double gridBearing, int east, int north, int kind);

namespace tarnwick {

// Degrees per semicircle and semicircles per degree.
constexpr double kDegreesPerSemicircle = 8.381903171539307e-8;
constexpr double kSemicirclesPerDegree = 11930464.711111112;

inline double SemicirclesToDegrees(int semicircles) { return semicircles * kDegreesPerSemicircle; }
// Truncates toward zero.  Refuses (false, outputs untouched) a latitude outside
// -90..90, a longitude outside -180..180 or NaN, so no value overflows 32 bits;
// longitude 180 becomes -2^31, the same meridian.
bool DegreesToSemicircles(double latitude, double longitude, int* latSemicircles, int* lonSemicircles);
// The same, to the nearest semicircle: a place read from a file lies within
// half a semicircle (about 5 mm) of the one the file gives.
bool DegreesToNearestSemicircles(double latitude, double longitude, int* latSemicircles, int* lonSemicircles);
// Degrees as text with nine decimals (a tenth of a millimetre), whatever the
// locale, rounded away from zero: read back to semicircles, to the nearest
// or truncated, the text gives the same value again, so a place written and
// read any number of times stays where it is. No value reaches +180: the largest longitude is 179.999999917.
std::string SemicirclesToDegreesText(int semicircles);

// The name of a CoordinateSystem value; "" when out of range.
const char* CoordinateSystemName(int system);
// Whether a latitude/longitude (degrees) lies where a system can be offered:
// systems 1, 2, 5, 6 the New Zealand box; 3 and 4 their areas with strict
// bounds; 7 everywhere; anything else nowhere.
bool IsInSystemArea(double latitude, double longitude, int system);

// Grid parameters of the transverse Mercator systems.
constexpr double kNZTMCentralMeridian = 173.0;
constexpr double kUTM4CentralMeridian = -159.0;
constexpr double kCITMCentralMeridian = -176.5;
constexpr int kNZTMFalseEasting = 1600000;
constexpr int kTMFalseNorthing = 10000000;
constexpr double kTMScale = 0.9996;

} // namespace tarnwick
