// The 3D resources of map segments: textures loaded at the texture size for
// folder, packed and vector series, texel copies, terrain meshes, user
// features draped once per load (by several loader threads at once), and the
// packed rows of printed 3D views.
#include "geodata/series/MapSegment.h"

#include "foundation/DatabaseObjectCollection.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/FakeFeatureViewport.h"
#include "geodata/features/FeatureTestSupport.h"
#include "geodata/features/UserFeature.h"
#include "geodata/series/GammaTables.h"
#include "geodata/series/SourceMap.h"
#include "geodata/series/TerrainMesh.h"
#include "SeriesTestHelpers.h"
#include "support/ImageJpeg.h"
#include "support/PackedSeriesWriter.h"
#include "support/RasterSegmentWriter.h"
#include "support/SampleVectorSegment.h"
#include "support/SeriesFolderWriter.h"
#include "support/VectorSegmentWriter.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <thread>

namespace map_segment3d_test {

namespace {

// Segment (0, 0) of the series: 400 pixels over a kilometre in the North Island.
constexpr int kNorth = 5500000;
// With 400 pixels over 1000 metres, kNorth − 500, kEast + 500 is the segment's centre.
constexpr int kEast = 1700000;
// The green channel is the one checked against the decoded texture, within JPEG rounding.
const QColor kGreen(40, 160, 60);

// Every series built here starts at the same origin and carries elevation data, so its segments
// have grids.
SeriesRow Row(const char* path)
{
    SeriesRow row = series_test::RowWithPath(path);
    row.fNorthOrigin = kNorth;
    row.fEastOrigin = kEast;
    row.b3D = true;
    return row;
}

// Builds a square grid of cells × cells, every height equal. 33 cells give 1089 heights.
ElevationGridData Grid(int cells, int16_t height = 100)
{
    ElevationGridData grid;
    grid.columns = grid.rows = static_cast<int16_t>(cells);
    grid.heights.assign(static_cast<size_t>(cells) * cells, height);
    return grid;
}

class MapSegment3D : public series_test::TwoMapsFolders {
protected:
    void SetUp() override { BuildGammaTables(0); }

    // Writes the one segment at row 0, column 0 into primary/Topo, then loads that folder as a
    // series.
    std::unique_ptr<CSourceMap> FolderSeries(const std::string& bytes)
    {
        SeriesFolderWriter(primary / "Topo", ".jpg").Add(0, 0, bytes);
        return Load(Row("Topo"));
    }

    static std::unique_ptr<CMapSegment> Segment(CSourceMap& series, int size = 400)
    {
        // The point passed is the centre of segment (0, 0), 500 metres inside its top-left corner.
        return series.CreateSegment(kNorth - 500, kEast + 500, size, size, false, false, false, 2);
    }

    // Half a pixel less than a metre: ground to the pixels of the segment's 400-pixel texture.
    static FakeFeatureViewport SegmentView(const CMapSegment& segment)
    {
        FakeFeatureViewport view;
        // 0.4 pixels a metre maps the segment's 1000 metres onto the 400-pixel view.
        view.xScale = view.yScale = 0.4;
        view.leftEasting = segment.GetLeft();
        view.topNorthing = segment.GetTop();
        view.viewRect = QRect(0, 0, 400, 400);
        return view;
    }

    // A half-transparent red hut at the segment's centre, for a collection
    // to own (it goes with the collection's last reference).
    static CUserFeature* Hut()
    {
        auto* hut = new CUserFeature;
        hut->SetType(uftHut);
        hut->SetTrackColor(0x0000FF);
        // An alpha of 128 of 255 is why the draped centre pixel must stay between white and full
        // colour.
        hut->SetAlpha(128);
        hut->SetDontShowName(true);
        hut->SetRoot(tarnwick::test::Ground(kNorth - 500, kEast + 500));
        EXPECT_TRUE(hut->SetGridKind(csNZTM));
        return hut;
    }

