// The geographic point: grid cache, measures and texts.
#include "geodata/geometry/GeoPoint.h"

#include "foundation/QuillonOptions.h"
#include "foundation/XmlObject.h"
#include "foundation/XmlObjectCollection.h"
#include "geodata/coords/Projections.h"

#include <cmath>

namespace {

// Semicircles to radians, with pi taken as 3.1415926535 as the stored chords assume.
constexpr double kRadiansPerSemicircle = 1.4629180792253465e-9;
constexpr double kChordRadius = 6378135.0;

// Converts the stored semicircles to degrees. The outputs hold the plain degrees before the NZGD49
// shift is tried, and converted turns false only when that shift fails.
void ToDegrees(const CGeoPoint& point, bool toNZGD49, double* latitude, double* longitude, bool* converted)
{
    const double lat = tarnwick::SemicirclesToDegrees(point.latitude);
    const double lon = tarnwick::SemicirclesToDegrees(point.longitude);
    *latitude = lat;
    *longitude = lon;
    *converted = true;
    if (toNZGD49) {
        *converted = NZGD2000ToNZGD49(lat, lon, latitude, longitude);
    }
}

} // namespace

// Recomputes north and east from latitude and longitude in the requested grid. A kind equal to the
// current one returns at once, and csNone clears the grid cache. An unknown kind or a failed
// projection gives false and leaves every field as it was, because the fields are written only
// after success.
bool CGeoPoint::EnsureGrid(int kind)
{
    if (kind == gridKind) {
        return true;
    }
    int e = 0;
    int n = 0;
    bool converted = false;
    switch (kind) {
    case csNone:
        north = east = gridKind = 0;
        return true;
    // The NZMG and NZTM helpers take outputs first, then longitude and latitude. The UTM4 and CITM
    // helpers take latitude and longitude first, then the outputs.
    case csNZMG:
        converted = SemicirclesToNZMG(&e, &n, longitude, latitude);
        break;
    case csNZTM:
        converted = SemicirclesToNZTM(&e, &n, longitude, latitude);
        break;
    case csUTM4:
        converted = SemicirclesToUTM4(latitude, longitude, &e, &n);
        break;
    case csCITM:
        converted = SemicirclesToCITM(latitude, longitude, &e, &n);
        break;
    default:
        return false;
    }
    if (!converted) {
        return false;
    }
    north = n;
    east = e;
    gridKind = kind;
    return true;
}

// Altitude and time are stored before the conversion, so they change even when false is returned.
bool CGeoPoint::SetFromGrid(int eastValue, int northValue, int altitudeValue, double timeValue, int kind)
{
    altitude = altitudeValue;
    time = timeValue;
    int lat = 0;
    int lon = 0;
    // Outside the grid's box another projection would give a position far from
    // the one meant, so the point keeps its old position instead.
    if (!GridToSemicircles(eastValue, northValue, kind, &lat, &lon))
        return false;
    latitude = lat;
    longitude = lon;
    north = northValue;
    east = eastValue;
    gridKind = kind;
    return true;
}

// Halves through int64 so the sum cannot overflow. For example, eastings 1,500,000,000 and
// 1,500,000,000 sum to 3e9, past the int32 maximum, yet give 1,500,000,000. Division truncates
// toward zero, so -3 and 0 give -1. b's grid values are read as if in a's grid kind.
bool CGeoPoint::SetMidpoint(const CGeoPoint& a, const CGeoPoint& b)
{
    const auto half = [](int32_t x, int32_t y) { return static_cast<int>((static_cast<int64_t>(x) + y) / 2); };
    return SetFromGrid(half(a.east, b.east), half(a.north, b.north), half(a.altitude, b.altitude),
                       (a.time + b.time) * 0.5, a.gridKind);
}

