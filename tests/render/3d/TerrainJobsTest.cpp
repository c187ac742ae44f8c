// The 3D view's segment jobs without any GL: scenes handing out their loaded
// segments, loads queued once, held, thrown or dropped, loaders that call the
// UI thread while it waits, purges, refreshes during a load, scene jobs built,
// thrown and cancelled, and teardown in the middle of loads. Loads are held
// at the map segments' load hook, so nothing here depends on timing. Also
// run under ThreadSanitizer.
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/Utilities.h"
#include "geodata/series/MapSegment.h"
#include "geodata/series/SegmentLoadGate.h"
#include "platform/CallQueue.h"
#include "render/3d/3DSceneJob.h"
#include "render/3d/3DSegmentData.h"
#include "render/3d/TerrainTestSupport.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace terrain_jobs_test {

using namespace terrain_test;

namespace {

// Scene jobs look from 600 m up (on these 1 km segments): a few dozen segments
// to load, not the thousand the starting clearance would reach.
constexpr int kClearance = 600;

// Segments of 1 km over flat ground, a different colour each.
class TerrainJobs : public TerrainSeries {
protected:
    void SetUp() override
    {
        TerrainSeries::SetUp();
        MakeSeries(4, 4, 1000, 5, [](int row, int column) {
            return SegmentSpec{QColor(40 + 40 * column, 40 + 40 * row, 90), nullptr, {}};
        });
    }

    // Terrain segments of the viewport for the centres of the segments
    // (row, column), attached to their map segments, in a new scene.
    std::unique_ptr<C3DScene> SceneOf(C3DQuillonViewPort& viewport,
                                      std::initializer_list<std::pair<int, int>> segments)
    {
        auto scene = std::make_unique<C3DScene>(&document);
        scene->SetLoader(&viewport.GetLoader());
        for (const auto& [row, column] : segments) {
            const CGroundPoint centre = SegmentCentre(row, column);
            C3DSegmentData* terrain = viewport.FindSegmentData(centre, true);
            scene->AddSegment(terrain);
            if (!terrain->GetMapSegment())
                terrain->AttachMapSegment(viewport.GetMapSegment(centre.north, centre.east, 400, 400),
                                          series.get(), &table, &document, &options);
        }
        return scene;
    }

    // Every segment handed out in one pass.
    static std::vector<C3DSegmentData*> DrawPass(C3DScene& scene)
    {
        std::vector<C3DSegmentData*> drawn;
        while (C3DSegmentData* terrain = scene.GetNextReadySegment())
            drawn.push_back(terrain);
        return drawn;
    }

    static bool IsSegment(const CMapSegment& segment, const CGroundPoint& point)
    {
        return segment.GetLeft() <= point.east && point.east < segment.GetRight() && segment.GetBottom() < point.north &&
               point.north <= segment.GetTop();
    }
};

} // namespace

TEST_F(TerrainJobs, LoadedSegmentsAreHandedOutOnceEachWithoutWaiting)
{
    BuildTable();
    auto viewport = MakeViewport(QSize(160, 120));
    auto scene = SceneOf(*viewport, {{0, 0}, {0, 1}, {1, 0}});
    scene->PrepareSegments(false);
    // The loaders finish in any order; once all three are ready, a pass
    // hands out the last added first.
    for (int tries = 0; tries < 1000; ++tries) {
        const auto& segments = scene->GetSegments();
        if (std::all_of(segments.begin(), segments.end(), [](C3DSegmentData* s) { return s->IsReadyToDraw(); }))
            break;
        tarnwick::RunPendingCalls();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::vector<C3DSegmentData*> first = DrawPass(*scene);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0], scene->GetSegments()[2]);
    EXPECT_EQ(scene->GetNextReadySegment(), nullptr) << "never twice in one pass";
    for (C3DSegmentData* terrain : first)
        EXPECT_TRUE(terrain->GetMapSegment()->IsLoaded());

    // All loaded: the next pass starts nothing and waits for nothing.
    SegmentLoadGate gate; // would hold any new load for ever
    const uint64_t loads = viewport->GetLoader().LoadsEnded();
    scene->PrepareSegments(false);
    EXPECT_EQ(DrawPass(*scene).size(), 3u);
    EXPECT_EQ(gate.Loads(), 0);
    EXPECT_EQ(viewport->GetLoader().LoadsEnded(), loads);
}

