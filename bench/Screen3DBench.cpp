// The on-screen 3D view's drawing and its scenes, each beside its reference:
// - RenderFrame (through Redraw, as the widget paints) of the sample data's
//   250 m series around 40.8°S 175.4°E with the starting eye and clearance
//   at 1920 × 1080 in OSMesa, textures and meshes resident, beside a bare
//   glDrawElements loop over the same textures and buffer objects on the
//   same context, and beside one textured full-screen quad;
// - BuildScene of a scroll frame (the camera moved by 40 pixels) over cached
//   segments, beside the same rays cast alone.
// The sample data is build/share/tarnwick or $TARNWICK_SAMPLE_DATA_DIR; the
// benchmarks are skipped without it.
#include "GuiApplication.h"
#include "SampleSeries3D.h"
#include "Software3D.h"

#include "foundation/QuillonOptions.h"
#include "foundation/Utilities.h"
#include "geodata/coords/Projections.h"
#include "geodata/series/MapSegment.h"
#include "geodata/series/SourceMap.h"
#include "geodata/series/TerrainMesh.h"
#include "geodata/tables/MemoryTable.h"
#include "render/3d/3DQuillonViewPort.h"
#include "render/3d/3DScene.h"
#include "render/3d/3DSegmentData.h"
#include "render/3d/OffscreenContext.h"
#include "render/3d/OffscreenScreen.h"
#include "render/3d/TerrainScreenGL.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

const QSize kFrame(1920, 1080);

// Built once; ready stays false if the series fails to load, the screen is invalid or no segment
// has both mesh and texture, and every benchmark then skips through REQUIRE_SAMPLE.
struct ScreenSample {
    CMemoryTable table{"Series"};
    std::unique_ptr<CSourceMap> series;
    CQuillonOptions options;
    std::unique_ptr<C3DQuillonViewPort> viewport;
    std::unique_ptr<tarnwick::OffscreenScreen> screen;
    CGroundPoint target;
    int altitude = 0;
    // What the bare loop draws: the drawn segments' textures and meshes.
    std::vector<QImage> textures;
    std::vector<std::shared_ptr<const tarnwick::TerrainMesh>> meshes;
    bool ready = false;

    ScreenSample()
    {
        // Loading also points TARNWICK_DATA_DIR at the sample folder for the whole process.
        series = bench::LoadSampleSeries(bench::SampleDataFolder(), table);
        if (!series)
            return;
        viewport = std::make_unique<C3DQuillonViewPort>(series.get(), true);
        viewport->SetOptions(&options);
        viewport->SetViewRect(QRect(QPoint(0, 0), kFrame));
        screen = std::make_unique<tarnwick::OffscreenScreen>(kFrame.width(), kFrame.height());
        if (!screen->IsValid())
            return;
        screen->SetViewport(viewport.get());
        int east = 0;
        int north = 0;
        // Longitude goes first and the result comes out as east, north, while CGroundPoint is
        // built north first.
        LatLonToNZTM(175.4, -40.8, &east, &north);
        target = {north, east};
        // The grid altitude at the target is reused by every later BuildScene, so the scroll
        // scenes use the starting eye's altitude.
        altitude = viewport->GetGridAltitude(north, east);
        auto scene = std::make_unique<C3DScene>(nullptr);
        // The same altitude, 3000 and offset vector are passed again by both scroll benchmarks, so
        // all scenes share this camera setup.
        viewport->BuildScene(*scene, target, nullptr, altitude, 3000, {0.0f, 400.0f, -1000.0f});
        viewport->SetScene(std::move(scene));
        // The first frame loads the segments and makes their GL objects.
        screen->RepaintNow();
        // Collects only segments that have both a mesh and a texture, pushing both together so
        // textures[i] and meshes[i] always belong to the same segment, which MakeBareObjects
        // relies on.
        C3DScene& shown = *viewport->GetScene();
        shown.PrepareSegments(true);
        while (C3DSegmentData* terrain = shown.GetNextReadySegment())
            if (CMapSegment* segment = terrain->GetMapSegment())
                if (segment->GetMesh() && !segment->GetTexture().isNull()) {
                    textures.push_back(segment->GetTexture());
                    meshes.push_back(segment->GetMesh());
                }
        // Needing at least one mesh also makes textures.front() in OneTexturedFullScreenQuad
        // valid.
        ready = !meshes.empty();
    }
};

ScreenSample& Sample()
{
    EnsureGuiApplication();
    bench::UseSoftware3D();
    // Made after the application and the software 3D setup on the first call, and shared by every
    // benchmark here.
    static ScreenSample sample;
    return sample;
}

#define REQUIRE_SAMPLE(sample) BENCH_REQUIRE_SAMPLE((sample).ready)

