// Batches: which features join a batch path in which variant, the styles of
// finished batches, and how the step runner counts and styles them.
#include "VectorSheet.h"

#include "geodata/vector/ElementPath.h"

#include <gtest/gtest.h>

#include <QPainterPath>

#include <map>
#include <sstream>

namespace vector_batch_test {

namespace {

using sheet::Feature;
using sheet::Square;

// Reports a match by whether the path gained elements. AddToPathIfMatches must still return true
// for every variant tried, so a feature refused outright fails the test instead of reading as a
// non-match.
bool Adds(const CDigitalMapFeature& feature, int variant, int zoom = 2)
{
    tarnwick::ElementPath path;
    const bool counted = feature.AddToPathIfMatches(path, variant, zoom);
    EXPECT_TRUE(counted);
    return !path.Elements().empty();
}

// Tries variants 0 to last inclusive, 17 of them by default, and returns the matching ones in
// ascending order, so the expected vectors below must be sorted.
std::vector<int> AddingVariants(const CDigitalMapFeature& feature, int last = 16)
{
    std::vector<int> variants;
    for (int v = 0; v <= last; ++v)
        if (Adds(feature, v))
            variants.push_back(v);
    return variants;
}

// An open two-point line; the variant tests need only some geometry to add, not its shape.
const sheet::Points kLine = {{0, 0}, {100, 50}};

// Variant sets shift with the last Feature argument. 1200 and 3000 differ only in taking 9 or 10.
// -200 takes 3 and 5 where 1200 takes 4 and 6. Variants 1, 7, 12 and 14 are common to all three.
TEST(VectorBatch, ContourIntervalsPickTheirVariants)
{
    EXPECT_EQ(AddingVariants(*Feature(26, {kLine}, {}, 1200)), (std::vector<int>{1, 4, 6, 7, 9, 12, 14}));
    EXPECT_EQ(AddingVariants(*Feature(5330, {kLine}, {}, 1220)), (std::vector<int>{0, 7, 9, 11, 15}));
    // The same text under key 1023 at 100 and under key 10009 at 1800 gives two sets that share 2,
    // 9, 13 and 14. Neither takes variant 1, as the unattributed features above do.
    EXPECT_EQ(AddingVariants(*Feature(26, {kLine}, {{1023, 0, "supplementary"}}, 100)),
              (std::vector<int>{2, 3, 7, 9, 13, 14}));
    EXPECT_EQ(AddingVariants(*Feature(26, {kLine}, {{10009, 0, "supplementary"}}, 1800)),
              (std::vector<int>{2, 4, 6, 8, 9, 13, 14}));
    EXPECT_EQ(AddingVariants(*Feature(26, {kLine}, {}, 3000)), (std::vector<int>{1, 4, 6, 7, 10, 12, 14}));
    EXPECT_EQ(AddingVariants(*Feature(26, {kLine}, {}, -200)), (std::vector<int>{1, 3, 5, 7, 9, 12, 14}));
}

// Code 2009 at 1200 and at 500 yields the sets code 26 gives at 1200 and -200, minus 12 and 14.
// None above 9 match here, although AddingVariants tries up to 16.
TEST(VectorBatch, DepthContoursPickTheirVariants)
{
    EXPECT_EQ(AddingVariants(*Feature(2009, {kLine}, {}, 1200)), (std::vector<int>{1, 4, 6, 7, 9}));
    EXPECT_EQ(AddingVariants(*Feature(5331, {kLine}, {}, 50)), (std::vector<int>{0, 5, 7, 9}));
    EXPECT_EQ(AddingVariants(*Feature(2009, {kLine}, {}, 500)), (std::vector<int>{1, 3, 5, 7, 9}));
}

// Code 8 with no attributes takes 1 to 5 and 8. A vehicle attribute under key 10038 adds 7, while
// a foot-traffic attribute under 1008 leaves only 0, 6 and 8. Code 96 is scanned only up to
// variant 7, where pole and pylon split odd variants from even.
TEST(VectorBatch, TrackAccessAndPoleFilters)
{
    EXPECT_EQ(AddingVariants(*Feature(8, {kLine}, {{1008, 0, "foot traffic"}})), (std::vector<int>{0, 6, 8}));
    EXPECT_EQ(AddingVariants(*Feature(8, {kLine}, {{10038, 0, "vehicle"}})), (std::vector<int>{1, 2, 3, 4, 5, 7, 8}));
    EXPECT_EQ(AddingVariants(*Feature(8, {kLine})), (std::vector<int>{1, 2, 3, 4, 5, 8}));
    EXPECT_EQ(AddingVariants(*Feature(96, {kLine}, {{1067, 0, "pole"}}), 7), (std::vector<int>{1, 3, 5, 7}));
    EXPECT_EQ(AddingVariants(*Feature(96, {kLine}, {{10019, 0, "pylon"}}), 7), (std::vector<int>{0, 2, 4, 6}));
}

TEST(VectorBatch, AreasWithHolesAreRefused)
{
    for (uint16_t code : {3005, 3018, 4027}) {
        tarnwick::ElementPath path;
        // Each area code is tried with an outer and an inner square, then with the outer alone.
        // Refusal means both AddToPathIfMatches and JoinsBatches return false. One path is reused,
        // so its emptiness check after the refusal must come before the single-part add.
        EXPECT_FALSE(Feature(code, {Square(0, 0, 100), Square(10, 10, 20)})->AddToPathIfMatches(path, 0, 2)) << code;
        EXPECT_FALSE(Feature(code, {Square(0, 0, 100), Square(10, 10, 20)})->JoinsBatches()) << code;
        EXPECT_TRUE(path.Elements().empty()) << code;
        EXPECT_TRUE(Feature(code, {Square(0, 0, 100)})->AddToPathIfMatches(path, 0, 2)) << code;
        EXPECT_TRUE(Feature(code, {Square(0, 0, 100)})->JoinsBatches()) << code;
        EXPECT_FALSE(path.Elements().empty()) << code;
    }
    // Ring codes take every part, holes included; and refuse nothing.
    tarnwick::ElementPath rings;
    EXPECT_TRUE(Feature(2004, {Square(0, 0, 100), Square(10, 10, 20)})->JoinsBatches());
    EXPECT_TRUE(Feature(2004, {Square(0, 0, 100), Square(10, 10, 20)})->AddToPathIfMatches(rings, 0, 2));
    // The two squares come back as two separate subpaths; the inner one is not merged into the
    // outer.
    EXPECT_EQ(rings.ToPath().toSubpathPolygons().size(), 2);
}

// Each case puts one point at (500, 500) and expects a square bounding box of side twice the
// radius around it. Code 12 shows the zoom rule: 15 at class 2 becomes 75, five times as much, at
// class 0.
TEST(VectorBatch, SymbolGeometries)
{
    struct Case {
        uint16_t code;
        int variant, zoom;
        double radius; // of the added ellipse; 0 also adds one
    } cases[] = {
        {12, 0, 2, 15}, {12, 0, 0, 75}, {40, 0, 4, 4}, {2007, 0, 2, 18}, {2007, 3, 2, 48}, {55, 0, 2, 15},
        {55, 1, 2, 7},  {55, 2, 2, 0},  {55, 3, 2, 12}, {55, 4, 2, 3},    {99, 1, 2, 60},   {172, 2, 2, 0},
        {2142, 0, 0, 320}, {5329, 0, 2, 40},
    };
    for (const Case& c : cases) {
        tarnwick::ElementPath batch;
        // Every case must be counted, including those that draw nothing.
        ASSERT_TRUE(Feature(c.code, {{{500, 500}}})->AddToPathIfMatches(batch, c.variant, c.zoom));
        const QPainterPath path = batch.ToPath();
        if (c.radius == 0) {
            EXPECT_TRUE(path.boundingRect().isEmpty()) << c.code; // counted, with nothing to draw
            continue;
        }
        // For radius 15 the expected box is (485, 485, 30, 30).
        EXPECT_EQ(path.boundingRect(), QRectF(500 - c.radius, 500 - c.radius, 2 * c.radius, 2 * c.radius))
            << c.code << " variant " << c.variant;
    }
    tarnwick::ElementPath plus;
    Feature(22, {{{0, 0}}})->AddToPathIfMatches(plus, 1, 2);
    // Variant 1 of code 22 yields a plus of two 20-unit strokes through the point, the horizontal
    // one first; the list comparison depends on that order.
    EXPECT_EQ(plus.ToPath().toSubpathPolygons(), (QList<QPolygonF>{QPolygonF({{-10, 0}, {10, 0}}), QPolygonF({{0, -10}, {0, 10}})}));
    tarnwick::ElementPath cross;
    Feature(48, {{{0, 0}}})->AddToPathIfMatches(cross, 0, 2);
    // Two strokes and a circle of 25 x 1.4142, rounded.
    EXPECT_EQ(cross.ToPath().boundingRect(), QRectF(-35, -35, 70, 70));
    // Without a first point nothing is added.
    tarnwick::ElementPath none;
    // An empty first part still returns true, yet leaves the path empty.
    EXPECT_TRUE(Feature(12, {{}})->AddToPathIfMatches(none, 0, 2));
    EXPECT_TRUE(none.Elements().empty());
}

TEST(VectorBatch, StylesFillBeforeTheyStroke)
{
    // Code 2026: filled white, then a red line of 14 m at zoom class 2.
    sheet::Canvas canvas(200, 1000);
    tarnwick::ElementPath path;
    // The square spans 200 to 800 on each axis, so (500, 500) is inside and (500, 200) lies on its
    // lower edge.
    Feature(2026, {Square(200, 200, 600)})->AddToPathIfMatches(path, 0, 2);
    // Fill is applied before the stroke, so the edge pixel at (500, 200) ends up red rather than
    // white.
    CDigitalMapFeature::StylePathByCode(canvas.Painter(), path, 2026, 0, 2);
    // An unstyled code and a variant without a style draw nothing.
    CDigitalMapFeature::StylePathByCode(canvas.Painter(), path, 107, 0, 2);
    CDigitalMapFeature::StylePathByCode(canvas.Painter(), path, 2205, 3, 2);
    canvas.Finish();
    EXPECT_EQ(canvas.At(500, 500), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.At(500, 200), 0xFFFF0000u);
    // Code 2026 joins batches as lines: the open side is filled but not stroked.
    EXPECT_EQ(canvas.At(200, 500), 0xFFFFFFFFu);
    // (100, 100) is outside the square and keeps the background.
    EXPECT_EQ(canvas.At(100, 100), sheet::kBackground);
}

// Records what the steps ask for.
class RecordingSink : public tarnwick::IVectorStepSink {
public:
    // Logs S, the code, the variant and the feature id in call order; the zoom argument is
    // ignored.
    void DrawFeature(const CDigitalMapFeature& f, int variant, int) override
    {
        log << "S" << f.m_nCode << "/" << variant << ":" << f.m_nId << " ";
    }
    // Uses a throwaway path, since only the count matters. Counts only features that report
    // themselves as counted, and hands that answer back to the runner.
    bool AddToBatch(const CDigitalMapFeature& f, int variant, int zoom) override
    {
        tarnwick::ElementPath path;
        const bool counted = f.AddToPathIfMatches(path, variant, zoom);
        if (counted)
            ++inBatch;
        return counted;
    }
    // Logs how many features were counted since the previous StyleBatch, then resets the count, so
    // each logged number is the size of one batch.
    void StyleBatch(int code, int variant, int) override
    {
        log << "B" << code << "/" << variant << "x" << inBatch << " ";
        inBatch = 0;
    }
    void DrawGrid() override { log << "GRID "; }

