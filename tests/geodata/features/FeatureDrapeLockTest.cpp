// The drape lock between a loader drawing a navigation route onto its
// segment and the window's thread converting the same route's grid.
#include "geodata/features/FeatureDrapeLock.h"

#include "geodata/features/FakeFeatureViewport.h"
#include "geodata/features/FeatureTestSupport.h"
#include "geodata/features/UserFeature.h"
#include "platform/CallQueue.h"
#include "platform/UiThread.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace feature_drape_lock_test {

using tarnwick::test::Ground;
using tarnwick::test::kEast;
using tarnwick::test::kNorth;

namespace {

// Features found in the cache, on the window's thread whichever thread asks,
// as the program's document loads a collection for another thread; notes
// whether the window's thread was converting a feature's grid meanwhile.
class WindowThreadDocument : public CObjectManager {
public:
    CDatabaseObject* GetObject(const tarnwick::ObjectClass*, uint32_t id) override
    {
        CDatabaseObject* found = nullptr;
        tarnwick::CallOnUiThread([&] {
            found = FindCached(id);
            loadsWhileConverting += converting ? 1 : 0;
        });
        return found;
    }

    bool converting = false;
    int loadsWhileConverting = 0;
};

// A loader draws a navigation route whose waypoints are known by their ids
// alone, holding the drape lock; the window's thread converts the route's
// grid meanwhile. The conversion waits for the lock, and serves the loads of
// the waypoints while it waits: a plain wait would never end.
TEST(FeatureDrapeLockThreads, AConversionWaitsForADrapeServingItsLoads)
{
    ASSERT_TRUE(tarnwick::IsUiThread());
    WindowThreadDocument document;
    std::vector<CUserFeature*> owned;
    const auto add = [&](uint32_t id, CGeoPoint root, int type) {
        auto* feature = new CUserFeature();
        feature->SetId(id);
        feature->SetType(type);
        feature->SetRoot(root);
        feature->AddRef();
        document.AddToCache(feature);
        owned.push_back(feature);
        return feature;
    };
    CUserFeature* route = add(1, Ground(kNorth, kEast), uftNavigationRoute);
    route->SetGridKind(csNZTM);
    for (uint32_t id = 2; id <= 4; ++id)
        route->AddChild(add(id, Ground(kNorth - 100 * int(id), kEast + 50 * int(id)), uftPlace));

    std::atomic<bool> held{false};
    std::atomic<bool> drawn{false};
    std::thread loader([&] {
        FakeFeatureViewport viewport;
        viewport.leftEasting = kEast - 100;
        viewport.topNorthing = kNorth + 100;
        QImage segment(200, 200, QImage::Format_RGB32);
        QPainter painter(&segment);
        {
            std::lock_guard lock(tarnwick::FeatureDrapeLock());
            held = true;
            route->Draw(viewport, painter);
        }
        drawn = true;
        tarnwick::WakeUiThread();
    });
    while (!held)
        std::this_thread::yield();
    document.converting = true;
    EXPECT_TRUE(route->SetGridKind(csNZTM));
    document.converting = false;
    tarnwick::WaitServingCalls([&] { return drawn.load(); });
    loader.join();
    EXPECT_EQ(document.loadsWhileConverting, 3);
    EXPECT_EQ(route->GetPath().GetCount(), 3);

    for (CUserFeature* feature : owned)
        document.RemoveFromCache(feature);
    for (CUserFeature* feature : owned)
        feature->Release();
}

} // namespace

} // namespace feature_drape_lock_test