// Places each point on a sphere of radius kChordRadius in Earth-centred x, y, z coordinates. The
// result is the squared straight-line chord in square metres, independent of altitude and of any
// grid cache.
double CGeoPoint::SquaredChordTo(const CGeoPoint& other) const
{
    const auto vector = [](const CGeoPoint& p, double v[3]) {
        const double lat = p.latitude * kRadiansPerSemicircle;
        const double lon = p.longitude * kRadiansPerSemicircle;
        v[0] = kChordRadius * std::cos(lat) * std::cos(lon);
        v[1] = kChordRadius * std::cos(lat) * std::sin(lon);
        v[2] = kChordRadius * std::sin(lat);
    };
    double a[3];
    double b[3];
    vector(*this, a);
    vector(other, b);
    const double dx = a[0] - b[0];
    const double dy = a[1] - b[1];
    const double dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

double CGeoPoint::DistanceTo(const CGeoPoint& other) const
{
    return std::sqrt(SquaredChordTo(other));
}

int64_t CGeoPoint::SquaredGridDistance(const CGeoPoint& other) const
{
    return tarnwick::SquaredDistance64(north, east, other.north, other.east);
}

// Only this point's grid kind is checked. A point without a grid gives the kNoGridDistance marker
// instead of a distance.
int64_t CGeoPoint::SquaredGridDistanceChecked(const CGeoPoint& other) const
{
    return gridKind == csNone ? tarnwick::kNoGridDistance : SquaredGridDistance(other);
}

// Gives the angle in radians from the east axis toward north, in the range -pi to pi, with
// differences taken in int64. For example, dN = 1 and dE = -1: atan(1) = pi/4, then dE < 0 gives
// 3pi/4, and dN > 0 keeps it positive. A zero dE gives pi/2 with the sign of dN, and identical
// points give pi/2.
double CGeoPoint::BearingTo(int toNorth, int toEast) const
{
    const double dN = static_cast<double>(static_cast<int64_t>(toNorth) - north);
    const double dE = static_cast<double>(static_cast<int64_t>(toEast) - east);
    double angle = dE == 0 ? 1.570796326794895 : std::atan(std::fabs(dN / dE));
    if (dE < 0) {
        angle = 3.14159265358979 - angle;
    }
    return dN < 0 ? -angle : angle;
}

// Without a grid the text is empty. Otherwise it is the system name, then the easting and northing
// zero-padded to seven digits.
CStringX CGeoPoint::FormatGridRef() const
{
    if (gridKind == csNone) {
        return CStringX();
    }
    CStringX text(tarnwick::CoordinateSystemName(gridKind));
    text.AppendFormat(" E%.7d N%.7d", east, north);
    return text;
}

// Expects a non-negative value. For example, 41.999995 gives 59.9997 minutes and so prints as 42,
// 0.000. 41.99999 gives 59.9994 and stays at 41, 59.999.
CStringX tarnwick::FormatDegreesMinutes(double absoluteDegrees, const char* separator, const char* minuteSuffix)
{
    double degrees = std::floor(absoluteDegrees);
    double minutes = (absoluteDegrees - degrees) * 60.0;
    // Minutes that would print as 60.000 belong to the next degree.
    if (minutes >= 59.9995) {
        degrees += 1.0;
        minutes = 0.0;
    }
    return CStringX::Formatted("%d%s%.3f%s", static_cast<int>(degrees), separator, minutes, minuteSuffix);
}

// Shifts to NZGD49 only for NZMG points, and the conversion flag is not consulted. Longitude is
// printed before latitude. A format other than 0 or 1 yields just the datum label, which follows
// the grid kind.
CStringX CGeoPoint::FormatCoordinates(int latLonFormat) const
{
    double lat = 0;
    double lon = 0;
    bool converted = false;
    ToDegrees(*this, gridKind == csNZMG, &lat, &lon, &converted);
    const char* latLetter = lat < 0 ? "S" : "N";
    const char* lonLetter = lon < 0 ? "W" : "E";
    lat = std::fabs(lat);
    lon = std::fabs(lon);
    CStringX coordinates;
    if (latLonFormat == 0) {
        coordinates = CStringX(lonLetter) + tarnwick::FormatDegreesMinutes(lon, "\u00b0", "' ") + latLetter +
                      tarnwick::FormatDegreesMinutes(lat, "\u00b0", "'");
    } else if (latLonFormat == 1) {
        coordinates = CStringX::Formatted("%s%.5f\u00b0 %s%.5f\u00b0", lonLetter, lon, latLetter, lat);
    }
    const char* datum = gridKind == csNZMG ? "NZGD49 " : gridKind == csNZTM ? "NZGD2000 " : "WGS84 ";
    return CStringX(datum) + coordinates;
}

// A failed datum shift empties both texts. A format other than 0 or 1 leaves them as they were.
void CGeoPoint::FormatLatLonFields(bool toNZGD49, CStringX& longitudeText, CStringX& latitudeText,
                                   int latLonFormat) const
{
    double lat = 0;
    double lon = 0;
    bool converted = false;
    ToDegrees(*this, toNZGD49, &lat, &lon, &converted);
    if (!converted) {
        longitudeText.Empty();
        latitudeText.Empty();
        return;
    }
    const CStringX lonLetter(lon < 0 ? "W" : "E");
    const CStringX latLetter(lat < 0 ? "S" : "N");
    lat = std::fabs(lat);
    lon = std::fabs(lon);
    if (latLonFormat == 1) {
        longitudeText = lonLetter + CStringX::Formatted("%.5f", lon);
        latitudeText = latLetter + CStringX::Formatted("%.5f", lat);
    } else if (latLonFormat == 0) {
        longitudeText = lonLetter + tarnwick::FormatDegreesMinutes(lon, " ", "");
        latitudeText = latLetter + tarnwick::FormatDegreesMinutes(lat, " ", "");
    }
}

// Grid systems are those whose values lie from csNZMG to csCITM. EnsureGrid rewrites this point's
// grid cache, and a failed projection leaves first and second untouched. Any other system leaves
// them untouched as well.
void CGeoPoint::FormatByKind(int system, CStringX& first, CStringX& second, int latLonFormat)
{
    if (system >= csNZMG && system <= csCITM) {
        if (EnsureGrid(system)) {
            first = CStringX(east);
            second = CStringX(north);
        }
    } else if (system == csNZGD49) {
        FormatLatLonFields(true, first, second, latLonFormat);
    } else if (system == csNZGD2000 || system == csWGS84) {
        FormatLatLonFields(false, first, second, latLonFormat);
    }
}

CStringX CGeoPoint::FormatCoordinates(const CQuillonOptions& options) const
{
    return FormatCoordinates(options.LatLonFormat);
}

void CGeoPoint::FormatLatLonFields(bool toNZGD49, CStringX& longitudeText, CStringX& latitudeText,
                                   const CQuillonOptions& options) const
{
    FormatLatLonFields(toNZGD49, longitudeText, latitudeText, options.LatLonFormat);
}

void CGeoPoint::FormatByKind(int system, CStringX& first, CStringX& second, const CQuillonOptions& options)
{
    FormatByKind(system, first, second, options.LatLonFormat);
}

// The column order fixes the row layout; nullptr ends the list for AddColumns.
void CGeoPoint::AddXmlColumns(CXmlObjectCollection& collection)
{
    static const char* const columns[] = {"E", "N", "A", "T", "LA", "LO", nullptr};
    collection.AddColumns(columns);
}

void CGeoPoint::WriteXmlRow(CXmlObject& row) const
{
    // Zero values are left out. Nine significant digits (SetDouble's) would
    // keep a longitude in New Zealand only to a millionth of a degree, up to
    // 5 cm: degrees with nine decimals read back as the same semicircles.
    if (longitude != 0)
        row.SetString("LO", tarnwick::SemicirclesToDegreesText(longitude));
    if (latitude != 0)
        row.SetString("LA", tarnwick::SemicirclesToDegreesText(latitude));
    row.SetInt("A", altitude);
    SetXmlTime(row, time);
}

// A zero time is not written. Other times keep 15 significant digits.
void CGeoPoint::SetXmlTime(CXmlObject& row, double time)
{
    if (time != 0.0)
        row.SetString("T", CStringX::GeneralForm(time, 15));
}

// Builds a collection holding this single point as its only row.
std::unique_ptr<CXmlObjectCollection> CGeoPoint::WriteXml() const
{
    auto collection = std::make_unique<CXmlObjectCollection>();
    collection->SetTagName("Point");
    collection->SetRowName("Point");
    AddXmlColumns(*collection);
    WriteXmlRow(*collection->AddRow());
    return collection;
}

// A grid file gives the position from the E and N cells. Otherwise the position comes from the LA
// and LO degrees, rounded to the nearest semicircles. The false branch of the degree path leaves
// latitude and longitude zero with no grid.
bool CGeoPoint::ReadXml(const CXmlObject& row, int fileGridKind)
{
    const int rowAltitude = row.GetString("A").ToInt();
    // A time that is no number would poison every later comparison of times.
    const double cellTime = row.GetDouble("T");
    const double rowTime = std::isfinite(cellTime) ? cellTime : 0.0;
    if (fileGridKind != csNone) {
        if (!SetFromGrid(row.GetString("E").ToInt(), row.GetString("N").ToInt(), rowAltitude, rowTime, fileGridKind)) {
            // Altitude and time were taken; the position is the file's, so it must not survive.
            latitude = longitude = 0;
            north = east = gridKind = 0;
            return false;
        }
        return true;
    }
    altitude = rowAltitude;
    time = rowTime;
    int lat = 0;
    int lon = 0;
    const bool placed = tarnwick::DegreesToNearestSemicircles(row.GetDouble("LA"), row.GetDouble("LO"), &lat, &lon);
    latitude = placed ? lat : 0;
    longitude = placed ? lon : 0;
    gridKind = csNone;
    return placed;
}

// True as soon as any position cell has text. Altitude and time cells alone do not count.
bool CGeoPoint::HasCoordinateCells(const CXmlObject& row)
{
    for (const char* column : {"E", "N", "LA", "LO"})
        if (!row.GetString(column).IsEmpty())
            return true;
    return false;
}

// Reads only the first row. A null or empty collection leaves the point unchanged, and ReadXml's
// result is dropped.
void CGeoPoint::ReadXmlFromCollection(const CXmlObjectCollection* collection, int fileGridKind)
{
    if (collection && collection->GetCount() > 0) {
        ReadXml(*collection->GetAt(0), fileGridKind);
    }
}

// Tests the stored latitude and longitude in degrees, so the grid cache plays no part.
bool IsInSystemArea(const CGeoPoint& point, int system)
{
    return tarnwick::IsInSystemArea(tarnwick::SemicirclesToDegrees(point.latitude),
                                    tarnwick::SemicirclesToDegrees(point.longitude), system);
}
