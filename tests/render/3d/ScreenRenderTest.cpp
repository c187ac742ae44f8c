// The on-screen 3D view's drawing, run on an OSMesa context of its own
// thread exactly as the GL widget runs it: the grey background, terrain
// where the scene's projection puts it (and where the printed view's chain
// puts it), the depth a pinhole camera gives, the markers and the arrow
// painted over the frame, the lost context, the frame copied out as a
// bottom-up bitmap and the GL objects of purged segments.
#include "foundation/DIBSection.h"
#include "foundation/Utilities.h"
#include "geodata/series/MapSegment.h"
#include "render/3d/3DQuillonBitmapViewPort.h"
#include "render/3d/3DSegmentData.h"
#include "render/3d/OffscreenContext.h"
#include "render/3d/OffscreenScreen.h"
#include "render/3d/ScreenMarkers.h"
#include "render/3d/TerrainScreenGL.h"
#include "render/3d/TerrainTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace screen_render_test {

using namespace terrain_test;
using tarnwick::OffscreenScreen;

namespace {

// The frame size shared by the screen, the fixture's viewport and, in one test, the bitmap
// viewport; the centre pixel used throughout is (160, 120).
constexpr int kWidth = 320;
constexpr int kHeight = 240;
// The background colour a frame holds wherever nothing is drawn; the tests expect it exactly, with
// a distance of 0.
const QColor kGrey(200, 200, 200);

// The largest difference over the red, green and blue channels, ignoring alpha; for example (228,
// 100, 100) against grey (200, 200, 200) gives 100.
int Distance(QRgb pixel, QColor colour)
{
    return std::max({std::abs(qRed(pixel) - colour.red()), std::abs(qGreen(pixel) - colour.green()),
                     std::abs(qBlue(pixel) - colour.blue())});
}

// A distinct colour per segment: each column adds 40 to red, each row adds 40 to green, and blue
// alternates between 90 and 120 with the row's parity. For example, Colour(2, 2) is (120, 120,
// 90), so neighbours differ by at least 40 in a channel, well above FirstChange's threshold of 20.
QColor Colour(int row, int column)
{
    return QColor(40 + 40 * column, 40 + 40 * row, 90 + 30 * (row % 2));
}

class ScreenRender : public TerrainSeries {
protected:
    // Runs once before any test of the suite creates a context; an overwrite flag of 0 keeps any
    // value already set in the environment, so a run can still choose another driver.
    static void SetUpTestSuite()
    {
        setenv("GALLIUM_DRIVER", "llvmpipe", 0);
        setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
    }

    void SetUp() override
    {
        TerrainSeries::SetUp();
        // A 5 × 5 grid of segments, each textured in the flat colour Colour gives its row and
        // column; the tests place segment edges 500 m either side of a segment centre.
        MakeSeries(5, 5, 1000, 5, [](int row, int column) { return SegmentSpec{Colour(row, column), nullptr, {}}; });
        viewport = MakeViewport(QSize(kWidth, kHeight));
        screen = std::make_unique<OffscreenScreen>(kWidth, kHeight);
        // A failed assertion here ends SetUp, so no test body runs against a screen without a
        // context.
        ASSERT_TRUE(screen->IsValid());
        screen->SetViewport(viewport.get());
    }
    void TearDown() override
    {
        // Releases the scene first, then the screen, then the viewport; the screen was given the
        // viewport as a raw pointer and so is destroyed before it.
        viewport->SetScene(nullptr);
        screen.reset();
        viewport.reset();
        TerrainSeries::TearDown();
    }

    QImage Frame()
    {
        // A non-fatal check, so a frame that was not drawn is still grabbed and the test's own
        // pixel checks report what it shows.
        EXPECT_EQ(screen->RepaintNow(), C3DQuillonViewPort::kFrameDrawn);
        return screen->GrabFrame();
    }

    // The first pixel along the step whose colour differs from the start's.
    static int FirstChange(const QImage& image, QPoint from, QPoint step, int count)
    {
        // Returns the index of the first pixel whose distance from the starting pixel is above 20,
        // so antialiasing or small shading does not count as a change. Returns -1 if nothing
        // changes within count steps, which lets callers compare offsets from the start point.
        const QRgb start = image.pixel(from);
        for (int i = 1; i < count; ++i)
            if (Distance(image.pixel(from + step * i), QColor(start)) > 20)
                return i;
        return -1;
    }

