// The 3D view over the sample data the build made (skipped where it makes
// none): the Tararua Range seen from the west lies where its elevation grids
// say, read back from the depth buffer; Cook Strait from above is sea; the
// ranges at Aoraki show by the shading of the map on them; every land segment
// of the starting view gets a mesh. The one control image holds inland ground
// only (no coast or lake of the outline's GPL-licensed data, as the test
// checks): the relief's heights and shading from the public-domain SRTM30.
#include "foundation/DIBSection.h"
#include "foundation/QuillonOptions.h"
#include "geodata/coords/Projections.h"
#include "geodata/series/GammaTables.h"
#include "geodata/series/MapSegment.h"
#include "geodata/series/SourceMap.h"
#include "geodata/tables/MemoryTable.h"
#include "render/3d/3DQuillonBitmapViewPort.h"
#include "render/3d/3DScene.h"
#include "render/3d/3DSegmentData.h"
#include "render/3d/OffscreenContext.h"
#include "support/ControlImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

namespace sample_terrain_test {

namespace {

#ifdef TARNWICK_SAMPLE_DATA_FOLDER
// When this is empty, every test skips in SetUp.
const std::string kFolder = TARNWICK_SAMPLE_DATA_FOLDER;
#else
const std::string kFolder;
#endif

// These set both the bitmap and the viewport's view rectangle.
constexpr int kWidth = 320;
constexpr int kHeight = 240;
// Compared channel by channel, with a tolerance of 12.
constexpr uint32_t kSeaColour = 0xA8D0F0; // the sample maps' sea

// LatLonToNZTM takes the longitude first; CGroundPoint is built with the north first.
CGroundPoint Nztm(double latitude, double longitude)
{
    int east = 0;
    int north = 0;
    LatLonToNZTM(longitude, latitude, &east, &north);
    return {north, east};
}

// Each rendered frame replaces the depths of the frame before it.
class DepthViewport : public C3DQuillonBitmapViewPort {
public:
    using C3DQuillonBitmapViewPort::C3DQuillonBitmapViewPort;
    std::vector<double> depths; // the centre column, top row first

protected:
    void OnFrameRendered(const tarnwick::OffscreenContext& context) override
    {
        depths.clear();
        // Starting at GetHeight() - 1 and counting down puts the context's highest row first, so
        // depths[0] is the image's top row.
        for (int y = context.GetHeight() - 1; y >= 0; --y)
            depths.push_back(context.GetDepth(context.GetWidth() / 2, y));
    }
};

class SampleTerrain : public ::testing::Test {
protected:
    // Both skips happen before the environment is touched. The two renderer variables use
    // overwrite 0, so values already set are kept. The data folder variable is forced to kFolder,
    // and its old value is saved for TearDown.
    void SetUp() override
    {
        if (kFolder.empty())
            GTEST_SKIP() << "this build makes no sample data";
        if (!std::filesystem::exists(kFolder + "/Series.dat"))
            GTEST_SKIP() << "no sample data in " << kFolder;
        setenv("GALLIUM_DRIVER", "llvmpipe", 0);
        setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
        const char* saved = std::getenv("TARNWICK_DATA_DIR");
        m_saved = saved ? std::optional<std::string>(saved) : std::nullopt;
        setenv("TARNWICK_DATA_DIR", kFolder.c_str(), 1);
        BuildGammaTables(0);
        ASSERT_TRUE(m_table.LoadFromFile(kFolder + "/Series.dat", nullptr));
    }

    void TearDown() override
    {
        // TearDown also runs after GTEST_SKIP; with no folder, SetUp changed nothing to restore.
        if (kFolder.empty())
            return;
        if (m_saved)
            setenv("TARNWICK_DATA_DIR", m_saved->c_str(), 1);
        else
            unsetenv("TARNWICK_DATA_DIR");
    }

