// The relief shading of the raster series' land: flat ground keeps the land
// colour, slopes turn lighter or darker by their facing to the north-west
// light, and the darkest still leaves the coast, the towns and the names
// standing out.
#include "HillShade.h"
#include "SampleFrame.h"

#include <gtest/gtest.h>

#include <QColor>

namespace hill_shade_test {

namespace {

using namespace tarnwick::sample;

TEST(HillShade, SlopesTurnLighterOrDarkerByTheirFacing)
{
    const int land = qGray(QRgb(kLandColour));
    const struct {
        const char* name;
        double eastSlope; // metres per metre
        double northSlope;
        int sign; // lighter (1), the land colour (0) or darker (-1)
    } cases[] = {
        {"flat", 0, 0, 0},
        {"facing north-west", 0.3, -0.3, 1},
        {"facing west", 0.3, 0, 1},
        {"facing north", 0, -0.3, 1},
        {"facing south-east", -0.3, 0.3, -1},
        {"facing east", -0.3, 0, -1},
        {"facing south", 0, 0.3, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QRgb colour = HillShade::ShadedLand(c.eastSlope, c.northSlope);
        if (c.sign == 0)
            EXPECT_EQ(colour & 0xFFFFFF, kLandColour);
        else if (c.sign > 0)
            EXPECT_GT(qGray(colour), land);
        else
            EXPECT_LT(qGray(colour), land - 8);
    }
    // Steeper is darker away from the light.
    EXPECT_LT(qGray(HillShade::ShadedLand(-0.1, 0.1)), qGray(HillShade::ShadedLand(-0.04, 0.04)));
}

TEST(HillShade, TheDarkestShadeLeavesCoastTownsAndNamesStandingOut)
{
    const QRgb darkest = HillShade::ShadedLand(-100, 100); // a cliff facing away from the light
    for (uint32_t ink : {kCoastColour, kTownColour, kTextColour})
        EXPECT_GT(qGray(darkest) - qGray(QRgb(ink)), 50) << std::hex << ink;
}

} // namespace

} // namespace hill_shade_test
