// Drawing user features on QImages, checked by probing pixels: symbols in
// their place and colour, transparency, line widths per style, dashes,
// dubious segments, end marks, label sides, and drawing on worker threads.
// One sheet of everything is written as "user-feature-drawing.png" in the
// temporary folder for a person to look at.
#include "foundation/QuillonOptions.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/FakeFeatureViewport.h"
#include "geodata/features/FeatureTestSupport.h"
#include "geodata/features/UserFeature.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <filesystem>
#include <iostream>
#include <thread>

namespace user_feature_draw_test {

namespace {

using namespace tarnwick::test;

const QRgb kWhite = qRgb(255, 255, 255);
constexpr int32_t kBlue = 0xFF0000; // COLORREF 0x00BBGGRR
constexpr int32_t kRed = 0x0000FF;

// Half a pixel per metre; the ground point (kNorth, kEast) is pixel (100, 100).
struct Scene {
    CQuillonOptions options;
    FakeFeatureViewport viewport;

    Scene()
    {
        options.FeatureFontName = "DejaVu Sans";
        viewport.options = &options;
        viewport.xScale = viewport.yScale = 0.5;
        viewport.leftEasting = kEast - 200;
        viewport.topNorthing = kNorth + 200;
        viewport.viewRect = QRect(0, 0, 400, 300);
    }

    QImage Draw(CUserFeature& feature, QSize size = QSize(400, 300)) const
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(kWhite);
        QPainter painter(&image);
        feature.Draw(viewport, painter);
        return image;
    }
};

std::unique_ptr<CUserFeature> Point(int type, int dn = 0, int de = 0)
{
    auto feature = std::make_unique<CUserFeature>();
    feature->SetType(type);
    feature->SetTrackColor(kBlue);
    feature->SetDontShowName(true);
    feature->SetRoot(Ground(kNorth + dn, kEast + de));
    EXPECT_TRUE(feature->SetGridKind(csNZTM));
    return feature;
}

std::unique_ptr<CUserFeature> Line(std::initializer_list<int> eastings, int style, int north = kNorth)
{
    auto feature = std::make_unique<CUserFeature>();
    feature->SetType(uftTrack);
    feature->SetTrackColor(kBlue);
    feature->SetDontShowName(true);
    feature->SetLineStyle(style);
    CGeoPath path(csNZTM);
    for (int east : eastings)
        path.GetPoints().push_back(Ground(north, kEast + east));
    feature->SetPath(path);
    feature->SetRoot(path.GetAt(0));
    EXPECT_TRUE(feature->SetGridKind(csNZTM));
    return feature;
}

bool IsBlue(QRgb pixel)
{
    return qBlue(pixel) > 200 && qRed(pixel) < 60 && qGreen(pixel) < 60;
}

bool IsRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qBlue(pixel) < 60 && qGreen(pixel) < 60;
}

// The ink across a column between two rows, in pixels of full cover.
double InkAcross(const QImage& image, int x, int top, int bottom)
{
    double ink = 0;
    for (int y = top; y <= bottom; ++y)
        ink += (255 - qRed(image.pixel(x, y))) / 255.0;
    return ink;
}

int CountIf(const QImage& image, const QRect& area, bool (*test)(QRgb))
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += test(image.pixel(x, y)) ? 1 : 0;
    return count;
}