TEST_F(TerrainJobs, ARedrawStartsExactlyOneLoadEvenWhenAskedTwice)
{
    BuildTable();
    auto viewport = MakeViewport(QSize(160, 120));
    auto scene = SceneOf(*viewport, {{1, 1}});
    C3DSegmentData* terrain = scene->GetSegments()[0];
    scene->PrepareSegments(false);
    ASSERT_EQ(DrawPass(*scene).size(), 1u);
    {
        SegmentLoadGate gate;
        terrain->StartLoad(false);
        terrain->StartLoad(false);
        EXPECT_FALSE(terrain->IsBusy()) << "loaded and nothing to redraw";
        terrain->MarkForRedraw();
        terrain->StartLoad(false);
        terrain->StartLoad(false);
        gate.WaitUntilHeld(1);
        EXPECT_TRUE(terrain->IsBusy());
        EXPECT_FALSE(terrain->IsReadyToDraw());
        gate.Release();
        scene->ResetDrawn();
        EXPECT_EQ(DrawPass(*scene).size(), 1u);
        EXPECT_EQ(gate.Loads(), 1);
    }
    EXPECT_FALSE(terrain->IsRedrawPending());
}

TEST_F(TerrainJobs, AHeldLoadKeepsItsSegmentBackUntilItEnds)
{
    BuildTable();
    auto viewport = MakeViewport(QSize(160, 120));
    const CGroundPoint held = SegmentCentre(0, 0);
    SegmentLoadGate gate([&](const CMapSegment& segment) { return IsSegment(segment, held); });
    auto scene = SceneOf(*viewport, {{0, 0}, {2, 2}});
    scene->PrepareSegments(false);
    gate.WaitUntilHeld(1);
    // The other segment comes first, whatever the order.
    C3DSegmentData* first = scene->GetNextReadySegment();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->Holds(SegmentCentre(2, 2).north, SegmentCentre(2, 2).east));
    // The held one arrives once its load ends: released from another thread
    // while this one waits.
    std::thread releaser([&] { gate.Release(); });
    C3DSegmentData* second = scene->GetNextReadySegment();
    releaser.join();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->Holds(held.north, held.east));
    EXPECT_EQ(scene->GetNextReadySegment(), nullptr);
}

TEST_F(TerrainJobs, AThrowingLoadStillEndsLoadedAndReady)
{
    BuildTable();
    auto viewport = MakeViewport(QSize(160, 120));
    CMapSegment::SetLoadHook([](const CMapSegment&) { throw std::runtime_error("no memory"); });
    auto scene = SceneOf(*viewport, {{1, 2}});
    scene->PrepareSegments(false);
    const std::vector<C3DSegmentData*> drawn = DrawPass(*scene);
    CMapSegment::SetLoadHook({});
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_TRUE(drawn[0]->GetMapSegment()->IsLoaded());
    EXPECT_TRUE(drawn[0]->GetMapSegment()->IsEmpty());
}

// A drape that throws (here: a feature the database cannot give) leaves the
// segment loaded and idle, without features.
TEST_F(TerrainJobs, AThrowingDrapeLeavesTheSegmentLoadedWithoutFeatures)
{
    struct Throwing : CObjectManager {
        CDatabaseObject* GetObject(const tarnwick::ObjectClass*, uint32_t) override
        {
            throw std::runtime_error("database gone");
        }
    } broken;
    AddPoint(7, SegmentCentre(1, 1).north, SegmentCentre(1, 1).east);
    BuildTable();
    auto viewport = MakeViewport(QSize(160, 120));
    auto scene = SceneOf(*viewport, {{1, 1}});
    C3DSegmentData* terrain = scene->GetSegments()[0];
    CDatabaseObjectCollection* visible = terrain->GetOverlayViewport()->GetVisibleFeatures();
    ASSERT_EQ(visible->GetCount(), 1);
    visible->UnloadAt(0);
    visible->SetManager(&broken);
    terrain->SetShowUserFeatures(true);
    scene->PrepareSegments(false);
    const std::vector<C3DSegmentData*> drawn = DrawPass(*scene);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_TRUE(terrain->GetMapSegment()->IsLoaded());
    EXPECT_FALSE(terrain->GetMapSegment()->IsEmpty());
    EXPECT_FALSE(terrain->GetMapSegment()->IsDraped());
    EXPECT_FALSE(terrain->IsBusy());
    visible->RemoveAll();
    visible->SetManager(&document);
}

