// The 3D view's camera and terrain geometry without GL: the camera the view
// starts with, worked by hand; texture sizes; rays, the look-at point and
// projections over flat ground; scenes built over a fixture series; hit
// tests with their cache; damaged segments; scenes beyond the series' origin.
#include "geodata/series/MapSegment.h"
#include "render/3d/3DQuillonBitmapViewPort.h"
#include "render/3d/3DSegmentData.h"
#include "render/3d/TerrainTestSupport.h"
#include "support/AltitudeFileWriter.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace terrain_camera_test {

using namespace terrain_test;

namespace {

class TerrainCamera : public TerrainSeries {
protected:
    void SetUp() override
    {
        TerrainSeries::SetUp();
        MakeSeries(5, 5, 1000, 5, [](int row, int column) {
            return SegmentSpec{QColor(40 + 40 * column, 40 + 40 * row, 90), nullptr, {}};
        });
    }

    static void LoadAll(C3DScene& scene)
    {
        while (scene.GetNextReadySegment()) {
        }
    }
};

} // namespace

// Eye vector (0, 400, -1000), clearance 3000 at 1:50,000 (3000 m): the eye
// 3000 m up and 7500 m south of the target, heading 0, pitch atan(3000 /
// 7500) = 0.380506, distance int(3000 / sin 0.380506) = int(8077.7), near
// 8077 / 3 = 2692, far 5 × 8077.
TEST_F(TerrainCamera, TheStartingCameraWorkedByHand)
{
    C3DScene scene(&document);
    const CGroundPoint target{5497500, 1702500};
    scene.SetCamera(target, 250, 3000, 50000 / 50000.0, DefaultEyeVector(), 4.0f / 3.0f);
    const tarnwick::Vector3 eye = scene.GetEye();
    EXPECT_NEAR(eye.x, 1702500.0f, 0.5f);
    EXPECT_NEAR(eye.y, 250.0f + 3000.0f, 0.5f); // floats of map coordinates: half a metre
    EXPECT_NEAR(eye.z, 5497500.0f - 7500.0f, 0.5f);
    EXPECT_NEAR(scene.GetHeading(), 0.0f, 1e-6f);
    EXPECT_NEAR(scene.GetPitch(), 0.380506f, 1e-5f);
    EXPECT_EQ(scene.GetViewDistance(), 8077);
    EXPECT_FLOAT_EQ(scene.GetNear(), 2692.0f);
    EXPECT_FLOAT_EQ(scene.GetFar(), 40385.0f);
    EXPECT_DOUBLE_EQ(scene.GetEyeHeight(), 3000.0);
    EXPECT_EQ(scene.GetClearance(), 3000);
    EXPECT_EQ(scene.GetTargetAltitude(), 250);
    EXPECT_NEAR(scene.GetEyeVector().y, 0.371391f, 1e-6f);
    // The projection is the documented one; the target lies at the centre of the view.
    const tarnwick::Vector3 centre = tarnwick::Vec3TransformCoord(
        {static_cast<float>(target.east), 250.0f, static_cast<float>(target.north)}, scene.GetViewProjection());
    EXPECT_NEAR(centre.x, 0.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-3f);
    EXPECT_NEAR(scene.GetProjection()(1, 1), 1.0f / std::tan(3.14159265f / 12.0f), 1e-5f);

    // A scale factor of 2 doubles the eye's height.
    scene.SetCamera(target, 0, 3000, 2.0, DefaultEyeVector(), 1.0f);
    EXPECT_DOUBLE_EQ(scene.GetEyeHeight(), 6000.0);
    EXPECT_EQ(scene.GetViewDistance(), 16155);
}

TEST_F(TerrainCamera, LookingStraightDownTheDistanceIsTheEyeHeight)
{
    C3DScene scene(&document);
    scene.SetCamera({5497500, 1702500}, 0, 1200, 1.0, {0.0f, 1.0f, 0.0f}, 1.0f);
    EXPECT_NEAR(scene.GetPitch(), 3.14159265f / 2, 1e-6f);
    EXPECT_EQ(scene.GetViewDistance(), 1200);
    EXPECT_FLOAT_EQ(scene.GetNear(), 400.0f);
    EXPECT_FLOAT_EQ(scene.GetFar(), 6000.0f);
    // North stays up, east right.
    EXPECT_NEAR(scene.GetCamera().Row(0).x, 1.0f, 1e-6f);
    EXPECT_NEAR(scene.GetCamera().Row(1).z, 1.0f, 1e-6f);
}

