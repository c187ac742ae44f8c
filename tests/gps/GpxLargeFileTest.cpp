// A generated 50 MB GPX file read from disk into features: every waypoint and
// track point arrives, the first and last as written.
#include "GpxReading.h"

#include "geodata/coords/Projections.h"
#include "support/LargeGpxWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

namespace gpx_large_file_test {

namespace {

using namespace tarnwick::test;

// Rebuilds the expected time from the generator's fields. The month stays 0 in 2024, and seconds
// since 1970 UTC become days plus 25569.
double OleOf(const LargeGpxTrackPoint& point)
{
    std::tm fields{};
    fields.tm_year = 2024 - 1900;
    fields.tm_mday = point.day;
    fields.tm_hour = point.hour;
    fields.tm_min = point.minute;
    fields.tm_sec = point.second;
    return static_cast<double>(timegm(&fields)) / 86400.0 + 25569.0;
}

void ExpectTrackPoint(const CGeoPoint& read, const LargeGpxTrackPoint& written)
{
    EXPECT_NEAR(tarnwick::SemicirclesToDegrees(read.latitude), written.latitude, 1e-6);
    EXPECT_NEAR(tarnwick::SemicirclesToDegrees(read.longitude), written.longitude, 1e-6);
    // Adding 1e-6 before floor keeps a value such as 12.0 that is stored slightly below it from
    // dropping to 11.
    EXPECT_EQ(read.altitude, static_cast<int>(std::floor(written.elevation + 1e-6))); // written with one decimal, read cut
    // Times must agree within a millisecond, expressed in days.
    EXPECT_NEAR(read.time, OleOf(written), 1e-3 / 86400);
}

TEST(GpxLargeFile, FiftyMegabytes)
{
    TempFolder folder;
    std::string path;
    LargeGpx large;
    {
        // The 50 MB text is released inside this block once written, so only the file and what the
        // reader builds stay in memory.
        large = MakeLargeGpx(50u << 20);
        path = folder.Write("large.gpx", large.text);
        large.text = std::string();
    }
    const GpxReadResult result = ReadGpxFile(path);
    ASSERT_TRUE(result.parsed);
    const std::vector<std::unique_ptr<CUserFeature>> features = FeaturesOf(result);
    // There is one feature per waypoint and one for the whole track, which comes last.
    ASSERT_EQ(features.size(), static_cast<size_t>(large.waypoints) + 1);
    const CUserFeature& first = *features.front();
    EXPECT_EQ(first.GetShortName(), "Hut 0 & P\xC5\x8Dneke <camp>");
    EXPECT_EQ(first.GetName(), "Shelter <0>");
    EXPECT_EQ(first.GetSymbol(), 0); // "Lodge" names no Garmin symbol
    EXPECT_EQ(first.RootRef().altitude, 100);
    const CUserFeature& lastWaypoint = *features[static_cast<size_t>(large.waypoints) - 1];
    EXPECT_EQ(lastWaypoint.GetShortName(), "Hut 1999 & P\xC5\x8Dneke <camp>");
    EXPECT_NEAR(tarnwick::SemicirclesToDegrees(lastWaypoint.RootRef().latitude), -41.1999, 1e-6);

    const CUserFeature& track = *features.back();
    EXPECT_EQ(track.GetType(), uftRoute);
    EXPECT_EQ(track.GetShortName(), "Long track");
    ASSERT_GT(large.trackPoints, 150000);
    // Every track point lands in the single track's path; the first and last are checked against
    // the generator's own points.
    ASSERT_EQ(track.PathRef().GetCount(), large.trackPoints);
    ExpectTrackPoint(track.PathRef().GetAt(0), LargeGpxTrackPointAt(0));
    ExpectTrackPoint(track.PathRef().GetAt(large.trackPoints - 1), LargeGpxTrackPointAt(large.trackPoints - 1));
}

} // namespace

} // namespace gpx_large_file_test
