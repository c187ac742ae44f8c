// The axes of the track-profile graphs in each unit: ranges, steps, minor
// ticks and labels, the cases worked by hand.
#include "app/view/TrackProfiles.h"

#include "tools/graphs/Graph.h"

#include <gtest/gtest.h>

namespace profile_axes_test {

using namespace tarnwick;

namespace {

using Labels = std::vector<CStringX>;

TEST(ProfileAxes, AltitudeSteps)
{
    struct Case {
        int lowest, highest, units;
        double minimum, maximum, step;
        Labels labels;
    };
    const Case cases[] = {
        {120, 480, 0, 100, 500, 100, {"100m", "200m", "300m", "400m"}},
        {-30, 50, 0, -100, 100, 100, {"-100m", "0m"}},
        {-100, -100, 0, -100, 0, 100, {"-100m"}},
        {100, 100, 1, 0, 500, 500, {"0ft"}}, // 100 m is 328 ft
        {999999999, 0, 0, 0, 100, 100, {"0m"}}, // no points
        {999999999, 0, 1, 0, 500, 500, {"0ft"}},
    };
    for (const Case& c : cases) {
        const ProfileAxis axis = AltitudeAxis(c.lowest, c.highest, c.units);
        const std::string what = std::to_string(c.lowest) + ".." + std::to_string(c.highest);
        EXPECT_EQ(axis.minimum, c.minimum) << what;
        EXPECT_EQ(axis.maximum, c.maximum) << what;
        EXPECT_EQ(axis.step, c.step) << what;
        EXPECT_EQ(axis.minorTicks, 4) << what;
        EXPECT_EQ(axis.labels, c.labels) << what;
    }
}

TEST(ProfileAxes, SpeedSteps)
{
    struct Case {
        double lowest, highest;
        int units;
        double minimum, maximum, step;
        int minor;
        Labels labels;
    };
    const Case cases[] = {
        {0.5, 12, 0, 0, 12.2, 1, 4, {"0km/h", "1km/h", "2km/h", "3km/h", "4km/h", "5km/h", "6km/h", "7km/h", "8km/h",
                                     "9km/h", "10km/h", "11km/h", "12km/h"}},
        {3, 30, 1, 1, 30 * 0.5396 + 1, 5, 4, {"1knt", "6knt", "11knt", "16knt"}},
        {0, 100, 2, 0, 100 * 0.6214 + 10, 10, 1, {"0mph", "10mph", "20mph", "30mph", "40mph", "50mph", "60mph", "70mph"}},
    };
    for (const Case& c : cases) {
        const ProfileAxis axis = SpeedAxis(c.lowest, c.highest, c.units);
        EXPECT_EQ(axis.minimum, c.minimum) << c.highest;
        EXPECT_DOUBLE_EQ(axis.maximum, c.maximum) << c.highest;
        EXPECT_EQ(axis.step, c.step) << c.highest;
        EXPECT_EQ(axis.minorTicks, c.minor) << c.highest;
        EXPECT_EQ(axis.labels, c.labels) << c.highest;
    }
}

TEST(ProfileAxes, DistanceAsYKeepsTheFirstRowsMaximum)
{
    struct Case {
        double length;
        int units;
        double maximum, step;
        int minor;
        Labels labels;
    };
    const Case cases[] = {
        {5000, 0, 5000, 500, 4, {"0m", "500m", "1000m", "1500m", "2000m", "2500m", "3000m", "3500m", "4000m", "4500m"}},
        {25000, 0, 25000, 5000, 4, {"0m", "5000m", "10000m", "15000m", "20000m"}},
        {5000, 1, 3, 1, 9, {"0nm", "1nm", "2nm"}},
        {15000, 2, 15 * 0.6214, 2, 9, {"0mi", "2mi", "4mi", "6mi", "8mi"}},
        {25000, 1, 14, 5, 4, {"0nm", "5nm", "10nm"}},
    };
    for (const Case& c : cases) {
        const ProfileAxis axis = DistanceAxis(c.length, c.units);
        const std::string what = std::to_string(c.length) + " unit " + std::to_string(c.units);
        EXPECT_EQ(axis.minimum, 0) << what;
        EXPECT_DOUBLE_EQ(axis.maximum, c.maximum) << what;
        EXPECT_EQ(axis.step, c.step) << what;
        EXPECT_EQ(axis.minorTicks, c.minor) << what;
        EXPECT_EQ(axis.labels, c.labels) << what;
    }
}

TEST(ProfileAxes, DistanceAndTimeAlongX)
{
    struct Case {
        double length;
        int units;
        double maximum, step;
        Labels labels;
    };
    const Case cases[] = {
        {5000, 0, 5100, 500, {"0m", "500m", "1000m", "1500m", "2000m", "2500m", "3000m", "3500m", "4000m", "4500m",
                              "5000m"}},
        {12000, 0, 12200, 1000, {"0m", "1000m", "2000m", "3000m", "4000m", "5000m", "6000m", "7000m", "8000m",
                                 "9000m", "10000m", "11000m", "12000m"}},
        {25000, 0, 30000, 5000, {"0km", "5km", "10km", "15km", "20km", "25km"}},
        {5000, 2, 5 * 0.6214 + 1, 1, {"0mi", "1mi", "2mi", "3mi", "4mi"}},
        {25000, 1, 25 * 0.5396 + 5, 5, {"0nm", "5nm", "10nm", "15nm"}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CGraph> graph = BuildDistanceProfile(c.length, c.units, 96);
        const std::string what = std::to_string(c.length) + " unit " + std::to_string(c.units);
        EXPECT_EQ(graph->m_strXTitle, "Distance from start");
        EXPECT_EQ(graph->m_dXMin, 0);
        EXPECT_DOUBLE_EQ(graph->m_dXMax, c.maximum) << what;
        EXPECT_EQ(graph->m_dXStep, c.step) << what;
        EXPECT_EQ(graph->m_nXMinorTicks, 4);
        EXPECT_EQ(graph->m_XLabels, c.labels) << what;
        EXPECT_EQ(graph->m_nTitleFontHeight, 13) << "10 points at 96 dots per inch";
        EXPECT_EQ(graph->m_nLabelFontHeight, 10) << "8 points";
        EXPECT_EQ(graph->m_strFontFace, "Tahoma");
    }
    std::unique_ptr<CGraph> hours = BuildTimeProfile(0.1, 96);
    EXPECT_EQ(hours->m_strXTitle, "Time elapsed since start");
    EXPECT_EQ(hours->m_nXMinorTicks, 3);
    EXPECT_DOUBLE_EQ(hours->m_dXStep, 1.0 / 24);
    EXPECT_DOUBLE_EQ(hours->m_dXMax, 0.1 + 1.0 / 96);
    EXPECT_EQ(hours->m_XLabels, (Labels{"0:00hr", "1:00hr", "2:00hr"}));
    std::unique_ptr<CGraph> days = BuildTimeProfile(1.5, 96);
    EXPECT_DOUBLE_EQ(days->m_dXStep, 1.0 / 6);
    EXPECT_EQ(days->m_XLabels, (Labels{"0:00hr", "4:00hr", "8:00hr", "12:00hr", "16:00hr", "20:00hr", "24:00hr",
                                       "28:00hr", "32:00hr", "36:00hr"}));
}

} // namespace

} // namespace profile_axes_test
