// Every FIT file of the shared gpsbabel reference folder through our reader,
// against two outside readings of the same file:
//  - Garmin's FIT SDK for JavaScript (data/fitsdk_records.mjs, run now): the
//    record messages with a position, to the semicircle, the second and the
//    metre (our altitude rules applied to its values);
//  - gpsbabel 1.8.0, made by data/make_activity_expected.py into the build:
//      gpsbabel -t -i garmin_fit -f FILE -o unicsv,utc=0 -F NAME.t.csv
//    to the millionth of a degree and the second.
#include "ActivityReading.h"

#include "../GpsbabelReadings.h"
#include "geodata/coords/Projections.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fit_reference_files_test {

namespace {

using namespace tarnwick::test;
namespace fs = std::filesystem;

const fs::path kExpected = TARNWICK_ACTIVITY_EXPECTED;

std::vector<fs::path> SampleFiles(const std::string& extension)
{
    std::vector<fs::path> files;
    const fs::path folder = ExternalTestData() / "gpsbabel-reference";
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == extension)
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

void ExpectAsGpsbabel(const std::vector<CGeoPoint>& points, const std::vector<std::map<std::string, std::string>>& expected)
{
    ASSERT_EQ(points.size(), expected.size());
    for (size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE("gpsbabel point " + std::to_string(i));
        EXPECT_NEAR(tarnwick::SemicirclesToDegrees(points[i].latitude), std::stod(expected[i].at("Latitude")), 1e-6);
        EXPECT_NEAR(tarnwick::SemicirclesToDegrees(points[i].longitude), std::stod(expected[i].at("Longitude")), 1e-6);
        EXPECT_NEAR(points[i].time, OleTimeOf(expected[i].at("Date"), expected[i].at("Time")), 0.5 / 86400);
    }
}

TEST(FitReferenceFiles, EveryFitFileReadsAsTheFitSdkAndGpsbabelReadIt)
{
    const std::vector<fs::path> files = SampleFiles(".fit");
    ASSERT_GE(files.size(), 10u);
    std::vector<std::string> paths;
    for (const fs::path& file : files)
        paths.push_back(file.string());
    const std::vector<SdkReading> sdk = ReadWithFitSdk(paths);
    ASSERT_EQ(sdk.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string name = fs::relative(files[i], ExternalTestData() / "gpsbabel-reference").generic_string();
        SCOPED_TRACE(name);
        const FitReadResult ours = ReadFitFile(paths[i]);
        std::string flat = name;
        for (size_t at = 0; (at = flat.find('/', at)) != std::string::npos; at += 2)
            flat.replace(at, 1, "__");
        const fs::path gpsbabelError = kExpected / (flat + ".error.txt");
        if (!sdk[i].integrity) {
            // A file whose own check fails offers nothing; gpsbabel refuses it too.
            EXPECT_EQ(ours.error.rfind("Corrupt file ", 0), 0u) << ours.error;
            EXPECT_EQ(ours.featureCount, 0);
            EXPECT_TRUE(fs::exists(gpsbabelError));
            continue;
        }
        EXPECT_EQ(ours.error, "");
        EXPECT_TRUE(sdk[i].errors.empty());
        ExpectPointsAsSdk(ours.points, sdk[i]);
        ASSERT_TRUE(fs::exists(kExpected / (flat + ".t.csv"))) << "no expected data: the build makes it";
        ExpectAsGpsbabel(ours.points, PointTable(kExpected / (flat + ".t.csv")).points);
    }
}

} // namespace

} // namespace fit_reference_files_test
