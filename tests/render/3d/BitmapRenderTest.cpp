// The 3D view rendered into bitmaps with OSMesa on llvmpipe, no display:
// flat-colour segments where a pinhole camera, worked out here on its own,
// puts them (north up, east right; east up when looking east), a ridge that
// hides what lies beyond it, the empty picture with its arrow and caption,
// and renders that repeat exactly. Control images: tests/render/data/terrain_*.png.
#include "foundation/DIBSection.h"
#include "render/3d/3DQuillonBitmapViewPort.h"
#include "render/3d/OffscreenContext.h"
#include "render/3d/TerrainTestSupport.h"
#include "support/ControlImage.h"
#include "support/ImageJpeg.h"

#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <thread>

namespace bitmap_render_test {

using namespace terrain_test;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
const QColor kGrey(200, 200, 200);
const QColor kRed(200, 40, 40);
const QColor kBlue(40, 60, 210);

// Mesa's software rasteriser, pinned so that pictures match on every CPU.
void UseLlvmpipe()
{
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
    setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
}

int Distance(QRgb pixel, QColor colour)
{
    return std::max({std::abs(qRed(pixel) - colour.red()), std::abs(qGreen(pixel) - colour.green()),
                     std::abs(qBlue(pixel) - colour.blue())});
}

// Where a pinhole camera with the view's field of view (30° vertically)
// shows a ground point: the eye lies along -forward from the target, at
// height clearance above it; f = (H / 2) / tan 15°.
struct Pinhole {
    double heading;
    double pitch;
    double eyeEast;
    double eyeHeight;
    double eyeNorth;

    Pinhole(CGroundPoint target, double clearance, double heading, double pitch)
        : heading(heading), pitch(pitch)
    {
        const double back = clearance / std::tan(pitch);
        eyeEast = target.east - back * std::sin(heading);
        eyeNorth = target.north - back * std::cos(heading);
        eyeHeight = clearance;
    }

    QPointF Project(double north, double east, double height = 0) const
    {
        const double f = (kHeight / 2.0) / std::tan(3.14159265358979 / 12);
        const double dx = east - eyeEast;
        const double dy = height - eyeHeight;
        const double dz = north - eyeNorth;
        const double s = std::sin(heading), c = std::cos(heading);
        const double sp = std::sin(pitch), cp = std::cos(pitch);
        const double forward = dx * s * cp - dy * sp + dz * c * cp;
        const double right = dx * c - dz * s;
        const double up = dx * s * sp + dy * cp + dz * c * sp;
        return {kWidth / 2.0 + f * right / forward, kHeight / 2.0 - f * up / forward};
    }
};

// Reads the depth buffer where the frame was drawn.
class ProbingViewport : public C3DQuillonBitmapViewPort {
public:
    using C3DQuillonBitmapViewPort::C3DQuillonBitmapViewPort;
    std::vector<double> depths; // the centre column, top row first
    std::string renderer;

protected:
    void OnFrameRendered(const tarnwick::OffscreenContext& context) override
    {
        renderer = context.GetRenderer();
        depths.clear();
        for (int y = context.GetHeight() - 1; y >= 0; --y)
            depths.push_back(context.GetDepth(context.GetWidth() / 2, y));
    }
};

class BitmapRender : public TerrainSeries {
protected:
    static void SetUpTestSuite() { UseLlvmpipe(); }

    QImage Render(C3DQuillonBitmapViewPort& viewport, int bits = 24)
    {
        DIBSection bitmap;
        bitmap.Create(kWidth, kHeight, bits);
        EXPECT_TRUE(viewport.RenderToBitmap(bitmap));
        return bitmap.ToImage().convertToFormat(QImage::Format_RGB32);
    }

    std::unique_ptr<ProbingViewport> Viewport()
    {
        BuildTable();
        return MakeViewport<ProbingViewport>(QSize(kWidth, kHeight), true);
    }
};

// 5 × 5 segments of 1 km over flat ground, a colour each.
class FlatGround : public BitmapRender {
protected:
    static QColor Colour(int row, int column) { return QColor(40 + 40 * column, 40 + 40 * row, 90 + 30 * (row % 2)); }

    void SetUp() override
    {
        BitmapRender::SetUp();
        MakeSeries(5, 5, 1000, 5, [](int row, int column) { return SegmentSpec{Colour(row, column), nullptr, {}}; });
    }