TEST_F(TerrainJobs, ALoaderCallingTheUiThreadFinishesWhileItWaits)
{
    BuildTable();
    auto viewport = MakeViewport(QSize(160, 120));
    std::atomic<int> ranOnUi{0};
    CMapSegment::SetLoadHook([&](const CMapSegment&) {
        tarnwick::CallOnUiThread([&] { ++ranOnUi; });
    });
    auto scene = SceneOf(*viewport, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}});
    scene->PrepareSegments(false);
    EXPECT_EQ(DrawPass(*scene).size(), 5u);
    CMapSegment::SetLoadHook({});
    EXPECT_EQ(ranOnUi.load(), 5);
}

TEST_F(TerrainJobs, AQueuedLoadNoSceneHoldsIsDropped)
{
    BuildTable();
    auto viewport = MakeViewport(QSize(160, 120), false, 1);
    const CGroundPoint first = SegmentCentre(0, 0);
    SegmentLoadGate gate([&](const CMapSegment& segment) { return IsSegment(segment, first); });
    auto holding = SceneOf(*viewport, {{0, 0}});
    holding->PrepareSegments(false);
    gate.WaitUntilHeld(1); // the one loader is busy
    auto passing = SceneOf(*viewport, {{3, 3}});
    C3DSegmentData* dropped = passing->GetSegments()[0];
    passing->PrepareSegments(false);
    EXPECT_TRUE(dropped->IsBusy());
    passing.reset(); // no scene holds it while its load waits in the queue
    EXPECT_EQ(dropped->GetReferences(), 0);
    gate.Release();
    holding->ResetDrawn();
    ASSERT_EQ(DrawPass(*holding).size(), 1u);
    // The dropped load ends without loading: idle, not loaded.
    for (int i = 0; i < 50 && dropped->IsBusy(); ++i)
        viewport->GetLoader().WaitForLoadEnd(viewport->GetLoader().LoadsEnded(), 100);
    EXPECT_FALSE(dropped->IsBusy());
    EXPECT_FALSE(dropped->GetMapSegment()->IsLoaded());
    EXPECT_EQ(gate.Loads(), 1);
}

TEST_F(TerrainJobs, PurgesWaitFiveSecondsAndSpareHeldAndLoadingSegments)
{
    BuildTable();
    auto viewport = MakeViewport(QSize(160, 120));
    const CGroundPoint loading = SegmentCentre(0, 1);
    SegmentLoadGate gate([&](const CMapSegment& segment) { return IsSegment(segment, loading); });
    auto held = SceneOf(*viewport, {{0, 0}});
    held->PrepareSegments(false);
    {
        auto passing = SceneOf(*viewport, {{0, 1}, {0, 2}});
        passing->PrepareSegments(false);
        gate.WaitUntilHeld(1);
        EXPECT_EQ(passing->GetNextReadySegment()->GetRect(), passing->GetSegments()[1]->GetRect());
    }
    ASSERT_EQ(viewport->GetSegmentCount(), 3);
    ASSERT_EQ(viewport->GetMapSegmentCount(), 3);
    const uint32_t start = GetTickCount32();
    viewport->PurgeSegments(start + 5000 + 5000);
    viewport->PurgeSegments(start + 10000 + 5000); // 5000 ms after the last: nothing
    EXPECT_EQ(viewport->GetSegmentCount(), 3) << "used less than 20 s ago";
    viewport->PurgeSegments(start + 30000);
    // Held by a scene, or loading: kept. Unheld and idle: gone, with its map segment.
    EXPECT_EQ(viewport->GetSegmentCount(), 2);
    EXPECT_EQ(viewport->GetMapSegmentCount(), 2);
    EXPECT_NE(viewport->FindSegmentData(SegmentCentre(0, 0), false), nullptr);
    C3DSegmentData* stillLoading = viewport->FindSegmentData(loading, false);
    ASSERT_NE(stillLoading, nullptr);
    stillLoading->Release();
    viewport->FindSegmentData(SegmentCentre(0, 0), false)->Release();
    EXPECT_EQ(viewport->FindSegmentData(SegmentCentre(0, 2), false), nullptr);
    gate.Release();
}