TEST_F(TerrainCamera, TextureSizes)
{
    struct Case {
        int n;
        int screen;  // the on-screen viewport with power-of-two textures
        int printed; // the bitmap viewport with power-of-two textures
    };
    const Case cases[] = {{100, 64, 128}, {512, 256, 512}, {513, 512, 1024}, {64, 32, 64},
                          {65, 64, 128},  {400, 256, 512}, {1, 32, 64}};
    auto screen = MakeViewport(QSize(160, 120), true);
    auto printed = MakeViewport<C3DQuillonBitmapViewPort>(QSize(160, 120), true);
    auto plain = MakeViewport(QSize(160, 120), false);
    auto plainPrinted = MakeViewport<C3DQuillonBitmapViewPort>(QSize(160, 120), false);
    for (const Case& c : cases) {
        EXPECT_EQ(screen->GetTextureSize(c.n), c.screen) << c.n;
        EXPECT_EQ(printed->GetTextureSize(c.n), c.printed) << c.n;
        EXPECT_EQ(plain->GetTextureSize(c.n), c.n);
        EXPECT_EQ(plainPrinted->GetTextureSize(c.n), c.n);
    }
    // Both scales: texture pixels per ground metre.
    EXPECT_DOUBLE_EQ(screen->GetXScale(), 256.0 / 1000.0);
    EXPECT_DOUBLE_EQ(plain->GetYScale(), 400.0 / 1000.0);
}

TEST_F(TerrainCamera, RaysThePointLookedAtAndProjectionsOverFlatGround)
{
    BuildTable();
    auto viewport = MakeViewport(QSize(160, 120));
    const CGroundPoint target = SegmentCentre(2, 2);
    C3DScene* scene = ShowScene(*viewport, target, 0, 1000, DefaultEyeVector());
    LoadAll(*scene);
    // At the target's altitude on flat ground the look-at point is the target.
    EXPECT_EQ(viewport->GetLookAtPoint(), target);
    EXPECT_EQ(viewport->GetTargetPoint(), target);
    EXPECT_EQ(viewport->GetClearance(), 1000);
    // The centre of the view shows the target, through the grid and through the segments.
    const C3DQuillonViewPort::RayHit ray = viewport->CastRay(80, 60, *scene, true);
    EXPECT_TRUE(ray.hit);
    EXPECT_NEAR(ray.north, target.north, 40);
    EXPECT_NEAR(ray.east, target.east, 1);
    const CGroundPoint terrain = viewport->ScreenToTerrain(80, 60);
    EXPECT_NEAR(terrain.north, target.north, 20);
    EXPECT_NEAR(terrain.east, target.east, 1);
    const QPoint projected = viewport->ProjectToScreen(target.north, target.east);
    EXPECT_NEAR(projected.x(), 80, 1);
    EXPECT_NEAR(projected.y(), 60, 1);
    // Farther north is higher up in the view; east is right.
    EXPECT_LT(viewport->ProjectToScreen(target.north + 300, target.east).y(), 60);
    EXPECT_GT(viewport->ProjectToScreen(target.north, target.east + 300).x(), 80);
    // Behind the eye: far off the view, not mirrored into it.
    const QPoint behind = viewport->ProjectToScreen(target.north - 5000, target.east);
    EXPECT_EQ(behind, QPoint(C3DQuillonViewPort::kOffView, C3DQuillonViewPort::kOffView));
    // Above the horizon a ray meets no ground.
    EXPECT_FALSE(viewport->CastRay(80, -400, *scene, true).hit);
    // The view's ground width: wider at the bottom than nothing, less than the far distance.
    const int width = viewport->GetViewWidth();
    EXPECT_GT(width, 0);
    EXPECT_LT(width, scene->GetFar());
}

