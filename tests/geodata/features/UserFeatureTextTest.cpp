/*
 * Checks the text CUserFeature builds for display: distances and altitudes in each unit setting,
 * tooltips for points and tracks, coordinate listings in the feature's grid, and length, area and
 * rise/fall summaries. Unit choices reach the methods through CQuillonOptions built by Units, and
 * features with paths are built by Path in csNZTM. The track tooltip test runs under InNewZealand
 * so its times are shown in that zone, and the fixture puts back the previous TZ afterwards.
 */
#include "foundation/QuillonOptions.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/FeatureTestSupport.h"
#include "geodata/features/UserFeature.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace user_feature_text_test {

namespace {

using namespace tarnwick::test;



// Builds a feature of the given type whose path holds the points in csNZTM. Its root is the first
// point, or Ground(kNorth, kEast) for an empty path, and the test fails if the grid kind cannot be
// set.
std::unique_ptr<CUserFeature> Path(int type, std::initializer_list<CGeoPoint> points)
{
    auto feature = std::make_unique<CUserFeature>();
    feature->SetType(type);
    CGeoPath path(csNZTM);
    path.GetPoints() = points;
    feature->SetPath(path);
    feature->SetRoot(path.IsEmpty() ? Ground(kNorth, kEast) : path.GetAt(0));
    EXPECT_TRUE(feature->SetGridKind(csNZTM));
    return feature;
}

CQuillonOptions Units(int distance, int altitude = 0)
{
    CQuillonOptions options;
    options.DistanceUnits = distance;
    options.AltitudeUnits = altitude;
    return options;
}

// Runs the body with the program's time zone set to New Zealand's.
class InNewZealand : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Records whether TZ was set, and its value, so TearDown can either restore it or unset
        // it.
        const char* zone = std::getenv("TZ");
        m_saved = zone ? zone : "";
        m_had = zone != nullptr;
        setenv("TZ", "Pacific/Auckland", 1);
        // tzset makes the C library take up the changed TZ before the test body formats any time.
        tzset();
    }
    void TearDown() override
    {
        if (m_had)
            setenv("TZ", m_saved.c_str(), 1);
        else
            unsetenv("TZ");
        // tzset again so later tests see the restored zone.
        tzset();
    }

private:
    std::string m_saved;
    bool m_had = false;
};

TEST(UserFeatureText, FormatDistancePerUnit)
{
    const struct {
        double metres;
        int units;
        const char* expected;
    } cases[] = {
        {999, 0, "999 m"},      {999.9, 0, "999 m"},       {0, 0, "0 m"},          {1500, 0, " 1.50 km"},
        {12346, 0, "12.35 km"}, {500, 1, "0.270 nm"},       {2000, 1, " 1.08 nm"},  {1500, 2, " 0.93 m"},
        {500, 2, "1640 ft"},    {999.99, 2, "3280 ft"},     {1500, 3, ""},          {1500, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.metres);
        EXPECT_EQ(CUserFeature::FormatDistance(c.metres, Units(c.units)), c.expected);
    }
}

TEST(UserFeatureText, FormatAltitude)
{
    // Altitude unit 1 truncates metres × 3.281: 1200 gives 3937 and -10 gives -32. A nonzero grade
    // adds a degree sign, and grade 0 leaves the grade part out.
    EXPECT_EQ(CUserFeature::FormatAltitude(1200, Units(0, 0), 0), "(Alt: 1200 m)");
    EXPECT_EQ(CUserFeature::FormatAltitude(1200, Units(0, 1), 0), "(Alt: 3937 ft)");
    EXPECT_EQ(CUserFeature::FormatAltitude(1200, Units(0, 0), 5), "(Alt: 1200 m; Grade: 5\xC2\xB0)");
    EXPECT_EQ(CUserFeature::FormatAltitude(-10, Units(0, 1), -3), "(Alt: -32 ft; Grade: -3\xC2\xB0)");
    EXPECT_EQ(CUserFeature::FormatAltitude(0, Units(0, 2), 0), "(Alt: 0 m)");
}

TEST(UserFeatureText, PointTooltip)
{
    CUserFeature hut;
    hut.SetName("Hut");
    hut.SetType(uftHut);
    hut.SetRoot(Ground(kNorth, kEast, 1200));
    CQuillonOptions options;
    // The tooltip is the name followed by the root altitude. The description is added after a
    // newline only when ShowDescriptionOnPopups is set, and an altitude of 0 drops the altitude
    // part.
    EXPECT_EQ(hut.GetTooltipText(kNorth, kEast, options), "Hut(Alt: 1200 m)");
    hut.SetDescription("Twelve bunks");
    EXPECT_EQ(hut.GetTooltipText(kNorth, kEast, options), "Hut(Alt: 1200 m)");
    options.ShowDescriptionOnPopups = true;
    EXPECT_EQ(hut.GetTooltipText(kNorth, kEast, options), "Hut(Alt: 1200 m)\nTwelve bunks");
    hut.SetRoot(Ground(kNorth, kEast, 0));
    EXPECT_EQ(hut.GetTooltipText(kNorth, kEast, options), "Hut\nTwelve bunks");
}

