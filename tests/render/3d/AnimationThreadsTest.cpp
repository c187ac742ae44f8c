// The 3D view's animations with their threads, short enough for the
// ThreadSanitizer run: the scene builder starting frames ahead while the
// player waits for them, a stop in the middle, a viewport deleted with
// frames queued, and a flight over user features.
#include "render/3d/FeatureStrip.h"
#include "render/3d/RecordedViewport.h"

#include "geodata/series/MapSegment.h"
#include "render/3d/3DSceneJob.h"
#include "render/3d/3DSegmentData.h"

#include <set>

namespace animation_threads_test {

using namespace terrain_test;

namespace {

class AnimationThreads : public RecordedViewport {
protected:
    void SetUp() override
    {
        TerrainSeries::SetUp();
        MakeSeries(3, 3, 1000, 5, [](int, int) { return SegmentSpec{QColor(90, 160, 90), nullptr, {}}; });
        StartRecording(QSize(200, 150));
        ShowScene(*viewport, SegmentCentre(1, 1), 0, kDefaultClearance, DefaultEyeVector());
    }
};

class FlightThreads : public FeatureStrip {};

TEST_F(FlightThreads, SceneJobsLoadTheFeaturesThatLoadersDrape)
{
    CUserFeature* track = AddTrack(1);
    AddHuts(10);
    StartOverTheStrip();
    std::set<C3DSegmentData*> seenBefore(viewport->GetScene()->GetSegments().begin(),
                                         viewport->GetScene()->GetSegments().end());
    // The window's thread projects the track between frames, as it does
    // for the feature under the mouse.
    screen->afterFrame = [&](size_t) { EXPECT_TRUE(viewport->ProjectFeature(track)); };
    EXPECT_FALSE(FlyAlongTheStrip());
    ASSERT_GT(screen->frames.size(), 20u);
    EXPECT_FALSE(viewport->IsSceneBuilderRunning());

    // Segments came into view during the flight, and the features were
    // draped onto those that show them.
    C3DScene& end = *viewport->GetScene();
    int attachedInFlight = 0;
    for (C3DSegmentData* terrain : end.GetSegments())
        attachedInFlight += seenBefore.count(terrain) == 0 ? 1 : 0;
    EXPECT_GT(attachedInFlight, 0);
    int draped = 0;
    while (C3DSegmentData* terrain = end.GetNextReadySegment())
        if (terrain->GetMapSegment() && terrain->GetMapSegment()->IsDraped())
            ++draped;
    EXPECT_GT(draped, 0);
}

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