// Over a plateau of the altitude grid a ray from high above meets the
// ground where the line of sight crosses the plateau's height, the step
// before it read only once the ray is below the grid's highest altitude.
TEST_F(TerrainCamera, GridRaysMeetAPlateauWhereTheLineOfSightCrossesIt)
{
    constexpr int kPlateau = 400;
    CGeoPoint southWest;
    CGeoPoint northEast;
    ASSERT_TRUE(southWest.SetFromGrid(kEast - 30000, kNorth - 35000, 0, 0, csNZTM));
    ASSERT_TRUE(northEast.SetFromGrid(kEast + 35000, kNorth + 30000, 0, 0, csNZTM));
    std::ofstream(temp.Path() / CAltitudeGrid::FileName, std::ios::binary)
        << FlatAltitudeFileBytes(southWest.latitude, southWest.longitude, northEast.latitude, northEast.longitude, 9,
                                 9, kPlateau);
    BuildTable();
    auto viewport = MakeViewport(QSize(160, 120));
    ASSERT_TRUE(viewport->HasAltitudeGrid());
    const CGroundPoint target = SegmentCentre(2, 2);
    ASSERT_EQ(viewport->GetGridAltitude(target.north, target.east), kPlateau);
    C3DScene* scene = ShowScene(*viewport, target, kPlateau, 1000, DefaultEyeVector());
    // The centre ray looks at the target on the plateau; the step before its
    // hit is 250 m of ray back, above the plateau (a miss of that step's
    // ground would put the hit there, about 230 m south).
    const C3DQuillonViewPort::RayHit ray = viewport->CastRay(80, 60, *scene, true);
    ASSERT_TRUE(ray.hit);
    EXPECT_NEAR(ray.north, target.north, 40);
    EXPECT_NEAR(ray.east, target.east, 1);
    // Above the horizon a ray meets nothing, however high the plateau.
    EXPECT_FALSE(viewport->CastRay(80, -400, *scene, true).hit);
}

TEST_F(TerrainCamera, MetresPerPixelStraightDown)
{
    auto viewport = MakeViewport(QSize(200, 100));
    C3DScene scene(&document);
    scene.SetCamera(SegmentCentre(2, 2), 0, 1000, 1.0, {0.0f, 1.0f, 0.0f}, 2.0f);
    // The view's ground width, 2 × 1000 × aspect × tan 15°, over 200 pixels.
    const double expected = 2 * 1000 * 2.0 * std::tan(3.14159265 / 12) / 200;
    EXPECT_NEAR(viewport->MetresPerPixel(-1.0f, scene), expected, 1e-3);
    EXPECT_NEAR(viewport->MetresPerPixel(1.0f, scene), expected, 1e-3);
}

TEST_F(TerrainCamera, AScenesSegmentsCoverTheGroundUnderTheView)
{
    BuildTable();
    auto viewport = MakeViewport(QSize(160, 120));
    const CGroundPoint target = SegmentCentre(2, 2);
    C3DScene* scene = ShowScene(*viewport, target, 0, 1500, {0.0f, 1.0f, -0.05f});
    LoadAll(*scene);
    // Every pixel's ground lies in a segment of the scene.
    for (int y = 0; y <= 120; y += 20)
        for (int x = 0; x <= 160; x += 20) {
            const C3DQuillonViewPort::RayHit ray = viewport->CastRay(x, y, *scene, true);
            ASSERT_TRUE(ray.hit);
            EXPECT_NE(scene->FindSegment({static_cast<int>(ray.north), static_cast<int>(ray.east)}), nullptr)
                << x << "," << y;
        }
    EXPECT_NE(scene->FindSegment(target), nullptr);
    // The bounds hold the segments near the target.
    const CMapRect& bounds = scene->GetBounds();
    EXPECT_LE(bounds.left, target.east);
    EXPECT_GE(bounds.right, target.east);
    EXPECT_LE(bounds.bottom, target.north);
    EXPECT_GE(bounds.top, target.north);
    // Segments are shared with the next scene, not made again.
    const int made = viewport->GetSegmentCount();
    ShowScene(*viewport, target, 0, 1500, {0.0f, 1.0f, -0.05f});
    EXPECT_EQ(viewport->GetSegmentCount(), made);
}

// West and north of the series' origin, where the series has no segments,
// scenes share their segments as scenes elsewhere do, each once.
TEST_F(TerrainCamera, ScenesBeyondTheSeriesOriginShareTheirSegments)
{
    auto viewport = MakeViewport(QSize(160, 120));
    const std::pair<const char*, CGroundPoint> targets[] = {
        {"west", {kNorth - 2500, kEast - 2500}},
        {"north", {kNorth + 2500, kEast + 2500}},
        {"north-west", {kNorth + 2500, kEast - 2500}},
    };
    for (const auto& [where, target] : targets) {
        SCOPED_TRACE(where);
        ShowScene(*viewport, target, 0, 1500, {0.0f, 1.0f, -0.05f});
        const int made = viewport->GetSegmentCount();
        for (int i = 0; i < 3; ++i)
            ShowScene(*viewport, target, 0, 1500, {0.0f, 1.0f, -0.05f});
        EXPECT_EQ(viewport->GetSegmentCount(), made);
        std::vector<C3DSegmentData*> shown = viewport->GetScene()->GetSegments();
        ASSERT_FALSE(shown.empty());
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(std::adjacent_find(shown.begin(), shown.end()), shown.end());
    }
}

