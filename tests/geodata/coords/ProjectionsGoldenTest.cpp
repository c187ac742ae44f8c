// Conversions checked against PROJ on a few hundred points over each system's
// area.  The expected values in tests/geodata/data/ were made by PROJ 9.1.1's
// cs2cs and cct with the commands written at the top of each file (the script
// make_golden.sh beside them makes them all).
#include "geodata/coords/Projections.h"
#include "geodata/coords/ShiftGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace projections_golden_test {

namespace {

struct GoldenRow {
    double in1, in2, out1, out2;
};

std::vector<GoldenRow> ReadGolden(const std::string& name)
{
    std::vector<GoldenRow> rows;
    std::ifstream file(std::string(TARNWICK_SOURCE_DIR) + "/tests/geodata/data/" + name);
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        GoldenRow row;
        if (fields >> row.in1 >> row.in2 >> row.out1 >> row.out2)
            rows.push_back(row);
    }
    return rows;
}

// Metres per degree of latitude, and of longitude at a latitude, near enough
// to turn angle differences into ground distances for a tolerance.
constexpr double kMetresPerDegree = 111320.0;

// The difference of two longitudes the short way round, in degrees.
double LongitudeDifference(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d > 180)
        d -= 360;
    if (d < -180)
        d += 360;
    return d;
}

// Ground distance in metres between two latitude/longitude pairs close together.
double GroundError(double lat1, double lon1, double lat2, double lon2)
{
    const double north = (lat1 - lat2) * kMetresPerDegree;
    const double east = LongitudeDifference(lon1, lon2) * kMetresPerDegree * std::cos(lat1 * M_PI / 180);
    return std::hypot(north, east);
}

using GridForward = void (*)(double lat, double lon, double* east, double* north);
using GridInverse = void (*)(double east, double north, double* lat, double* lon);

struct GoldenCase {
    const char* name;
    const char* forwardFile;
    const char* inverseFile;
    GridForward forward;
    GridInverse inverse;
    bool rounded; // grid results stored as whole metres
    // The inverse series keeps a millimetre within this distance of the central
    // meridian (farther than any land of the grid); out to the corners of the
    // validity box it still stays inside half a metre.
    double exactEastingSpan;
    double falseEasting;
};

std::ostream& operator<<(std::ostream& out, const GoldenCase& c) { return out << c.name; }

class ProjectionGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(ProjectionGolden, ForwardAgreesWithProj)
{
    const GoldenCase& c = GetParam();
    const std::vector<GoldenRow> rows = ReadGolden(c.forwardFile);
    ASSERT_GE(rows.size(), 200u) << c.forwardFile;
    // A rounded result lies within half a metre of the exact one, plus our
    // series' own error; an unrounded one within a millimetre.
    const double tolerance = c.rounded ? 0.501 : 0.001;
    double worst = 0;
    for (const GoldenRow& row : rows) {
        double east = NAN, north = NAN;
        c.forward(row.in1, row.in2, &east, &north);
        const double error = std::max(std::fabs(east - row.out1), std::fabs(north - row.out2));
        worst = std::max(worst, error);
        EXPECT_LE(error, tolerance) << "at " << row.in1 << ", " << row.in2 << ": " << east << " " << north
                                    << " expected " << row.out1 << " " << row.out2;
    }
    RecordProperty("worst_metres", std::to_string(worst));
}

TEST_P(ProjectionGolden, InverseAgreesWithProj)
{
    const GoldenCase& c = GetParam();
    const std::vector<GoldenRow> rows = ReadGolden(c.inverseFile);
    ASSERT_GE(rows.size(), 200u) << c.inverseFile;
    double worst = 0;
    for (const GoldenRow& row : rows) {
        double lat = NAN, lon = NAN;
        c.inverse(row.in1, row.in2, &lat, &lon);
        const double error = GroundError(lat, lon, row.out1, row.out2);
        worst = std::max(worst, error);
        const bool nearMeridian = std::fabs(row.in1 - c.falseEasting) <= c.exactEastingSpan;
        EXPECT_LE(error, nearMeridian ? 0.001 : 0.5) << "at " << row.in1 << ", " << row.in2 << ": " << lat << " " << lon << " expected "
                                << row.out1 << " " << row.out2;
    }
    RecordProperty("worst_metres", std::to_string(worst));
}