    std::unique_ptr<C3DQuillonViewPort> viewport;
    std::unique_ptr<OffscreenScreen> screen;
};

// An eye vector at 1.56 rad above the horizontal, just under a right angle, so the view looks
// nearly straight down with the eye slightly south of the target.
const tarnwick::Vector3 kDown{0.0f, float(std::sin(1.56)), float(-std::cos(1.56))};

TEST_F(ScreenRender, WithoutASceneTheViewIsGrey)
{
    EXPECT_EQ(screen->RepaintNow(), C3DQuillonViewPort::kNoScene);
    const QImage frame = screen->GrabFrame();
    ASSERT_EQ(frame.size(), QSize(kWidth, kHeight));
    // Samples every seventh pixel in both directions and requires exact grey at each one.
    for (int y = 0; y < kHeight; y += 7)
        for (int x = 0; x < kWidth; x += 7)
            ASSERT_EQ(Distance(frame.pixel(x, y), kGrey), 0) << x << "," << y;
}

TEST_F(ScreenRender, TerrainLiesWhereTheSceneProjectsIt)
{
    const CGroundPoint target = SegmentCentre(2, 2);
    ShowScene(*viewport, target, 0, 4000, kDown);
    const QImage frame = Frame();
    int centres = 0;
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 5; ++column) {
            const CGroundPoint centre = SegmentCentre(row, column);
            const QPoint at = viewport->ProjectToScreen(centre.north, centre.east);
            // Skips centres that project within 3 pixels of the border or off the view, where the
            // pixel might be edge or background; at least 4 of the 25 centres must still be
            // checked.
            if (!QRect(3, 3, kWidth - 6, kHeight - 6).contains(at))
                continue;
            ++centres;
            EXPECT_LE(Distance(frame.pixel(at), Colour(row, column)), 8) << row << "," << column;
        }
    EXPECT_GE(centres, 4);
    // The edge to the eastern neighbour on one pixel, ± 1.
    const QPoint edge = viewport->ProjectToScreen(target.north, target.east + 500);
    // Steps right from the centre pixel, which shows the target segment, until the colour changes.
    // The projected boundary at east + 500 must land within one pixel of 160 + step.
    const int step = FirstChange(frame, QPoint(kWidth / 2, kHeight / 2), QPoint(1, 0), kWidth / 2);
    EXPECT_NEAR(kWidth / 2 + step, edge.x(), 1.0);
    const QPoint northEdge = viewport->ProjectToScreen(target.north + 500, target.east);
    // The same check upwards: the screen's y decreases toward the north, so the northern edge lies
    // at 120 − up.
    const int up = FirstChange(frame, QPoint(kWidth / 2, kHeight / 2), QPoint(0, -1), kHeight / 2);
    EXPECT_NEAR(kHeight / 2 - up, northEdge.y(), 1.0);
}

TEST_F(ScreenRender, TheBitmapChainPutsTheEdgeOnTheSamePixel)
{
    const CGroundPoint target = SegmentCentre(2, 2);
    // An oblique eye vector with an east component, so the segment edges run slanted and both
    // rendering paths are tested away from the symmetric case.
    const tarnwick::Vector3 eye{0.2f, 0.6f, -0.8f};
    ShowScene(*viewport, target, 0, 3000, eye);
    const QImage frame = Frame();
    auto bitmapView = MakeViewport<C3DQuillonBitmapViewPort>(QSize(kWidth, kHeight));
    ShowScene(*bitmapView, target, 0, 3000, eye);
    DIBSection bitmap;
    bitmap.Create(kWidth, kHeight, 32);
    ASSERT_TRUE(bitmapView->RenderToBitmap(bitmap));
    const QImage printed = bitmap.ToImage().convertToFormat(QImage::Format_RGB32);
    // The centre row and a row 40 pixels below it; on each, the first colour change must fall
    // within one pixel in the screen frame and in the printed bitmap.
    for (int y : {kHeight / 2, kHeight / 2 + 40}) {
        const int screenStep = FirstChange(frame, QPoint(kWidth / 2, y), QPoint(1, 0), kWidth / 2);
        const int printedStep = FirstChange(printed, QPoint(kWidth / 2, y), QPoint(1, 0), kWidth / 2);
        ASSERT_GT(screenStep, 0);
        EXPECT_NEAR(screenStep, printedStep, 1.0) << y;
    }
    // Detaches the bitmap view's scene before bitmapView goes out of scope.
    bitmapView->SetScene(nullptr);
}