TEST_F(TerrainCamera, HitTestsUseTheCacheUntilFeaturesAreReloaded)
{
    const CGroundPoint target = SegmentCentre(2, 2);
    CUserFeature* hut = AddPoint(42, target.north, target.east);
    BuildTable();
    auto viewport = MakeViewport(QSize(160, 120));
    C3DScene* scene = ShowScene(*viewport, target, 0, 3000, DefaultEyeVector());
    LoadAll(*scene);
    EXPECT_EQ(viewport->HitTestFeatureId(80, 60), 42u);
    // 2 pixels off (about 70 m here, beyond the hit tolerance): the cached hit.
    EXPECT_EQ(viewport->HitTestFeatureId(82, 60), 42u);
    EXPECT_EQ(viewport->HitTestFeatureId(80, 62), 42u);
    // 3 pixels off: a new ray, which misses the hut.
    EXPECT_EQ(viewport->HitTestFeatureId(83, 60), 0u);
    EXPECT_EQ(viewport->HitTestFeatureId(80, 60), 42u);
    // Reloaded features may have freed the cached one: a new ray.
    viewport->RefreshFeature(hut);
    EXPECT_EQ(viewport->HitTestFeatureId(82, 60), 0u);
    EXPECT_EQ(viewport->HitTestFeatureId(10, 10), 0u);
    // Without a scene nothing is hit.
    viewport->SetScene(nullptr);
    EXPECT_EQ(viewport->HitTestFeatureId(80, 60), 0u);
}

TEST_F(TerrainCamera, AHitIsNotKeptOnceTheCameraHasMoved)
{
    const CGroundPoint target = SegmentCentre(2, 2);
    AddPoint(42, target.north, target.east);
    BuildTable();
    auto viewport = MakeViewport(QSize(160, 120));
    LoadAll(*ShowScene(*viewport, target, 0, 3000, DefaultEyeVector()));
    ASSERT_EQ(viewport->HitTestFeatureId(80, 60), 42u);
    // The camera looks two segments away: the same pixel shows ground without the hut.
    LoadAll(*ShowScene(*viewport, SegmentCentre(2, 4), 0, 3000, DefaultEyeVector()));
    EXPECT_EQ(viewport->HitTestFeatureId(80, 60), 0u);
    EXPECT_EQ(viewport->HitTestFeatureId(81, 61), 0u);
    // Back over the hut, it is found again.
    LoadAll(*ShowScene(*viewport, target, 0, 3000, DefaultEyeVector()));
    EXPECT_EQ(viewport->HitTestFeatureId(80, 60), 42u);
}

TEST_F(TerrainCamera, DamagedSegmentsAndNoAltitudeFileGiveEmptySegmentsAtAltitudeZero)
{
    // Segment (2, 2) cut in its image, (2, 3) without a grid.
    const std::filesystem::path folder = temp.Path() / "maps" / "Terrain" / "000800";
    std::filesystem::resize_file(folder / "000800.jpg", 200);
    std::ofstream(folder / "001200.jpg", std::ios::binary | std::ios::trunc) << MakeFlatJpeg(64, 64, Qt::green);
    BuildTable();
    auto viewport = MakeViewport(QSize(160, 120));
    EXPECT_FALSE(viewport->HasAltitudeGrid());
    const CGroundPoint target = SegmentCentre(2, 2);
    C3DScene* scene = ShowScene(*viewport, target, 0, 1000, DefaultEyeVector());
    LoadAll(*scene);
    C3DSegmentData* cut = scene->FindSegment(target);
    ASSERT_NE(cut, nullptr);
    EXPECT_TRUE(cut->GetMapSegment()->IsEmpty());
    EXPECT_EQ(viewport->GetAltitude(target.north, target.east), 0);
    const CGroundPoint gridless = SegmentCentre(2, 3);
    C3DSegmentData* noGrid = scene->FindSegment(gridless);
    ASSERT_NE(noGrid, nullptr);
    EXPECT_FALSE(noGrid->GetMapSegment()->IsEmpty());
    EXPECT_FALSE(noGrid->GetMapSegment()->HasGrid());
    EXPECT_EQ(viewport->GetAltitude(gridless.north, gridless.east), 0);
    EXPECT_EQ(viewport->GetGridAltitude(target.north, target.east), 0);
    EXPECT_EQ(viewport->GetMeanAltitude(target.north, target.east, 5), 0);
}

} // namespace terrain_camera_test