    std::ostringstream log;
    // Features counted but not yet closed by StyleBatch.
    int inBatch = 0;
};

// Owns the features and the index the runner reads. Add stamps the id before ownership moves into
// the array, and Index is called once, after all the adds.
struct Segment {
    CDigitalMapFeatureArray features;
    tarnwick::VectorFeatureIndex index;

    void Add(std::unique_ptr<CDigitalMapFeature> feature, int32_t id)
    {
        feature->m_nId = id;
        features.Add(std::move(feature));
    }
    void Index() { index.AddAll(features); }
};

// Eleven single-line features split as 10 then 1, so here the runner closes a batch after ten
// counted features. Of the twelve 3005 areas, the six with odd i have one part and form a single
// batch of 6; the even ones, which have a hole, are left out.
TEST(VectorBatch, ElevenFeaturesMakeTwoBatches)
{
    Segment segment;
    for (int i = 0; i < 11; ++i)
        segment.Add(Feature(2012, {kLine}), i);
    // Areas with holes do not count towards a batch.
    for (int i = 0; i < 12; ++i)
        segment.Add(Feature(3005, i % 2 ? std::vector<sheet::Points>{Square(0, 0, 9)}
                                        : std::vector<sheet::Points>{Square(0, 0, 9), Square(1, 1, 2)}),
                    100 + i);
    segment.Index();
    RecordingSink sink;
    // The false fourth argument matters only for GRID steps, and this order has none.
    RunVectorDrawSteps(tarnwick::ParseVectorDrawSteps("B2012/0 B3005/2 B2012/1"), segment.index, 2, false, sink);
    EXPECT_EQ(sink.log.str(), "B2012/0x10 B2012/0x1 B3005/2x6 B2012/1x10 B2012/1x1 ");
}

// Three 106 features are added with ids 1, 3 and 4, and one 2003 feature with id 2. The S106 step
// draws them as 4, 3, 1, the reverse of reading order.
TEST(VectorBatch, RunnerDrawsChainsLastReadFirstAndGridOnlyForGriddedSeries)
{
    Segment segment;
    segment.Add(Feature(106, {{{1, 1}}}), 1);
    segment.Add(Feature(2003, {{{1, 1}}}), 2);
    segment.Add(Feature(106, {{{1, 1}}}), 3);
    segment.Add(Feature(106, {{{1, 1}}}), 4);
    segment.Index();
    // Two distinct codes, whatever the number of features.
    ASSERT_EQ(segment.index.CodeCount(), 2u);
    const tarnwick::VectorDrawOrder order = tarnwick::ParseVectorDrawSteps("S106/2 GRID S999/0 B26/0 S2003/0");
    RecordingSink gridded;
    RunVectorDrawSteps(order, segment.index, 2, true, gridded);
    // S999 and B26 match no feature and leave no trace, not even an empty batch. GRID appears only
    // when the fourth argument is true.
    EXPECT_EQ(gridded.log.str(), "S106/2:4 S106/2:3 S106/2:1 GRID S2003/0:2 ");
    RecordingSink plain;
    RunVectorDrawSteps(order, segment.index, 2, false, plain);
    EXPECT_EQ(plain.log.str(), "S106/2:4 S106/2:3 S106/2:1 S2003/0:2 ");
}

// The world maps x 0..1000 and y 1000..0 onto 100 px each at 0.1 px/m. So ground (250, 250) lands
// at pixel (25, 75): 250 x 0.1 = 25 and (1000 - 250) x 0.1 = 75.
TEST(VectorBatch, PainterRunnerDrawsThroughTheWorldTransform)
{
    Segment segment;
    segment.Add(Feature(3007, {Square(100, 100, 300)}), 1);
    segment.Add(Feature(106, {{{700, 700}}}), 2);
    segment.Index();
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(sheet::kBackground);
    QPainter painter(&image);
    int grids = 0;
    // Ground (0, 1000)-(1000, 0) into 100 x 100 pixels; the painter keeps its own state.
    tarnwick::DrawVectorFeatures(painter, tarnwick::ParseVectorDrawSteps("B3007/0 GRID S106/0"), segment.index, 2,
                                 true, 0, 1000, 0.1, 0.1, [&] { ++grids; });
    // The transform set for drawing is undone before returning, leaving the painter as it was
    // passed in.
    EXPECT_TRUE(painter.transform().isIdentity());
    painter.end();
    // The grid callback runs once, for the single GRID step of a gridded series.
    EXPECT_EQ(grids, 1);
    // This pixel lies inside the square from 100 to 400, filled by the 3007 batch.
    EXPECT_EQ(image.pixel(25, 75), 0xFF6464FFu); // ground (250, 250)
    // This pixel is the centre of the 106 symbol.
    EXPECT_EQ(image.pixel(70, 30), 0xFFE6500Au); // ground (700, 700)
}

} // namespace

} // namespace vector_batch_test
