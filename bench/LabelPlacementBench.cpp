// Placing the labels of 1,000 and 10,000 user features (points and tracks)
// among vector labels at one density (the view grows with the count), with
// the index of label bounds beside the walk over every placed label. Reports
// the time and the exact rectangle tests per placed label.
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/QuillonOptions.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/UserFeature.h"
#include "geodata/series/SourceMap.h"
#include "geodata/vector/DigitalMapFeature.h"
#include "render/LabelViewport.h"
#include "render/ProjectedPath.h"

#include "GuiApplication.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>

namespace {

// Features per square kilometre, and vector labels per feature.
constexpr double kFeaturesPerKm2 = 6;
constexpr double kVectorLabelsPerFeature = 0.5;
// The centre of every scene in grid metres; SceneFor makes its view a square centred here with
// side sqrt(count / 6) km, so 1,000 features give a side of 12,909 m and 10,000 give 40,824 m,
// keeping six features to each square kilometre.
constexpr int kCentreNorth = 5400000;
constexpr int kCentreEast = 1750000;

// A fixed viewport for the label placement: detail level 2, user features shown and each one
// visible, neither printing nor previewing.
class Viewport : public tarnwick::ILabelViewport {
public:
    Viewport()
    {
        // 400 pixels across 2,000 m of ground, so one pixel covers 5 m.
        series.iSegmentPixelWidth = series.iSegmentPixelHeight = 400;
        series.iSegmentGroundWidth = series.iSegmentGroundHeight = 2000;
        series.fScaleFactor = 1;
        series.fScale = 50000;
        series.iNorthOrigin = 5600000;
        series.iEastOrigin = 1500000;
        series.bPacked = true;
        options.FeatureFontName = "DejaVu Sans";
    }
    int GetDetailLevel() const override { return 2; }
    CSourceMap* GetSourceMap() const override { return &series; }
    const CQuillonOptions* GetOptions() const override { return &options; }
    bool AreUserFeaturesShown() const override { return true; }
    bool IsFeatureVisible(const CUserFeature*) const override { return true; }
    bool IsPrinting() const override { return false; }
    bool IsPreview() const override { return false; }

