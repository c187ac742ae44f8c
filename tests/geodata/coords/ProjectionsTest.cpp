// Coordinate systems, areas, failure results and the conversions' edge cases,
// and degrees as text.
// Expected figures marked "cct" come from PROJ 9.1.1 with the pipeline quoted
// beside them; the others follow from the conversions' definitions.
#include "geodata/coords/Projections.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace projections_test {

namespace {

constexpr int kMinInt = INT_MIN;
constexpr int kMaxInt = INT_MAX;
// Latitude -41 and longitudes -159 and -176.5 in semicircles.
constexpr int kLat41 = int(-41 * tarnwick::kSemicirclesPerDegree);
constexpr int kLon159 = int(-159 * tarnwick::kSemicirclesPerDegree);
constexpr int kLon176 = int(-176.5 * tarnwick::kSemicirclesPerDegree);

TEST(CoordinateSystems, NamesAreCaseSensitive)
{
    struct Case {
        const char* name;
        int system;
    };
    const Case cases[] = {
        {"None", 0},   {"NZMG", 1},   {"NZTM", 2}, {"UTM4", 3},  {"CITM", 4}, {"NZGD49", 5},
        {"NZGD2000", 6}, {"WGS84", 7}, {"nztm", 0}, {"wgs84", 0}, {"", 0},     {"NZTM ", 0},
        {"NZGD", 0},   {nullptr, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CoordinateSystemFromName(c.name), c.system) << (c.name ? c.name : "null");
    for (int system = 0; system <= 7; ++system)
        EXPECT_EQ(CoordinateSystemFromName(tarnwick::CoordinateSystemName(system)), system);
    EXPECT_STREQ(tarnwick::CoordinateSystemName(8), "");
    EXPECT_STREQ(tarnwick::CoordinateSystemName(-1), "");
}

TEST(CoordinateSystems, AreasAndGridBoxes)
{
    struct BoxCase {
        double latitude, longitude;
        bool inside;
    };
    const BoxCase box[] = {
        {-49, 164, true}, {-33, 179, true}, {-41, 173, true}, {-49.000001, 170, false}, {-32.999999, 170, false},
        {-41, 163.999999, false}, {-41, 179.000001, false}, {NAN, 173, false}, {-41, NAN, false},
    };
    for (const BoxCase& c : box)
        EXPECT_EQ(IsInNewZealandBox(c.latitude, c.longitude), c.inside) << c.latitude << ", " << c.longitude;

    struct GridCase {
        int east, north, kind;
        bool inside;
    };
    const GridCase grids[] = {
        {1800000, 5080000, csNZMG, true},  {3100000, 6840000, csNZMG, true},  {1799999, 6000000, csNZMG, false},
        {2500000, 6840001, csNZMG, false}, {883000, 4510000, csNZTM, true},   {2524000, 6280000, csNZTM, true},
        {2524001, 5000000, csNZTM, false}, {1600000, 4509999, csNZTM, false}, {0, 7000000, csUTM4, true},
        {1000000, 8000000, csUTM4, true},  {-1, 7500000, csUTM4, false},      {500000, 8000001, csUTM4, false},
        {kMinInt, kMaxInt, csCITM, true},  {1600000, 5400000, csNone, false}, {1600000, 5400000, csNZGD2000, false},
        {1600000, 5400000, 8, false},      {1600000, 5400000, -1, false},
    };
    for (const GridCase& c : grids)
        EXPECT_EQ(IsInGridExtent(c.east, c.north, c.kind), c.inside) << c.east << ", " << c.north << " kind " << c.kind;

    struct AreaCase {
        double latitude, longitude;
        int system;
        bool inside;
    };
    const AreaCase areas[] = {
        {-41, 173, csNZMG, true},      {-41, 173, csNZTM, true},         {-41, 173, csNZGD49, true},
        {-41, 173, csNZGD2000, true},  {-41, 180, csNZTM, false},        {-20, -160.9999, csUTM4, true},
        {-20, -161, csUTM4, false},    {-23, -159, csUTM4, false},       {-44, -176.5, csCITM, true},
        {-42, -176.5, csCITM, false},  {-44, -174, csCITM, false},       {10, 10, csWGS84, true},
        {-41, 173, csNone, false},     {-41, 173, 8, false},
    };
    for (const AreaCase& c : areas)
        EXPECT_EQ(tarnwick::IsInSystemArea(c.latitude, c.longitude, c.system), c.inside)
            << c.latitude << ", " << c.longitude << " system " << c.system;
}

TEST(CoordinateSystems, SystemExtents)
{
    struct Case {
        int kind;
        int minEast, maxNorth, maxEast, minNorth;
    };
    const Case cases[] = {
        {csNZMG, 1800000, 6840000, 3100000, 5080000},
        {csNZTM, 883000, 6280000, 2524000, 4510000},
        {csUTM4, 0, 8000000, 1000000, 7000000},
        {csCITM, -1, -2, -3, -4}, // unchanged
        {csNone, -1, -2, -3, -4},
        {csWGS84, -1, -2, -3, -4},
    };
    for (const Case& c : cases) {
        int minEast = -1, maxNorth = -2, maxEast = -3, minNorth = -4;
        GetSystemExtent(&minEast, &maxNorth, &maxEast, &minNorth, c.kind);
        EXPECT_EQ(minEast, c.minEast) << c.kind;
        EXPECT_EQ(maxNorth, c.maxNorth) << c.kind;
        EXPECT_EQ(maxEast, c.maxEast) << c.kind;
        EXPECT_EQ(minNorth, c.minNorth) << c.kind;
    }
}

TEST(CoordinateSystems, CompareSemicirclesTakesTheShorterWayRound)
{
    struct Case {
        int a, b, expected;
    };
    const Case cases[] = {
        {kMinInt + 10, kMaxInt - 9, 1}, // across the antimeridian: a lies east of b
        {kMaxInt - 9, kMinInt + 10, -1},
        {10, 20, -10},
        {-5, -20, 15},
        {100, -100, 1}, // across the prime meridian
        {-100, 100, -1},
        {kMinInt, kMaxInt, 1},
        {kMaxInt, kMinInt, -1},
        {0, kMinInt, 1},
        {kMaxInt, 0, kMaxInt},
        {kMinInt, -1, kMinInt + 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareSemicircles(c.a, c.b), c.expected) << c.a << ", " << c.b;
    EXPECT_EQ(AbsDifference64(kMinInt, kMaxInt), 4294967295LL);
    EXPECT_EQ(AbsDifference64(kMaxInt, kMinInt), 4294967295LL);
    EXPECT_EQ(AbsDifference64(-7, 5), 12);
}

// Degrees beyond the globe are refused before they become semicircles, so that
// no value overflows 32 bits.
TEST(Semicircles, DegreesOutsideTheGlobeAreRefused)
{
    struct Case {
        double latitude, longitude;
        bool accepted;
    };
    const Case cases[] = {
        {90, 180, true},       {-90, -180, true},    {90.000001, 0, false}, {-90.000001, 0, false},
        {0, 180.000001, false}, {0, -180.000001, false}, {NAN, 0, false},     {0, NAN, false},
        {0, 1e12, false},      {INFINITY, 0, false},
    };
    for (const Case& c : cases) {
        int lat = 7, lon = 9;
        EXPECT_EQ(tarnwick::DegreesToSemicircles(c.latitude, c.longitude, &lat, &lon), c.accepted)
            << c.latitude << ", " << c.longitude;
        if (!c.accepted) {
            EXPECT_EQ(lat, 7);
            EXPECT_EQ(lon, 9);
        }
    }
    int lat = 0, lon = 0;
    ASSERT_TRUE(tarnwick::DegreesToSemicircles(-41.5, 180, &lat, &lon));
    EXPECT_EQ(lon, kMinInt); // +180 is the meridian of -180
    EXPECT_EQ(lat, -495114285); // -41.5 * 2^31 / 180, truncated toward zero
    ASSERT_TRUE(tarnwick::DegreesToSemicircles(90, -180, &lat, &lon));
    EXPECT_EQ(lat, 1073741824);
    EXPECT_EQ(lon, kMinInt);
    EXPECT_DOUBLE_EQ(tarnwick::SemicirclesToDegrees(1073741824), 90.0);
}


// Degrees written as text and read back by the C library come back as the
// same semicircles, across the whole range and at its ends, each within a
// nanodegree of the exact value (semicircles × 45 / 2^29).
TEST(Semicircles, DegreeTextsReadBackAsTheSameSemicircles)
{
    std::vector<int64_t> values = {INT_MIN, INT_MIN + 1, -1073741824, -1, 0, 1, 1073741824, INT_MAX - 1, INT_MAX};
    for (int64_t value = INT_MIN; value <= INT_MAX; value += 2147)
        values.push_back(value);
    for (const int64_t value : values) {
        const int semicircles = static_cast<int>(value);
        const std::string text = tarnwick::SemicirclesToDegreesText(semicircles);
        ASSERT_EQ(text.size() - text.find('.'), 10u) << text; // the point and nine decimals
        const double degrees = std::strtod(text.c_str(), nullptr);
        // A nanodegree, and the last bit of the two doubles compared.
        EXPECT_NEAR(degrees, semicircles * 45.0 / 536870912.0, 1.001e-9) << text;
        int lat = 0, lon = 0;
        ASSERT_TRUE(tarnwick::DegreesToSemicircles(0, degrees, &lat, &lon)) << text;
        ASSERT_EQ(lon, semicircles) << text;
        if (std::abs(value) <= 1073741824) {
            ASSERT_TRUE(tarnwick::DegreesToSemicircles(degrees, 0, &lat, &lon)) << text;
            ASSERT_EQ(lat, semicircles) << text;
        }
    }
}
TEST(Projections, NZTMAtTheCentralMeridianAndOutsideTheBox)
{
    int east = -1, north = -1;
    LatLonToNZTM(173, -41, &east, &north);
    EXPECT_EQ(east, 1600000);
    EXPECT_EQ(north, 5461243); // cs2cs EPSG:4167 EPSG:2193: 5461242.938202
    east = north = -1;
    LatLonToNZTM(179.5, -41, &east, &north);
    EXPECT_EQ(east, 0);
    EXPECT_EQ(north, 0);
}

// NZMG on NZGD2000 runs through the datum change; cct values from
//   +proj=pipeline +step +inv +proj=nzmg +lat_0=-41 +lon_0=173 +x_0=2510000 +y_0=6023150 +ellps=intl
//   +step +proj=hgridshift +grids=nzgd2kgrid0005.gsb            (and the reverse for the forward)
TEST(Projections, NZMGOnNZGD2000AgreesWithProj)
{
    struct Inverse {
        double east, north, latitude, longitude;
    };
    const Inverse inverses[] = {
        {2510000, 6023150, -40.9982540714, 173.0001712855}, // the NZGD49 origin with the grid's cell there
        {2667000, 6000000, -41.1915788578, 174.8719275120},
        {2100000, 5400000, -46.4879712440, 167.6599918366},
    };
    for (const Inverse& c : inverses) {
        double lon = 0, lat = 0;
        NZMGToLatLon(c.east, c.north, &lon, &lat);
        EXPECT_NEAR(lat, c.latitude, 1e-8) << c.east << ", " << c.north;
        EXPECT_NEAR(lon, c.longitude, 1e-8) << c.east << ", " << c.north;
    }
    struct Forward {
        double latitude, longitude, east, north;
    };
    const Forward forwards[] = {
        {-41.2865, 174.776, 2658740.6260, 5989628.9574},
        {-45.0312, 168.6626, 2168316.4301, 5566209.1425},
        {-37.5, 176.0, 2775468.8689, 6406940.1140},
    };
    for (const Forward& c : forwards) {
        double east = 0, north = 0;
        ASSERT_TRUE(LatLonToNZMG(&east, &north, c.longitude, c.latitude));
        EXPECT_NEAR(east, c.east, 0.001) << c.latitude << ", " << c.longitude;
        EXPECT_NEAR(north, c.north, 0.001) << c.latitude << ", " << c.longitude;
        int e = 0, n = 0;
        ASSERT_TRUE(SemicirclesToNZMG(&e, &n, int(c.longitude * tarnwick::kSemicirclesPerDegree),
                                      int(c.latitude * tarnwick::kSemicirclesPerDegree)));
        EXPECT_LE(std::fabs(e - c.east), 0.52);
        EXPECT_LE(std::fabs(n - c.north), 0.52);
    }
}

// NZTM to NZMG through NZGD2000; cct values (whole chain, grid datum change):
//   +proj=pipeline +step +inv +proj=tmerc +lat_0=0 +lon_0=173 +k=0.9996 +x_0=1600000 +y_0=10000000 +ellps=GRS80
//   +step +inv +proj=hgridshift +grids=nzgd2kgrid0005.gsb +step +proj=nzmg (NZMG parameters as above)
TEST(Projections, NZTMAndNZMGChains)
{
    struct Case {
        int nztmEast, nztmNorth;
        double nzmgEast, nzmgNorth;
    };
    const Case cases[] = {
        {1600000, 5461243, 2509985.5899, 6022956.1754},
        {1748735, 5428095, 2658756.7974, 5989807.1498},
        {1252000, 4830000, 2161701.0244, 5391997.8131},
        {2035000, 5700000, 2944868.4180, 6261455.8213},
    };
    for (const Case& c : cases) {
        int east = 0, north = 0;
        NZTMToNZMG(c.nztmEast, c.nztmNorth, &east, &north);
        EXPECT_LE(std::fabs(east - c.nzmgEast), 0.501) << c.nztmEast;
        EXPECT_LE(std::fabs(north - c.nzmgNorth), 0.501) << c.nztmEast;
        // And back: two roundings to whole metres stay within a metre.
        int backEast = 0, backNorth = 0;
        NZMGToNZTM(east, north, &backEast, &backNorth);
        EXPECT_LE(std::abs(backEast - c.nztmEast), 1);
        EXPECT_LE(std::abs(backNorth - c.nztmNorth), 1);
    }
    // Outside the grids' boxes the chains give 0, 0 rather than garbage.
    int east = -1, north = -1;
    NZTMToNZMG(kMaxInt, kMinInt, &east, &north);
    EXPECT_EQ(east, 0);
    EXPECT_EQ(north, 0);
    east = north = -1;
    NZMGToNZTM(0, 0, &east, &north);
    EXPECT_EQ(east, 0);
    EXPECT_EQ(north, 0);
}

// What each conversion does outside its check: false with its outputs
// untouched, or outputs set to 0, 0, as each one documents.
TEST(Projections, FailureResults)
{
    constexpr double kUntouched = -12345;
    struct Case {
        const char* what;
        bool expectedResult;
        double expected1, expected2;
        bool (*run)(double* out1, double* out2);
    };
    const Case cases[] = {
        {"NZGD49ToNZMG outside the box", false, kUntouched, kUntouched,
         [](double* e, double* n) { return NZGD49ToNZMG(e, n, 173, -30); }},
        {"NZMGToNZGD49 outside the grid", true, 0, 0,
         [](double* lon, double* lat) { NZMGToNZGD49(1799999.5, 6000000, lon, lat); return true; }},
        {"NZMGToNZGD49 on a huge value", true, 0, 0,
         [](double* lon, double* lat) { NZMGToNZGD49(1e300, NAN, lon, lat); return true; }},
        {"LatLonToNZMG outside the box", false, kUntouched, kUntouched,
         [](double* e, double* n) { return LatLonToNZMG(e, n, 179.5, -41); }},
        // Inside the box on NZGD2000 but south of it once on NZGD49.
        {"LatLonToNZMG at the box's southern edge", false, kUntouched, kUntouched,
         [](double* e, double* n) { return LatLonToNZMG(e, n, 170, -49); }},
        {"NZMGToLatLon outside the grid", true, 0, 0,
         [](double* lon, double* lat) { NZMGToLatLon(3100000.5, 6000000, lon, lat); return true; }},
        {"NZMGToLatLon on NaN", true, 0, 0,
         [](double* lon, double* lat) { NZMGToLatLon(NAN, 6000000, lon, lat); return true; }},
        {"NZTMToLatLon outside the grid", false, kUntouched, kUntouched,
         [](double* lon, double* lat) { return NZTMToLatLon(882999, 5000000, lon, lat); }},
        {"NZGD49ToNZGD2000 outside the box", false, -30, 173,
         [](double* lat, double* lon) { return NZGD49ToNZGD2000(-30, 173, lat, lon); }},
        {"NZGD2000ToNZGD49 in the box, off the grid", false, -48.5, 170,
         [](double* lat, double* lon) { return NZGD2000ToNZGD49(-48.5, 170, lat, lon); }},
    };
    for (const Case& c : cases) {
        double out1 = kUntouched, out2 = kUntouched;
        EXPECT_EQ(c.run(&out1, &out2), c.expectedResult) << c.what;
        EXPECT_EQ(out1, c.expected1) << c.what;
        EXPECT_EQ(out2, c.expected2) << c.what;
    }

    struct SemicircleCase {
        const char* what;
        bool (*run)(int* out1, int* out2);
    };
    const SemicircleCase refused[] = {
        {"SemicirclesToNZMG outside the box", [](int* e, int* n) { return SemicirclesToNZMG(e, n, 0, 0); }},
        {"SemicirclesToNZTM outside the box", [](int* e, int* n) { return SemicirclesToNZTM(e, n, kMaxInt, 0); }},
        {"SemicirclesToUTM4 outside its area",
         [](int* e, int* n) { return SemicirclesToUTM4(kLat41, kLon159, e, n); }},
        // The Chatham Islands grid is offered only around the islands.
        {"SemicirclesToCITM at latitude -41",
         [](int* e, int* n) { return SemicirclesToCITM(kLat41, kLon176, e, n); }},
        {"NZMGToSemicircles outside the grid", [](int* lon, int* lat) { return NZMGToSemicircles(0, 0, lon, lat); }},
        {"NZTMToSemicircles outside the grid", [](int* lon, int* lat) { return NZTMToSemicircles(0, 0, lon, lat); }},
        {"UTM4ToSemicircles outside the grid", [](int* lat, int* lon) { return UTM4ToSemicircles(500000, 6999999, lat, lon); }},
        // Any grid value is taken, but one that lands beyond the globe is refused.
        {"CITMToSemicircles far off", [](int* lat, int* lon) { return CITMToSemicircles(kMaxInt, kMaxInt, lat, lon); }},
        {"CITMToSemicircles at the other pole", [](int* lat, int* lon) { return CITMToSemicircles(kMinInt, kMinInt, lat, lon); }},
    };
    for (const SemicircleCase& c : refused) {
        int out1 = 77, out2 = 88;
        EXPECT_FALSE(c.run(&out1, &out2)) << c.what;
        EXPECT_EQ(out1, 77) << c.what;
        EXPECT_EQ(out2, 88) << c.what;
    }
}

TEST(Projections, ChathamGridTakesAnyValue)
{
    double lon = 0, lat = 0;
    EXPECT_TRUE(CITMToLatLon(0, 0, &lon, &lat));
    EXPECT_TRUE(CITMToLatLon(kMaxInt, kMinInt, &lon, &lat));
    int east = 0, north = 0;
    EXPECT_TRUE(LatLonToCITM(0, 0, &east, &north));
    EXPECT_TRUE(LatLonToCITM(NAN, NAN, &east, &north));
    EXPECT_EQ(east, 0); // garbage in gives a defined value, not undefined behaviour
    EXPECT_EQ(north, 0);
    // Inside its area the grid converts as usual (cs2cs EPSG:4167 EPSG:3793: 3500000.000000 5126177.630404).
    ASSERT_TRUE(SemicirclesToCITM(int(-44 * tarnwick::kSemicirclesPerDegree),
                                  int(-176.5 * tarnwick::kSemicirclesPerDegree), &east, &north));
    EXPECT_EQ(east, 3500000);
    EXPECT_EQ(north, 5126178);
}

TEST(Projections, UTM4AreaBoundsDifferBetweenForwardAndOffer)
{
    int lat = 0, lon = 0;
    ASSERT_TRUE(tarnwick::DegreesToSemicircles(-20, -161, &lat, &lon));
    int east = 0, north = 0;
    EXPECT_TRUE(SemicirclesToUTM4(lat, lon, &east, &north)); // the forward's bounds are inclusive
    EXPECT_FALSE(tarnwick::IsInSystemArea(-20, -161, csUTM4)); // the offer's are strict
    // cs2cs +proj=longlat +ellps=GRS80 +to +proj=utm +zone=4 +south +ellps=GRS80: -161 -20 -> 290756.770155 7787269.284924
    EXPECT_LE(std::abs(east - 290757), 1);
    EXPECT_LE(std::abs(north - 7787269), 1);
}

TEST(DatumChange, RoundTripInsideTheGrid)
{
    double worst = 0;
    for (double lat = -47.9; lat < -34; lat += 0.37) {
        for (double lon = 166.1; lon <= 179; lon += 0.41) {
            double lat49 = 0, lon49 = 0, lat2000 = 0, lon2000 = 0;
            ASSERT_TRUE(NZGD2000ToNZGD49(lat, lon, &lat49, &lon49));
            ASSERT_TRUE(NZGD49ToNZGD2000(lat49, lon49, &lat2000, &lon2000));
            worst = std::max({worst, std::fabs(lat2000 - lat), std::fabs(lon2000 - lon)});
        }
    }
    EXPECT_LT(worst, 1e-8); // a millimetre; one fixed-point step is that close
}

// Inside the box but off the grid, the polynomial stands in.
TEST(DatumChange, PolynomialOutsideTheGrid)
{
    const double lat = -48.5, lon = 170;
    double lat49 = 0, lon49 = 0;
    EXPECT_FALSE(NZGD2000ToNZGD49(lat, lon, &lat49, &lon49));
    NZGD2000ToNZGD49Approx(lat, lon, &lat49, &lon49);
    double expectedEast = 0, expectedNorth = 0;
    ASSERT_TRUE(NZGD49ToNZMG(&expectedEast, &expectedNorth, lon49, lat49));
    double east = 0, north = 0;
    ASSERT_TRUE(LatLonToNZMG(&east, &north, lon, lat));
    EXPECT_EQ(east, expectedEast);
    EXPECT_EQ(north, expectedNorth);
    // The polynomial is the grid's smooth fit: near its centre both agree to a
    // fraction of an arc-second.
    double gridLat = 0, gridLon = 0, polyLat = 0, polyLon = 0;
    ASSERT_TRUE(NZGD49ToNZGD2000(-41, 173, &gridLat, &gridLon));
    NZGD49ToNZGD2000Approx(-41, 173, &polyLat, &polyLon);
    EXPECT_NEAR(polyLat, gridLat, 0.2 / 3600);
    EXPECT_NEAR(polyLon, gridLon, 0.2 / 3600);
    // And the approximate changes undo each other to within the shift's gradient.
    double backLat = 0, backLon = 0;
    NZGD49ToNZGD2000Approx(lat49, lon49, &backLat, &backLon);
    EXPECT_NEAR(backLat, lat, 1e-6);
    EXPECT_NEAR(backLon, lon, 1e-6);
}

// Far from the polynomial's centre its higher terms carry the shift, so any
// slip in them shows against the distortion grid.  Expected values from
//   cct [-I] -d 10 +proj=hgridshift +grids=nzgd2kgrid0005.gsb
// (forward: NZGD49 in, NZGD2000 out; -I the reverse, from the same input).
TEST(DatumChange, PolynomialFollowsTheGridAcrossTheCountry)
{
    struct Case {
        const char* place;
        double latitude, longitude;         // the input of both directions
        double lat2000, lon2000, lat49, lon49; // cct forward, cct -I
    };
    const Case cases[] = {
        {"Auckland", -36.85, 174.76, -36.8481966907, 174.7601916467, -36.8518032728, 174.7598083491},
        {"Invercargill", -46.41, 168.35, -46.4084153424, 168.3500863309, -46.4115846170, 168.3499136297},
        {"Gisborne", -38.66, 178.02, -38.6582353606, 178.0202128654, -38.6617646401, 178.0197871520},
        {"North Cape", -34.42, 173.0, -34.4181764426, 173.0001761839, -34.4218235409, 172.9998238103},
        {"Milford Sound", -44.67, 167.92, -44.6683561821, 167.9200531302, -44.6716437444, 167.9199468741},
        {"Stewart Island", -47.0, 167.8, -46.9984381537, 167.8000884736, -47.0015617969, 167.7999114963},
    };
    // The polynomial is a smooth fit of the grid over land: within a quarter
    // of an arc-second, some eight metres.
    constexpr double kTolerance = 0.25 / 3600;
    for (const Case& c : cases) {
        double lat = 0, lon = 0;
        NZGD49ToNZGD2000Approx(c.latitude, c.longitude, &lat, &lon);
        EXPECT_NEAR(lat, c.lat2000, kTolerance) << c.place;
        EXPECT_NEAR(lon, c.lon2000, kTolerance) << c.place;
        NZGD2000ToNZGD49Approx(c.latitude, c.longitude, &lat, &lon);
        EXPECT_NEAR(lat, c.lat49, kTolerance) << c.place;
        EXPECT_NEAR(lon, c.lon49, kTolerance) << c.place;
    }
}

// True azimuths of grid legs from PROJ 9.1.1: both ends of each leg turned
// into latitude and longitude by cs2cs on the grid's own definition, and the
// leg measured by geod on its ellipsoid. The first leg, a kilometre grid
// south from 1744000 E 5456000 N:
//   echo "1744000 5456000" | cs2cs -f "%.10f" +proj=tmerc +lat_0=0 +lon_0=173 +k=0.9996
//       +x_0=1600000 +y_0=10000000 +ellps=GRS80 +to +proj=latlong +ellps=GRS80      (and "1744000 5455000")
//   echo "-41.0344962934 174.7130738921 -41.0435004360 174.7133074280" | geod +ellps=GRS80 -I -f "%.4f"
//   178.8751   -1.1251   1000.145
// Every leg runs 1 km (the west ones 10 and 14 km) in the grid direction given;
// negative azimuths are written here plus 360. NZMG: cs2cs EPSG:27200 +to
// +proj=latlong +ellps=intl, geod +ellps=intl; UTM4: +proj=utm +zone=4 +south
// +ellps=GRS80; CITM: +proj=tmerc +lat_0=0 +lon_0=-176.5 +k=1 +x_0=3500000
// +y_0=10000000 +ellps=GRS80.
TEST(Bearings, GridBearingsTurnedByTheConvergenceAreGeodsAzimuths)
{
    struct Case {
        const char* what;
        int kind;
        int east, north;
        double grid, geod;
    };
    const Case cases[] = {
        {"NZTM south at 174.71 E", csNZTM, 1744000, 5456000, 180, 178.8751},
        {"NZTM east", csNZTM, 1744000, 5456000, 90, 88.8752},
        {"NZTM north-east", csNZTM, 1744000, 5456000, 45, 43.8753},
        {"NZTM north, across 360", csNZTM, 1744000, 5456000, 0, 358.8753},
        {"NZTM on the central meridian", csNZTM, 1600000, 5456000, 0, 0.0},
        {"NZTM west of it, north-east", csNZTM, 1480000, 5319000, 45, 45.9781},
        {"NZTM west of it, south-west", csNZTM, 1480000, 5319000, 225, 225.9798},
        {"NZMG north", csNZMG, 2659000, 5989000, 0, 358.8327},
        {"NZMG east", csNZMG, 2659000, 5989000, 90, 88.8327},
        {"NZMG north in Otago", csNZMG, 2316000, 5476000, 0, 1.7082},
        {"UTM4 north", csUTM4, 419000, 7652000, 0, 0.2826},
        {"CITM east", csCITM, 3496000, 5131700, 90, 90.0346},
        {"CITM south", csCITM, 3520000, 5131700, 180, 179.8271},
    };
    for (const Case& c : cases) {
        const double bearing = GridToTrueBearing(c.grid, c.east, c.north, c.kind);
        EXPECT_GE(bearing, 0.0) << c.what;
        EXPECT_LT(bearing, 360.0) << c.what;
        // The difference the short way round.
        EXPECT_NEAR(std::remainder(bearing - c.geod, 360.0), 0.0, 0.01) << c.what << ": " << bearing;
    }
}

TEST(Bearings, APointWithoutAPositionKeepsItsGridBearing)
{
    const struct {
        int east, north, kind;
    } outside[] = {{0, 0, csNZTM}, {1744000, 5456000, csNone}, {1744000, 5456000, csWGS84}, {1744000, 5456000, 99}};
    for (const auto& c : outside)
        EXPECT_EQ(GridToTrueBearing(123.4, c.east, c.north, c.kind), 123.4) << c.east << " " << c.north;
    // The Chatham grid takes any value: at the ends of the integers the step
    // along grid north turns back rather than overflowing.
    for (int north : {kMaxInt, kMinInt}) {
        const double bearing = GridToTrueBearing(123.4, 3500000, north, csCITM);
        EXPECT_GE(bearing, 0.0) << north;
        EXPECT_LT(bearing, 360.0) << north;
    }
}

} // namespace

} // namespace projections_test