TEST(UserFeatureDraw, SymbolsInTheirPlaceAndColour)
{
    Scene scene;
    const struct {
        int type;
        std::vector<QPoint> ink;
        std::vector<QPoint> blank;
    } cases[] = {
        // f = 20 x 0.5 = 10 pixels: a house of 20 with its roof's tip 17 up.
        {uftHut, {{100, 100}, {91, 109}, {100, 86}}, {{112, 100}, {100, 80}, {100, 112}}},
        // An outline triangle: the base is inked, the middle is not.
        {uftCampSite, {{100, 110}, {100, 91}}, {{100, 103}, {100, 116}}},
        {uftBivvyRock, {{108, 92}, {109, 108}}, {{92, 108}, {100, 113}}},
        // A line 20 long and 10 thick.
        {uftRiverCrossing, {{91, 100}, {109, 103}}, {{100, 108}, {115, 100}}},
        {uftBridge, {{100, 100}, {85, 95}, {115, 105}}, {{100, 110}, {100, 90}}},
        // A disc 25 across.
        {uftGeocache, {{100, 100}, {110, 100}, {100, 89}}, {{115, 100}, {100, 115}}},
        // A square of 15 whose corner is at (93, 95).
        {uftPlace, {{100, 100}, {94, 96}, {106, 108}}, {{100, 93}, {100, 111}, {91, 100}}},
        {uftUnassigned, {{100, 100}}, {{100, 111}}},
        {uftInformation, {{100, 100}}, {{100, 111}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(UserFeatureTypeName(c.type));
        auto feature = Point(c.type);
        const QImage image = scene.Draw(*feature);
        for (const QPoint& at : c.ink)
            EXPECT_TRUE(IsBlue(image.pixel(at))) << at.x() << "," << at.y();
        for (const QPoint& at : c.blank)
            EXPECT_EQ(image.pixel(at), kWhite) << at.x() << "," << at.y();
    }
}

TEST(UserFeatureDraw, AlphaAndClipAndNoGridKind)
{
    Scene scene;
    auto place = Point(uftPlace);
    place->SetTrackColor(0);
    place->SetAlpha(128); // half seen
    QImage image = scene.Draw(*place);
    EXPECT_NEAR(qRed(image.pixel(100, 100)), 128, 3);

    // A root outside the view, beyond the widened clip, draws no symbol.
    auto far = Point(uftHut, 0, 2000);
    image = scene.Draw(*far);
    EXPECT_EQ(CountIf(image, image.rect(), IsBlue), 0);

    // No grid kind: nothing at all.
    auto unprojected = Point(uftHut);
    ASSERT_TRUE(unprojected->SetGridKind(0));
    unprojected->SetDontShowName(false);
    unprojected->SetName("Hut");
    image = scene.Draw(*unprojected);
    EXPECT_EQ(CountIf(image, image.rect(), [](QRgb pixel) { return pixel != qRgb(255, 255, 255); }), 0);
}

TEST(UserFeatureDraw, LineWidthsPerStyleAndDashes)
{
    Scene scene;
    // w = trunc(k x 0.5 + 0.5) for k = 14, 8, 21, 28.
    const std::pair<int, double> styles[] = {{0, 7}, {1, 4}, {2, 11}, {3, 14}};
    for (const auto& [style, width] : styles) {
        SCOPED_TRACE(LineStyleName(style));
        auto line = Line({-150, 150}, style);
        const QImage image = scene.Draw(*line);
        EXPECT_NEAR(InkAcross(image, 150, 60, 140), width, 0.6);
        EXPECT_TRUE(IsBlue(image.pixel(150, 100)));
    }

    // Dashed: 15 pixels on, 12 off, whatever the width.
    for (int style = 4; style < 8; ++style) {
        SCOPED_TRACE(LineStyleName(style));
        auto dashed = Line({-150, 150}, style);
        const QImage image = scene.Draw(*dashed);
        std::vector<int> gaps;
        std::vector<int> dashes;
        int run = 0;
        bool inked = IsBlue(image.pixel(26, 100));
        for (int x = 26; x < 175; ++x) {
            const bool blue = qRed(image.pixel(x, 100)) < 128;
            if (blue == inked) {
                ++run;
                continue;
            }
            (inked ? dashes : gaps).push_back(run);
            inked = blue;
            run = 1;
        }
        ASSERT_GE(gaps.size(), 4u);
        for (size_t i = 1; i < gaps.size(); ++i)
            EXPECT_NEAR(gaps[i], 12, 1.5) << i;
        for (size_t i = 1; i < dashes.size(); ++i)
            EXPECT_NEAR(dashes[i], 15, 1.5) << i;
    }
}

TEST(UserFeatureDraw, DubiousSegmentsAreDrawnWide)
{
    Scene scene;
    scene.options.ShowDubiousSpacing = true;
    scene.options.DubiousSpacing = 80;
    auto line = Line({-150, -100, 150}, 0); // 50 m, then 250 m
    QImage image = scene.Draw(*line);
    EXPECT_NEAR(InkAcross(image, 40, 60, 140), 7, 0.6);
    EXPECT_NEAR(InkAcross(image, 150, 60, 140), 14, 0.6);
    // Not on printouts.
    scene.viewport.printing = true;
    image = scene.Draw(*line);
    EXPECT_NEAR(InkAcross(image, 150, 60, 140), 7, 0.6);
}

TEST(UserFeatureDraw, EndMarksWhileEditing)
{
    Scene scene;
    auto line = Line({-150, 150}, 1);
    const QPoint first(25, 100);
    const QPoint last(175, 100);
    QImage image = scene.Draw(*line);
    EXPECT_FALSE(IsRed(image.pixel(first)));
    line->SetInEdit(true);
    image = scene.Draw(*line);
    // Discs of 12 pixels (two fifths of twice the 16-pixel small icon) at both ends.
    for (const QPoint& end : {first, last}) {
        EXPECT_TRUE(IsRed(image.pixel(end)));
        EXPECT_TRUE(IsRed(image.pixel(end + QPoint(0, -5))));
        EXPECT_FALSE(IsRed(image.pixel(end + QPoint(0, -8))));
    }
    line->SetInEdit(false);
    line->SetJoinEnd(2);
    image = scene.Draw(*line);
    EXPECT_FALSE(IsRed(image.pixel(first)));
    EXPECT_TRUE(IsRed(image.pixel(last)));
}

TEST(UserFeatureDraw, LabelSidePerLayout)
{
    Scene scene;
    const struct {
        int layout;
        QRect mostInk; // where the label's red must lie, relative to the root at (100, 100)
    } cases[] = {
        {0, QRect(110, 70, 290, 60)},  {1, QRect(110, 30, 290, 75)},  {2, QRect(110, 95, 290, 75)},
        {3, QRect(0, 0, 400, 100)},    {4, QRect(0, 100, 400, 120)},  {5, QRect(0, 70, 100, 60)},
        {6, QRect(0, 30, 100, 75)},    {7, QRect(0, 95, 100, 75)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(LabelLayoutName(c.layout));
        auto hut = Point(uftPlace);
        hut->SetDontShowName(false);
        hut->SetName("Hut");
        hut->SetFontColor(kRed);
        hut->SetFontSize(60); // 30 pixels
        hut->SetLayout(c.layout);
        const QImage image = scene.Draw(*hut);
        const int all = CountIf(image, image.rect(), IsRed);
        ASSERT_GT(all, 50);
        EXPECT_GE(CountIf(image, c.mostInk.intersected(image.rect()), IsRed), all * 95 / 100);
    }

    // A label of no size, one switched off and one on a packed series are not drawn.
    auto hut = Point(uftPlace);
    hut->SetDontShowName(false);
    hut->SetName("Hut");
    hut->SetFontColor(kRed);
    hut->SetFontSize(0);
    EXPECT_EQ(CountIf(scene.Draw(*hut), QRect(0, 0, 400, 300), IsRed), 0);
    hut->SetFontSize(60);
    hut->SetDontShowName(true);
    EXPECT_EQ(CountIf(scene.Draw(*hut), QRect(0, 0, 400, 300), IsRed), 0);
    hut->SetDontShowName(false);
    scene.viewport.packed = true;
    EXPECT_EQ(CountIf(scene.Draw(*hut), QRect(0, 0, 400, 300), IsRed), 0);
}

// Every kind of feature on one sheet, drawn on four worker threads at once
// and on this one; the images agree, and the sheet is kept for a person.
TEST(UserFeatureDraw, WorkerThreadsDrawTheSameSheet)
{
    Scene scene;
    scene.viewport.viewRect = QRect(0, 0, 900, 300);
    std::vector<std::unique_ptr<CUserFeature>> features;
    const int types[] = {uftHut, uftCampSite, uftBivvyRock, uftRiverCrossing, uftBridge, uftGeocache, uftPlace,
                         uftInformation};
    for (size_t i = 0; i < std::size(types); ++i) {
        auto point = Point(types[i], 0, static_cast<int>(i) * 200);
        point->SetDontShowName(false);
        point->SetName(UserFeatureTypeName(types[i]));
        point->SetFontSize(40);
        point->SetFontColor(kRed);
        point->SetLayout(static_cast<int>(i));
        features.push_back(std::move(point));
    }
    for (int style = 0; style < 8; ++style) {
        auto line = Line({0, 300 + style * 20, 600 + style * 40, 1600}, style, kNorth - 60 - style * 40);
        line->SetTrackColor(style % 2 ? 0x008000 : 0x800080);
        line->SetAlpha(style * 25);
        line->SetInEdit(style == 0);
        features.push_back(std::move(line));
    }
    auto drawSheet = [&]() {
        QImage image(900, 300, QImage::Format_RGB32);
        image.fill(kWhite);
        QPainter painter(&image);
        for (auto& feature : features)
            feature->Draw(scene.viewport, painter);
        return image;
    };
    // The first draw settles every cached extent and rebuilt path.
    const QImage here = drawSheet();
    std::vector<QImage> there(4);
    std::vector<std::thread> threads;
    for (QImage& image : there)
        threads.emplace_back([&image, &drawSheet] { image = drawSheet(); });
    for (std::thread& thread : threads)
        thread.join();
    for (const QImage& image : there)
        EXPECT_EQ(image, here);
    const std::string sheet = (std::filesystem::temp_directory_path() / "user-feature-drawing.png").string();
    EXPECT_TRUE(here.save(QString::fromStdString(sheet)));
    std::cout << "The drawn sheet: " << sheet << std::endl;
}

} // namespace

} // namespace user_feature_draw_test