TEST_F(ScreenRender, DepthGivesThePinholeDistance)
{
    const CGroundPoint target = SegmentCentre(2, 2);
    const C3DScene* scene = ShowScene(*viewport, target, 0, 3000, DefaultEyeVector());
    Frame();
    double depth = -1;
    screen->Run([&](const tarnwick::OffscreenContext& context, tarnwick::TerrainScreenGL&) {
        // The depth buffer can only be read on the context's thread, so the read runs inside Run.
        depth = context.GetDepth(kWidth / 2, kHeight / 2);
    });
    ASSERT_GT(depth, 0.0);
    ASSERT_LT(depth, 1.0);
    const double n = scene->GetNear();
    const double f = scene->GetFar();
    // Inverts the perspective depth mapping, where d = 0 gives near and d = 1 gives far. For
    // example, with n = 1000, f = 5000 and d = 0.5, z = 5,000,000 / 3000 ≈ 1667 m.
    const double z = n * f / (f - depth * (f - n));
    // Pinhole: the centre ray runs from the eye to the target on the ground.
    const tarnwick::Vector3 eye = scene->GetEye();
    // x is east, z is north and y is height; the target's altitude is 0, so eye.y is the full
    // vertical drop. The result must agree within 0.5 %.
    const double expected = std::sqrt(std::pow(eye.x - target.east, 2.0) + std::pow(double(eye.y), 2.0) +
                                      std::pow(eye.z - target.north, 2.0));
    EXPECT_NEAR(z / expected, 1.0, 0.005);
}

TEST_F(ScreenRender, MarkersGoOnTheirPointsAndNotBehindTheEye)
{
    const CGroundPoint target = SegmentCentre(2, 2);
    ShowScene(*viewport, target, 0, 3000, DefaultEyeVector());
    const QImage plain = Frame();
    const CGroundPoint red = SegmentCentre(1, 2);
    viewport->SetTargetMarkerPoint(red);
    viewport->GetScene()->SetMarkerPoint(target);
    const QImage marked = Frame();
    const QPoint at = viewport->ProjectToScreen(red.north, red.east);
    ASSERT_TRUE(QRect(10, 10, kWidth - 20, kHeight - 20).contains(at));
    // The target marker is black at its point and red 8 pixels to the right and 8 pixels up.
    EXPECT_LE(Distance(marked.pixel(at), QColor(0, 0, 0)), 10);
    EXPECT_LE(Distance(marked.pixel(at + QPoint(8, 0)), QColor(255, 0, 0)), 10);
    EXPECT_LE(Distance(marked.pixel(at + QPoint(0, -8)), QColor(255, 0, 0)), 10);
    const QPoint look = viewport->ProjectToScreen(target.north, target.east);
    EXPECT_LE(Distance(marked.pixel(look), QColor(0, 0, 0)), 10);
    // The scene's marker at the look-at point is black at that point but does not reach 9 pixels
    // to the right, where the frame matches the unmarked one.
    EXPECT_EQ(marked.pixel(look + QPoint(9, 0)), plain.pixel(look + QPoint(9, 0)));

    // Far south of the eye: behind it, and nothing is drawn.
    viewport->GetScene()->SetMarkerPoint({});
    viewport->SetTargetMarkerPoint({target.north - 20000, target.east});
    EXPECT_EQ(viewport->ProjectToScreen(target.north - 20000, target.east).x(), C3DQuillonViewPort::kOffView);
    EXPECT_EQ(Frame(), plain);
}

