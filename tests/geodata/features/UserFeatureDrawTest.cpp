// Drawing user features on QImages, checked by probing pixels: symbols in
// their place and colour, transparency, line widths per style, dashes,
// dubious segments, end marks, label sides, and drawing on worker threads;
// lines that reach far beyond the view, stroked only within its reach and
// looking there as the whole line drawn by QPainter does. One sheet of
// everything is written as "user-feature-drawing.png" in the temporary
// folder for a person to look at.
#include "foundation/QuillonOptions.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/FakeFeatureViewport.h"
#include "geodata/features/FeatureTestSupport.h"
#include "geodata/features/UserFeature.h"
#include "render/RecordingDevice.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <filesystem>
#include <iostream>
#include <thread>
#include <vector>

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

// ---- Lines that reach far beyond the view ----

// A line whose legs run a thousand pixels and more beyond a view of 300 x
// 200, in and out of it, two of its points and one whole leg inside it; or
// the same line ending inside the view.
const std::vector<QPoint> kCrossing = {{-1100, -900}, {140, 90}, {1300, 380},  {-800, 1100}, {110, 60},
                                       {230, 150},    {1400, -900}, {-1300, 160}, {1400, 40}};
const std::vector<QPoint> kEndingInside = {{-1100, -900}, {140, 90},  {1300, 380},
                                           {-800, 1100},  {110, 60}, {230, 150}};
const QRect kSmallView(0, 0, 300, 200);
// A canvas that holds the whole line, the view's corner at its kWholeCorner.
const QSize kWholeCanvas(2800, 2100);
const QPoint kWholeCorner(1350, 950);

struct LongLineCase {
    const char* name;
    int type;
    int style;
    double scale; // pixels a metre
    int alpha;
    // Dubious spacing shown, of 1,000 m: the long legs are dubious, the one
    // inside the view is not.
    bool dubious;
    bool inEdit; // the marks of the ends
    bool endsInside;
    // Worked by hand from the pen weights: trunc(k x scale + 0.5) for k = 14
    // (Normal) or 8 (Thin), at least 1; dashes max(30 x scale, 1) on and
    // max(24 x scale, 1) off (none: 0).
    int width;
    double dash;
    double gap;
};

void PrintTo(const LongLineCase& c, std::ostream* os)
{
    *os << c.name;
}

class UserFeatureLongLine : public ::testing::TestWithParam<LongLineCase> {
protected:
    UserFeatureLongLine()
    {
        const LongLineCase& c = GetParam();
        scene.options.ShowDubiousSpacing = c.dubious;
        scene.options.DubiousSpacing = 1000;
        scene.viewport.xScale = scene.viewport.yScale = c.scale;
        scene.viewport.leftEasting = kEast;
        scene.viewport.topNorthing = kNorth;
        scene.viewport.viewRect = kSmallView;
    }

    // The line through the pixels of the case, its ground places worked out from the scale.
    std::unique_ptr<CUserFeature> MakeLine() const
    {
        const LongLineCase& c = GetParam();
        auto feature = std::make_unique<CUserFeature>();
        feature->SetType(c.type);
        feature->SetTrackColor(kBlue);
        feature->SetAlpha(c.alpha);
        feature->SetDontShowName(true);
        feature->SetLineStyle(c.style);
        feature->SetInEdit(c.inEdit);
        CGeoPath path(csNZTM);
        for (const QPoint& pixel : c.endsInside ? kEndingInside : kCrossing) {
            const CGeoPoint place = Ground(kNorth - static_cast<int>(std::lround(pixel.y() / c.scale)),
                                           kEast + static_cast<int>(std::lround(pixel.x() / c.scale)));
            if (c.type == uftNavigationRoute) {
                auto* waypoint = new CUserFeature();
                waypoint->SetRoot(place);
                feature->AddChild(waypoint);
            } else {
                path.GetPoints().push_back(place);
            }
        }
        if (c.type != uftNavigationRoute)
            feature->SetPath(path);
        feature->SetRoot(Ground(kNorth, kEast));
        EXPECT_TRUE(feature->SetGridKind(csNZTM));
        return feature;
    }

    // The line as it was drawn before: its runs (long legs wide where
    // dubious spacing is shown, the short leg with the line's pen) each one
    // polyline stroked whole by QPainter, the marks of the ends over it; on
    // a canvas that holds all of it (where part of it lies off its device,
    // Qt's dashes come out where that cut them), cut to the view.
    QImage WholeLine(CUserFeature& feature) const
    {
        const LongLineCase& c = GetParam();
        std::vector<QPoint> pixels;
        for (const CGeoPoint& point : feature.GetPath().GetPoints())
            pixels.push_back(scene.viewport.GroundToScreen(point.north, point.east) + kWholeCorner);
        QImage image(kWholeCanvas, QImage::Format_RGB32);
        image.fill(kWhite);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QColor colour(0, 0, 255, 255 - c.alpha);
        QPen line(colour, c.width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
        if (c.dash > 0)
            line.setDashPattern({c.dash / c.width, c.gap / c.width});
        const QPen wide(colour, 2 * c.width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
        // The short leg inside the view is the fifth; the others are long.
        const int shortLeg = 4;
        const auto stroke = [&](int first, int last, const QPen& pen) {
            if (last >= static_cast<int>(pixels.size()))
                last = static_cast<int>(pixels.size()) - 1;
            if (last > first) {
                painter.setPen(pen);
                painter.drawPolyline(pixels.data() + first, last - first + 1);
            }
        };
        // A navigation route's legs are never marked.
        if (c.dubious && c.type != uftNavigationRoute) {
            stroke(0, shortLeg, wide);
            stroke(shortLeg, shortLeg + 1, line);
            stroke(shortLeg + 1, static_cast<int>(pixels.size()) - 1, wide);
        } else {
            stroke(0, static_cast<int>(pixels.size()) - 1, line);
        }
        if (c.inEdit) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(255, 0, 0));
            for (const QPoint& end : {pixels.front(), pixels.back()})
                painter.drawEllipse(end, 6, 6);
        }
        painter.end();
        return image.copy(QRect(kWholeCorner, kSmallView.size()));
    }

