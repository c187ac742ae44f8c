// Shared set-up of the 3D tests: a folder series of raster segments with
// elevation grids (a flat colour and a height function per segment), user
// features in a feature table and document, 3D viewports over the series,
// and the camera the 3D view starts with.
#pragma once

#include "foundation/QuillonOptions.h"
#include "geodata/features/FeatureTestSupport.h"
#include "geodata/features/UserFeature.h"
#include "geodata/series/GammaTables.h"
#include "geodata/series/SeriesTestHelpers.h"
#include "geodata/tables/MemoryTable.h"
#include "render/3d/3DQuillonViewPort.h"
#include "render/3d/3DScene.h"
#include "support/ImageJpeg.h"
#include "support/PackedSeriesWriter.h"
#include "support/RasterSegmentWriter.h"
#include "support/SeriesFolderWriter.h"
#include "render/UserFeatureTable.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

namespace terrain_test {

// The north-west corner of segment (0, 0), in the North Island (NZTM).
constexpr int kNorth = 5500000;
constexpr int kEast = 1700000;
constexpr int kSegmentPixels = 400;

// The eye vector and clearance the 3D view starts with.
inline tarnwick::Vector3 DefaultEyeVector()
{
    return {0.0f, 400.0f, -1000.0f};
}
constexpr int kDefaultClearance = 3000;

struct SegmentSpec {
    QColor colour;
    // Height at a ground point of the segment, metres.
    std::function<int(double north, double east)> height;
    // The segment's JPEG when it is not a flat colour.
    std::string jpeg;
};

class TerrainSeries : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No altitude file: the viewport's altitude grid is empty (0 everywhere).
        const char* data = std::getenv("TARNWICK_DATA_DIR");
        m_savedDataFolder = data ? std::optional<std::string>(data) : std::nullopt;
        setenv("TARNWICK_DATA_DIR", temp.Path().c_str(), 1);
        BuildGammaTables(0);
        options.FeatureFontName = "DejaVu Sans";
        options.ShowUserFeaturesOnScreen = true;
        options.ShowUserFeaturesOnPrintout = true;
    }

    // rows × columns segments of segmentMetres each, their grids cells ×
    // cells; in series folders, or packed into one file (which gives the
    // viewports a label layout).
    void MakeSeries(int rows, int columns, int segmentMetres, int cells,
                    const std::function<SegmentSpec(int row, int column)>& spec, bool packed = false)
    {
        m_segmentMetres = segmentMetres;
        std::filesystem::create_directories(temp.Path() / "maps");
        const SeriesFolderWriter writer(temp.Path() / "maps" / "Terrain", ".jpg");
        std::unique_ptr<PackedSeriesWriter> packedWriter;
        if (packed) {
            packedWriter = std::make_unique<PackedSeriesWriter>((temp.Path() / "maps" / "Terrain.sqlite").string());
            packedWriter->Begin();
        }
        std::map<QRgb, std::string> jpegs;
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                const SegmentSpec s = spec(row, column);
                std::string& flat = jpegs[s.colour.rgb()];
                if (flat.empty() && s.jpeg.empty())
                    flat = MakeFlatJpeg(64, 64, s.colour);
                const std::string& jpeg = s.jpeg.empty() ? flat : s.jpeg;
                ElevationGridData grid;
                grid.columns = grid.rows = static_cast<int16_t>(cells);
                const double top = kNorth - double(row) * segmentMetres;
                const double left = kEast + double(column) * segmentMetres;
                const double spacing = double(segmentMetres) / (cells - 1);
                for (int r = 0; r < cells; ++r) // row 0 along the southern edge
                    for (int c = 0; c < cells; ++c)
                        grid.heights.push_back(static_cast<int16_t>(
                            s.height ? s.height(top - segmentMetres + r * spacing, left + c * spacing) : 0));
                const std::string bytes = RasterSegmentBytes(jpeg, &grid);
                if (packedWriter)
                    packedWriter->Add(row * kSegmentPixels, column * kSegmentPixels, bytes);
                else
                    writer.Add(row * kSegmentPixels, column * kSegmentPixels, bytes);
            }
        if (packedWriter) {
            packedWriter->Commit();
            packedWriter.reset();
        }
        SeriesRow row = series_test::RowWithPath(packed ? "Terrain.sqlite" : "Terrain");
        row.fNorthOrigin = kNorth;
        row.fEastOrigin = kEast;
        row.fResolution = double(segmentMetres) / kSegmentPixels;
        row.b3D = true;
        series = series_test::LoadSeries(temp, row, (temp.Path() / "maps").string());
    }

    // The centre of segment (row, column) on the ground.
    CGroundPoint SegmentCentre(int row, int column) const
    {
        return {kNorth - row * m_segmentMetres - m_segmentMetres / 2,
                kEast + column * m_segmentMetres + m_segmentMetres / 2};
    }

    // A red hut; named on the map only when asked.
    CUserFeature* AddPoint(uint32_t id, int north, int east, bool named = false)
    {
        auto feature = std::make_unique<CUserFeature>();
        feature->SetId(id);
        feature->SetName("Hut " + std::to_string(id));
        feature->SetDontShowName(!named);
        feature->SetFontSize(60);
        feature->SetType(uftHut);
        feature->SetTrackColor(0x0000FF);
        feature->SetRoot(tarnwick::test::Ground(north, east));
        CUserFeature* added = feature.release();
        document.AddToCache(added);
        features.push_back(added);
        return added;
    }

    // The "User features" table as the view builds it.
    void BuildTable() { ASSERT_TRUE(render_test::LoadUserFeatureTable(features, temp.File("UserFeatures.dat"), table)); }

    // A viewport of the series as the view sets one up.
    template <typename Viewport = C3DQuillonViewPort>
    std::unique_ptr<Viewport> MakeViewport(QSize view, bool powerOfTwo = false, int loaders = 4)
    {
        auto viewport = std::make_unique<Viewport>(series.get(), powerOfTwo, loaders);
        viewport->SetOptions(&options);
        viewport->SetViewRect(QRect(QPoint(0, 0), view));
        viewport->SetDocument(&document);
        viewport->SetFeatureTable(&table);
        return viewport;
    }

    // A scene of the viewport for the camera, made current.
    static C3DScene* ShowScene(C3DQuillonViewPort& viewport, CGroundPoint target, int altitude, int clearance,
                               tarnwick::Vector3 eye)
    {
        auto scene = std::make_unique<C3DScene>(viewport.GetDocument());
        EXPECT_TRUE(viewport.BuildScene(*scene, target, nullptr, altitude, clearance, eye));
        viewport.SetScene(std::move(scene));
        return viewport.GetScene();
    }

    void TearDown() override
    {
        if (m_savedDataFolder)
            setenv("TARNWICK_DATA_DIR", m_savedDataFolder->c_str(), 1);
        else
            unsetenv("TARNWICK_DATA_DIR");
        // The document's features go after the viewports that showed them.
        document.PurgeCache(0);
    }

    TempFolder temp;
    std::unique_ptr<CSourceMap> series;
    CQuillonOptions options;
    tarnwick::test::CacheOnlyManager document;
    CMemoryTable table{"User features"};
    std::vector<CUserFeature*> features;

private:
    int m_segmentMetres = 1000;
    std::optional<std::string> m_savedDataFolder;
};

} // namespace terrain_test