void RenderFrameOfTheSample(benchmark::State& state)
{
    ScreenSample& sample = Sample();
    REQUIRE_SAMPLE(sample)
    for (auto _ : state)
        if (sample.screen->RepaintNow() != C3DQuillonViewPort::kFrameDrawn)
            std::abort();
    // The count of segments collected at setup, not counted per frame.
    state.counters["segments"] = static_cast<double>(sample.meshes.size());
}
BENCHMARK(RenderFrameOfTheSample)->Unit(benchmark::kMillisecond)->UseRealTime();

// GL_EXT_texture_filter_anisotropic's texture parameter.
constexpr GLenum kMaxAnisotropy = 0x84FE;

// The reference's own GL objects, made once on the screen's context.
struct BareObjects {
    std::vector<GLuint> textures;
    std::vector<GLuint> buffers;
    std::vector<GLsizei> counts;
};

// Must run on the screen's context; each segment gets one texture and two buffers, stored in pairs
// so segment i's vertex buffer is buffers[2i] and its index buffer buffers[2i + 1].
BareObjects MakeBareObjects(const tarnwick::GLFunctions& gl, const ScreenSample& sample)
{
    BareObjects made;
    for (size_t i = 0; i < sample.meshes.size(); ++i) {
        GLuint texture = 0;
        gl.GenTextures(1, &texture);
        gl.BindTexture(GL_TEXTURE_2D, texture);
        // Set before the upload so the mipmaps the mipmapped minifying filter samples are built
        // from the image.
        gl.TexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Sampled as the view samples its textures: clamped, and anisotropic
        // where the driver has it (elsewhere the call is refused and changes nothing).
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.TexParameterf(GL_TEXTURE_2D, kMaxAnisotropy, 2.0f);
        const QImage& image = sample.textures[i];
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, image.width(), image.height(), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                      image.constBits());
        made.textures.push_back(texture);
        GLuint buffers[2] = {};
        gl.GenBuffers(2, buffers);
        const tarnwick::TerrainMesh& mesh = *sample.meshes[i];
        gl.BindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.vertices.size() * sizeof(tarnwick::TerrainVertex)),
                      mesh.vertices.data(), GL_STATIC_DRAW);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        // 4 bytes per index, which matches the GL_UNSIGNED_INT the draw reads.
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices.size() * 4), mesh.indices.data(),
                      GL_STATIC_DRAW);
        made.buffers.insert(made.buffers.end(), buffers, buffers + 2);
        // The index count drawn; 600 indices draw 200 triangles.
        made.counts.push_back(GLsizei(mesh.indices.size()));
    }
    return made;
}

// Runs on the context that made the objects; the ids in made are stale afterwards.
void DeleteBareObjects(const tarnwick::GLFunctions& gl, BareObjects& made)
{
    gl.DeleteTextures(GLsizei(made.textures.size()), made.textures.data());
    gl.DeleteBuffers(GLsizei(made.buffers.size()), made.buffers.data());
}