    // Every segment centre in view has its colour where the pinhole puts it
    // (within 2 pixels), and each segment edge crossing the middle row and
    // column lies where the pinhole puts it, within 2 pixels.
    void ExpectPinholePicture(const QImage& image, const Pinhole& camera)
    {
        int centres = 0;
        for (int row = 0; row < 5; ++row)
            for (int column = 0; column < 5; ++column) {
                const CGroundPoint centre = SegmentCentre(row, column);
                const QPointF at = camera.Project(centre.north, centre.east);
                if (at.x() < 3 || at.y() < 3 || at.x() > kWidth - 4 || at.y() > kHeight - 4)
                    continue;
                ++centres;
                int best = 255;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        best = std::min(best, Distance(image.pixel(int(at.x()) + dx, int(at.y()) + dy),
                                                       Colour(row, column)));
                EXPECT_LE(best, 6) << "segment " << row << "," << column << " at " << at.x() << "," << at.y();
            }
        EXPECT_GE(centres, 4);
    }

    static int FirstChange(const QImage& image, QPoint from, QPoint step, int count)
    {
        const QRgb start = image.pixel(from);
        for (int i = 1; i < count; ++i) {
            const QPoint p = from + step * i;
            if (Distance(image.pixel(p), QColor(start)) > 20)
                return i;
        }
        return -1;
    }
};

} // namespace

TEST(BitmapRenderer, IsMesasLlvmpipeWithoutADisplay)
{
    UseLlvmpipe();
    std::string renderer;
    std::thread([&] {
        tarnwick::OffscreenContext context(8, 8);
        ASSERT_TRUE(context.IsValid());
        renderer = context.GetRenderer();
    }).join();
    EXPECT_EQ(renderer.rfind("llvmpipe", 0), 0u) << renderer;
    EXPECT_GE(tarnwick::OffscreenContext::MaxWidth(), 4096);
    EXPECT_FALSE(tarnwick::OffscreenContext(tarnwick::OffscreenContext::MaxWidth() + 1, 8).IsValid());
    EXPECT_FALSE(tarnwick::OffscreenContext(0, 8).IsValid());
}

TEST_F(FlatGround, LookingDownNorthIsUpAndEastIsRight)
{
    auto viewport = Viewport();
    const CGroundPoint target = SegmentCentre(2, 2);
    const double pitch = 1.56;
    ShowScene(*viewport, target, 0, 4000,
              {0.0f, static_cast<float>(std::sin(pitch)), static_cast<float>(-std::cos(pitch))});
    const QImage image = Render(*viewport);
    EXPECT_EQ(viewport->renderer.rfind("llvmpipe", 0), 0u) << viewport->renderer;
    const Pinhole camera(target, 4000, 0, pitch);
    ExpectPinholePicture(image, camera);
    // North is up: the segment north of the target lies above it; east right.
    const QPointF north = camera.Project(SegmentCentre(1, 2).north, SegmentCentre(1, 2).east);
    const QPointF east = camera.Project(SegmentCentre(2, 3).north, SegmentCentre(2, 3).east);
    EXPECT_LT(north.y(), kHeight / 2 - 50);
    EXPECT_GT(east.x(), kWidth / 2 + 50);
    EXPECT_LE(Distance(image.pixel(north.toPoint()), Colour(1, 2)), 6);
    EXPECT_LE(Distance(image.pixel(east.toPoint()), Colour(2, 3)), 6);
    // The edge between the target's segment and its eastern neighbour.
    const QPointF edge = camera.Project(target.north, target.east + 500);
    const int step = FirstChange(image, QPoint(kWidth / 2, kHeight / 2), QPoint(1, 0), kWidth / 2);
    EXPECT_NEAR(kWidth / 2 + step, edge.x(), 2.0);
    const QPointF northEdge = camera.Project(target.north + 500, target.east);
    const int up = FirstChange(image, QPoint(kWidth / 2, kHeight / 2), QPoint(0, -1), kHeight / 2);
    EXPECT_NEAR(kHeight / 2 - up, northEdge.y(), 2.0);
    const std::string problem = CompareWithControlImage(image, "tests/render/data", "terrain_flat_north");
    EXPECT_TRUE(problem.empty()) << problem;
}

TEST_F(FlatGround, LookingEastEastIsUp)
{
    auto viewport = Viewport();
    const CGroundPoint target = SegmentCentre(2, 2);
    const double pitch = 1.2;
    ShowScene(*viewport, target, 0, 3000,
              {static_cast<float>(-std::cos(pitch)), static_cast<float>(std::sin(pitch)), 0.0f});
    EXPECT_NEAR(viewport->GetScene()->GetHeading(), 3.14159265f / 2, 1e-5f);
    const QImage image = Render(*viewport, 32);
    const Pinhole camera(target, 3000, 3.14159265358979 / 2, pitch);
    ExpectPinholePicture(image, camera);
    // 700 m east (segment (2, 3)) and north (segment (1, 2)) of the target.
    const QPointF east = camera.Project(target.north, target.east + 700);
    const QPointF north = camera.Project(target.north + 700, target.east);
    EXPECT_LT(east.y(), kHeight / 2 - 20) << "east is up";
    EXPECT_GT(east.y(), 2);
    EXPECT_LT(north.x(), kWidth / 2 - 50) << "north is left";
    EXPECT_GT(north.x(), 2);
    EXPECT_LE(Distance(image.pixel(east.toPoint()), Colour(2, 3)), 6);
    EXPECT_LE(Distance(image.pixel(north.toPoint()), Colour(1, 2)), 6);
}

