// Drawing vector features by code: control-image sheets of symbols, lines,
// roads, pattern tiles, shading and text, and checks that antialiasing
// cannot change (colours at symbol centres and mid-line, dashes counted).
#include "VectorSheet.h"

#include "support/ControlImage.h"

#include "geodata/vector/ElementPath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vector_drawing_test {

namespace {

using sheet::Canvas;
using sheet::Feature;
using sheet::Square;

// Relative directory of the control images, passed to both comparisons.
const std::string kData = "tests/geodata/data";

// Within the usual tolerance, and as closely as drawings that must not change.
void ExpectControl(const QImage& render, const std::string& name)
{
    // An empty string means a match; otherwise the string holds the reason, which is printed with
    // the failure.
    const std::string problem = CompareWithControlImage(render, kData, name);
    EXPECT_TRUE(problem.empty()) << problem;
    // The second, closer comparison catches small changes that the usual tolerance would let
    // through.
    const std::string change = CompareCloselyWithControlImage(render, kData, name);
    EXPECT_TRUE(change.empty()) << change;
}

// Forces alpha to 255, so a colour written as 0xE6500A compares equal to the pixel read back as
// 0xFFE6500A.
QRgb Opaque(QRgb rgb)
{
    return rgb | 0xFF000000u;
}

TEST(VectorDrawing, SymbolSheet)
{
    // 3000 m at 0.1 px/m; the small symbols at zoom class 0, five times their radius.
    Canvas canvas(300, 3000);
    // Code 106 is drawn at variants 0, 1 and 2 with the default zoom, then at zoom classes 0 and
    // 4. The symbols are 600 m apart, 60 px at 0.1 px/m.
    canvas.Draw(*Feature(106, {{{300, 2700}}}));
    canvas.Draw(*Feature(106, {{{900, 2700}}}), 1);
    canvas.Draw(*Feature(106, {{{1500, 2700}}}), 2);
    canvas.Draw(*Feature(106, {{{2100, 2700}}}), 0, 0);
    canvas.Draw(*Feature(106, {{{2700, 2700}}}), 0, 4);
    canvas.Draw(*Feature(126, {{{300, 2100}}}));
    canvas.Draw(*Feature(160, {{{900, 2100}}}, {{1094, 0, "hot"}}), 0, 0);
    canvas.Draw(*Feature(160, {{{1500, 2100}}}, {{10046, 0, "cold"}}), 0, 0);
    canvas.Draw(*Feature(168, {{{2100, 2100}}}), 0, 0);
    canvas.Draw(*Feature(168, {{{2700, 2100}}}), 1, 0);
    canvas.Draw(*Feature(203, {{{300, 1500}}}));
    canvas.Draw(*Feature(3010, {{{900, 1500}}}));
    canvas.Draw(*Feature(5329, {{{1500, 1500}}}), 0, 0);
    canvas.Draw(*Feature(5429, {{{2100, 1500}}}), 0, 1);
    canvas.Draw(*Feature(203, {{{1500, 700}}}), 1);
    const QImage& image = canvas.Finish();
    ExpectControl(image, "vector_symbols");

    struct Centre {
        int x, y;
        QRgb colour;
    } centres[] = {
        {300, 2700, 0xE6500A}, {1500, 2700, 0xE6500A}, {300, 2100, 0x000000}, {900, 2100, 0xFF0000},
        {1500, 2100, 0x0000FF}, {2100, 2100, 0xFFFFFF}, {300, 1500, 0xDC280A}, {1500, 1500, 0x000000},
        {2100, 1500, 0x000000}, {1500, 700, 0xDC280A},
    };
    // Only centre colours are checked here; antialiased edges are left to the control image.
    for (const Centre& c : centres)
        EXPECT_EQ(canvas.At(c.x, c.y), Opaque(c.colour)) << c.x << ", " << c.y;
    // The disc at zoom class 0: radius 200 m, its black ring 90 m wide.
    EXPECT_EQ(canvas.At(2100, 2700 + 200), Opaque(0x000000));
    EXPECT_EQ(canvas.At(2100, 2700 + 130), Opaque(0xE6500A));
    EXPECT_EQ(canvas.At(2100, 2700 + 260), sheet::kBackground);
    // Variant 1 of 203: radius 400 m, ring 100 m.
    EXPECT_EQ(canvas.At(1500, 700 + 400), Opaque(0x000000));
    EXPECT_EQ(canvas.At(1500, 700 + 330), Opaque(0xDC280A));
}

TEST(VectorDrawing, LineSheet)
{
    Canvas canvas(200);
    auto line = [](int y) { return std::vector<sheet::Points>{{{50, y}, {950, y}}}; };
    canvas.Draw(*Feature(93, line(950), {{1062, 0, "gas"}}));
    canvas.Draw(*Feature(93, line(900), {{10034, 0, "water"}}));
    canvas.Draw(*Feature(93, line(850)), 3);
    canvas.Draw(*Feature(104, line(800)));
    canvas.Draw(*Feature(104, line(750)), 1);
    canvas.Draw(*Feature(122, line(700), {{1001, 0, "Waikato River"}}));
    canvas.Draw(*Feature(2018, line(650)));
    canvas.Draw(*Feature(2999, {{{50, 560}, {500, 600}, {950, 560}}}));
    canvas.Draw(*Feature(3000, line(500)));
    canvas.Draw(*Feature(3103, line(460)));
    canvas.Draw(*Feature(4201, line(430)));
    // Code 171 appears with vehicle, foot and poled attributes, with a name, with no attributes at
    // all, and then at variant 1.
    canvas.Draw(*Feature(171, line(380), {{1101, 0, "vehicle"}, {1001, 0, "Old Coach Track"}}));
    canvas.Draw(*Feature(171, line(330), {{1101, 0, "foot"}}));
    canvas.Draw(*Feature(171, line(280), {{1102, 0, "poled route"}}));
    canvas.Draw(*Feature(171, line(230)));
    canvas.Draw(*Feature(171, line(180)), 1);
    canvas.Draw(*Feature(2203, {{{50, 100}, {300, 50}, {500, 120}, {950, 60}}}));
    ExpectControl(canvas.Finish(), "vector_lines");
}

TEST(VectorDrawing, RoadSheet)
{
    // Canvas(240, 600) is 0.4 px/m.
    Canvas canvas(240, 600);
    struct Road {
        uint16_t code;
        std::vector<sheet::Attribute> attributes;
    } roads[] = {
        {2014, {{4000, 40, std::nullopt}, {1080, 0, "sealed"}}},
        {2014, {{4000, 40, std::nullopt}, {1080, 0, "metalled"}}},
        {2014, {{4000, 40, std::nullopt}}},
        {2014, {{4000, 40, std::nullopt}, {1080, 0, "sealed"}, {1083, 0, "state highway"}}},
        {2070, {{4000, 40, std::nullopt}, {1080, 0, "metalled"}}},
        {2051, {{4000, 80, std::nullopt}, {1080, 0, "sealed"}}},
    };
    int y = 560;
    for (const Road& road : roads) {
        // Each road dips 20 m at x 300 and returns at x 560; the next road sits 95 m lower.
        auto feature = Feature(road.code, {{{40, y}, {300, y - 20}, {560, y}}}, road.attributes);
        // Passes run 3, 0, 1 for each road. The control image fixes which pass ends on top, so
        // reordering them changes it.
        for (int variant : {3, 0, 1})
            canvas.Draw(*feature, variant);
        y -= 95;
    }
    ExpectControl(canvas.Finish(), "vector_roads");
}

TEST(VectorDrawing, TileSheet)
{
    // Every pattern area, one square each, at 0.25 px/m.
    Canvas canvas(240, 960);
    // Fourteen codes in rows of four. Square i starts at (20 + (i % 4) x 235, 20 + (i / 4) x 235),
    // so i = 13 starts at (255, 725). Each square is 215 m wide with 20 m gaps.
    const int codes[] = {308, 325, 339, 342, 348, 338, 340, 321, 304, 323, 318, 336, 312, 322};
    for (int i = 0; i < 14; ++i) {
        const int x = 20 + (i % 4) * 235, y = 20 + (i / 4) * 235;
        canvas.Draw(*Feature(static_cast<uint16_t>(codes[i]), {Square(x, y, 215)}));
    }
    ExpectControl(canvas.Finish(), "vector_tiles");
}

TEST(VectorDrawing, ShadingSheet)
{
    Canvas canvas(200);
    canvas.Draw(*Feature(2023, {{{250, 750}}}, {{4003, 400, std::nullopt}, {4004, 200, std::nullopt},
                                                {2004, 0.7f, std::nullopt}}));
    // Code 2024 gets an inner square lying wholly inside the outer one: 680..820 within 550..950.
    canvas.Draw(*Feature(2024, {Square(550, 550, 400), Square(680, 680, 140)}));
    canvas.Draw(*Feature(2025, {Square(50, 50, 400)}), 2);
    canvas.Draw(*Feature(2999, {{{550, 100}, {700, 300}, {950, 250}}}));
    ExpectControl(canvas.Finish(), "vector_shading");
}

// With angle 0, TextBlock(50, 950, 500, 80) gives (50, 950), (550, 950) and (50, 870). For other
// angles P1 turns with the angle and PL stays perpendicular to the baseline. The casts truncate
// each offset towards zero.
sheet::Points TextBlock(int x, int y, int length, int height, double angle = 0)
{
    // P0, P1 along the baseline, PL one block height "down" the block.
    const double c = std::cos(angle), s = std::sin(angle);
    return {{x, y},
            {x + static_cast<int>(length * c), y + static_cast<int>(length * s)},
            {x - static_cast<int>(height * -s), y - static_cast<int>(height * c)}};
}

TEST(VectorDrawing, TextSheet)
{
    Canvas canvas(300, 1000);
    auto name = [](const char* text) { return std::vector<sheet::Attribute>{{1123, 0, text}}; };
    canvas.Draw(*Feature(2003, {TextBlock(50, 950, 500, 80)}, name("Mount Taranaki")));
    canvas.Draw(*Feature(2006, {TextBlock(50, 830, 500, 80)}, name("Lake Taupō")));
    canvas.Draw(*Feature(2027, {TextBlock(50, 710, 900, 80)}, name("Centred")));
    // The tab splits the name into two lines, which share the 160 m block height.
    canvas.Draw(*Feature(2010, {TextBlock(50, 590, 600, 160)}, name("Two\tlines")));
    canvas.Draw(*Feature(2150, {TextBlock(560, 560, 400, 70)}, name("Dark halo")));
    canvas.Draw(*Feature(2044, {TextBlock(80, 80, 700, 90, 0.5)}, name("Turned along the river")));
    // Attribute 4005, which at 255 leaves only the halo (see below), is set to 160 here.
    canvas.Draw(*Feature(2003, {TextBlock(50, 400, 400, 80)}, {{1123, 0, "Faded"}, {4005, 160, std::nullopt}}));
    ExpectControl(canvas.Finish(), "vector_text");
}

} // namespace