TEST_F(ScreenRender, ArrowTurnsWithTheHeading)
{
    // At heading 0 the arrow's 16 × 64 box sits with its corner at (64, 64).
    EXPECT_EQ(tarnwick::NorthArrowTransform(0.0).mapRect(QRectF(0, 0, 16, 64)), QRectF(64, 64, 16, 64));
    const CGroundPoint target = SegmentCentre(2, 2);
    // The default eye looks north; an eye placed west of the target gives a non-zero heading, so
    // the arrow is checked rotated as well.
    for (const tarnwick::Vector3 eye : {DefaultEyeVector(), tarnwick::Vector3{-1000.0f, 400.0f, 0.0f}}) {
        const C3DScene* scene = ShowScene(*viewport, target, 0, 3000, eye);
        const QImage frame = Frame();
        const QTransform arrow = tarnwick::NorthArrowTransform(scene->GetHeading());
        // The middle of the shaft, and of the head, in white.
        for (const QPointF inside : {QPointF(8, 24), QPointF(8, 11)})
            EXPECT_LE(Distance(frame.pixel(arrow.map(inside).toPoint()), Qt::white), 30)
                << scene->GetHeading() << " " << inside.y();
    }
    // Looking north: the shaft upright, its outline black.
    ShowScene(*viewport, target, 0, 3000, DefaultEyeVector());
    // At heading 0 the shaft's middle (8, 24) maps to (72, 88); 4 pixels to its left, (68, 88)
    // lies on the black outline.
    EXPECT_LE(Distance(Frame().pixel(68, 88), Qt::black), 60);
}

// Half-transparent red over the grey background: each channel half of
// each; around the sprite the background as it was.
TEST_F(ScreenRender, SpritesBlendByTheirAlphaWhereTheirTransformPutsThem)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(QColor(255, 0, 0, 128));
    QImage frame;
    screen->Run([&](const tarnwick::OffscreenContext& context, tarnwick::TerrainScreenGL& renderer) {
        renderer.BeginFrame(kWidth, kHeight);
        // The 4 × 4 sprite is translated to (10, 20), so it covers x 10–13 and y 20–23. The points
        // checked below sit one pixel beyond each side.
        renderer.DrawSprites({{image, QTransform::fromTranslate(10, 20)}}, QSizeF(kWidth, kHeight));
        renderer.EndFrame();
        frame = context.GetFrame();
    });
    const double a = 128 / 255.0;
    // With a = 128 / 255, the expected pixel is (228, 100, 100), within 2 per channel for
    // rounding.
    const QColor blended(qRound(255 * a + 200 * (1 - a)), qRound(200 * (1 - a)), qRound(200 * (1 - a)));
    for (const QPoint inside : {QPoint(10, 20), QPoint(13, 23)})
        EXPECT_LE(Distance(frame.pixel(inside), blended), 2) << inside.x() << "," << inside.y();
    for (const QPoint outside : {QPoint(9, 20), QPoint(14, 23), QPoint(10, 19), QPoint(13, 24)})
        EXPECT_EQ(Distance(frame.pixel(outside), kGrey), 0) << outside.x() << "," << outside.y();
}

TEST_F(ScreenRender, ANewContextIsTheLostDevice)
{
    ShowScene(*viewport, SegmentCentre(2, 2), 0, 3000, DefaultEyeVector());
    const QImage before = Frame();
    screen->RecreateContext();
    // The first repaint on a new context reports the device as lost instead of drawing.
    EXPECT_EQ(screen->RepaintNow(), C3DQuillonViewPort::kDeviceLost);
    // The view resets the 3D view (the surface again) and draws as before.
    screen->SetViewport(viewport.get());
    EXPECT_EQ(Frame(), before);
    screen->RecreateContext(false);
    // A context recreated with false gives a failed frame rather than a lost device.
    EXPECT_EQ(screen->RepaintNow(), C3DQuillonViewPort::kFrameFailed);
}

TEST_F(ScreenRender, FrameCopiesOutBottomUp)
{
    ShowScene(*viewport, SegmentCentre(2, 2), 0, 3000, DefaultEyeVector());
    viewport->SetTargetMarkerPoint(SegmentCentre(2, 2));
    const QRect rect(10, 20, 50, 40);
    // 50 × 40 pixels at 4 bytes each, 8000 bytes.
    std::vector<uint8_t> buffer(size_t(rect.width()) * rect.height() * 4);
    ASSERT_TRUE(viewport->CopyFrameToBitmap(buffer.data(), rect));
    const QImage frame = screen->GrabFrame();
    for (int row = 0; row < rect.height(); ++row)
        for (int column = 0; column < rect.width(); ++column) {
            QRgb pixel;
            // Bitmap rows run bottom-up, so rect row 0 is buffer row 39, starting at byte 39 × 50
            // × 4 = 7800. Alpha is forced to 0xFF on both sides, so only the colour channels are
            // compared.
            std::memcpy(&pixel, &buffer[(size_t(rect.height() - 1 - row) * rect.width() + column) * 4], 4);
            ASSERT_EQ(pixel | 0xFF000000u, frame.pixel(rect.left() + column, rect.top() + row) | 0xFF000000u)
                << column << "," << row;
        }
}