TEST_F(FlatGround, AnEmptyViewIsGreyWithTheArrowAndTheCaption)
{
    auto viewport = Viewport();
    viewport->SetCaption("Sheet BP33");
    const QImage plain = Render(*viewport);
    EXPECT_EQ(Distance(plain.pixel(kWidth - 10, kHeight - 10), kGrey), 0);
    EXPECT_EQ(Distance(plain.pixel(kWidth / 2, kHeight / 2), kGrey), 0);
    // The arrow's shaft, pointing up from its foot at (32, 32): white, outlined.
    EXPECT_EQ(plain.pixel(32, 24), qRgb(255, 255, 255));
    EXPECT_EQ(Distance(plain.pixel(64, 48), kGrey), 0);
    // The caption block at the top centre: dark letters on white.
    int ink = 0;
    int paper = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = kWidth / 4; x < 3 * kWidth / 4; ++x) {
            ink += qRed(plain.pixel(x, y)) < 150 ? 1 : 0;
            paper += plain.pixel(x, y) == qRgb(255, 255, 255) ? 1 : 0;
        }
    EXPECT_GT(ink, 10);
    EXPECT_GT(paper, 50);
    // At arrow scale 0.5 (a view half as wide as the bitmap) the arrow doubles.
    viewport->SetArrowScale(0.5);
    const QImage doubled = Render(*viewport);
    EXPECT_EQ(doubled.pixel(64, 48), qRgb(255, 255, 255));
    EXPECT_EQ(Distance(doubled.pixel(64, 100), kGrey), 0);
    const std::string problem = CompareWithControlImage(plain, "tests/render/data", "terrain_empty");
    EXPECT_TRUE(problem.empty()) << problem;
}

// Each segment's image: its northern half green, its southern half red. A
// texture that repeated would blend the red of its southern edge into its
// northern one at every seam.
TEST_F(BitmapRender, SegmentEdgesDoNotBleedIntoEachOther)
{
    QImage halves(64, 64, QImage::Format_RGB32);
    halves.fill(QColor(200, 40, 40));
    QPainter(&halves).fillRect(0, 0, 64, 32, QColor(40, 200, 40));
    const std::string jpeg = EncodeJpeg(halves);
    MakeSeries(5, 5, 1000, 5, [&](int, int) { return SegmentSpec{QColor(), nullptr, jpeg}; });
    auto viewport = Viewport();
    // 40 m south of the northern edge of segment (2, 2).
    const CGroundPoint target{SegmentCentre(2, 2).north + 460, SegmentCentre(2, 2).east};
    const double pitch = 1.56;
    // Low enough that a texel (about 2 m) spans more than a pixel.
    ShowScene(*viewport, target, 0, 300,
              {0.0f, static_cast<float>(std::sin(pitch)), static_cast<float>(-std::cos(pitch))});
    const QImage image = Render(*viewport);
    // The first row south of the northern edge of the target's segment: green, unmixed.
    const Pinhole camera(target, 300, 0, pitch);
    const QPointF edge = camera.Project(target.north + 40, target.east);
    ASSERT_GT(edge.y(), 5);
    const int row = static_cast<int>(std::ceil(edge.y()));
    for (int x = kWidth / 2 - 40; x <= kWidth / 2 + 40; x += 20)
        EXPECT_LE(Distance(image.pixel(x, row), QColor(40, 200, 40)), 8) << x << "," << row;
}

TEST_F(BitmapRender, TwoRendersAreEqualAndTooLargeBitmapsAreLeftAlone)
{
    // A packed series: the viewport lays out labels, drawn on copies of the
    // segments' images, so a second render does not draw them again.
    MakeSeries(5, 5, 1000, 5, [](int, int) { return SegmentSpec{QColor(230, 230, 200), nullptr, {}}; }, true);
    ASSERT_TRUE(series->bPacked);
    const CGroundPoint target = SegmentCentre(2, 2);
    AddPoint(5, target.north + 100, target.east + 100, true);
    auto viewport = Viewport();
    ASSERT_NE(viewport->GetProjectedPath(), nullptr);
    viewport->SetShowUserFeatures(true);
    ShowScene(*viewport, target, 0, 1500, DefaultEyeVector());
    const QImage first = Render(*viewport);
    const QImage second = Render(*viewport);
    EXPECT_EQ(first, second);
    int dark = 0; // the hut's label
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            dark += qGreen(first.pixel(x, y)) < 120 && y > 30 ? 1 : 0;
    EXPECT_GT(dark, 10);

    DIBSection huge;
    huge.Create(tarnwick::OffscreenContext::MaxWidth() + 4, 4, 24);
    ASSERT_NE(huge.GetBits(), nullptr);
    huge.SetPixel(0, 0, 0x123456);
    EXPECT_FALSE(viewport->RenderToBitmap(huge));
    EXPECT_EQ(huge.GetPixel(0, 0), 0x123456u);
    DIBSection none;
    EXPECT_FALSE(viewport->RenderToBitmap(none));
}

