// The leg columns of the navigation route's waypoint list: grid length and
// grid bearing between two roots in each distance unit.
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
    // Degrees as "%5.1f" followed by the degree sign in UTF-8.
    const LegCase cases[] = {
        {"1 km east, km", 0, 1000, 0, " 1.00 km", " 90.0\xC2\xB0"},
        {"1 km east, nautical miles", 0, 1000, 1, " 0.54 nm", " 90.0\xC2\xB0"},
        {"1 km east, statute miles read mi", 0, 1000, 2, " 0.62 mi", " 90.0\xC2\xB0"},
        {"unknown units give no length", 0, 1000, 3, "", " 90.0\xC2\xB0"},
        {"due south", -1000, 0, 0, " 1.00 km", "180.0\xC2\xB0"},
        {"due west", 0, -1000, 0, " 1.00 km", "270.0\xC2\xB0"},
        {"due north", 1000, 0, 0, " 1.00 km", "  0.0\xC2\xB0"},
        {"north-east", 1000, 1000, 0, " 1.41 km", " 45.0\xC2\xB0"},
        {"south-west", -1000, -1000, 0, " 1.41 km", "225.0\xC2\xB0"},
        {"north-west", 1000, -1000, 0, " 1.41 km", "315.0\xC2\xB0"},
        {"coincident", 0, 0, 0, " 0.00 km", "  0.0\xC2\xB0"},
        {"a long leg widens the field", 0, 123456, 0, "123.46 km", " 90.0\xC2\xB0"},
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
