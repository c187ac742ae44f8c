// Every TCX file of the shared gpsbabel reference folder through our reader,
// its tracks' points in order against gpsbabel 1.8.0's track points of the
// same file, made by data/make_activity_expected.py into the build:
//   gpsbabel -t -i gtrnctr -f FILE -o unicsv,utc=0 -F NAME.t.csv
// to the millionth of a degree, the second, and the metre (ours cut, its
// written to a tenth). Known difference: gpsbabel also reads the tracks of
// courses ("Courses"), which the program leaves out: those files give us
// nothing. And tracks that the program's GPX writer wrote, turned into TCX
// by gpsbabel (-o gtrnctr,course=0), read back as they were.
#include "ActivityReading.h"

#include "../GpsbabelReadings.h"
#include "foundation/ByteStream.h"
#include "foundation/FileMapper.h"
#include "foundation/XmlObjectCollection.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/UserFeature.h"
#include "support/GpxDocumentWriter.h"
#include "support/TempFolder.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace tcx_reference_files_test {

namespace {

using namespace tarnwick::test;
namespace fs = std::filesystem;

const fs::path kExpected = TARNWICK_ACTIVITY_EXPECTED;

// The features of a TCX file, as the import reads them from its rows.
std::vector<std::unique_ptr<CUserFeature>> TcxFeatures(const std::string& path)
{
    CFileMapper file(path);
    const TcxReadResult result =
        ReadTcxText(std::string(reinterpret_cast<const char*>(file.GetCurrentPointer()), file.GetSize()));
    EXPECT_TRUE(result.parsed) << result.error;
    std::vector<std::unique_ptr<CUserFeature>> features;
    if (const CXmlObjectCollection* rows = result.Features())
        for (int r = 0; r < rows->GetCount(); ++r) {
            features.push_back(std::make_unique<CUserFeature>());
            features.back()->ReadXml(*rows->GetAt(r));
        }
    return features;
}

std::vector<CGeoPoint> AllPoints(const std::vector<std::unique_ptr<CUserFeature>>& features)
{
    std::vector<CGeoPoint> points;
    for (const auto& feature : features)
        for (const CGeoPoint& point : feature->GetPath().GetPoints())
            points.push_back(point);
    return points;
}

bool IsCourseFile(const fs::path& file)
{
    CFileMapper mapped(file.string());
    const std::string_view text(reinterpret_cast<const char*>(mapped.GetCurrentPointer()), mapped.GetSize());
    return text.find("<Courses>") != std::string_view::npos && text.find("<Activities>") == std::string_view::npos;
}

TEST(TcxReferenceFiles, EveryTcxFileGivesGpsbabelsTrackPointsInOrder)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(ExternalTestData() / "gpsbabel-reference"))
        if (entry.is_regular_file() && entry.path().extension() == ".tcx")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 5u);
    int courses = 0;
    for (const fs::path& file : files) {
        std::string flat = fs::relative(file, ExternalTestData() / "gpsbabel-reference").generic_string();
        SCOPED_TRACE(flat);
        for (size_t at = 0; (at = flat.find('/', at)) != std::string::npos; at += 2)
            flat.replace(at, 1, "__");
        ASSERT_TRUE(fs::exists(kExpected / (flat + ".t.csv"))) << "no expected data: the build makes it";
        const auto expected = PointTable(kExpected / (flat + ".t.csv")).points;
        const std::vector<CGeoPoint> points = AllPoints(TcxFeatures(file.string()));
        if (IsCourseFile(file)) {
            ++courses;
            EXPECT_TRUE(points.empty());
            EXPECT_FALSE(expected.empty());
            continue;
        }
        ASSERT_EQ(points.size(), expected.size());
        for (size_t i = 0; i < points.size(); ++i) {
            SCOPED_TRACE("point " + std::to_string(i));
            EXPECT_NEAR(tarnwick::SemicirclesToDegrees(points[i].latitude), std::stod(expected[i].at("Latitude")), 1e-6);
            EXPECT_NEAR(tarnwick::SemicirclesToDegrees(points[i].longitude), std::stod(expected[i].at("Longitude")),
                        1e-6);
            EXPECT_NEAR(points[i].time, OleTimeOf(expected[i].at("Date"), expected[i].at("Time")), 0.5 / 86400);
            const std::string altitude = expected[i].at("Altitude");
            // gpsbabel writes a tenth of a metre, rounded.
            EXPECT_LE(std::fabs(points[i].altitude - (altitude.empty() ? 0.0 : std::stod(altitude))), 1.05);
        }
    }
    EXPECT_EQ(courses, 2); // course.tcx, gtrnctr-readcp.tcx
}

// A track of the program's own, as the GPX export writes it.
std::unique_ptr<CUserFeature> WalkingTrack(int points, double startLatitude, double startTime)
{
    auto track = std::make_unique<CUserFeature>();
    track->SetType(uftRoute);
    track->SetName("Walk");
    CGeoPath path;
    for (int i = 0; i < points; ++i) {
        int latitude = 0, longitude = 0;
        tarnwick::DegreesToSemicircles(startLatitude - i * 0.0003, 174.77 + i * 0.0004, &latitude, &longitude);
        CGeoPoint point(latitude, longitude, 20 + i, startTime + i * 7.0 / 86400);
        path.AddPointInKind(point);
    }
    track->SetRoot(path.GetAt(0));
    track->SetPath(path);
    return track;
}

TEST(TcxReferenceFiles, TracksOfTheGpxWriterComeBackThroughGpsbabelsTcx)
{
    TempFolder folder;
    std::vector<std::unique_ptr<CUserFeature>> tracks;
    tracks.push_back(WalkingTrack(40, -41.28, 45306.0416666667));
    tracks.push_back(WalkingTrack(3, -43.53, 45307.5));
    CByteStream elements;
    for (const auto& track : tracks)
        track->WriteGpx(elements, false);
    const std::string gpx = folder.File("tracks.gpx");
    ASSERT_TRUE(WriteGpxFile(gpx, std::string_view(reinterpret_cast<const char*>(elements.GetData()),
                                                   static_cast<size_t>(elements.GetSize()))));
    const std::string tcx = folder.File("tracks.tcx");
    QProcess gpsbabel;
    gpsbabel.start("gpsbabel", {"-t", "-i", "gpx", "-f", QString::fromStdString(gpx), "-o", "gtrnctr,course=0", "-F",
                                QString::fromStdString(tcx)});
    ASSERT_TRUE(gpsbabel.waitForFinished(60000));
    ASSERT_EQ(gpsbabel.exitCode(), 0) << gpsbabel.readAllStandardError().toStdString();

    const std::vector<std::unique_ptr<CUserFeature>> read = TcxFeatures(tcx);
    ASSERT_EQ(read.size(), tracks.size());
    for (size_t t = 0; t < read.size(); ++t) {
        const std::vector<CGeoPoint>& want = tracks[t]->GetPath().GetPoints();
        const std::vector<CGeoPoint>& got = read[t]->GetPath().GetPoints();
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            // gpsbabel writes seven decimals of a degree: within a semicircle or two.
            EXPECT_LE(std::abs(got[i].latitude - want[i].latitude), 2);
            EXPECT_LE(std::abs(got[i].longitude - want[i].longitude), 2);
            EXPECT_EQ(got[i].altitude, want[i].altitude);
            EXPECT_NEAR(got[i].time, want[i].time, 0.001 / 86400);
        }
    }
}

} // namespace

} // namespace tcx_reference_files_test
