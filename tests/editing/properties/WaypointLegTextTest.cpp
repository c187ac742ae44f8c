// The leg columns of the navigation route's waypoint list: grid length and
// true bearing between two roots in each distance unit.
#include "editing/WaypointLegText.h"

#include "geodata/coords/Projections.h"

#include <gtest/gtest.h>

namespace waypoint_leg_text_test {

namespace {

CGeoPoint At(int north, int east)
{
    CGeoPoint point;
    point.SetFromGrid(east, north, 0, 0, csNZTM);
    return point;
}

struct LegCase {
    const char* what;
    int dNorth;
    int dEast;
    int units;
    const char* length;
    const char* bearing;
};

} // namespace

TEST(WaypointLegText, LengthsAndBearingsInEachUnit)
{
    // Degrees as "%5.1f" followed by the degree sign in UTF-8. The true
    // bearings are PROJ's: both roots turned into latitude and longitude and
    // the leg measured on GRS80, e.g. for due south
    //   echo "1744000 5456000" | cs2cs -f "%.10f" +proj=tmerc +lat_0=0 +lon_0=173 +k=0.9996
    //       +x_0=1600000 +y_0=10000000 +ellps=GRS80 +to +proj=latlong +ellps=GRS80   (and "1744000 5455000")
    //   echo "-41.0344962934 174.7130738921 -41.0435004360 174.7133074280" | geod +ellps=GRS80 -I -f "%.4f"
    //   178.8751   -1.1251   1000.145
    // East 88.8752, west -91.1248, north -1.1247, north-east 43.8753, south-west
    // -136.1249, north-west -46.1247, 123.456 km east 88.8751 (negative ones plus 360).
    const LegCase cases[] = {
        {"1 km east, km", 0, 1000, 0, " 1.00 km", " 88.9\xC2\xB0"},
        {"1 km east, nautical miles", 0, 1000, 1, " 0.54 nm", " 88.9\xC2\xB0"},
        {"1 km east, statute miles read mi", 0, 1000, 2, " 0.62 mi", " 88.9\xC2\xB0"},
        {"unknown units give no length", 0, 1000, 3, "", " 88.9\xC2\xB0"},
        {"due south", -1000, 0, 0, " 1.00 km", "178.9\xC2\xB0"},
        {"due west", 0, -1000, 0, " 1.00 km", "268.9\xC2\xB0"},
        {"due north", 1000, 0, 0, " 1.00 km", "358.9\xC2\xB0"},
        {"north-east", 1000, 1000, 0, " 1.41 km", " 43.9\xC2\xB0"},
        {"south-west", -1000, -1000, 0, " 1.41 km", "223.9\xC2\xB0"},
        {"north-west", 1000, -1000, 0, " 1.41 km", "313.9\xC2\xB0"},
        {"coincident", 0, 0, 0, " 0.00 km", "  0.0\xC2\xB0"},
        {"a long leg widens the field", 0, 123456, 0, "123.46 km", " 88.9\xC2\xB0"},
    };
    const int north = 5456000;
    const int east = 1744000;
    for (const LegCase& c : cases) {
        SCOPED_TRACE(c.what);
        const tarnwick::LegTexts texts =
            tarnwick::FormatLegTexts(At(north, east), At(north + c.dNorth, east + c.dEast), c.units);
        EXPECT_EQ(texts.length, c.length);
        EXPECT_EQ(texts.bearing, c.bearing);
    }
}

} // namespace waypoint_leg_text_test