    // This is a linear search on sSeriesID. When nothing matches, the test is failed and nullptr
    // is returned, so callers assert on the pointer before using it.
    std::unique_ptr<CSourceMap> Series(const char* id)
    {
        for (int row = 0; row < m_table.GetRowCount(); ++row)
            if (m_table.GetString(row, "sSeriesID") == id) {
                auto series = std::make_unique<CSourceMap>();
                series->LoadDescription(m_table, row);
                series->SetDataFolder(kFolder);
                return series;
            }
        ADD_FAILURE() << "no series " << id;
        return nullptr;
    }

    template <typename Viewport>
    std::unique_ptr<Viewport> MakeViewport(CSourceMap& series, bool powerOfTwo)
    {
        auto viewport = std::make_unique<Viewport>(&series, powerOfTwo);
        viewport->SetOptions(&m_options);
        viewport->SetViewRect(QRect(0, 0, kWidth, kHeight));
        return viewport;
    }

    // A failed BuildScene is only an EXPECT, so the scene is installed anyway. The returned
    // pointer belongs to the viewport.
    static C3DScene* Show(C3DQuillonViewPort& viewport, CGroundPoint target, int altitude, int clearance,
                          tarnwick::Vector3 eye)
    {
        auto scene = std::make_unique<C3DScene>(nullptr);
        EXPECT_TRUE(viewport.BuildScene(*scene, target, nullptr, altitude, clearance, eye));
        viewport.SetScene(std::move(scene));
        return viewport.GetScene();
    }