namespace {

// No timer here: ctest's time-out guards against a hang.
TEST(VectorDrawing, ExtremeCoordinatesDrawWithoutHanging)
{
    Canvas canvas(200);
    // Three points at the limits of the 32-bit range, with attribute 4000 at 3e9, beyond any
    // int32, for nine codes. The test passes if drawing returns.
    const std::vector<sheet::Points> huge = {{{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MAX}}};
    for (uint16_t code : {93, 171, 2014, 3002, 308, 2024, 2003, 106, 2999})
        canvas.Draw(*Feature(code, huge, {{4000, 3e9f, std::nullopt}, {1080, 0, "metalled"}, {1123, 0, "Far"}}));
    // A dashed line across a billion pixels each way, through the image.
    Canvas fine(200, 1000);
    // Ten million metres at 0.2 px/m is two million pixels of line, at variant 0 and zoom class 4.
    fine.Draw(*Feature(93, {{{-5000000, 500}, {5000000, 500}}}), 0, 4);
    tarnwick::ElementPath path;
    // A path built directly, spanning -5e9 to 5e9 m, is fed straight to StrokePath.
    path.MoveTo(QPointF(-5e9, 500));
    path.LineTo(QPointF(5e9, 510));
    CDigitalMapFeature::StrokePath(fine.Painter(), path, Qt::black, 1, 1, 1);
    fine.Finish();
    SUCCEED();
}

} // namespace