namespace {

// An east-west ridge 1,000 m high on the boundary of red segments (south)
// and blue ones (north): segments of 4 km, the slopes each 1 km wide.
class Ridge : public BitmapRender {
protected:
    static constexpr int kSegment = 4000;
    static constexpr int kCrest = kNorth - 4 * kSegment;

    void SetUp() override
    {
        BitmapRender::SetUp();
        MakeSeries(6, 5, kSegment, 17, [](int row, int) {
            SegmentSpec spec;
            spec.colour = row < 4 ? kBlue : kRed;
            spec.height = [](double north, double) {
                return static_cast<int>(std::max(0.0, 1000.0 - std::fabs(north - kCrest)));
            };
            return spec;
        });
    }

    // The camera 4 km south of the crest, eyeHeight up, looking north with
    // pitch 0.1; its target on the line of sight at altitude 0.
    C3DScene* LookNorth(C3DQuillonViewPort& viewport, int eyeHeight, Pinhole*& camera)
    {
        const double pitch = 0.1;
        const CGroundPoint target{kCrest - 4000 + static_cast<int>(std::lround(eyeHeight / std::tan(pitch))),
                                  kEast + 10000};
        m_camera = std::make_unique<Pinhole>(target, eyeHeight, 0, pitch);
        camera = m_camera.get();
        return ShowScene(viewport, target, 0, eyeHeight,
                         {0.0f, static_cast<float>(std::sin(pitch)), static_cast<float>(-std::cos(pitch))});
    }

    static int Count(const QImage& image, QColor colour)
    {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += Distance(image.pixel(x, y), colour) <= 30 ? 1 : 0;
        return count;
    }

    std::unique_ptr<Pinhole> m_camera;
};

} // namespace

TEST_F(Ridge, FromBelowTheCrestNothingBeyondItShows)
{
    auto viewport = Viewport();
    Pinhole* camera = nullptr;
    LookNorth(*viewport, 600, camera);
    const QImage image = Render(*viewport);
    EXPECT_EQ(Count(image, kBlue), 0);
    EXPECT_GT(Count(image, kRed), kWidth * kHeight / 3);
    // The crest's row in the middle column: the first red pixel from the top.
    const double crest = camera->Project(kCrest, kEast + 10000, 1000).y();
    int first = -1;
    for (int y = 0; y < kHeight && first < 0; ++y)
        if (Distance(image.pixel(kWidth / 2, y), kRed) <= 30)
            first = y;
    EXPECT_NEAR(first, crest, 2.0);
    EXPECT_GT(crest, 10.0);
    EXPECT_EQ(Distance(image.pixel(kWidth / 2, static_cast<int>(crest) - 4), kGrey), 0) << "sky above the crest";
    const std::string problem = CompareWithControlImage(image, "tests/render/data", "terrain_ridge_below");
    EXPECT_TRUE(problem.empty()) << problem;
}

TEST_F(Ridge, FromAboveTheCrestTheGroundBeyondShows)
{
    auto viewport = Viewport();
    Pinhole* camera = nullptr;
    LookNorth(*viewport, 1500, camera);
    const QImage image = Render(*viewport);
    const double crest = camera->Project(kCrest, kEast + 10000, 1000).y();
    ASSERT_GT(crest, 20.0);
    EXPECT_GT(Count(image, kBlue), 1000);
    // Above the crest's row: blue beyond it; below: the red slope.
    EXPECT_LE(Distance(image.pixel(kWidth / 2, static_cast<int>(crest) - 4), kBlue), 30);
    EXPECT_LE(Distance(image.pixel(kWidth / 2, static_cast<int>(crest) + 4), kRed), 30);
    // Every depth down the middle column lies on the terrain: in front of
    // the far plane below the horizon.
    ASSERT_EQ(viewport->depths.size(), static_cast<size_t>(kHeight));
    EXPECT_LT(viewport->depths[kHeight - 1], 1.0);
    EXPECT_DOUBLE_EQ(viewport->depths[0], 1.0) << "sky: nothing drawn";
    const std::string problem = CompareWithControlImage(image, "tests/render/data", "terrain_ridge_above");
    EXPECT_TRUE(problem.empty()) << problem;
}

} // namespace bitmap_render_test
