// The 3D view's animations with their threads, short enough for the
// ThreadSanitizer run: the scene builder starting frames ahead while the
// player waits for them, a stop in the middle, and a viewport deleted with
// frames queued.
#include "render/3d/RecordingScreen.h"
#include "render/3d/TerrainTestSupport.h"

#include "render/3d/3DSceneJob.h"

namespace animation_threads_test {

using namespace terrain_test;

namespace {

class AnimationThreads : public TerrainSeries {
protected:
    void SetUp() override
    {
        TerrainSeries::SetUp();
        MakeSeries(3, 3, 1000, 5, [](int, int) { return SegmentSpec{QColor(90, 160, 90), nullptr, {}}; });
        viewport = MakeViewport(QSize(200, 150));
        screen = std::make_unique<RecordingScreen>(*viewport);
        ShowScene(*viewport, SegmentCentre(1, 1), 0, kDefaultClearance, DefaultEyeVector());
    }
    void TearDown() override
    {
        screen.reset();
        viewport.reset();
        TerrainSeries::TearDown();
    }

    std::unique_ptr<C3DQuillonViewPort> viewport;
    std::unique_ptr<RecordingScreen> screen;
};

TEST_F(AnimationThreads, FramesAreBuiltAheadAndShownInOrder)
{
    viewport->ProcessTurn(0.1f);
    ASSERT_EQ(screen->frames.size(), 6u);
    for (size_t i = 1; i < 6; ++i)
        EXPECT_GT(screen->frames[i].heading, screen->frames[i - 1].heading);
    EXPECT_FALSE(viewport->IsSceneBuilderRunning());
    EXPECT_TRUE(viewport->GetFrames().empty());
}

TEST_F(AnimationThreads, AStopEndsTheBuilderAndDropsTheRest)
{
    screen->afterFrame = [&](size_t count) {
        if (count == 1)
            viewport->QueueClimb(40); // waits for the turn, then goes with the stop
        if (count == 2)
            viewport->StopAnimation();
    };
    viewport->QueueTurn(QPoint(150, 75), QPoint(100, 25));
    EXPECT_EQ(screen->frames.size(), 2u);
    EXPECT_TRUE(viewport->GetActions().empty());
    EXPECT_FALSE(viewport->IsSceneBuilderRunning());
    EXPECT_TRUE(viewport->GetFrames().empty());
}

TEST_F(AnimationThreads, QueuedFramesGoWithTheViewport)
{
    for (int i = 0; i < 8; ++i)
        viewport->QueueFrame(SegmentCentre(1, 1), nullptr, 0, kDefaultClearance + 10 * i, DefaultEyeVector())
            ->Start();
    screen.reset();
    viewport.reset();
}

} // namespace

} // namespace animation_threads_test
