// The FIT reader over a table of small files from our FIT writer, each case
// with the points it must give; Garmin's FIT SDK for JavaScript reads every
// file alike (positions, times and altitudes), which proves the writer.
#include "ActivityReading.h"

#include "geodata/coords/Projections.h"
#include "geodata/features/UserFeature.h"
#include "support/FitFileWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace fit_writer_table_test {

namespace {

using namespace tarnwick::test;

// 2024-01-15 01:00:00 UTC: 14:00 in New Zealand summer time.
constexpr uint32_t kStart = 1074214800;
// Its low five bits are 16: this time's are 31, so a second later they roll over.
constexpr uint32_t kBeforeRollover = kStart + 15;
constexpr int32_t kLat = -492571000; // about 41.29 S
constexpr int32_t kLon = 2085470000; // about 174.8 E

struct Point {
    int32_t latitude;
    int32_t longitude;
    int32_t altitude;
    std::optional<uint32_t> seconds; // none or 0: no time
};

struct FitCase {
    const char* name;
    std::string bytes;
    std::vector<Point> points; // none: no feature
    // The FIT SDK for JavaScript reads no compressed-timestamp header (it
    // stops there with "unexpected compressed timestamp header found"), so
    // gpsbabel checks those positions. Not their times: gpsbabel 1.8.0 gives
    // the first compressed record the full record's time and the ones after
    // the next rollover times before it, where the protocol's rule (the five
    // bits count on from the last time, rolling over at 32) gives those in
    // the table.
    bool compressed = false;
};

FitRecord Record(int step, std::optional<double> altitude = 10.0, std::optional<uint32_t> time = std::nullopt)
{
    FitRecord record;
    record.latitude = kLat - step * 1000;
    record.longitude = kLon + step * 1000;
    record.altitude = altitude;
    record.timestamp = time ? time : std::optional<uint32_t>(kStart + static_cast<uint32_t>(step));
    return record;
}

Point PointOf(int step, int32_t altitude = 10, std::optional<uint32_t> seconds = std::nullopt)
{
    return {kLat - step * 1000, kLon + step * 1000, altitude,
            seconds ? seconds : std::optional<uint32_t>(kStart + static_cast<uint32_t>(step))};
}

std::string ThreeRecords(FitFileWriter::Options options)
{
    return MakeActivityFit({Record(0), Record(1), Record(2)}, options);
}

std::vector<Point> ThreePoints()
{
    return {PointOf(0), PointOf(1), PointOf(2)};
}

// Compressed-timestamp headers counting on from a full time whose low bits are 31.
std::string CompressedAcrossRollover()
{
    std::vector<FitRecord> records = {Record(0, 10.0, kBeforeRollover)};
    for (uint32_t step : {1u, 2u, 10u, 40u}) {
        FitRecord record = Record(static_cast<int>(step), 10.0, kBeforeRollover + step);
        record.compressedTime = true;
        records.push_back(record);
    }
    return MakeActivityFit(records);
}

std::vector<Point> CompressedPoints()
{
    std::vector<Point> points;
    for (uint32_t step : {0u, 1u, 2u, 10u, 40u})
        points.push_back(PointOf(static_cast<int>(step), 10, kBeforeRollover + step));
    return points;
}

// Records carrying developer fields (two of them, 3 and 2 bytes) between
// their own fields and the next message.
std::string WithDeveloperFields()
{
    FitFileWriter writer;
    // developer_data_id (207): developer_data_index 0; field_description (206) of fields 0 and 1.
    writer.Define(0, 207, {{3, 1, 0x02}});
    writer.Data(0, {0});
    writer.Define(1, 206, {{0, 1, 0x02}, {1, 1, 0x02}, {2, 1, 0x02}});
    writer.Data(1, {0, 0, 0x0D});
    writer.Data(1, {0, 1, 0x0D});
    writer.Define(2, 20, {{253, 4, 0x86}, {0, 4, 0x85}, {1, 4, 0x85}, {2, 2, 0x84}}, {{0, 3, 0}, {1, 2, 0}});
    for (int step = 0; step < 3; ++step)
        writer.Data(2, {kStart + static_cast<uint32_t>(step), static_cast<uint32_t>(kLat - step * 1000),
                        static_cast<uint32_t>(kLon + step * 1000), FitAltitudeRaw(10.0)},
                    std::string("\x01\x02\x03\x04\x05", 5));
    return writer.Finish();
}

// Invalid values: a latitude (no point), an altitude (0 m), a time (none),
// and 64-bit and float fields the reader does not know, all invalid.
std::string WithInvalidValues()
{
    FitFileWriter writer;
    writer.Define(0, 20,
                  {{253, 4, 0x86}, {0, 4, 0x85}, {1, 4, 0x85}, {2, 2, 0x84}, {120, 8, 0x8E}, {121, 8, 0x8F},
                   {122, 8, 0x90}, {123, 8, 0x89}, {124, 4, 0x88}});
    const std::vector<uint64_t> invalid64 = {FitFileWriter::Invalid(0x8E), FitFileWriter::Invalid(0x8F),
                                             FitFileWriter::Invalid(0x90), FitFileWriter::Invalid(0x89),
                                             FitFileWriter::Invalid(0x88)};
    const auto values = [&](uint64_t time, uint64_t latitude, uint64_t altitude) {
        std::vector<uint64_t> all = {time, latitude, static_cast<uint32_t>(kLon), altitude};
        all.insert(all.end(), invalid64.begin(), invalid64.end());
        return all;
    };
    writer.Data(0, values(kStart, static_cast<uint32_t>(kLat), FitAltitudeRaw(10.0)));
    writer.Data(0, values(kStart + 1, FitFileWriter::Invalid(0x85), FitAltitudeRaw(10.0)));
    writer.Data(0, values(kStart + 2, static_cast<uint32_t>(kLat), FitFileWriter::Invalid(0x84)));
    writer.Data(0, values(FitFileWriter::Invalid(0x86), static_cast<uint32_t>(kLat), FitAltitudeRaw(10.0)));
    return writer.Finish();
}

// Records timed by the unit's clock (seconds since it started), then the
// message that says which UTC second one of them was.
std::string WithSystemTimes(bool correlated)
{
    FitFileWriter writer;
    writer.Define(0, 20, {{253, 4, 0x86}, {0, 4, 0x85}, {1, 4, 0x85}, {2, 2, 0x84}});
    for (int step = 0; step < 3; ++step)
        writer.Data(0, {100u + static_cast<uint32_t>(step), static_cast<uint32_t>(kLat - step * 1000),
                        static_cast<uint32_t>(kLon + step * 1000), FitAltitudeRaw(10.0)});
    if (correlated) {
        // timestamp_correlation: timestamp (UTC), system_timestamp.
        writer.Define(1, 162, {{253, 4, 0x86}, {1, 4, 0x86}});
        writer.Data(1, {kStart + 1, 101});
    }
    return writer.Finish();
}

std::vector<FitCase> Cases()
{
    std::vector<FitCase> cases;
    cases.push_back({"header of 14 bytes, little-endian", ThreeRecords({}), ThreePoints()});
    cases.push_back({"header of 12 bytes", ThreeRecords({false, 12, true}), ThreePoints()});
    cases.push_back({"header of 14 bytes without its check", ThreeRecords({false, 14, false}), ThreePoints()});
    cases.push_back({"big-endian", ThreeRecords({true, 14, true}), ThreePoints()});
    cases.push_back({"compressed timestamps across a rollover", CompressedAcrossRollover(), CompressedPoints(), true});
    cases.push_back({"developer fields", WithDeveloperFields(), ThreePoints()});
    cases.push_back({"invalid values",
                     WithInvalidValues(),
                     {{kLat, kLon, 10, kStart}, {kLat, kLon, 0, kStart + 2}, {kLat, kLon, 10, std::nullopt}}});
    cases.push_back({"chained files", ThreeRecords({}) + MakeActivityFit({Record(3), Record(4)}, {true, 12, true}),
                     {PointOf(0), PointOf(1), PointOf(2), PointOf(3), PointOf(4)}});
    FitRecord latitudeOnly = Record(1);
    latitudeOnly.longitude.reset();
    cases.push_back({"latitude without longitude", MakeActivityFit({Record(0), latitudeOnly, Record(2)}),
                     {PointOf(0), PointOf(2)}});
    FitRecord enhancedOnly = Record(3, std::nullopt);
    enhancedOnly.enhancedAltitude = 250.4;
    FitRecord both = Record(4, 7.0);
    both.enhancedAltitude = 300.0;
    cases.push_back({"altitudes", MakeActivityFit({Record(0, -12.4), Record(1, 12.8), Record(2, 0.2), enhancedOnly, both}),
                     {PointOf(0, 0), PointOf(1, 12), PointOf(2, 0), PointOf(3, 250), PointOf(4, 7)}});
    FitRecord noPosition = Record(0);
    noPosition.latitude.reset();
    noPosition.longitude.reset();
    cases.push_back({"no position", MakeActivityFit({noPosition, noPosition}), {}});
    cases.push_back({"times of the unit's clock, correlated", WithSystemTimes(true), ThreePoints()});
    cases.push_back({"times of the unit's clock alone",
                     WithSystemTimes(false),
                     {PointOf(0, 10, 0), PointOf(1, 10, 0), PointOf(2, 10, 0)}});
    return cases;
}

// gpsbabel's positions, to the millionth of a degree it writes.
void ExpectPositionsAsGpsbabel(const std::vector<CGeoPoint>& points,
                            const std::vector<std::map<std::string, std::string>>& expected)
{
    ASSERT_EQ(points.size(), expected.size());
    for (size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE("gpsbabel point " + std::to_string(i));
        EXPECT_NEAR(tarnwick::SemicirclesToDegrees(points[i].latitude), std::stod(expected[i].at("Latitude")), 1e-6);
        EXPECT_NEAR(tarnwick::SemicirclesToDegrees(points[i].longitude), std::stod(expected[i].at("Longitude")), 1e-6);
    }
}

TEST(FitWriterTable, EachFileGivesItsPointsAndTheFitSdkReadsItAlike)
{
    const std::vector<FitCase> cases = Cases();
    TempFolder folder;
    std::vector<std::string> files;
    for (size_t i = 0; i < cases.size(); ++i)
        files.push_back(folder.Write("case" + std::to_string(i) + ".fit", cases[i].bytes));
    const std::vector<SdkReading> sdk = ReadWithFitSdk(files);
    ASSERT_EQ(sdk.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const FitCase& fitCase = cases[i];
        SCOPED_TRACE(fitCase.name);
        const FitReadResult ours = ReadFitFile(files[i]);
        EXPECT_EQ(ours.error, "");
        EXPECT_EQ(ours.featureCount, fitCase.points.empty() ? 0 : 1);
        ASSERT_EQ(ours.points.size(), fitCase.points.size());
        for (size_t p = 0; p < ours.points.size(); ++p) {
            SCOPED_TRACE("point " + std::to_string(p));
            const Point& expected = fitCase.points[p];
            EXPECT_EQ(ours.points[p].latitude, expected.latitude);
            EXPECT_EQ(ours.points[p].longitude, expected.longitude);
            EXPECT_EQ(ours.points[p].altitude, expected.altitude);
            if (expected.seconds && *expected.seconds != 0)
                EXPECT_EQ(FitSeconds(ours.points[p].time), *expected.seconds);
            else
                EXPECT_EQ(ours.points[p].time, 0.0);
        }
        EXPECT_TRUE(sdk[i].integrity);
        if (fitCase.compressed) {
            ASSERT_EQ(sdk[i].errors.size(), 1u);
            EXPECT_NE(sdk[i].errors[0].find("unexpected compressed timestamp header"), std::string::npos);
            ExpectPositionsAsGpsbabel(ours.points, GpsbabelTrackPoints("garmin_fit", files[i]));
            continue;
        }
        EXPECT_TRUE(sdk[i].errors.empty()) << sdk[i].errors.front();
        ExpectPointsAsSdk(ours.points, sdk[i]);
    }
}

// The time zone of the test, for as long as it lives.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope()
    {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> m_old;
};

TEST(FitWriterTable, TheTrackIsNamedInLocalTimeWhileItsPointsKeepUtc)
{
    ZoneScope zone("Pacific/Auckland");
    CQuillonOptions options;
    options.MaxPointName = 8;
    options.TrackColor = 0x123456;
    options.FeatureFontColor = 0x654321;
    options.FeatureFontHeight = 120;
    const FitReadResult ours = ReadFitBytes(ThreeRecords({}), options);
    ASSERT_EQ(ours.featureCount, 1);
    EXPECT_EQ(ours.name, "15/01/24 14:00:00");
    EXPECT_EQ(ours.shortName, CUserFeature::MakeGpsName("15/01/24 14:00:00", 8, false));
    EXPECT_EQ(ours.type, uftRoute);
    EXPECT_EQ(ours.trackColor, 0x123456);
    EXPECT_EQ(ours.fontColor, 0x654321);
    EXPECT_EQ(ours.fontSize, 120);
    EXPECT_TRUE(ours.dontShowName);
    EXPECT_EQ(FitSeconds(ours.points.front().time), kStart);
    EXPECT_EQ(ours.root.latitude, kLat);
    EXPECT_EQ(FitSeconds(ours.root.time), kStart);
}

} // namespace

} // namespace fit_writer_table_test