namespace {

// ScaleWidth of 10 goes 60, 30, 10, 5, 3 over classes 0 to 4. ScaleLength differs only at class 0
// (50), and ScaleRadius only at class 4 (2). Classes 7 and -1 take class 2's values. ScalePattern
// of 1 goes 5, 3, 1, 0.5, 0.25.
TEST(VectorDrawing, ZoomRules)
{
    struct Case {
        int zoom;
        int width, length, radius;
        double pattern;
    } cases[] = {
        {0, 60, 50, 50, 5}, {1, 30, 30, 30, 3}, {2, 10, 10, 10, 1}, {3, 5, 5, 5, 0.5},
        {4, 3, 3, 2, 0.25}, {7, 10, 10, 10, 1}, {-1, 10, 10, 10, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CDigitalMapFeature::ScaleWidth(c.zoom, 10), c.width) << c.zoom;
        EXPECT_EQ(CDigitalMapFeature::ScaleLength(c.zoom, 10), c.length) << c.zoom;
        EXPECT_EQ(CDigitalMapFeature::ScaleRadius(c.zoom, 10), c.radius) << c.zoom;
        EXPECT_EQ(CDigitalMapFeature::ScalePattern(c.zoom, 1), c.pattern) << c.zoom;
    }
    // half(x) rounds halves up: 3 / 2 = 1.5 gives 2, 3 / 4 gives 1.
    EXPECT_EQ(CDigitalMapFeature::ScaleWidth(3, 3), 2);
    EXPECT_EQ(CDigitalMapFeature::ScaleWidth(4, 3), 1);
    // ScaleRadius at class 4 takes 10 to 2 and 7 to 1, while ScaleWidth there takes 10 to 3.
    EXPECT_EQ(CDigitalMapFeature::ScaleRadius(4, 7), 1);
    // Widths from files saturate rather than overflow.
    EXPECT_EQ(CDigitalMapFeature::ScaleWidth(0, INT32_MAX), INT32_MAX);
    // Class 0 multiplies by six and class 1 by three. INT32_MAX x 6 and INT32_MIN x 3 clamp to the
    // limits instead of wrapping.
    EXPECT_EQ(CDigitalMapFeature::ScaleLength(1, INT32_MIN), INT32_MIN);
}

// Lines along y = 50 of a 100 m square at 2 px/m, checked at their middle.
QRgb MidLine(uint16_t code, const std::vector<sheet::Attribute>& attributes, int variant, int zoom)
{
    // Canvas(200, 100) is 100 m at 2 px/m, so At(6, 50) reads ground (6, 50), 12 px from the
    // line's start.
    Canvas canvas(200, 100);
    canvas.Draw(*Feature(code, {{{0, 50}, {100, 50}}}, attributes), variant, zoom);
    canvas.Finish();
    return canvas.At(6, 50); // inside the first dash of every dashed style here
}

TEST(VectorDrawing, LineColoursByCodeVariantAndAttributes)
{
    struct Case {
        const char* what;
        uint16_t code;
        std::vector<sheet::Attribute> attributes;
        int variant, zoom;
        QRgb colour;
    } cases[] = {
        {"gas pipeline", 93, {{1062, 0, "gas"}}, 0, 2, 0xFFFF0000},
        {"water pipeline, other key", 93, {{10034, 0, "water"}}, 1, 2, 0xFF0000FF},
        {"pipeline", 93, {}, 0, 2, 0xFF000000},
        {"pipeline, variant 3", 93, {}, 3, 2, 0xFFC8FFC8},
        {"pipeline, variant 4", 93, {}, 4, 2, sheet::kBackground},
        {"river at zoom 0", 122, {}, 0, 0, sheet::kBackground},
        {"river at zoom 1", 122, {}, 0, 1, sheet::kBackground},
        {"named river at zoom 0", 122, {{1001, 0, "Clutha"}}, 0, 0, 0xFF4080FF},
        {"river at zoom 2", 2182, {}, 0, 2, 0xFF4080FF},
        {"black line", 2018, {}, 5, 2, 0xFF000000},
        {"scrub line, variant 0", 2203, {}, 0, 2, 0xFF80C018},
        {"scrub line, variant 1", 2203, {}, 1, 2, sheet::kBackground},
        {"vehicle track", 171, {{1101, 0, "vehicle"}}, 0, 2, 0xFF606060},
        {"foot track", 171, {{1101, 0, "foot"}}, 0, 2, 0xFF000000},
        {"unnamed road", 171, {{1101, 0, "vehicle"}, {1001, 0, "Forestry track"}}, 0, 2, 0xFF000000},
        {"named road", 171, {{1101, 0, "vehicle"}, {1001, 0, "Cape ROAD"}}, 0, 2, 0xFF606060},
        {"not a drawn code", 2, {}, 0, 2, sheet::kBackground},
    };
    // Each case reads one mid-line pixel. The background colour means nothing is drawn there:
    // pipeline variant 4, an unnamed river at zoom 0 or 1, and code 2. The 171 vehicle track turns
    // black when named "Forestry track" but stays grey when named "Cape ROAD".
    for (const Case& c : cases)
        EXPECT_EQ(MidLine(c.code, c.attributes, c.variant, c.zoom), c.colour) << c.what;
}

TEST(VectorDrawing, RoadPasses)
{
    const std::vector<sheet::Attribute> sealedHighway = {{4000, 40, std::nullopt}, {1080, 0, "sealed"}, {1083, 0, "1"}};
    const std::vector<sheet::Attribute> sealed = {{4000, 40, std::nullopt}, {1080, 0, "sealed"}};
    // With attribute 1083 present, variant 0 leaves the middle blank and variant 1 draws it red.
    // Without it, variant 0 draws orange and variant 1 draws nothing.
    EXPECT_EQ(MidLine(2014, sealedHighway, 0, 2), sheet::kBackground);
    EXPECT_EQ(MidLine(2014, sealedHighway, 1, 2), 0xFFFF0000u);
    EXPECT_EQ(MidLine(2014, sealed, 0, 2), 0xFFE6500Au);
    EXPECT_EQ(MidLine(2014, sealed, 1, 2), sheet::kBackground);
    // Variant 3 is dark grey at the middle for both 2014 and 2090.
    EXPECT_EQ(MidLine(2014, sealed, 3, 2), 0xFF404040u);
    EXPECT_EQ(MidLine(2090, sealed, 5, 2), sheet::kBackground); // 40 - 50 is narrower than nothing
    EXPECT_EQ(MidLine(2090, sealed, 3, 2), 0xFF404040u);
    EXPECT_EQ(MidLine(2070, {{4000, 40, std::nullopt}}, 0, 2), 0xFFFFFFACu);
    EXPECT_EQ(MidLine(2070, {{4000, 40, std::nullopt}, {1083, 0, ""}}, 1, 2), 0xFFFF8080u);
    // Code 2120 with 4000 at 100 draws white at variant 2.
    EXPECT_EQ(MidLine(2120, {{4000, 100, std::nullopt}}, 2, 2), 0xFFFFFFFFu);
}

// Dashes along the middle of a horizontal line of the sheet.
int CountDashes(const QImage& image, int row, QRgb ink)
{
    // A dash starts at each inked pixel whose left neighbour is not inked, or at the row's first
    // pixel. Only exact matches to ink count, so colours blended at dash ends read as gaps.
    int dashes = 0;
    bool inDash = false;
    for (int x = 0; x < image.width(); ++x) {
        const bool inked = image.pixel(x, row) == ink;
        dashes += inked && !inDash;
        inDash = inked;
    }
    return dashes;
}

TEST(VectorDrawing, DashesCounted)
{
    struct Case {
        const char* what;
        uint16_t code;
        std::vector<sheet::Attribute> attributes;
        int variant;
        QRgb ink;
        int dashes; // along 1000 m
    } cases[] = {
        {"pipeline: 150 on, 50 off", 93, {{1062, 0, "gas"}}, 0, 0xFFFF0000, 5},
        {"foot track: 45 on, 35 off", 171, {{1101, 0, "foot"}}, 0, 0xFF000000, 13},
        {"vehicle track: 100 on, 40 off", 171, {{1101, 0, "vehicle"}}, 0, 0xFF606060, 8},
        {"poled route: 30 on, 80 off", 171, {{1102, 0, "poled route"}}, 0, 0xFF000000, 10},
        {"unnamed road: 80, 20, 30, 20", 171, {{1101, 0, "vehicle"}, {1001, 0, "x"}}, 0, 0xFF000000, 13},
        {"fence: 10 and 8 widths of 5", 3000, {}, 0, 0xFFB80B00, 12},
        {"metalled road: 150 on, 50 off", 2014, {{4000, 40, std::nullopt}, {1080, 0, "metalled"}}, 0, 0xFFE6500A, 5},
        {"sealed road: solid", 2014, {{4000, 40, std::nullopt}, {1080, 0, "sealed"}}, 0, 0xFFE6500A, 1},
        {"black line: solid", 2018, {}, 0, 0xFF000000, 1},
    };
    // Counts are whole periods plus a started dash. 1000 / (150 + 50) = 5. 1000 / 80 = 12.5 gives
    // 13. 1000 / 140 gives 8, and 1000 / 110 gives 10. The 150 m two-dash pattern gives 6 periods
    // (12 dashes) plus an 80 m dash in the last 100 m: 13. The fence repeats every 90 m: 11
    // periods plus one, 12.
    for (const Case& c : cases) {
        // Canvas(500, 1000) is 0.5 px/m, so the line at y 500 falls on pixel row (1000 - 500) x
        // 0.5 = 250.
        Canvas canvas(500, 1000);
        canvas.Draw(*Feature(c.code, {{{0, 500}, {1000, 500}}}, c.attributes), c.variant);
        EXPECT_EQ(CountDashes(canvas.Finish(), 250, c.ink), c.dashes) << c.what;
    }
}

QImage RenderText(const std::vector<sheet::Points>& parts, const std::vector<sheet::Attribute>& attributes,
                  uint16_t code = 2066)
{
    // Canvas(200, 1000) is 0.2 px/m, so a 100 m block is 20 px tall; code 2066 is used unless one
    // is given.
    Canvas canvas(200, 1000);
    canvas.Draw(*Feature(code, parts, attributes));
    return canvas.Finish();
}

// The box holding every pixel unlike the background.
QRect Ink(const QImage& image)
{
    // The rect starts invalid, so an image with no pixel unlike the background returns an invalid
    // rect, which the tests read as nothing drawn.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != sheet::kBackground)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(VectorDrawing, TextDrawsNothingWithoutANameOrAUsableBlock)
{
    const std::vector<sheet::Attribute> name = {{1123, 0, "Arthur's Pass"}};
    EXPECT_TRUE(Ink(RenderText({TextBlock(100, 900, 600, 100)}, name)).isValid());
    EXPECT_FALSE(Ink(RenderText({TextBlock(100, 900, 600, 100)}, {})).isValid());
    // Two blocks, a lone point and an empty part each give no ink, even with a name.
    EXPECT_FALSE(Ink(RenderText({TextBlock(100, 900, 600, 100), TextBlock(100, 500, 600, 100)}, name)).isValid());
    EXPECT_FALSE(Ink(RenderText({{{100, 900}}}, name)).isValid());
    EXPECT_FALSE(Ink(RenderText({{}}, name)).isValid());
    // 25 m is 5 pixels at 0.2 px/m: too small; 30 m is drawn.
    EXPECT_FALSE(Ink(RenderText({TextBlock(100, 900, 600, 25)}, name)).isValid());
    EXPECT_TRUE(Ink(RenderText({TextBlock(100, 900, 600, 30)}, name)).isValid());
    // Text needing a shaper (a combining macron) is drawn too.
    EXPECT_TRUE(Ink(RenderText({TextBlock(100, 900, 600, 100)}, {{1123, 0, "Taupo\xCC\x84"}})).isValid());
    // Two lines share the height: each 15 m is too small.
    EXPECT_FALSE(Ink(RenderText({TextBlock(100, 900, 600, 30)}, {{1123, 0, "a\tb"}})).isValid());
}

TEST(VectorDrawing, TextLinesAndTurns)
{
    const QRect one = Ink(RenderText({TextBlock(100, 900, 600, 100)}, {{1123, 0, "Haast"}}));
    const QRect two = Ink(RenderText({TextBlock(100, 900, 600, 200)}, {{1123, 0, "Haast\tHaast"}}));
    ASSERT_TRUE(one.isValid() && two.isValid());
    // The second line lies one em (20 px) below the first, along the same baseline.
    EXPECT_EQ(two.left(), one.left());
    EXPECT_EQ(two.top(), one.top());
    // Both boxes share their left and top edges, so the second line only extends the bottom, by
    // about 20 px.
    EXPECT_NEAR(two.bottom() - one.bottom(), 20, 1);
    // Below 0.02 radians a text is drawn unturned; above, turned.
    const QRect flat = Ink(RenderText({TextBlock(100, 500, 600, 100, 0.01)}, {{1123, 0, "Haast"}}));
    const QRect turned = Ink(RenderText({TextBlock(100, 500, 600, 100, 0.2)}, {{1123, 0, "Haast"}}));
    const QRect level = Ink(RenderText({TextBlock(100, 500, 600, 100)}, {{1123, 0, "Haast"}}));
    for (auto edge : {&QRect::left, &QRect::top, &QRect::right, &QRect::bottom})
        EXPECT_NEAR((flat.*edge)(), (level.*edge)(), 1);
    EXPECT_GT(turned.height(), level.height() + 5);
    const QRect longLevel = Ink(RenderText({TextBlock(50, 500, 900, 100)}, {{1123, 0, "Haast Pass Road"}}));
    // At 0.03 rad, just above the unturned limit, the long name must already raise its box by at
    // least 3 px.
    const QRect slightly = Ink(RenderText({TextBlock(50, 500, 900, 100, 0.03)}, {{1123, 0, "Haast Pass Road"}}));
    EXPECT_GE(slightly.height(), longLevel.height() + 3);
    // Centred lines sit in the middle of the baseline.
    const QRect centred = Ink(RenderText({TextBlock(0, 900, 1000, 100)}, {{1123, 0, "Haast"}}, 3009));
    // Code 3009 centres the line on a 1000 m baseline starting at x 0; its middle, 500 m, is pixel
    // 100.
    EXPECT_NEAR((centred.left() + centred.right()) / 2.0, 100, 2);
}

TEST(VectorDrawing, NamesDrawnAgainAfterManyOthersLookTheSame)
{
    // Thin and wide halos, turned and not, drawn before and after far more
    // names than a drawing thread keeps laid out.
    auto draw = [](Canvas& canvas) {
        canvas.Draw(*Feature(2003, {TextBlock(50, 900, 600, 80)}, {{1123, 0, "Mount Taranaki"}}));
        canvas.Draw(*Feature(2044, {TextBlock(80, 300, 700, 90, 0.5)}, {{1123, 0, "Turned along the river"}}));
    };
    Canvas first(300, 1000);
    draw(first);
    Canvas others(100, 1000);
    // The 5000 names go to a separate canvas, so only state kept between draws, not the image,
    // links the two drawings.
    for (int i = 0; i < 5000; ++i)
        others.Draw(*Feature(2003, {TextBlock(50, 900, 600, 80)}, {{1123, 0, "Name " + std::to_string(i)}}));
    Canvas again(300, 1000);
    draw(again);
    // The images must be equal pixel for pixel, so any layout reused after the 5000 others must
    // draw exactly as before.
    EXPECT_EQ(first.Finish(), again.Finish());
}

TEST(VectorDrawing, TextTransparencyKeepsTheHalo)
{
    // Code 2003: black text with a white halo of 8 m.
    Canvas canvas(200, 1000);
    // With 4005 at 255, no pixel may have a grey level under 100, yet more than 20 pure white halo
    // pixels must remain.
    canvas.Draw(*Feature(2003, {TextBlock(100, 900, 600, 150)}, {{1123, 0, "HHHH"}, {4005, 255, std::nullopt}}));
    const QImage& image = canvas.Finish();
    int white = 0, dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            white += image.pixel(x, y) == 0xFFFFFFFFu;
            dark += qGray(image.pixel(x, y)) < 100;
        }
    EXPECT_GT(white, 20);
    EXPECT_EQ(dark, 0);
    // Out-of-range transparencies are clamped: below 0 is opaque.
    Canvas opaque(200, 1000);
    // With -500, more than 20 pixels are pure black, as for opaque text.
    opaque.Draw(*Feature(2003, {TextBlock(100, 900, 600, 150)}, {{1123, 0, "HHHH"}, {4005, -500, std::nullopt}}));
    const QImage& image2 = opaque.Finish();
    int black = 0;
    for (int y = 0; y < image2.height(); ++y)
        for (int x = 0; x < image2.width(); ++x)
            black += image2.pixel(x, y) == 0xFF000000u;
    EXPECT_GT(black, 20);
}

TEST(VectorDrawing, FeaturesWithoutAFirstPointDrawNothing)
{
    Canvas canvas(100);
    const std::vector<sheet::Points> empty = {{}};
    // Each code is drawn at variants 0, 1 and 3 with a single empty part, even though name and
    // 4003 attributes are present. Then 106 is drawn with no parts at all. No ink may result.
    for (uint16_t code : {106, 126, 160, 168, 203, 3010, 5329, 2023, 308, 2003, 93, 3002, 2024, 2014})
        for (int variant : {0, 1, 3})
            canvas.Draw(*Feature(code, empty, {{1123, 0, "x"}, {4003, 100, std::nullopt}}), variant);
    canvas.Draw(*Feature(106, {}));
    EXPECT_FALSE(Ink(canvas.Finish()).isValid());
}

TEST(VectorDrawing, GarbageNumbersFromFilesAreSafe)
{
    Canvas canvas(100);
    const float nan = std::nanf("");
    const float inf = INFINITY;
    // NaN, both infinities and plus or minus 3e38 are fed to attributes 4000, 4003, 4004, 2004 and
    // 4005. The test requires only that drawing returns.
    for (float value : {nan, inf, -inf, 3e38f, -3e38f}) {
        canvas.Draw(*Feature(2014, {{{10, 10}, {900, 900}}}, {{4000, value, std::nullopt}}), 3);
        canvas.Draw(*Feature(2023, {{{500, 500}}}, {{4003, value, std::nullopt}, {4004, value, std::nullopt},
                                                    {2004, value, std::nullopt}}));
        canvas.Draw(*Feature(2003, {TextBlock(100, 900, 600, 150)}, {{1123, 0, "x"}, {4005, value, std::nullopt}}));
    }
    canvas.Finish();
    SUCCEED();
}

} // namespace

} // namespace vector_drawing_test