TEST_F(TerrainJobs, APurgeOfSegmentsBeforeOneKeptLeavesTheKeptOneWhole)
{
    BuildTable();
    auto viewport = MakeViewport(QSize(160, 120));
    {
        // Made first, loaded, then let go.
        auto passing = SceneOf(*viewport, {{0, 0}, {0, 1}});
        passing->PrepareSegments(false);
        for (int i = 0; i < 100 && (passing->GetSegments()[0]->IsBusy() || passing->GetSegments()[1]->IsBusy()); ++i)
            viewport->GetLoader().WaitForLoadEnd(viewport->GetLoader().LoadsEnded(), 100);
    }
    auto held = SceneOf(*viewport, {{0, 2}});
    ASSERT_EQ(viewport->GetMapSegmentCount(), 3);
    viewport->PurgeSegments(GetTickCount32() + 30000);
    EXPECT_EQ(viewport->GetSegmentCount(), 1);
    ASSERT_EQ(viewport->GetMapSegmentCount(), 1);
    C3DSegmentData* kept = viewport->FindSegmentData(SegmentCentre(0, 2), false);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(IsSegment(*kept->GetMapSegment(), SegmentCentre(0, 2)));
    kept->Release();
}

TEST_F(TerrainJobs, RefreshingALoadingSegmentReloadsItsFeaturesAtTheNextStart)
{
    CUserFeature* hut = AddPoint(11, SegmentCentre(2, 2).north, SegmentCentre(2, 2).east);
    BuildTable();
    auto viewport = MakeViewport(QSize(160, 120));
    SegmentLoadGate gate;
    auto scene = SceneOf(*viewport, {{2, 2}});
    C3DSegmentData* terrain = scene->GetSegments()[0];
    CDatabaseObjectCollection* visible = terrain->GetOverlayViewport()->GetVisibleFeatures();
    ASSERT_EQ(visible->GetCount(), 1);
    scene->PrepareSegments(false);
    gate.WaitUntilHeld(1);
    const uint64_t reloads = viewport->GetLoader().OverlayReloads();
    viewport->RefreshFeature(hut);
    // The load holds the collection: it is still the same, with the hut.
    EXPECT_EQ(terrain->GetOverlayViewport()->GetVisibleFeatures(), visible);
    EXPECT_EQ(visible->GetIdAt(0), 11u);
    EXPECT_EQ(viewport->GetLoader().OverlayReloads(), reloads);
    gate.Release();
    ASSERT_EQ(DrawPass(*scene).size(), 1u);
    EXPECT_TRUE(terrain->IsRedrawPending());
    // The next start reloads first, then loads.
    scene->PrepareSegments(false);
    EXPECT_EQ(viewport->GetLoader().OverlayReloads(), reloads + 1);
    EXPECT_EQ(DrawPass(*scene).size(), 1u);
    // An idle segment reloads at once.
    viewport->RefreshFeature(hut);
    EXPECT_EQ(viewport->GetLoader().OverlayReloads(), reloads + 2);
    EXPECT_TRUE(terrain->IsRedrawPending());
}

TEST_F(TerrainJobs, SceneJobsBuildThrowAndCancel)
{
    BuildTable();
    auto viewport = MakeViewport(QSize(160, 120));
    const CGroundPoint target = SegmentCentre(2, 2);
    C3DSceneJob* job = viewport->QueueFrame(target, &target, 0, kClearance, DefaultEyeVector());
    // The next action starts from the last queued frame's camera.
    EXPECT_EQ(viewport->GetTargetPoint(), target);
    EXPECT_EQ(viewport->GetClearance(), kClearance);
    EXPECT_NEAR(viewport->GetEyeVector()->y, 0.371391f, 1e-6f);
    job->Start();
    EXPECT_TRUE(job->Wait());
    EXPECT_TRUE(job->IsBuilt());
    EXPECT_FALSE(job->IsRunning());
    std::unique_ptr<C3DScene> built = job->TakeScene();
    ASSERT_TRUE(built);
    EXPECT_FALSE(built->GetSegments().empty());
    EXPECT_TRUE(built->HasFocus());
    EXPECT_EQ(built->GetFocusPoint(), target);
    job->Start(); // built already: nothing
    EXPECT_FALSE(job->IsRunning());

    // Cancelled before it starts sampling: not built.
    C3DSceneJob* cancelled = viewport->QueueFrame(SegmentCentre(1, 1), nullptr, 0, kClearance, DefaultEyeVector());
    cancelled->Cancel();
    cancelled->Start();
    EXPECT_FALSE(cancelled->Wait());
    EXPECT_FALSE(cancelled->IsBuilt());
}