// Clear, matrices and state as a frame sets them, then the draw, then finished.
template <typename Draw>
void BareFrame(ScreenSample& sample, Draw&& draw)
{
    // Runs on the screen's context; Finish makes each timed frame wait until GL has done the work,
    // not just queued it.
    sample.screen->Run([&](const tarnwick::OffscreenContext& context, tarnwick::TerrainScreenGL&) {
        const tarnwick::GLFunctions& gl = context.Gl();
        gl.Viewport(0, 0, kFrame.width(), kFrame.height());
        gl.ClearColor(0.78f, 0.78f, 0.78f, 1.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.Enable(GL_DEPTH_TEST);
        gl.Enable(GL_TEXTURE_2D);
        gl.EnableClientState(GL_VERTEX_ARRAY);
        gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
        draw(gl);
        gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.DisableClientState(GL_VERTEX_ARRAY);
        // Leaves no buffer bound for whatever runs on the context next.
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        gl.Finish();
    });
}

void BareDrawElementsLoop(benchmark::State& state)
{
    ScreenSample& sample = Sample();
    REQUIRE_SAMPLE(sample)
    BareObjects made;
    // The objects are made once, outside the timed loop, and deleted after it.
    sample.screen->Run([&](const tarnwick::OffscreenContext& context, tarnwick::TerrainScreenGL&) {
        made = MakeBareObjects(context.Gl(), sample);
    });
    const C3DScene& scene = *sample.viewport->GetScene();
    // The projection and view come from the scene built at setup, so the bare loop draws from the
    // same camera as RenderFrameOfTheSample.
    const tarnwick::Matrix4 projection = tarnwick::TerrainScreenGL::GLProjection(scene.GetProjection());
    for (auto _ : state)
        BareFrame(sample, [&](const tarnwick::GLFunctions& gl) {
            gl.MatrixMode(GL_PROJECTION);
            gl.LoadMatrixf(&projection.m[0][0]);
            gl.MatrixMode(GL_MODELVIEW);
            gl.LoadMatrixf(&scene.GetView().m[0][0]);
            for (size_t i = 0; i < made.textures.size(); ++i) {
                gl.BindTexture(GL_TEXTURE_2D, made.textures[i]);
                gl.BindBuffer(GL_ARRAY_BUFFER, made.buffers[2 * i]);
                gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, made.buffers[2 * i + 1]);
                // A stride of 32 bytes with positions at offset 0 and texture coordinates at
                // offset 24; these must match TerrainVertex's layout.
                gl.VertexPointer(3, GL_FLOAT, 32, nullptr);
                gl.TexCoordPointer(2, GL_FLOAT, 32, reinterpret_cast<const GLvoid*>(24));
                gl.DrawElements(GL_TRIANGLES, made.counts[i], GL_UNSIGNED_INT, nullptr);
            }
        });
    sample.screen->Run([&](const tarnwick::OffscreenContext& context, tarnwick::TerrainScreenGL&) {
        DeleteBareObjects(context.Gl(), made);
    });
}
BENCHMARK(BareDrawElementsLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

// For scale: one texture over the whole picture.
void OneTexturedFullScreenQuad(benchmark::State& state)
{
    ScreenSample& sample = Sample();
    REQUIRE_SAMPLE(sample)
    BareObjects made;
    sample.screen->Run([&](const tarnwick::OffscreenContext& context, tarnwick::TerrainScreenGL&) {
        made = MakeBareObjects(context.Gl(), sample);
    });
    // Four vertices of x, y, z, u, v (a 20-byte stride); with identity matrices the strip's
    // corners at ±1 cover the whole viewport.
    const float quad[] = {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, -1, 1, 0, 0, 1, 1, 1, 0, 1, 1};
    for (auto _ : state)
        BareFrame(sample, [&](const tarnwick::GLFunctions& gl) {
            gl.MatrixMode(GL_PROJECTION);
            gl.LoadIdentity();
            gl.MatrixMode(GL_MODELVIEW);
            gl.LoadIdentity();
            // Uses only the first segment's texture, with no buffer objects.
            gl.BindTexture(GL_TEXTURE_2D, made.textures.front());
            gl.VertexPointer(3, GL_FLOAT, 20, quad);
            gl.TexCoordPointer(2, GL_FLOAT, 20, quad + 3);
            gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        });
    sample.screen->Run([&](const tarnwick::OffscreenContext& context, tarnwick::TerrainScreenGL&) {
        DeleteBareObjects(context.Gl(), made);
    });
}
BENCHMARK(OneTexturedFullScreenQuad)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scroll frame's camera: the target moved 40 pixels' worth of ground north.
CGroundPoint ScrolledTarget(const ScreenSample& sample)
{
    // 40 pixels become ground units by dividing by the view's Y scale and truncating; a scale of
    // 0.5 gives 80.
    return {sample.target.north + int(40 / sample.viewport->GetYScale()), sample.target.east};
}

void BuildScrollFrameScene(benchmark::State& state)
{
    ScreenSample& sample = Sample();
    REQUIRE_SAMPLE(sample)
    const CGroundPoint target = ScrolledTarget(sample);
    for (auto _ : state) {
        // A fresh scene each iteration, so every build starts empty, while the segments loaded at
        // setup stay cached.
        C3DScene scene(nullptr);
        sample.viewport->BuildScene(scene, target, nullptr, sample.altitude, 3000, {0.0f, 400.0f, -1000.0f});
        benchmark::DoNotOptimize(scene.GetSegments().data());
    }
}
BENCHMARK(BuildScrollFrameScene)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the very rays that build cast, recorded once, cast alone.
void ItsCastRayCallsAlone(benchmark::State& state)
{
    ScreenSample& sample = Sample();
    REQUIRE_SAMPLE(sample)
    const CGroundPoint target = ScrolledTarget(sample);
    struct Ray {
        int x, y;
        bool grid;
    };
    std::vector<Ray> rays;
    C3DScene scene(nullptr);
    // The recorder is set for this one build only, then cleared so later builds do not append to
    // rays, which goes out of scope.
    sample.viewport->SetRayRecorder([&](int x, int y, bool grid) { rays.push_back({x, y, grid}); });
    sample.viewport->BuildScene(scene, target, nullptr, sample.altitude, 3000, {0.0f, 400.0f, -1000.0f});
    sample.viewport->SetRayRecorder(nullptr);
    for (auto _ : state)
        for (const Ray& ray : rays)
            benchmark::DoNotOptimize(sample.viewport->CastRay(ray.x, ray.y, scene, ray.grid));
    state.counters["rays"] = static_cast<double>(rays.size());
}
BENCHMARK(ItsCastRayCallsAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
