// Every GPX file of the shared gpsbabel reference folder, read by our reader
// and turned into features, against gpsbabel 1.8.0's reading of the same
// file, made by data/make_gpsbabel_expected.py into the build tree:
//   gpsbabel -w|-r|-t -i gpx -f FILE -o unicsv,utc=0 -F NAME.w|r|t.csv
//   gpsbabel -r -t -i gpx -f FILE -o gpx -F -   (route and track names and point counts)
// Known differences: path points at latitude or longitude 0 are dropped by
// the path reader; names are cut to 100 characters in features; gpsbabel's
// Description falls back to desc, then to name, and unicsv leaves out texts
// equal to others (see ExpectNames); gpsbabel writes line breaks in texts as
// commas and elevations to a tenth of a metre; ours are cut to whole metres.
#include "GpsbabelReadings.h"
#include "GpxReading.h"

#include "foundation/DatabaseObjectCollection.h"
#include "foundation/StringX.h"
#include "geodata/coords/Projections.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace gpx_reference_files_test {

namespace {

using namespace tarnwick::test;
namespace fs = std::filesystem;

const fs::path kExpected = TARNWICK_GPSBABEL_EXPECTED;

double Degrees(int32_t semicircles)
{
    return tarnwick::SemicirclesToDegrees(semicircles);
}

std::string Cut(const std::string& name)
{
    CUserFeature feature;
    feature.SetName(name);
    return feature.GetName();
}

void ExpectPoint(const CGeoPoint& point, const std::map<std::string, std::string>& expected)
{
    EXPECT_NEAR(Degrees(point.latitude), std::stod(expected.at("Latitude")), 1e-6);
    EXPECT_NEAR(Degrees(point.longitude), std::stod(expected.at("Longitude")), 1e-6);
    const auto altitude = expected.find("Altitude");
    if (altitude != expected.end() && !altitude->second.empty()) {
        // gpsbabel writes a tenth of a metre, rounded.
        EXPECT_LE(std::fabs(point.altitude - std::stod(altitude->second)), 1.05);
    } else {
        EXPECT_EQ(point.altitude, 0);
    }
}

std::string Cell(const std::map<std::string, std::string>& row, const char* column)
{
    const auto found = row.find(column);
    return found == row.end() ? std::string() : found->second;
}

// gpsbabel's CSV writes each line break in a text as a comma.
std::string CsvForm(std::string text)
{
    std::replace(text.begin(), text.end(), '\r', ',');
    std::replace(text.begin(), text.end(), '\n', ',');
    return text;
}

// Names of a waypoint or route point: ShortName = gpsbabel's Name, Name = its
// Notes (desc). unicsv leaves out a Description equal to the Name and Notes
// equal to the Name or the Description: then desc was missing or equal to one
// of them. For a geocache gpsbabel's Description is the cache's name, which
// starts the desc of geocaching.com files ("NAME by OWNER, TYPE (D/T)").
void ExpectNames(const CUserFeature& feature, const std::map<std::string, std::string>& expected)
{
    const std::string name = Cell(expected, "Name");
    EXPECT_EQ(feature.GetShortName(), name);
    std::string description = Cell(expected, "Description");
    if (description.empty())
        description = name;
    const std::string notes = Cell(expected, "Notes");
    const std::string ours = CsvForm(feature.GetName());
    if (!notes.empty()) {
        EXPECT_EQ(ours, Cut(notes));
    } else if (!ours.empty()) {
        EXPECT_TRUE(ours == Cut(name) || ours == Cut(description) || ours.starts_with(description + " by "))
            << ours << " | " << name << " | " << description;
    }
}

std::vector<fs::path> SampleFiles()
{
    std::vector<fs::path> files;
    const fs::path folder = ExternalTestData() / "gpsbabel-reference";
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".gpx")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

void CompareWithGpsbabel(const fs::path& file, const std::string& name)
{
    ASSERT_TRUE(fs::exists(kExpected / (name + ".lists.csv"))) << "no expected data: the build makes it with make_gpsbabel_expected.py";
    const GpxReadResult result = ReadGpxFile(file.string());
    ASSERT_TRUE(result.parsed) << result.readerError << result.xmlError;
    const std::vector<std::unique_ptr<CUserFeature>> features = FeaturesOf(result);
    std::vector<CUserFeature*> waypoints, routes, tracks;
    for (const auto& feature : features)
        (feature->GetKind() == 0 ? waypoints : feature->GetKind() == 2 ? routes : tracks).push_back(feature.get());

    const PointTable expectedWaypoints(kExpected / (name + ".w.csv"));
    ASSERT_EQ(waypoints.size(), expectedWaypoints.points.size());
    for (size_t i = 0; i < waypoints.size(); ++i) {
        SCOPED_TRACE("waypoint " + std::to_string(i));
        ExpectPoint(waypoints[i]->RootRef(), expectedWaypoints.points[i]);
        ExpectNames(*waypoints[i], expectedWaypoints.points[i]);
    }

    const auto lists = ReadCsv(kExpected / (name + ".lists.csv"));
    const PointTable routePoints(kExpected / (name + ".r.csv"));
    const PointTable trackPoints(kExpected / (name + ".t.csv"));
    size_t routeIndex = 0, trackIndex = 0, nextRoutePoint = 0, nextTrackPoint = 0;
    for (const auto& list : lists) {
        const size_t count = std::stoul(list.at(1));
        if (list.at(0) == "rte") {
            SCOPED_TRACE("route " + std::to_string(routeIndex));
            ASSERT_LT(routeIndex, routes.size());
            CUserFeature& route = *routes[routeIndex++];
            EXPECT_EQ(route.GetShortName(), list.at(2));
            CDatabaseObjectCollection* children = route.GetChildren();
            ASSERT_EQ(static_cast<size_t>(children->GetCount()), count);
            for (size_t p = 0; p < count; ++p, ++nextRoutePoint) {
                SCOPED_TRACE("route point " + std::to_string(p));
                ASSERT_LT(nextRoutePoint, routePoints.points.size());
                const auto* child = dynamic_cast<CUserFeature*>(children->GetAt(static_cast<int>(p)));
                ASSERT_NE(child, nullptr);
                ExpectPoint(child->RootRef(), routePoints.points[nextRoutePoint]);
                ExpectNames(*child, routePoints.points[nextRoutePoint]);
            }
        } else {
            SCOPED_TRACE("track " + std::to_string(trackIndex));
            ASSERT_LT(trackIndex, tracks.size());
            CUserFeature& track = *tracks[trackIndex++];
            EXPECT_EQ(track.GetShortName(), list.at(2));
            const CGeoPath& path = track.PathRef();
            int kept = 0;
            for (size_t p = 0; p < count; ++p, ++nextTrackPoint) {
                ASSERT_LT(nextTrackPoint, trackPoints.points.size());
                const auto& expected = trackPoints.points[nextTrackPoint];
                if (std::stod(expected.at("Latitude")) == 0 || std::stod(expected.at("Longitude")) == 0)
                    continue;
                SCOPED_TRACE("track point " + std::to_string(p));
                ASSERT_LT(kept, path.GetCount());
                const CGeoPoint& point = path.GetAt(kept++);
                ExpectPoint(point, expected);
                EXPECT_NEAR(point.time, OleTimeOf(Cell(expected, "Date"), Cell(expected, "Time")), 1e-3 / 86400);
            }
            EXPECT_EQ(path.GetCount(), kept);
        }
    }
    EXPECT_EQ(routeIndex, routes.size());
    EXPECT_EQ(trackIndex, tracks.size());
    EXPECT_EQ(nextRoutePoint, routePoints.points.size());
    EXPECT_EQ(nextTrackPoint, trackPoints.points.size());
}

TEST(GpxReferenceFiles, EveryFileReadsAsGpsbabelReadsIt)
{
    const std::vector<fs::path> files = SampleFiles();
    ASSERT_GE(files.size(), 37u);
    const fs::path folder = ExternalTestData() / "gpsbabel-reference";
    for (const fs::path& file : files) {
        // The expected files are named after the relative path with "/" as "__".
        CStringX name = fs::relative(file, folder).generic_string();
        name.Replace("/", "__");
        SCOPED_TRACE(file.string());
        CompareWithGpsbabel(file, name);
    }
}

} // namespace

} // namespace gpx_reference_files_test