TEST_F(InNewZealand, TrackTooltipShowsLocalTimes)
{
    // 15 January 2024 00:30 UTC is 13:30 daylight time; 15 July 00:30 UTC is 12:30 standard time.
    const double summer = 45306.0 + 0.5 / 24;
    // Times are day numbers with a fraction, so 0.5 / 24 adds half an hour.
    const double winter = 45488.0 + 0.5 / 24;
    auto track = Path(uftTrack, {Ground(kNorth, kEast, 120, summer), Ground(kNorth, kEast + 1000, 120, summer + 0.01),
                                 Ground(kNorth, kEast + 2000, 120, winter)});
    track->SetName("Track");
    CQuillonOptions options;
    // The tooltip joins the name, the path length ( 2.00 km for two 1000 m steps east) and the
    // local time and altitude at the queried spot.
    EXPECT_EQ(track->GetTooltipText(kNorth, kEast, options), "Track( 2.00 km) 15/01/24 13:30(Alt: 120 m)");
    EXPECT_EQ(track->GetTimeAltitudeText(kNorth, kEast + 2000, options), "15/07/24 12:30(Alt: 120 m)");
    options.AltitudeUnits = 1;
    EXPECT_EQ(track->GetTimeAltitudeText(kNorth, kEast + 2000, options), "15/07/24 12:30(Alt: 394 ft)");
    // No time and no altitude: nothing.
    auto bare = Path(uftRoute, {Ground(kNorth, kEast), Ground(kNorth, kEast + 500)});
    // bare has no times and altitude 0, so it has no text to give.
    EXPECT_EQ(bare->GetTimeAltitudeText(kNorth, kEast, options), "");
    // Points and navigation routes have no text of the path.
    CUserFeature point;
    EXPECT_EQ(point.GetTimeAltitudeText(kNorth, kEast, options), "");
}

TEST(UserFeatureText, CoordinateTexts)
{
    CUserFeature hut;
    hut.SetRoot(Ground(kNorth, kEast));
    ASSERT_TRUE(hut.SetGridKind(csNZTM));
    const CStringX text = hut.GetCoordinateText(0);
    // The first line is the root's NZTM easting and northing in whole metres, and the rest is the
    // root's own FormatCoordinates(0), which names NZGD2000.
    EXPECT_EQ(text.substr(0, text.find('\n')), "NZTM E1750000 N5430000");
    EXPECT_EQ(text.substr(text.find('\n') + 1), hut.RootRef().FormatCoordinates(0));
    EXPECT_NE(text.find("NZGD2000"), std::string::npos);

    auto track = Path(uftTrack, {Ground(kNorth, kEast), Ground(kNorth + 10, kEast + 20)});
    // For a track this lists an NZTM line per path point, and an empty path gives empty text.
    EXPECT_EQ(track->GetCoordinateText(1), "NZTM E1750000 N5430000\nNZTM E1750020 N5430010");
    EXPECT_EQ(Path(uftTrack, {})->GetCoordinateText(1), "");
    const CGeoPoint start = track->PathRef().GetAt(0);
    const CGeoPoint end = track->PathRef().GetAt(1);
    // With true both points come back as grid lines, and with false each point's FormatCoordinates
    // is used. On the hut, whose root equals start, the grid line comes first.
    EXPECT_EQ(track->GetCoordinateTextFor(start, end, true, 0), "NZTM E1750000 N5430000\nNZTM E1750020 N5430010");
    EXPECT_EQ(track->GetCoordinateTextFor(start, end, false, 1),
              start.FormatCoordinates(1) + "\n" + end.FormatCoordinates(1));
    EXPECT_EQ(hut.GetCoordinateTextFor(start, end, false, 0),
              "NZTM E1750000 N5430000\n" + start.FormatCoordinates(0));
}

TEST(UserFeatureText, LengthAreaAndRiseFall)
{
    // A square kilometre walked round, climbing 100 m and coming down 40 m.
    auto loop = Path(uftTrack, {Ground(kNorth, kEast, 0), Ground(kNorth, kEast + 1000, 100),
                                Ground(kNorth + 1000, kEast + 1000, 100), Ground(kNorth + 1000, kEast, 60),
                                Ground(kNorth, kEast, 60)});
    int ascent = 0;
    int descent = 0;
    loop->PathRef().GetAscentDescent(&ascent, &descent);
    const std::string riseFall = "Rise/Fall " + std::to_string(ascent) + "/" + std::to_string(descent) + " m";
    const double area = loop->PathRef().GetArea();
    // A 1000 m by 1000 m square is 1 km², which is 100 ha.
    ASSERT_NEAR(area, 100, 1);
    EXPECT_EQ(loop->GetLengthAreaText(Units(0)), CUserFeature::FormatDistance(loop->GetPathLength(), Units(0)) +
                                                     CStringX::Formatted("\nArea %6.2f ha\n", area) + riseFall);
    EXPECT_EQ(loop->GetRiseFallText(Units(0)), riseFall);
    // Feet are metres × 3.281 truncated, acres are hectares × 2.471, and unknown unit 7 gives no
    // rise/fall text.
    EXPECT_EQ(loop->GetRiseFallText(Units(2)), "Rise/Fall " + std::to_string(static_cast<int>(ascent * 3.281)) + "/" +
                                                   std::to_string(static_cast<int>(descent * 3.281)) + " ft");
    EXPECT_NE(loop->GetLengthAreaText(Units(1)).find(CStringX::Formatted("\nArea %6.2f acres\n", area * 2.471)),
              std::string::npos);
    EXPECT_EQ(loop->GetRiseFallText(Units(7)), "");

    // A route of one waypoint and a point have no length.
    CUserFeature route;
    route.SetType(uftNavigationRoute);
    EXPECT_EQ(route.GetLengthAreaText(Units(0)), "");
    CUserFeature point;
    EXPECT_EQ(point.GetLengthAreaText(Units(0)), "");
    EXPECT_EQ(point.GetRiseFallText(Units(0)), "");
}

} // namespace

} // namespace user_feature_text_test
