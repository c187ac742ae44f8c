// The 3D view's loads and its printed picture, each beside its reference:
// - 64 segments of 400 pixels with 33 × 33 elevation grids loaded (for
//   screen: image, texture, mesh) by the viewport's loader threads, one and
//   four of them, beside one thread reading the same files and decoding them
//   with JpegDecoder::Decode;
// - RenderToBitmap of the sample data's 250 m series around 40.8°S 175.4°E
//   with the starting eye and clearance at 1920 × 1080, beside a bare loop
//   that makes the same OSMesa context and draws the same textures and
//   strips (prepared beforehand), and beside one textured full-screen quad.
// The render needs the sample data (build/share/tarnwick, or
// $TARNWICK_DATA_DIR); it is skipped without it.
#include "GuiApplication.h"
#include "RasterBenchSeries.h"
#include "SampleSeries3D.h"
#include "Software3D.h"

#include "foundation/DIBSection.h"
#include "foundation/QuillonOptions.h"
#include "foundation/Utilities.h"
#include "geodata/coords/Projections.h"
#include "geodata/series/GammaTables.h"
#include "geodata/series/JPEGFile.h"
#include "geodata/series/JpegDecoder.h"
#include "geodata/series/SourceMap.h"
#include "geodata/tables/MemoryTable.h"
#include "render/3d/3DQuillonBitmapViewPort.h"
#include "render/3d/3DScene.h"
#include "render/3d/3DSegmentData.h"
#include "render/3d/OffscreenContext.h"
#include "render/3d/TerrainGL.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kRows = 8;
constexpr int kColumns = 8;
constexpr int kNorth = 5500000;
constexpr int kEast = 1700000;
constexpr int kGridCells = 33;

// ---- Loads ----

// 8 × 8 segments with 33 × 33 grids, and no altitude file.
bench::RasterBenchSeries& Loads()
{
    static bench::RasterBenchSeries& series = [] () -> bench::RasterBenchSeries& {
        BuildGammaTables(0);
        ElevationGridData grid;
        grid.columns = grid.rows = kGridCells;
        for (int i = 0; i < kGridCells * kGridCells; ++i)
            grid.heights.push_back(static_cast<int16_t>(100 + (i * 37) % 900));
        static bench::RasterBenchSeries made("tarnwick-terrain-bench", kRows, kColumns, kNorth, kEast, "", &grid);
        setenv("TARNWICK_DATA_DIR", made.folder.c_str(), 1);
        return made;
    }();
    return series;
}

// A scene holding the 64 segments of a viewport with the loader threads.
struct LoadScene {
    CQuillonOptions options;
    std::unique_ptr<C3DQuillonViewPort> viewport;
    std::unique_ptr<C3DScene> scene;

    explicit LoadScene(int loaders)
    {
        bench::RasterBenchSeries& data = Loads();
        viewport = std::make_unique<C3DQuillonViewPort>(data.series.get(), false, loaders);
        viewport->SetOptions(&options);
        scene = std::make_unique<C3DScene>(nullptr);
        scene->SetLoader(&viewport->GetLoader());
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column) {
                const CGroundPoint centre{kNorth - 1000 * row - 500, kEast + 1000 * column + 500};
                C3DSegmentData* terrain = viewport->FindSegmentData(centre, true);
                scene->AddSegment(terrain);
                terrain->AttachMapSegment(viewport->GetMapSegment(centre.north, centre.east, 400, 400),
                                          data.series.get(), nullptr, nullptr, &options);
            }
    }
};

void LoadAll(C3DScene& scene)
{
    for (C3DSegmentData* terrain : scene.GetSegments())
        terrain->MarkForRedraw();
    scene.PrepareSegments(true);
    int drawn = 0;
    while (scene.GetNextReadySegment())
        ++drawn;
    if (drawn != kRows * kColumns)
        std::abort();
}