void NZTMForward(double lat, double lon, double* east, double* north)
{
    int e = 0, n = 0;
    LatLonToNZTM(lon, lat, &e, &n);
    *east = e, *north = n;
}
void NZTMInverse(double east, double north, double* lat, double* lon)
{
    EXPECT_TRUE(NZTMToLatLon(int(east), int(north), lon, lat));
}
void NZMGForward(double lat, double lon, double* east, double* north)
{
    EXPECT_TRUE(NZGD49ToNZMG(east, north, lon, lat));
}
void NZMGInverse(double east, double north, double* lat, double* lon)
{
    NZMGToNZGD49(east, north, lon, lat);
}
void UTM4Forward(double lat, double lon, double* east, double* north)
{
    int e = 0, n = 0;
    TransverseMercatorForward(lat, lon, &e, &n, -159 * 0.017453292519943278, 500000, 10000000, 0.9996);
    *east = e, *north = n;
}
void UTM4Inverse(double east, double north, double* lat, double* lon)
{
    TransverseMercatorInverse(int(east), int(north), lat, lon, -159 * 0.017453292519943278, 500000, 10000000,
                              0.9996);
}
void CITMForward(double lat, double lon, double* east, double* north)
{
    int e = 0, n = 0;
    EXPECT_TRUE(LatLonToCITM(lon, lat, &e, &n));
    *east = e, *north = n;
}
void CITMInverse(double east, double north, double* lat, double* lon)
{
    EXPECT_TRUE(CITMToLatLon(int(east), int(north), lon, lat));
}