    Scene scene;
};

TEST_P(UserFeatureLongLine, IsStrokedOnlyWithinReachOfTheViewAndLooksThereAsTheWholeLine)
{
    std::unique_ptr<CUserFeature> feature = MakeLine();

    // What is stroked: nothing beyond 50 pixels of the view, where a leg's
    // far end lies a thousand pixels and more away.
    RecordingDevice device(kSmallView.width(), kSmallView.height());
    {
        QPainter painter(&device);
        feature->Draw(scene.viewport, painter);
    }
    const RecordingEngine& recorded = device.Engine();
    std::vector<QPointF> stroked = recorded.StrokedPoints();
    // The joins' wedges too.
    for (const QPainterPath& path : recorded.paths)
        for (int i = 0; i < path.elementCount(); ++i)
            stroked.emplace_back(path.elementAt(i).x, path.elementAt(i).y);
    ASSERT_FALSE(stroked.empty());
    const QRectF reach = QRectF(kSmallView).adjusted(-50, -50, 50, 50);
    for (const QPointF& point : stroked)
        ASSERT_TRUE(reach.contains(point)) << "stroked at " << point.x() << ", " << point.y();

    // How it looks: as the whole line stroked in one by QPainter, but for
    // the odd pixel at the edge of a line that Qt's own stroking of a
    // single leg shades otherwise; a dash out of step, a join or a run left
    // out would change a strip of pixels whole.
    const QImage drawn = scene.Draw(*feature, kSmallView.size());
    const QImage whole = WholeLine(*feature);
    int inked = 0;
    int apart = 0;
    QImage differences(drawn.size(), QImage::Format_RGB32);
    differences.fill(kWhite);
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb a = drawn.pixel(x, y);
            const QRgb b = whole.pixel(x, y);
            inked += b != kWhite ? 1 : 0;
            const int difference = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                             std::abs(qBlue(a) - qBlue(b))});
            apart += difference > 96 ? 1 : 0;
            if (difference > 0)
                differences.setPixel(x, y, qRgb(255, 255 - difference, 255 - difference));
        }
    }
    ASSERT_GT(inked, 300);
    EXPECT_LE(apart, 6) << "of " << inked << " pixels inked";
    if (apart > 6 || HasFailure()) {
        const std::string folder = std::filesystem::temp_directory_path().string();
        drawn.save(QString::fromStdString(folder + "/long-line-" + GetParam().name + "-drawn.png"));
        whole.save(QString::fromStdString(folder + "/long-line-" + GetParam().name + "-whole.png"));
        differences.save(QString::fromStdString(folder + "/long-line-" + GetParam().name + "-differences.png"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    StylesAndTypes, UserFeatureLongLine,
    ::testing::Values(
        // name, type, style, scale, alpha, dubious, inEdit, endsInside, width, dash, gap
        LongLineCase{"track_normal", uftTrack, 0, 0.5, 0, false, false, false, 7, 0, 0},
        LongLineCase{"track_thin_one_pixel", uftTrack, 1, 0.1, 0, false, false, false, 1, 0, 0},
        LongLineCase{"track_dashed", uftTrack, 4, 0.5, 0, false, false, false, 7, 15, 12},
        LongLineCase{"track_thin_dashed", uftTrack, 5, 0.5, 0, false, false, false, 4, 15, 12},
        LongLineCase{"track_dashed_one_pixel", uftTrack, 5, 0.1, 0, false, false, false, 1, 3, 2.4},
        LongLineCase{"track_see_through", uftTrack, 0, 0.5, 120, false, false, false, 7, 0, 0},
        LongLineCase{"track_see_through_dashed", uftTrack, 4, 0.5, 120, false, false, false, 7, 15, 12},
        LongLineCase{"track_dubious_legs", uftTrack, 0, 0.5, 0, true, false, false, 7, 0, 0},
        LongLineCase{"track_dubious_dashed", uftTrack, 4, 0.5, 0, true, false, false, 7, 15, 12},
        LongLineCase{"track_in_edit_ending_inside", uftTrack, 0, 0.5, 0, false, true, true, 7, 0, 0},
        LongLineCase{"route_dubious_dashed", uftRoute, 4, 0.5, 0, true, false, false, 7, 15, 12},
        LongLineCase{"navigation_route", uftNavigationRoute, 0, 0.5, 0, true, false, false, 7, 0, 0},
        LongLineCase{"navigation_route_dashed_ending_inside", uftNavigationRoute, 4, 0.5, 0, false, true, true, 7,
                     15, 12}),
    [](const ::testing::TestParamInfo<LongLineCase>& info) { return std::string(info.param.name); });

} // namespace

} // namespace user_feature_draw_test