TEST_F(TerrainJobs, AJobWhoseBuildThrowsIsNotBuiltAndItsWaitReturns)
{
    // The document cannot load the features of the segments the build attaches.
    struct Throwing : CObjectManager {
        void LoadCollection(CDatabaseObjectCollection*) override { throw std::runtime_error("no database"); }
        void LoadRange(CDatabaseObjectCollection*, int, int) override { throw std::runtime_error("no database"); }
    } broken;
    const CGroundPoint target = SegmentCentre(2, 2);
    AddPoint(3, target.north, target.east);
    BuildTable();
    auto viewport = MakeViewport(QSize(160, 120));
    viewport->SetDocument(&broken);
    C3DSceneJob* failing = viewport->QueueFrame(target, nullptr, 0, kClearance, DefaultEyeVector());
    failing->Start();
    EXPECT_FALSE(failing->Wait());
    EXPECT_FALSE(failing->IsRunning());
    viewport.reset();
}

TEST_F(TerrainJobs, JobsWaitedForOnTheUiThreadServeItsCalls)
{
    BuildTable();
    auto viewport = MakeViewport(QSize(160, 120));
    std::atomic<int> served{0};
    // Every load asks the UI thread; the job's build waits for nothing, but
    // its scene's loads run while the UI thread waits for the job.
    CMapSegment::SetLoadHook([&](const CMapSegment&) { tarnwick::CallOnUiThread([&] { ++served; }); });
    C3DSceneJob* job = viewport->QueueFrame(SegmentCentre(2, 2), nullptr, 0, kClearance, DefaultEyeVector());
    job->Start();
    EXPECT_TRUE(job->Wait());
    std::unique_ptr<C3DScene> scene = job->TakeScene();
    ASSERT_TRUE(scene);
    EXPECT_EQ(DrawPass(*scene).size(), scene->GetSegments().size());
    CMapSegment::SetLoadHook({});
    EXPECT_EQ(served.load(), static_cast<int>(scene->GetSegments().size()));
}

TEST_F(TerrainJobs, TeardownInTheMiddleOfLoadsReturns)
{
    BuildTable();
    SegmentLoadGate gate;
    std::atomic<bool> released{false};
    {
        auto viewport = MakeViewport(QSize(160, 120), false, 2);
        auto scene = SceneOf(*viewport, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 1}});
        scene->PrepareSegments(false);
        gate.WaitUntilHeld(2);
        viewport->SetScene(std::move(scene));
        // Held loads end once released; the ones still queued are dropped.
        std::thread releaser([&] {
            released = true;
            gate.Release();
        });
        viewport.reset();
        releaser.join();
    }
    EXPECT_TRUE(released.load());
    EXPECT_GE(gate.Loads(), 2);
}

TEST_F(TerrainJobs, TeardownWhileLoadersWaitForTheUiThreadReturns)
{
    BuildTable();
    std::atomic<int> arrived{0};
    std::atomic<int> served{0};
    CMapSegment::SetLoadHook([&](const CMapSegment&) {
        ++arrived;
        tarnwick::CallOnUiThread([&] { ++served; });
    });
    {
        auto viewport = MakeViewport(QSize(160, 120), false, 4);
        auto scene = SceneOf(*viewport, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 1}, {2, 2}});
        scene->PrepareSegments(false);
        viewport->SetScene(std::move(scene));
        // A loader is blocked on the UI thread, which does not serve it here.
        while (arrived.load() == 0)
            std::this_thread::yield();
    } // the loaders' calls are served while the viewport waits for them
    CMapSegment::SetLoadHook({});
    EXPECT_GE(served.load(), 1);
    EXPECT_EQ(served.load(), arrived.load());
}

} // namespace terrain_jobs_test