INSTANTIATE_TEST_SUITE_P(
    Grids, ProjectionGolden,
    ::testing::Values(GoldenCase{"NZTM", "nztm_forward.txt", "nztm_inverse.txt", NZTMForward, NZTMInverse, true,
                                 500000, 1600000},
                      GoldenCase{"NZMG", "nzmg_forward.txt", "nzmg_inverse.txt", NZMGForward, NZMGInverse, false,
                                 1e9, 0},
                      GoldenCase{"UTM4", "utm4_forward.txt", "utm4_inverse.txt", UTM4Forward, UTM4Inverse, true,
                                 1e9, 0},
                      GoldenCase{"CITM", "citm_forward.txt", "citm_inverse.txt", CITMForward, CITMInverse, true,
                                 1e9, 0}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

// The semicircle forms that points use, on the same expected values: the
// position moves by less than 1.4 cm when truncated to semicircles.
struct SemicircleCase {
    const char* name;
    const char* forwardFile;
    const char* inverseFile;
    bool (*forward)(int latSemicircles, int lonSemicircles, int* east, int* north);
    bool (*inverse)(int east, int north, int* latSemicircles, int* lonSemicircles);
    double exactEastingSpan;
    double falseEasting;
};

std::ostream& operator<<(std::ostream& out, const SemicircleCase& c) { return out << c.name; }

int ToSemicircles(double degrees) { return static_cast<int>(degrees * tarnwick::kSemicirclesPerDegree); }

class SemicircleGolden : public ::testing::TestWithParam<SemicircleCase> {};

TEST_P(SemicircleGolden, RoundTripsAgreeWithProj)
{
    const SemicircleCase& c = GetParam();
    for (const GoldenRow& row : ReadGolden(c.forwardFile)) {
        // The files' corners lie on the area's bounds, which truncation toward
        // zero may move outside; the edge-case tests cover the bounds.
        if (row.in1 == std::trunc(row.in1) && row.in2 == std::trunc(row.in2))
            continue;
        int east = 0, north = 0;
        ASSERT_TRUE(c.forward(ToSemicircles(row.in1), ToSemicircles(row.in2), &east, &north))
            << row.in1 << ", " << row.in2;
        EXPECT_LE(std::fabs(east - row.out1), 0.52) << row.in1 << ", " << row.in2;
        EXPECT_LE(std::fabs(north - row.out2), 0.52) << row.in1 << ", " << row.in2;
    }
    for (const GoldenRow& row : ReadGolden(c.inverseFile)) {
        int lat = 0, lon = 0;
        ASSERT_TRUE(c.inverse(int(row.in1), int(row.in2), &lat, &lon)) << row.in1 << ", " << row.in2;
        const double tolerance = std::fabs(row.in1 - c.falseEasting) <= c.exactEastingSpan ? 0.015 : 0.5;
        EXPECT_LE(GroundError(tarnwick::SemicirclesToDegrees(lat), tarnwick::SemicirclesToDegrees(lon), row.out1,
                              row.out2),
                  tolerance)
            << row.in1 << ", " << row.in2;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Grids, SemicircleGolden,
    ::testing::Values(
        SemicircleCase{"NZTM", "nztm_forward.txt", "nztm_inverse.txt",
                       [](int lat, int lon, int* e, int* n) { return SemicirclesToNZTM(e, n, lon, lat); },
                       [](int e, int n, int* lat, int* lon) { return NZTMToSemicircles(e, n, lon, lat); }, 500000,
                       1600000},
        SemicircleCase{"UTM4", "utm4_forward.txt", "utm4_inverse.txt", SemicirclesToUTM4, UTM4ToSemicircles, 1e9, 0},
        SemicircleCase{"CITM", "citm_forward.txt", "citm_inverse.txt", SemicirclesToCITM, CITMToSemicircles, 1e9, 0}),
    [](const ::testing::TestParamInfo<SemicircleCase>& info) { return std::string(info.param.name); });

// The datum change on the distortion grid, both ways, against PROJ's hgridshift
// (whose inverse iterates to convergence; ours takes one fixed-point step).  The
// grid reaches longitude 180, the conversions stop at the New Zealand box's 179:
// beyond it they hand back the input, and the grid itself is checked there.
TEST(DatumShiftGolden, AgreesWithProjWithinAMillimetre)
{
    struct Direction {
        const char* file;
        bool (*convert)(double lat, double lon, double* outLat, double* outLon);
    };
    for (const Direction& d : {Direction{"datum_forward.txt", NZGD49ToNZGD2000},
                               Direction{"datum_inverse.txt", NZGD2000ToNZGD49}}) {
        const std::vector<GoldenRow> rows = ReadGolden(d.file);
        ASSERT_GE(rows.size(), 200u) << d.file;
        for (const GoldenRow& row : rows) {
            double lat = NAN, lon = NAN;
            const bool converted = d.convert(row.in1, row.in2, &lat, &lon);
            if (!IsInNewZealandBox(row.in1, row.in2)) {
                EXPECT_FALSE(converted);
                EXPECT_EQ(lat, row.in1);
                EXPECT_EQ(lon, row.in2);
                continue;
            }
            ASSERT_TRUE(converted) << d.file << " " << row.in1 << ", " << row.in2;
            EXPECT_LE(GroundError(lat, lon, row.out1, row.out2), 0.001)
                << d.file << " at " << row.in1 << ", " << row.in2 << ": " << lat << " " << lon;
        }
    }
    for (const GoldenRow& row : ReadGolden("datum_forward.txt")) {
        double latShift = NAN, lonShift = NAN;
        LoadShiftGrid();
        ASSERT_TRUE(InterpolateShiftGrid(row.in1, row.in2, &latShift, &lonShift)) << row.in1 << ", " << row.in2;
        EXPECT_LE(GroundError(row.in1 + latShift / 3600, row.in2 - lonShift / 3600, row.out1, row.out2), 0.001)
            << row.in1 << ", " << row.in2;
    }
}

} // namespace

} // namespace projections_golden_test