    CMemoryTable m_table{"Series"};
    CQuillonOptions m_options;
    std::optional<std::string> m_saved;
};

} // namespace

// Each non-sky pixel of the centre column is unprojected through the depth buffer to a world
// point. Its height must lie within 20 m of the range of the four grid heights around that point.
TEST_F(SampleTerrain, TheTararuaRangeSeenFromTheWestLiesOnItsGrids)
{
    auto series = Series("NZSample400K");
    ASSERT_TRUE(series && series->b3D);
    auto viewport = MakeViewport<DepthViewport>(*series, true);
    const CGroundPoint target = Nztm(-40.8, 175.4);
    // The pitch is 0.3 rad, giving an eye vector of about (-0.955, 0.296, 0).
    const double pitch = 0.3;
    // 250 × 8 = 2000 m above the target's altitude 0, looking east.
    C3DScene* scene = Show(*viewport, target, 0, 250,
                           {static_cast<float>(-std::cos(pitch)), static_cast<float>(std::sin(pitch)), 0.0f});
    DIBSection bitmap;
    bitmap.Create(kWidth, kHeight, 24);
    ASSERT_TRUE(viewport->RenderToBitmap(bitmap));
    ASSERT_EQ(viewport->depths.size(), static_cast<size_t>(kHeight));

    // The transform is inverted once; the result is empty if it cannot be inverted.
    const auto inverse = tarnwick::MatrixInverse(C3DQuillonBitmapViewPort::SceneTransform(*scene, kWidth, kHeight));
    ASSERT_TRUE(inverse);
    std::map<std::string, std::unique_ptr<CMapSegment>> segments;
    int checked = 0;
    double highest = 0;
    for (int row = 0; row < kHeight; ++row) {
        const double depth = viewport->depths[static_cast<size_t>(row)];
        // A depth of 1.0 is the far plane, where nothing was drawn.
        if (depth >= 1.0)
            continue; // sky
        // Pixel centres map to normalised device coordinates. The centre column 160 gives (160.5 /
        // 320) × 2 - 1 = 0.003125. Row 0 gives (239.5 / 240) × 2 - 1 ≈ 0.996, because rows count
        // down from the top.
        const double x = (kWidth / 2 + 0.5) / kWidth * 2 - 1;
        const double y = (kHeight - 1 - row + 0.5) / kHeight * 2 - 1;
        const tarnwick::Vector4 clip{static_cast<float>(x), static_cast<float>(y), static_cast<float>(2 * depth - 1),
                                     1.0f};
        // A row vector times the inverse, by hand.
        double world[4] = {};
        // The perspective divide by world[3] follows below.
        for (int j = 0; j < 4; ++j)
            world[j] = clip.x * (*inverse)(0, j) + clip.y * (*inverse)(1, j) + clip.z * (*inverse)(2, j) +
                       clip.w * (*inverse)(3, j);
        // Scene coordinates are centred on the target: x runs east, y is height, and z grows
        // southward, hence north = target.north - z.
        const double east = world[0] / world[3] + target.east;
        const double height = world[1] / world[3];
        const double north = target.north - world[2] / world[3];
        const CStringX key = series->GetSegmentKey({static_cast<int>(north), static_cast<int>(east)});
        // The map creates a null entry on the first lookup of a key, so each segment is created
        // and loaded only once.
        auto& segment = segments[key];
        if (!segment) {
            segment = series->CreateSegment(static_cast<int>(north), static_cast<int>(east), 64, 64, false, false,
                                            false, 2);
            segment->Load();
        }
        ASSERT_TRUE(segment->IsGridReady()) << key;
        const double sx = segment->GetColumnSpacing();
        const double sy = segment->GetRowSpacing();
        // c and r index the grid cell from the segment's left and bottom edges. The clamp in at
        // reuses the last column or row when c + 1 or r + 1 falls past the grid.
        const int c = static_cast<int>((east - segment->GetLeft()) / sx);
        const int r = static_cast<int>((north - segment->GetBottom()) / sy);
        const auto& h = segment->GetHeights();
        const int columns = segment->GetGridColumns();
        auto at = [&](int cc, int rr) {
            cc = std::clamp(cc, 0, columns - 1);
            rr = std::clamp(rr, 0, segment->GetGridRows() - 1);
            return double(h[static_cast<size_t>(rr) * columns + cc]);
        };
        // Within a cell, the drawn surface lies between the lowest and highest of its corners,
        // give or take the 20 m allowed below.
        const double low = std::min({at(c, r), at(c + 1, r), at(c, r + 1), at(c + 1, r + 1)});
        const double high = std::max({at(c, r), at(c + 1, r), at(c, r + 1), at(c + 1, r + 1)});
        EXPECT_GE(height, low - 20) << "row " << row << " at " << north << "," << east;
        EXPECT_LE(height, high + 20) << "row " << row << " at " << north << "," << east;
        highest = std::max(highest, height);
        ++checked;
    }
    // More than 80 of the 240 rows must have hit terrain.
    EXPECT_GT(checked, kHeight / 3);
    EXPECT_GT(highest, 800.0) << "the range's top is in view";
}

TEST_F(SampleTerrain, CookStraitFromAboveIsSea)
{
    auto series = Series("NZSample1M");
    ASSERT_TRUE(series && series->b3D);
    auto viewport = MakeViewport<C3DQuillonBitmapViewPort>(*series, true);
    const CGroundPoint strait = Nztm(-41.4, 174.5);
    // 200 × 20 = 4000 m up, looking straight down.
    Show(*viewport, strait, 0, 200, {0.0f, 1.0f, -0.01f});
    DIBSection bitmap;
    bitmap.Create(kWidth, kHeight, 24);
    ASSERT_TRUE(viewport->RenderToBitmap(bitmap));
    const QImage image = bitmap.ToImage();
    // A 5 × 5 grid of pixels 10 apart, within 20 of the image centre, is sampled.
    for (int y = kHeight / 2 - 20; y <= kHeight / 2 + 20; y += 10)
        for (int x = kWidth / 2 - 20; x <= kWidth / 2 + 20; x += 10) {
            const QRgb pixel = image.pixel(x, y);
            EXPECT_NEAR(qRed(pixel), int(kSeaColour >> 16), 12) << x << "," << y;
            EXPECT_NEAR(qGreen(pixel), int(kSeaColour >> 8 & 0xFF), 12) << x << "," << y;
            EXPECT_NEAR(qBlue(pixel), int(kSeaColour & 0xFF), 12) << x << "," << y;
        }
}

TEST_F(SampleTerrain, TheRangesAtAorakiShowByTheirShading)
{
    auto series = Series("NZSample1M");
    ASSERT_TRUE(series && series->b3D);
    auto viewport = MakeViewport<C3DQuillonBitmapViewPort>(*series, true);
    const CGroundPoint aoraki = Nztm(-43.595, 170.142);
    // The segment is loaded only to read the summit's altitude, which then becomes the target
    // altitude.
    auto segment = series->CreateSegment(aoraki.north, aoraki.east, 64, 64, false, false, false, 2);
    segment->Load();
    const int altitude = segment->GetAltitude(aoraki);
    EXPECT_GT(altitude, 1000);
    // From the south-west, 1200 × 20 = 24 km above the summit, 43 degrees down:
    // the view holds inland ground only, no coast and no lake.
    const double pitch = 0.75;
    // With cos 0.75 ≈ 0.732 and sin 0.75 ≈ 0.682, both horizontal parts are about -0.517, giving a
    // unit vector about 43 degrees below the horizontal.
    const float across = static_cast<float>(-std::cos(pitch) / std::sqrt(2.0));
    Show(*viewport, aoraki, altitude, 1200, {across, static_cast<float>(std::sin(pitch)), across});
    DIBSection bitmap;
    bitmap.Create(kWidth, kHeight, 24);
    ASSERT_TRUE(viewport->RenderToBitmap(bitmap));
    const QImage image = bitmap.ToImage();

    int sea = 0;
    int darkest = 255;
    // kHeight / 8 is 30 rows skipped.
    for (int y = kHeight / 8; y < kHeight; ++y) // below the caption and the arrow
        for (int x = 0; x < kWidth; ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Only red and blue are tested against the sea colour; green is ignored.
            sea += std::abs(qRed(pixel) - int(kSeaColour >> 16)) <= 12 &&
                   std::abs(qBlue(pixel) - int(kSeaColour & 0xFF)) <= 12;
            darkest = std::min(darkest, qGray(pixel));
        }
    EXPECT_EQ(sea, 0) << "the view holds no sea, coast or lake";
    // The land colour is grey 232: slopes facing away from the north-west light are shaded.
    EXPECT_LT(darkest, 232 - 40);
    // An empty string means the image matched the control image.
    const std::string problem = CompareWithControlImage(image, "tests/render/data", "terrain_sample_aoraki");
    EXPECT_TRUE(problem.empty()) << problem;
}

TEST_F(SampleTerrain, EveryLandSegmentOfTheStartingViewHasAMesh)
{
    auto series = Series("NZSample1M");
    ASSERT_TRUE(series);
    // This uses the plain viewport with powerOfTwo false; no rendering is done, only the scene's
    // prepared segments are read.
    auto viewport = MakeViewport<C3DQuillonViewPort>(*series, false);
    C3DScene* scene = Show(*viewport, Nztm(-40.8, 175.4), 0, 3000, {0.0f, 400.0f, -1000.0f});
    int land = 0;
    // The loop drains the scene's ready segments until it returns null.
    while (C3DSegmentData* terrain = scene->GetNextReadySegment()) {
        const CMapSegment* segment = terrain->GetMapSegment();
        const auto& heights = segment->GetHeights();
        // Segments without a grid, or with no height above 0, count as sea and are skipped.
        if (!segment->IsGridReady() || std::none_of(heights.begin(), heights.end(), [](int16_t h) { return h > 0; }))
            continue;
        ++land;
        EXPECT_EQ(segment->GetGridColumns(), 33) << segment->GetKey();
        EXPECT_TRUE(segment->HasMesh()) << segment->GetKey();
        EXPECT_FALSE(segment->GetTexture().isNull()) << segment->GetKey();
    }
    EXPECT_GT(land, 3);
}

} // namespace sample_terrain_test