TEST_F(ScreenRender, TerrainDrawsOpaqueWhateverAlphaItsTextureCarries)
{
    const CGroundPoint target = SegmentCentre(2, 2);
    ShowScene(*viewport, target, 0, 4000, kDown);
    const QImage opaque = Frame();
    C3DSegmentData* terrain = viewport->GetScene()->FindSegment(target);
    ASSERT_NE(terrain, nullptr);
    ASSERT_NE(terrain->GetMapSegment(), nullptr);
    terrain->GetMapSegment()->EditTexture([](QImage* texels) {
        ASSERT_NE(texels, nullptr);
        QImage translucent = texels->convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < translucent.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(translucent.scanLine(y));
            for (int x = 0; x < translucent.width(); ++x)
                row[x] = (row[x] & 0x00FFFFFFu) | 0x40000000u;
        }
        *texels = translucent;
    });
    const QImage frame = Frame();
    // The bytes as the framebuffer holds them, alpha included.
    const auto rawPixel = [](const QImage& image, QPoint at) {
        // Reads the stored 32-bit word directly, so the alpha byte is compared as the frame holds
        // it.
        return reinterpret_cast<const QRgb*>(image.constScanLine(at.y()))[at.x()];
    };
    const QPoint centre(kWidth / 2, kHeight / 2);
    EXPECT_EQ(qAlpha(rawPixel(frame, centre)), 255);
    EXPECT_EQ(rawPixel(frame, centre), rawPixel(opaque, centre));
}

TEST_F(ScreenRender, LevelsTheLoaderMadeDrawAsLevelsMadeAtTheUpload)
{
    const CGroundPoint target = SegmentCentre(2, 2);
    // Far and low, so that the distant terrain samples the small levels.
    ShowScene(*viewport, target, 0, 3000, DefaultEyeVector());
    const QImage loaded = Frame();
    // Each texture made anew, unchanged: the upload makes its own levels.
    for (C3DSegmentData* terrain : viewport->GetScene()->GetSegments())
        if (CMapSegment* segment = terrain->GetMapSegment()) {
            // An empty edit still replaces the texture. The check below requires that no
            // loader-made levels remain for the current generation, so the next upload must build
            // its own.
            segment->EditTexture([](QImage*) {});
            EXPECT_TRUE(segment->TakeTextureLevels(segment->GetTextureGeneration()).empty());
        }
    const QImage uploaded = Frame();
    EXPECT_EQ(loaded, uploaded);
}

TEST_F(ScreenRender, TexturesStayUntilTheirSegmentsArePurged)
{
    ShowScene(*viewport, SegmentCentre(2, 2), 0, 3000, DefaultEyeVector());
    Frame();
    int resident = 0;
    auto countResident = [&] {
        // The renderer's count is read on the GL thread, through Run.
        screen->Run([&](const tarnwick::OffscreenContext&, tarnwick::TerrainScreenGL& renderer) {
            resident = renderer.GetResidentCount();
        });
        return resident;
    };
    const int drawn = countResident();
    EXPECT_GT(drawn, 0);
    Frame();
    EXPECT_EQ(countResident(), drawn);
    viewport->SetScene(nullptr);
    // Passes a tick one minute ahead of now. With the scene already released, the view then holds
    // no map segments.
    viewport->PurgeSegments(GetTickCount32() + 60000);
    EXPECT_EQ(viewport->GetMapSegmentCount(), 0);
    // The GL textures outlive their segments until the renderer next runs a frame; that repaint,
    // with no scene, releases them all.
    EXPECT_EQ(countResident(), drawn); // until the next frame
    EXPECT_EQ(screen->RepaintNow(), C3DQuillonViewPort::kNoScene);
    EXPECT_EQ(countResident(), 0);
}

} // namespace

} // namespace screen_render_test