void SegmentJobs(benchmark::State& state)
{
    EnsureGuiApplication();
    LoadScene loads(static_cast<int>(state.range(0)));
    LoadAll(*loads.scene); // the first load also reads the grids and makes the meshes
    for (auto _ : state)
        LoadAll(*loads.scene);
    state.counters["segments"] = kRows * kColumns;
}
BENCHMARK(SegmentJobs)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the same files read and decoded on one thread.
void DecodeOnOneThread(benchmark::State& state)
{
    bench::RasterBenchSeries& data = Loads();
    for (auto _ : state)
        for (const std::string& path : data.paths) {
            CJPEGFile file;
            if (!file.LoadFile(path, true))
                std::abort();
            QImage image = tarnwick::JpegDecoder::Decode(file.GetData(), file.GetImageLength(), QSize(400, 400), path);
            benchmark::DoNotOptimize(image.constBits());
        }
}
BENCHMARK(DecodeOnOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The printed picture ----

const QSize kBitmap(1920, 1080);

struct SampleScene {
    std::string folder;
    CMemoryTable table{"Series"};
    std::unique_ptr<CSourceMap> series;
    CQuillonOptions options;
    std::unique_ptr<C3DQuillonBitmapViewPort> viewport;
    // What the bare loop draws: the scene's segments as the viewport copies them.
    std::vector<tarnwick::TerrainGLSegment> segments;
    tarnwick::Matrix4 transform;
    double originEast = 0;
    double originNorth = 0;
    bool ready = false;

    SampleScene()
    {
        unsetenv("TARNWICK_DATA_DIR");
        folder = bench::SampleDataFolder();
        series = bench::LoadSampleSeries(folder, table);
        if (!series)
            return;
        viewport = std::make_unique<C3DQuillonBitmapViewPort>(series.get(), true);
        viewport->SetOptions(&options);
        viewport->SetViewRect(QRect(QPoint(0, 0), kBitmap));
        int east = 0;
        int north = 0;
        LatLonToNZTM(175.4, -40.8, &east, &north);
        auto scene = std::make_unique<C3DScene>(nullptr);
        viewport->BuildScene(*scene, {north, east}, nullptr, viewport->GetGridAltitude(north, east), 3000,
                             {0.0f, 400.0f, -1000.0f});
        viewport->SetScene(std::move(scene));
        C3DScene& shown = *viewport->GetScene();
        while (C3DSegmentData* terrain = shown.GetNextReadySegment()) {
            tarnwick::TerrainGLSegment copy;
            if (terrain->CopyForDrawing(copy, {}))
                segments.push_back(std::move(copy));
        }
        transform = C3DQuillonBitmapViewPort::SceneTransform(shown, kBitmap.width(), kBitmap.height());
        originEast = shown.GetTarget().east;
        originNorth = shown.GetTarget().north;
        ready = !segments.empty();
    }
};

SampleScene& Sample()
{
    EnsureGuiApplication();
    bench::UseSoftware3D();
    static SampleScene scene;
    return scene;
}

void RenderSampleToBitmap(benchmark::State& state)
{
    SampleScene& sample = Sample();
    BENCH_REQUIRE_SAMPLE(sample.ready)
    DIBSection bitmap;
    bitmap.Create(kBitmap.width(), kBitmap.height(), 24);
    for (auto _ : state)
        if (!sample.viewport->RenderToBitmap(bitmap))
            std::abort();
    state.counters["segments"] = static_cast<double>(sample.segments.size());
}
BENCHMARK(RenderSampleToBitmap)->Unit(benchmark::kMillisecond)->UseRealTime();

// The strips of one segment as the printed view draws them: positions,
// normals and texture coordinates, one strip per row of cells.
struct Strips {
    std::vector<float> vertices; // x y z nx ny nz s t
    int stripLength = 0;
    int strips = 0;
};

Strips MakeStrips(const tarnwick::TerrainGLSegment& segment, double originEast, double originNorth)
{
    Strips result;
    const tarnwick::TerrainExtent& e = segment.extent;
    const int c = e.columns;
    const int r = e.rows;
    result.stripLength = 2 * c;
    result.strips = r - 1;
    for (int row = r - 1; row >= 1; --row)
        for (int column = 0; column < c; ++column)
            for (int k : {row, row - 1}) {
                const double east = e.left + column * (e.right - e.left) / (c - 1);
                const double north = e.bottom + k * (e.top - e.bottom) / (r - 1);
                const float v[] = {static_cast<float>(east - originEast),
                                   static_cast<float>(segment.heights[static_cast<size_t>(k) * c + column]),
                                   static_cast<float>(originNorth - north), 0, 1, 0,
                                   static_cast<float>(double(column) / (c - 1)), static_cast<float>(double(k) / (r - 1))};
                result.vertices.insert(result.vertices.end(), std::begin(v), std::end(v));
            }
    return result;
}

// One frame of the bare loop on its own thread, as the viewport renders.
template <typename Draw>
void BareFrame(const SampleScene& sample, Draw&& draw)
{
    std::thread([&] {
        tarnwick::OffscreenContext context(kBitmap.width(), kBitmap.height());
        if (!context.IsValid())
            std::abort();
        const tarnwick::GLFunctions& gl = context.Gl();
        gl.Enable(GL_DEPTH_TEST);
        gl.Viewport(0, 0, kBitmap.width(), kBitmap.height());
        gl.ClearColor(0.78f, 0.78f, 0.78f, 0.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.MatrixMode(GL_PROJECTION);
        gl.LoadMatrixf(&sample.transform.m[0][0]);
        gl.MatrixMode(GL_MODELVIEW);
        gl.LoadIdentity();
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        gl.Enable(GL_TEXTURE_2D);
        draw(gl);
        gl.Finish();
        benchmark::DoNotOptimize(context.GetPixels().data());
    }).join();
}

GLuint Upload(const tarnwick::GLFunctions& gl, const tarnwick::TerrainGLSegment& segment)
{
    GLuint texture = 0;
    gl.GenTextures(1, &texture);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB, segment.textureWidth, segment.textureHeight, 0, GL_RGB, GL_UNSIGNED_BYTE,
                  segment.packedRgb.data());
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return texture;
}

// The reference: the same context, textures and strips, prepared beforehand.
void BareContextUploadsAndStrips(benchmark::State& state)
{
    SampleScene& sample = Sample();
    if (!sample.ready) {
        state.SkipWithError("no sample data");
        return;
    }
    std::vector<Strips> strips;
    for (const tarnwick::TerrainGLSegment& segment : sample.segments)
        strips.push_back(MakeStrips(segment, sample.originEast, sample.originNorth));
    for (auto _ : state)
        BareFrame(sample, [&](const tarnwick::GLFunctions& gl) {
            gl.EnableClientState(GL_VERTEX_ARRAY);
            gl.EnableClientState(GL_NORMAL_ARRAY);
            gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
            for (size_t i = 0; i < strips.size(); ++i) {
                GLuint texture = Upload(gl, sample.segments[i]);
                const float* v = strips[i].vertices.data();
                gl.VertexPointer(3, GL_FLOAT, 32, v);
                gl.NormalPointer(GL_FLOAT, 32, v + 3);
                gl.TexCoordPointer(2, GL_FLOAT, 32, v + 6);
                for (int s = 0; s < strips[i].strips; ++s)
                    gl.DrawArrays(GL_TRIANGLE_STRIP, s * strips[i].stripLength, strips[i].stripLength);
                gl.DeleteTextures(1, &texture);
            }
        });
}
BENCHMARK(BareContextUploadsAndStrips)->Unit(benchmark::kMillisecond)->UseRealTime();

// For scale: one texture over the whole picture.
void OneTexturedFullScreenQuad(benchmark::State& state)
{
    SampleScene& sample = Sample();
    if (!sample.ready) {
        state.SkipWithError("no sample data");
        return;
    }
    const float quad[] = {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, -1, 1, 0, 0, 1, 1, 1, 0, 1, 1};
    for (auto _ : state)
        BareFrame(sample, [&](const tarnwick::GLFunctions& gl) {
            gl.MatrixMode(GL_PROJECTION);
            gl.LoadIdentity();
            GLuint texture = Upload(gl, sample.segments.front());
            gl.EnableClientState(GL_VERTEX_ARRAY);
            gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
            gl.VertexPointer(3, GL_FLOAT, 20, quad);
            gl.TexCoordPointer(2, GL_FLOAT, 20, quad + 3);
            gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            gl.DeleteTextures(1, &texture);
        });
}
BENCHMARK(OneTexturedFullScreenQuad)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
