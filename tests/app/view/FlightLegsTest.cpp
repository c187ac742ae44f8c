// The legs a flight is flown in, from the path's grid shape and its type.
#include "app/view/FlightLegs.h"

#include "geodata/coords/Projections.h"
#include "geodata/geometry/GeoPath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace flight_legs_test {

using tarnwick::FlightLegs;

namespace {

using Legs = std::vector<std::pair<int, int>>;

// A path of NZTM grid points (north, east offsets from a base in metres).
CGeoPath GridPath(const std::vector<std::pair<int, int>>& offsets)
{
    CGeoPath path(csNZTM);
    for (const auto& [north, east] : offsets) {
        CGeoPoint point;
        EXPECT_TRUE(point.SetFromGrid(1750000 + east, 5430000 + north, 0, 0, csNZTM));
        path.GetPoints().push_back(point);
    }
    return path;
}

TEST(FlightLegs, FromTheShapeOfThePath)
{
    // Straight 5 km north, a point every 250 m.
    std::vector<std::pair<int, int>> straight;
    for (int i = 0; i <= 20; ++i)
        straight.emplace_back(i * 250, 0);
    // A zig-zag: chords of 400 m between the even points, each odd corner 250 m off it.
    std::vector<std::pair<int, int>> zigzag;
    for (int i = 0; i <= 8; ++i)
        zigzag.emplace_back(i * 200, i % 2 ? 250 : 0);
    // A small zig-zag: corners 150 m off, short of a bend.
    std::vector<std::pair<int, int>> gentle;
    for (int i = 0; i <= 8; ++i)
        gentle.emplace_back(i * 200, i % 2 ? 150 : 0);
    const std::vector<std::pair<int, int>> waypoints = {{0, 0}, {100, 0}, {200, 0}, {300, 0}};
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> points;
        bool navigationRoute;
        Legs legs;
    };
    const Case cases[] = {
        {"a straight 5 km track", straight, false, {{0, 20}}},
        {"a zig-zag of 400 m chords, corners 250 m off", zigzag, false, {{0, 2}, {2, 4}, {4, 6}, {6, 8}}},
        {"corners 150 m off", gentle, false, {{0, 8}}},
        {"a navigation route: every waypoint", waypoints, true, {{0, 1}, {1, 2}, {2, 3}}},
        {"the same points as a track", waypoints, false, {{0, 3}}},
        {"90 m: none", {{0, 0}, {45, 0}, {90, 0}}, false, {}},
        {"a 90 m navigation route: none", {{0, 0}, {90, 0}}, true, {}},
        {"one point: none", {{0, 0}}, false, {}},
        {"no points: none", {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FlightLegs(GridPath(c.points), c.navigationRoute), c.legs);
    }
}

} // namespace

} // namespace flight_legs_test