    // A red route zigzagging across the segment through unsaved waypoints,
    // which it holds itself; a collection owns the route.
    static CUserFeature* ZigzagRoute()
    {
        auto* route = new CUserFeature;
        route->SetType(uftNavigationRoute);
        route->SetTrackColor(0x0000FF);
        route->SetLineStyle(3);
        route->SetDontShowName(true);
        route->SetRoot(tarnwick::test::Ground(kNorth - 100, kEast + 100));
        // The 40 stops alternate between kNorth − 100 and kNorth − 900 while moving 20 metres east
        // each time, from kEast + 100 to kEast + 880. The first stop falls at pixel (40, 40) in
        // SegmentView.
        for (int i = 0; i < 40; ++i) {
            auto* stop = new CUserFeature;
            stop->SetRoot(tarnwick::test::Ground(kNorth - 100 - (i % 2) * 800, kEast + 100 + i * 20));
            route->AddChild(stop);
        }
        EXPECT_TRUE(route->SetGridKind(csNZTM));
        return route;
    }
};

// Run under ThreadSanitizer by this name: the 3D loader threads drape the
// same user features onto their own segments at once.
using MapSegment3DThreads = MapSegment3D;

} // namespace

TEST_F(MapSegment3D, TheTextureIsACopyOfTheImageLoadedAtTheTextureSize)
{
    const auto grid = Grid(33);
    auto series = FolderSeries(RasterSegmentBytes(MakeFlatJpeg(400, 400, kGreen), &grid));
    // A size of 512 against a 400-pixel JPEG shows the image is loaded at the requested texture
    // size, not the file's.
    auto segment = Segment(*series, 512);
    EXPECT_TRUE(segment->GetTexture().isNull());
    // The generation is read before loading, so the load is seen to advance it.
    const uint64_t before = segment->GetTextureGeneration();
    segment->LoadTexture();
    ASSERT_TRUE(segment->IsLoaded());
    EXPECT_FALSE(segment->IsEmpty());
    EXPECT_EQ(segment->GetImage().size(), QSize(512, 512));
    uint64_t generation = 0;
    const QImage texture = segment->GetTexture(&generation);
    EXPECT_GT(generation, before);
    ASSERT_EQ(texture.format(), QImage::Format_RGB32);
    EXPECT_EQ(texture, segment->GetImage().convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(segment->GetGridColumns(), 33);
    // The centre falls on the grid, where every height is 100.
    EXPECT_EQ(segment->GetAltitude({kNorth - 500, kEast + 500}), 100);
    EXPECT_FALSE(segment->IsDraped());
}

TEST_F(MapSegment3D, PackedRasterAndVectorSegmentsGetTexturesToo)
{
    const auto grid = Grid(15);
    {
        // The writer lives only in this block, so it is destroyed before the series is loaded from
        // its file.
        PackedSeriesWriter writer(temp.File("P.sqlite"));
        writer.Add(0, 0, RasterSegmentBytes(MakeFlatJpeg(400, 400, kGreen), &grid));
    }
    SeriesRow packedRow = Row("P.sqlite");
    auto packed = series_test::LoadSeries(temp, packedRow, temp.Path().string());
    ASSERT_TRUE(packed->bPacked);
    auto raster = Segment(*packed);
    raster->LoadTexture();
    EXPECT_FALSE(raster->IsEmpty());
    const QImage rasterTexture = raster->GetTexture();
    ASSERT_FALSE(rasterTexture.isNull());
    EXPECT_LE(std::abs(qGreen(rasterTexture.pixel(200, 200)) - kGreen.green()), 2);

    // The vector segment spans the whole kilometre of segment (0, 0): three contours of 20 points
    // each.
    SampleSegmentShape shape;
    shape.left = kEast;
    shape.bottom = kNorth - 1000;
    shape.size = 1000;
    shape.contours = 3;
    shape.contourPoints = 20;
    SeriesFolderWriter(primary / "V", ".dig")
        .Add(0, 0, VectorSegmentFileBytes(VectorBodyBytes(SampleVectorFeatures(shape), 1)));
    SeriesRow vectorRow = Row("V");
    // bDigital makes the series a vector one, drawn into its image rather than decoded.
    vectorRow.bDigital = true;
    auto vector = Load(vectorRow);
    auto drawn = Segment(*vector);
    drawn->LoadTexture();
    ASSERT_FALSE(drawn->IsEmpty());
    EXPECT_EQ(drawn->GetTexture(), drawn->GetImage().convertToFormat(QImage::Format_RGB32));
}

// Any case, even one with an image, yields altitude 0 and no mesh when there is no whole grid.
TEST_F(MapSegment3D, MissingTruncatedAndGridlessSegmentsLoadEmptyWithoutMeshOrAltitude)
{
    const auto grid = Grid(33);
    const std::string whole = RasterSegmentBytes(MakeFlatJpeg(400, 400, kGreen), &grid);
    struct Case {
        const char* what;
        std::string bytes;
        bool empty;
    };
    // Half an image and an empty file both load as empty. A plain JPEG without a grid still has a
    // texture.
    const Case cases[] = {
        {"half the image", whole.substr(0, 300), true},
        // Without its trailing image length the file is no segment of a 3D series.
        {"the grid cut short", whole.substr(0, whole.size() - 60), true},
        {"no grid", MakeFlatJpeg(400, 400, kGreen), false},
        {"nothing", std::string(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is removed first, so each case's file is the only segment in it.
        std::filesystem::remove_all(primary / "Topo");
        auto series = FolderSeries(c.bytes);
        auto segment = Segment(*series);
        segment->SetForScreen(true);
        segment->LoadTexture();
        EXPECT_TRUE(segment->IsLoaded());
        EXPECT_EQ(segment->IsEmpty(), c.empty);
        EXPECT_EQ(segment->GetTexture().isNull(), c.empty);
        EXPECT_EQ(segment->GetAltitude({kNorth - 500, kEast + 500}), 0);
        // CreateTerrainMesh returns true whenever no mesh is made, matching the mesh cases below.
        EXPECT_TRUE(segment->CreateTerrainMesh());
        EXPECT_FALSE(segment->HasMesh());
    }
    // A series whose folder does not exist gives segments that are both empty and missing.
    auto series = Load(Row("Absent"));
    auto absent = Segment(*series);
    absent->LoadTexture();
    EXPECT_TRUE(absent->IsEmpty());
    EXPECT_TRUE(absent->IsMissing());
}

// A mesh is made only when loaded for screen. Of the grid sizes tried, 33 and 15 give one and 34
// and 14 do not.
TEST_F(MapSegment3D, MeshesAreMadeForScreenSegmentsWhoseGridFitsStepTwo)
{
    struct Case {
        int cells;
        bool forScreen;
        bool mesh;
    };
    const Case cases[] = {{33, true, true}, {15, true, true}, {34, true, false}, {14, true, false}, {33, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cells << (c.forScreen ? " for screen" : " printed"));
        std::filesystem::remove_all(primary / "Topo");
        const auto grid = Grid(c.cells, 250);
        auto series = FolderSeries(RasterSegmentBytes(MakeFlatJpeg(400, 400, kGreen), &grid));
        auto segment = Segment(*series);
        segment->SetForScreen(c.forScreen);
        // SetForScreen(false) after true leaves the segment for screen, so only the first call
        // decides.
        segment->SetForScreen(false); // once set it stays
        EXPECT_EQ(segment->IsForScreen(), c.forScreen);
        segment->LoadTexture();
        EXPECT_EQ(segment->CreateTerrainMesh(), !c.mesh);
        const auto mesh = segment->GetMesh();
        ASSERT_EQ(mesh != nullptr, c.mesh);
        if (mesh) {
            // The mesh takes every second grid point: 33 cells give (33 − 1) / 2 + 1 = 17 columns,
            // and 15 give 8.
            EXPECT_EQ(mesh->columns, (c.cells - 1) / 2 + 1);
            EXPECT_EQ(mesh->step, 2);
            EXPECT_EQ(segment->GetMeshStep(), 2);
            // The first vertex sits at the west edge, kEast, and carries the grid height as its y.
            EXPECT_FLOAT_EQ(mesh->vertices.front().y, 250.0f);
            EXPECT_FLOAT_EQ(mesh->vertices.front().x, static_cast<float>(kEast));
        }
    }
}

TEST_F(MapSegment3D, TexelsTakeBlueGreenAndRedAndKeepTheirFourthByte)
{
    auto series = FolderSeries(MakeFlatJpeg(400, 400, kGreen));
    auto segment = Segment(*series, 64);
    segment->Load();
    QImage& image = segment->GetImage();
    ASSERT_EQ(image.size(), QSize(64, 64));
    image.setPixel(0, 0, qRgb(10, 20, 30));
    image.setPixel(63, 63, qRgb(200, 100, 50));
    // The 0x77 filler shows that CopyRgbToTexels writes three bytes of each four and leaves the
    // fourth as it was.
    std::vector<uint8_t> texels(64 * 64 * 4, 0x77);
    segment->CopyRgbToTexels(texels.data());
    // qRgb(10, 20, 30) lands as 30, 20, 10: blue first.
    EXPECT_EQ((std::vector<uint8_t>(texels.begin(), texels.begin() + 4)), (std::vector<uint8_t>{30, 20, 10, 0x77}));
    EXPECT_EQ((std::vector<uint8_t>(texels.end() - 4, texels.end())), (std::vector<uint8_t>{50, 100, 200, 0x77}));

    // Labels drawn on the image reach the texture with the next upload.
    segment->LoadTexture();
    // The texture is a copy, so blacking out the image leaves it unchanged until UploadTexture
    // copies it again and advances the generation.
    const uint64_t loaded = segment->GetTextureGeneration();
    segment->GetImage().fill(Qt::black);
    EXPECT_NE(segment->GetTexture().pixel(5, 5), qRgb(0, 0, 0));
    segment->UploadTexture();
    EXPECT_EQ(segment->GetTexture().pixel(5, 5), qRgb(0, 0, 0));
    EXPECT_GT(segment->GetTextureGeneration(), loaded);
}

TEST_F(MapSegment3D, FeaturesAreDrapedOncePerLoad)
{
    auto series = FolderSeries(MakeFlatJpeg(400, 400, Qt::white));
    auto segment = Segment(*series);
    segment->LoadTexture();
    const FakeFeatureViewport view = SegmentView(*segment);
    CDatabaseObjectCollection features(&CUserFeature::ClassInfo, nullptr);
    features.Add(Hut());

    segment->DrapeUserFeaturesOnTexture(view, &features, false);
    EXPECT_TRUE(segment->IsDraped());
    // The centre pixel lies under the hut: less green than white, but more than opaque red would
    // leave.
    const QRgb once = segment->GetTexture().pixel(200, 200);
    EXPECT_LT(qGreen(once), 200);
    EXPECT_GT(qGreen(once), 60) << "half transparent";
    const uint64_t draped = segment->GetTextureGeneration();
    // A second drape on the same load leaves both the pixel and the generation unchanged.
    segment->DrapeUserFeaturesOnTexture(view, &features, false);
    EXPECT_EQ(segment->GetTexture().pixel(200, 200), once);
    EXPECT_EQ(segment->GetTextureGeneration(), draped);
    // The image itself stays clean for the next drape.
    EXPECT_EQ(segment->GetImage().pixel(200, 200), qRgb(255, 255, 255));

    // A new load starts from the clean image again.
    segment->LoadTexture();
    // A new load clears the draped state, and draping again gives the same pixel, so features
    // never pile up across loads.
    EXPECT_FALSE(segment->IsDraped());
    segment->DrapeUserFeaturesOnTexture(view, &features, false);
    EXPECT_EQ(segment->GetTexture().pixel(200, 200), once);
    features.RemoveAll();
}

TEST_F(MapSegment3D, HiddenAndEmptyDrapesAndImagesWithoutTextures)
{
    auto series = FolderSeries(MakeFlatJpeg(400, 400, Qt::white));
    auto segment = Segment(*series);
    // Load rather than LoadTexture: the segment has no texture and drapes onto its image.
    segment->Load(); // printed: no texture, the image is draped
    const FakeFeatureViewport view = SegmentView(*segment);
    CUserFeature* hut = Hut();
    hut->SetHideOnScreen(true);
    CDatabaseObjectCollection features(&CUserFeature::ClassInfo, nullptr);
    segment->DrapeUserFeatures(view, &features, false);
    // An empty collection does not even mark the segment draped.
    EXPECT_FALSE(segment->IsDraped()) << "an empty collection changes nothing";
    features.Add(hut);
    segment->DrapeUserFeatures(view, &features, false);
    EXPECT_TRUE(segment->IsDraped());
    // The hut is hidden on screen, so a drape with the last argument false marks the segment but
    // leaves the image white.
    EXPECT_EQ(segment->GetImage().pixel(200, 200), qRgb(255, 255, 255)) << "hidden on screen";
    // With the last argument true the hidden hut is drawn, and the texture is still null.
    segment->DrapeUserFeatures(view, &features, true);
    EXPECT_LT(qGreen(segment->GetImage().pixel(200, 200)), 200);
    EXPECT_TRUE(segment->GetTexture().isNull());
    features.RemoveAll();
}

TEST_F(MapSegment3DThreads, TwoSegmentsDrapeOneRouteAtOnceAsEachDoesAlone)
{
    auto series = FolderSeries(MakeFlatJpeg(400, 400, Qt::white));
    CDatabaseObjectCollection features(&CUserFeature::ClassInfo, nullptr);
    features.Add(ZigzagRoute());
    // Loads the segment afresh and drapes the route onto its texture.
    auto drape = [&](CMapSegment& segment) {
        // Each drape reloads first, so every round starts from a clean texture.
        segment.LoadTexture();
        segment.DrapeUserFeatures(SegmentView(segment), &features, false);
        return segment.GetTexture();
    };
    // The expected texture comes from one segment draped with no other thread running.
    const QImage expected = drape(*Segment(*series));
    ASSERT_NE(expected.pixel(40, 40), qRgb(255, 255, 255)) << "the route starts there";

    // Each loader thread writes only its own element of mismatches, so the counts need no lock.
    constexpr int kRounds = 25;
    std::vector<std::unique_ptr<CMapSegment>> segments;
    segments.push_back(Segment(*series));
    segments.push_back(Segment(*series));
    std::vector<int> mismatches(segments.size(), 0);
    std::vector<std::thread> loaders;
    for (size_t n = 0; n < segments.size(); ++n)
        loaders.emplace_back([&, n] {
            for (int round = 0; round < kRounds; ++round)
                if (drape(*segments[n]) != expected)
                    ++mismatches[n];
        });
    for (std::thread& loader : loaders)
        loader.join();
    EXPECT_EQ(mismatches, std::vector<int>(segments.size(), 0));
    features.RemoveAll();
}

// ToPackedRGB emits the bottom row first, as red, green, blue triples per pixel.
TEST(MapSegment3DPacking, RowsBecomeRedGreenBlueTriplesBottomRowFirst)
{
    QImage image(3, 2, QImage::Format_RGB32);
    // Three RGB32 pixels fill 12 bytes a line with no padding, so the expected packed size is 2 ×
    // 9 = 18.
    ASSERT_EQ(image.bytesPerLine(), 12);
    image.setPixel(0, 0, qRgb(1, 2, 3));
    image.setPixel(1, 0, qRgb(4, 5, 6));
    image.setPixel(2, 0, qRgb(7, 8, 9));
    image.setPixel(0, 1, qRgb(11, 12, 13));
    image.setPixel(1, 1, qRgb(14, 15, 16));
    image.setPixel(2, 1, qRgb(17, 18, 19));
    const std::vector<uint8_t> packed = CMapSegment::ToPackedRGB(image);
    // Row 1 (11 … 19) comes before row 0 (1 … 9), and each pixel's fourth byte is dropped.
    EXPECT_EQ(packed, (std::vector<uint8_t>{11, 12, 13, 14, 15, 16, 17, 18, 19, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(CMapSegment::ToPackedRGB(QImage()).empty());
}

} // namespace map_segment3d_test