    // Mutable so the const GetSourceMap can hand out a non-const pointer to it.
    mutable CSourceMap series;
    CQuillonOptions options;
};

// Takes north before east, but hands east first to SetFromGrid.
CGeoPoint Ground(int north, int east)
{
    CGeoPoint point;
    point.SetFromGrid(east, north, 0, 0, csNZTM);
    return point;
}

struct Scene {
    CMapRect view;
    std::vector<std::unique_ptr<CDigitalMapFeature>> vectorLabels;
    std::unique_ptr<CDatabaseObjectCollection> features;
};

// The view, the vector labels and the features (four points to one track) of one count.
const Scene& SceneFor(int count)
{
    // Scenes are built once per count and kept for the whole process, so every iteration and both
    // the indexed and the walking runs of one count place labels over the same view and features.
    static std::map<int, Scene> scenes;
    Scene& scene = scenes[count];
    if (scene.features)
        return scene;
    const int side = static_cast<int>(std::sqrt(count / kFeaturesPerKm2) * 1000);
    // The view square around the centre; the draws below need left no greater than right and
    // bottom no greater than top.
    scene.view = {kCentreEast - side / 2, kCentreNorth + side / 2, kCentreEast + side / 2, kCentreNorth - side / 2, 0};
    // Seeded with the count, so each count's scene is the same on every run.
    std::mt19937 random(static_cast<unsigned>(count));
    auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // Half a vector label per feature: 500 at 1,000 features, 5,000 at 10,000.
    const int vectorCount = static_cast<int>(count * kVectorLabelsPerFeature);
    for (int i = 0; i < vectorCount; ++i) {
        auto feature = std::make_unique<CDigitalMapFeature>();
        feature->m_nCode = 5001;
        feature->m_nId = 100000 + i;
        CDigitalMapAttribute name;
        name.nKey = 1123;
        name.pszText = "Name " + std::to_string(i);
        feature->m_pAttributes.push_back(name);
        const int x = uniform(scene.view.left, scene.view.right);
        const int y = uniform(scene.view.bottom, scene.view.top);
        const int length = uniform(300, 900);
        // The label's outline, a rectangle 300 to 900 m long and 110 m high hanging below its
        // first point; the bounds are recomputed after the points are written because TileKeys
        // later reads GetBounds.
        CDigitalMapPart part(4);
        CDigitalMapPoint* points = part.MutablePoints();
        points[0] = {x, y};
        points[1] = {x + length, y};
        points[2] = {x + length, y - 110};
        points[3] = {x, y - 110};
        part.RecomputeBounds();
        feature->m_pParts.push_back(std::move(part));
        scene.vectorLabels.push_back(std::move(feature));
    }
    scene.features = std::make_unique<CDatabaseObjectCollection>(&CUserFeature::ClassInfo, nullptr);
    for (int i = 0; i < count; ++i) {
        auto feature = std::make_unique<CUserFeature>();
        feature->SetId(static_cast<uint32_t>(i + 1));
        // Every fifth feature (i % 5 == 4) is a track, so 1,000 features hold 800 huts and 200
        // tracks.
        feature->SetName((i % 5 == 4 ? "Track " : "Hut ") + std::to_string(i + 1));
        int north = uniform(scene.view.bottom, scene.view.top);
        int east = uniform(scene.view.left, scene.view.right);
        feature->SetRoot(Ground(north, east));
        feature->SetLayout(uniform(0, 7));
        if (i % 5 == 4) {
            feature->SetType(uftTrack);
            CGeoPath path(csNZTM);
            // Six points per track, each step moving up to 700 m north or south and 1,000 m east
            // or west, so a track may run outside the view; its first point is the root.
            for (int leg = 0; leg < 6; ++leg) {
                path.GetPoints().push_back(Ground(north, east));
                north += uniform(-700, 700);
                east += uniform(-1000, 1000);
            }
            feature->SetPath(path);
        } else {
            feature->SetType(uftHut);
        }
        feature->SetGridKind(csNZTM);
        // release hands the raw pointer to the collection, so the unique_ptr no longer deletes the
        // feature.
        scene.features->Add(feature.release());
    }
    return scene;
}

void AddUserFeatureLabels(benchmark::State& state)
{
    EnsureGuiApplication();
    const int count = static_cast<int>(state.range(0));
    const bool indexed = state.range(1) != 0;
    const Scene& scene = SceneFor(count);
    Viewport viewport;
    size_t labels = 0;
    uint64_t tests = 0;
    // Only AddUserFeatureLabels is timed: each iteration builds a fresh path holding just the
    // vector labels with the timer paused, so the user features never meet labels from an earlier
    // iteration.
    for (auto _ : state) {
        state.PauseTiming();
        CProjectedPath path(&viewport);
        path.SetUseLabelIndex(indexed);
        path.SetViewRect(&scene.view);
        for (const auto& feature : scene.vectorLabels) {
            // Each vector label is filed under the first tile key of its bounds.
            const CStringX key = path.TileKeys(feature->m_pParts[0].GetBounds()).front();
            path.AddLabel(key, CStringX(), *feature);
            path.AddContinuationLabels(key, *feature);
        }
        state.ResumeTiming();
        path.AddUserFeatureLabels(*scene.features);
        state.PauseTiming();
        // Reset on each iteration, so the counters report the last iteration's labels and tests.
        labels = 0;
        for (const auto& entry : path.GetLabelMap())
            labels += static_cast<size_t>(entry.second->GetUserCount());
        tests = path.GetRectangleTests();
        state.ResumeTiming();
    }
    state.counters["labels"] = static_cast<double>(labels);
    state.counters["tests_per_label"] = static_cast<double>(tests) / static_cast<double>(labels);
    // kIsIterationInvariantRate turns the label count into labels per second over all iterations,
    // and kInvert flips that into the time per label.
    state.counters["time_per_label"] =
        benchmark::Counter(static_cast<double>(labels), benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
    state.SetLabel(indexed ? "index of label bounds" : "walk over every label");
}

} // namespace

// The indexed runs at both counts and the walk at 1,000 are averaged over five iterations each.
BENCHMARK(AddUserFeatureLabels)
    ->ArgNames({"features", "indexed"})
    ->Args({1000, 1})
    ->Args({1000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
// The walk is quadratic: about 15 s a run at 10,000.
BENCHMARK(AddUserFeatureLabels)->ArgNames({"features", "indexed"})->Args({10000, 0})->Unit(benchmark::kMillisecond)->Iterations(1);
