// The 3D view's camera actions and animations, hand-worked: the turn angle
// of a drag, the clearance and pitch limits, the ground size of a pixel,
// and the frames that turns, moves and flights give, recorded with a fake
// clock over flat ground; input that comes faster than frames.
#include "render/3d/RecordedViewport.h"

#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "geodata/geometry/GeoPath.h"
#include "render/3d/3DSceneJob.h"
#include "render/3d/3DSegmentData.h"

#include <QTimer>

#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

namespace camera_action_test {

using namespace terrain_test;
using tarnwick::Vector3;

namespace {

// Small, so that each frame's scene is quick to build.
const QSize kView(120, 90);
constexpr double kPi = std::numbers::pi;

class CameraActions : public RecordedViewport {
protected:
    void SetUp() override
    {
        TerrainSeries::SetUp();
        // 4 × 4 km of flat ground at altitude 0.
        MakeSeries(4, 4, 1000, 9, [](int, int) { return SegmentSpec{QColor(90, 160, 90), nullptr, {}}; });
        StartRecording(kView);
    }

    C3DScene* Start(CGroundPoint target, Vector3 eye = DefaultEyeVector(), int clearance = kDefaultClearance)
    {
        return ShowScene(*viewport, target, 0, clearance, eye);
    }

    std::unique_ptr<C3DScene> Scene(CGroundPoint target, Vector3 eye, int clearance,
                                    const CGroundPoint* focus = nullptr)
    {
        auto scene = std::make_unique<C3DScene>(viewport->GetDocument());
        EXPECT_TRUE(viewport->BuildScene(*scene, target, focus, 0, clearance, eye));
        return scene;
    }

    // Each frame held for its picture's duration, at least a display refresh
    // (60 Hz: 1000 / 60 + 1 ms), and shown once the clock passed that.
    static uint32_t Held(int duration) { return duration < 1000 / 60 ? 1000 / 60 + 1 : uint32_t(duration); }
};

double HorizontalAngle(const Vector3& v)
{
    return std::atan2(double(v.x), double(v.z));
}

TEST(CameraSteps, TurnAngleIsSeenFromTheViewCentreAndWraps)
{
    const QPoint c(kView.width() / 2, kView.height() / 2);
    EXPECT_NEAR(C3DQuillonViewPort::TurnAngle(c + QPoint(100, 0), c + QPoint(0, -100), kView), kPi / 2, 1e-5);
    EXPECT_NEAR(C3DQuillonViewPort::TurnAngle(c + QPoint(0, -100), c + QPoint(100, 0), kView), -kPi / 2, 1e-5);
    // Just below the left edge to just above it: across ±π, a small turn.
    const float across = C3DQuillonViewPort::TurnAngle(c + QPoint(-100, 1), c + QPoint(-100, -1), kView);
    EXPECT_NEAR(across, -0.02, 1e-4);
    EXPECT_NEAR(C3DQuillonViewPort::TurnAngle(c + QPoint(-100, -1), c + QPoint(-100, 1), kView), 0.02, 1e-4);
}

TEST(CameraSteps, ClearanceAndPitchLimits)
{
    const float p = 0.380506f;
    EXPECT_EQ(C3DQuillonViewPort::ClampClearance(0, p), 761);
    EXPECT_EQ(C3DQuillonViewPort::ClampClearance(100000, p), 5707);
    EXPECT_EQ(C3DQuillonViewPort::ClampClearance(3000, p), 3000);
    EXPECT_FLOAT_EQ(C3DQuillonViewPort::ClampPitch(0.1f), 0.3f);
    EXPECT_FLOAT_EQ(C3DQuillonViewPort::ClampPitch(2.0f), 1.56f);
    EXPECT_FLOAT_EQ(C3DQuillonViewPort::ClampPitch(1.0f), 1.0f);
}

TEST_F(CameraActions, MetresPerPixelLookingStraightDown)
{
    const C3DScene* scene = Start(SegmentCentre(1, 1), Vector3{0.0f, 1.0f, -0.001f});
    const double eyeAltitude = scene->GetEye().y;
    const double expected = 2.0 * eyeAltitude * std::tan(kPi / 12) / kView.height();
    EXPECT_NEAR(viewport->MetresPerPixel(0.0f, *scene) / expected, 1.0, 2e-3);
}

TEST_F(CameraActions, ScrollByNothingQueuesNoFrame)
{
    Start(SegmentCentre(1, 1));
    viewport->Scroll(0, 0);
    EXPECT_TRUE(screen->frames.empty());
    viewport->Scroll(3, 0);
    EXPECT_GE(screen->frames.size(), 1u);
    EXPECT_TRUE(viewport->GetFrames().empty());
}

TEST_F(CameraActions, TurnOfATenthGivesSixEqualFrames)
{
    const C3DScene* start = Start(SegmentCentre(1, 1));
    const double before = HorizontalAngle(start->GetEyeVector());
    viewport->ProcessTurn(0.1f);
    ASSERT_EQ(screen->frames.size(), 6u);
    double previous = before;
    uint32_t shown = screen->frames[0].time;
    for (size_t i = 0; i < 6; ++i) {
        const RecordedFrame& frame = screen->frames[i];
        const double angle = HorizontalAngle(frame.eye);
        // About the vertical axis, z towards x: the eye's bearing grows (across ±π).
        EXPECT_NEAR(std::remainder(angle - previous, 2 * kPi), 0.1 / 6, 1e-4) << i;
        previous = angle;
        EXPECT_EQ(frame.target, SegmentCentre(1, 1));
        if (i > 0) {
            EXPECT_EQ(frame.time - shown, Held(0) + 1) << i;
            shown = frame.time;
        }
    }
}

TEST_F(CameraActions, ShortMoveGivesFourFramesThenTheEnd)
{
    Start(SegmentCentre(1, 1));
    const CGroundPoint a = SegmentCentre(1, 1);
    const CGroundPoint b{a.north, a.east + 40};
    EXPECT_FALSE(viewport->AnimateTo(nullptr, 0, 0, Scene(b, DefaultEyeVector(), kDefaultClearance), 200));
    ASSERT_EQ(screen->frames.size(), 5u);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(screen->frames[i - 1].target.east, a.east + i * 40 / 5);
        EXPECT_EQ(screen->frames[i - 1].duration, int(40.0 / 5 * 1000 / 200));
    }
    EXPECT_EQ(screen->frames.back().target, b);
    EXPECT_EQ(viewport->GetScene()->GetTarget(), b);

    // Two metres or less: the end at once.
    screen->frames.clear();
    const CGroundPoint c{b.north, b.east + 2};
    EXPECT_FALSE(viewport->AnimateTo(nullptr, 0, 0, Scene(c, DefaultEyeVector(), kDefaultClearance), 200));
    ASSERT_EQ(screen->frames.size(), 1u);
    EXPECT_EQ(screen->frames[0].target, c);
}

Vector3 EyeAtPitch(double pitch)
{
    return {0.0f, float(std::sin(pitch)), float(-std::cos(pitch))};
}

// Near each limit, so that few frames are built.
TEST_F(CameraActions, PitchClampsAndIgnoresTinyChanges)
{
    Start(SegmentCentre(1, 1), EyeAtPitch(1.5));
    viewport->ProcessPitch(100, 100);
    EXPECT_TRUE(screen->frames.empty());
    viewport->ProcessPitch(0, 40); // a drag up: more than the 0.06 rad left
    ASSERT_FALSE(screen->frames.empty());
    EXPECT_NEAR(viewport->GetScene()->GetPitch(), 1.56, 2e-3);
    for (const RecordedFrame& frame : screen->frames)
        EXPECT_EQ(frame.duration, 4);
}

// Looking steeply down from near the lowest clearance: few frames to build.
TEST_F(CameraActions, ClimbStaysWithinTheClearanceLimits)
{
    const float pitch = Start(SegmentCentre(1, 1), EyeAtPitch(1.0), 2100)->GetPitch();
    viewport->ProcessClimb(-100000);
    EXPECT_EQ(viewport->GetScene()->GetClearance(), C3DQuillonViewPort::ClampClearance(0, pitch));
    EXPECT_EQ(viewport->GetScene()->GetClearance(), int(pitch * 2000));
}

TEST_F(CameraActions, ActionsWaitWhileInputIsBlocked)
{
    Start(SegmentCentre(1, 1));
    const QPoint c(kView.width() / 2, kView.height() / 2);
    const QPoint from = c + QPoint(40, 0);
    const QPoint to = c + QPoint(40, -4);
    viewport->SetInputBlocked(true);
    viewport->QueueTurn(from, to);
    viewport->QueueClimb(10);
    EXPECT_TRUE(viewport->GetActions().empty());
    EXPECT_TRUE(screen->frames.empty());
    viewport->SetInputBlocked(false);
    viewport->QueueTurn(from, to);
    const float angle = C3DQuillonViewPort::TurnAngle(from, to, kView);
    EXPECT_EQ(screen->frames.size(), size_t(int(std::fabs(angle / 0.02f)) + 1));
}

// Steps of one kind arriving faster than frames can be shown (all during the
// first step's first frame) wait as one action of their summed amount: the
// frames are those of the first step and then of one step of the rest, and
// the camera ends where it does. Looking steeply down, every step takes a
// frame or two.
TEST_F(CameraActions, StepsArrivingDuringAnAnimationWaitAsOneOfTheirSum)
{
    constexpr int kSteps = 4;
    const QPoint c(kView.width() / 2, kView.height() / 2);
    const QPoint from = c + QPoint(40, 0);
    const QPoint to = c + QPoint(40, -1);
    struct Case {
        const char* kind;
        // Step i of the burst.
        std::function<void(C3DQuillonViewPort&, int)> step;
        // The same input as one step, then one step of the other steps' sum.
        std::function<void(C3DQuillonViewPort&)> firstThenRest;
    };
    const Case cases[] = {
        {"scroll", [](C3DQuillonViewPort& v, int) { v.Scroll(1, 2); },
         [](C3DQuillonViewPort& v) {
             v.Scroll(1, 2);
             v.Scroll(kSteps - 1, 2 * (kSteps - 1));
         }},
        {"turn", [&](C3DQuillonViewPort& v, int) { v.QueueTurn(from, to); },
         [&](C3DQuillonViewPort& v) {
             v.QueueTurn(from, to);
             v.ProcessTurn(C3DQuillonViewPort::TurnAngle(from, to, kView) * (kSteps - 1));
         }},
        {"climb", [](C3DQuillonViewPort& v, int) { v.QueueClimb(2); },
         [](C3DQuillonViewPort& v) {
             v.QueueClimb(2);
             v.QueueClimb(2 * (kSteps - 1));
         }},
        // A drag down, each step starting where the one before ended.
        {"pitch", [](C3DQuillonViewPort& v, int i) { v.QueuePitch(40 + i, 41 + i); },
         [](C3DQuillonViewPort& v) {
             v.QueuePitch(40, 41);
             v.QueuePitch(41, 40 + kSteps);
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.kind);
        Start(SegmentCentre(1, 1), EyeAtPitch(1.45));
        screen->frames.clear();
        test.firstThenRest(*viewport);
        const std::vector<RecordedFrame> expected = screen->frames;
        ASSERT_GT(expected.size(), 1u);

        Start(SegmentCentre(1, 1), EyeAtPitch(1.45));
        screen->frames.clear();
        size_t waiting = 0;
        screen->afterFrame = [&](size_t count) {
            if (count != 1)
                return;
            for (int i = 1; i < kSteps; ++i)
                test.step(*viewport, i);
            waiting = viewport->GetActions().size();
        };
        test.step(*viewport, 0);
        screen->afterFrame = nullptr;
        EXPECT_EQ(waiting, 1u);
        EXPECT_TRUE(viewport->GetActions().empty());
        ASSERT_EQ(screen->frames.size(), expected.size());
        const RecordedFrame& end = screen->frames.back();
        EXPECT_EQ(end.target, expected.back().target);
        EXPECT_EQ(end.clearance, expected.back().clearance);
        EXPECT_NEAR(end.eye.x, expected.back().eye.x, 1e-4);
        EXPECT_NEAR(end.eye.y, expected.back().eye.y, 1e-4);
        EXPECT_NEAR(end.eye.z, expected.back().eye.z, 1e-4);
    }
}

// Turns and moves given in turn while an animation plays wait in their
// order, each run of one kind as one action, and the camera ends where the
// same steps taken one at a time leave it: a move goes along the heading the
// turns before it left.
TEST_F(CameraActions, InterleavedTurnsAndMovesKeepTheirOrder)
{
    const QPoint c(kView.width() / 2, kView.height() / 2);
    const auto turn = [&] { viewport->QueueTurn(c + QPoint(40, 0), c + QPoint(40, -12)); }; // 0.29 rad
    const auto move = [&] { viewport->Scroll(0, 8); };
    const std::function<void()> steps[] = {turn, turn, move, move, turn, move, turn};
    using Kind = C3DQuillonViewPort::ActionType;
    const std::vector<int> runs = {Kind::kTurnAction, Kind::kScrollAction, Kind::kTurnAction,
                                   Kind::kScrollAction, Kind::kTurnAction};

    Start(SegmentCentre(1, 1), EyeAtPitch(1.2));
    viewport->Scroll(0, 2);
    for (const auto& step : steps) {
        step();
        ASSERT_TRUE(viewport->GetActions().empty());
    }
    const RecordedFrame expected = screen->frames.back();

    Start(SegmentCentre(1, 1), EyeAtPitch(1.2));
    screen->frames.clear();
    std::vector<int> waiting;
    screen->afterFrame = [&](size_t count) {
        if (count != 1)
            return;
        for (const auto& step : steps)
            step();
        for (const auto& action : viewport->GetActions())
            waiting.push_back(action.type);
    };
    viewport->Scroll(0, 2);
    screen->afterFrame = nullptr;
    EXPECT_EQ(waiting, runs);
    EXPECT_TRUE(viewport->GetActions().empty());
    const RecordedFrame& end = screen->frames.back();
    // A run's steps join before their metres are rounded: within a metre a step.
    EXPECT_NEAR(end.target.north, expected.target.north, 3);
    EXPECT_NEAR(end.target.east, expected.target.east, 3);
    EXPECT_NEAR(end.eye.x, expected.eye.x, 1e-4);
    EXPECT_NEAR(end.eye.y, expected.eye.y, 1e-4);
    EXPECT_NEAR(end.eye.z, expected.eye.z, 1e-4);
}

// Frames slower than the display (a loaded machine): the events waiting are
// still served between them, so a stop posted during the first frame (as
// Escape is) ends the animation after it.
TEST_F(CameraActions, EventsAreServedBetweenFramesThatComeLate)
{
    Start(SegmentCentre(1, 1), EyeAtPitch(1.45));
    viewport->SetAnimationPump(std::make_unique<tarnwick::EventLoopPump>());
    screen->clock = nullptr; // the fake clock went with its pump
    screen->afterFrame = [&](size_t count) {
        if (count == 1)
            QTimer::singleShot(0, [&] { viewport->StopAnimation(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * 1000 / 60));
    };
    viewport->ProcessTurn(0.2f); // 11 frames
    EXPECT_EQ(screen->frames.size(), 1u);
    EXPECT_FALSE(viewport->IsAnimating());
}

// A flight along a straight track 3 km east over flat ground, frame by frame.
class StraightFlight : public CameraActions {
protected:
    void SetUp() override
    {
        CameraActions::SetUp();
        a = CGroundPoint{kNorth - 2000, kEast + 500};
        b = CGroundPoint{kNorth - 2000, kEast + 3500};
        path.GetPoints().push_back(tarnwick::test::Ground(a.north, a.east));
        path.GetPoints().push_back(tarnwick::test::Ground(b.north, b.east));
        Start(a);
    }

    CGroundPoint a;
    CGroundPoint b;
    CGeoPath path{csNZTM};
};

TEST_F(StraightFlight, TurnsThenMovesThenShowsTheEnd)
{
    const C3DScene* start = viewport->GetScene();
    const Vector3 startEye = start->GetEyeVector();
    const CGroundPoint startTarget = start->GetTarget();
    const CGroundPoint pivot = viewport->GetLookAtPoint();
    EXPECT_FALSE(viewport->FlyAlongPath(path, 0, 1, 0, 0, 0));
    const std::vector<RecordedFrame>& frames = screen->frames;
    ASSERT_GT(frames.size(), 6u);

    // Orientation: the target stays, the eye vector moves in equal steps, the marker on the pivot.
    size_t n = 0;
    while (n < frames.size() && frames[n].target == startTarget && frames[n].duration == 4)
        ++n;
    ASSERT_GT(n, 1u);
    const Vector3 endEye = frames[n - 1].eye;
    for (size_t i = 0; i < n; ++i) {
        const Vector3 expected = tarnwick::Vec3Normalize(startEye + (endEye - startEye) * (float(i + 1) / n));
        EXPECT_NEAR(frames[i].eye.x, expected.x, 2e-3) << i;
        EXPECT_NEAR(frames[i].eye.y, expected.y, 2e-3) << i;
        EXPECT_NEAR(frames[i].eye.z, expected.z, 2e-3) << i;
        EXPECT_EQ(frames[i].marker, pivot) << i;
    }
    // Looking east: the eye lies west of the target.
    EXPECT_LT(endEye.x, -0.5f);

    // Movement: targets evenly spaced, markers on the track, durations from the speed.
    const RecordedFrame& last = frames.back();
    const CGroundPoint t0 = startTarget;
    const CGroundPoint t1 = last.target;
    const size_t moves = frames.size() - 1 - n;
    const int steps = int(moves) + 1;
    const double g = std::hypot(double(t1.north - t0.north), double(t1.east - t0.east));
    const int duration = int(g / steps * 1000.0 / 200);
    for (size_t k = 0; k < moves; ++k) {
        const RecordedFrame& frame = frames[n + k];
        const int i = int(k) + 1;
        EXPECT_NEAR(frame.target.east, t0.east + double(i) * (t1.east - t0.east) / steps, 1.0) << k;
        EXPECT_NEAR(frame.target.north, t0.north + double(i) * (t1.north - t0.north) / steps, 1.0) << k;
        EXPECT_EQ(frame.duration, duration);
        EXPECT_NEAR(frame.marker.north, a.north, 1) << k;
        EXPECT_NEAR(frame.marker.east, a.east + double(i) * (b.east - a.east) / steps, 2.0) << k;
    }
    // Each picture held for its duration (the display's pace when shorter);
    // the end follows the last move at once.
    for (size_t i = 1; i + 1 < frames.size(); ++i)
        EXPECT_EQ(frames[i].time - frames[i - 1].time, Held(frames[i - 1].duration) + 1) << i;
    EXPECT_EQ(last.time, frames[frames.size() - 2].time);
    EXPECT_EQ(last.marker, b);
    EXPECT_NEAR(last.clearance, options.FlyClearance, 1); // flat ground: sin p / sin p
    EXPECT_TRUE(viewport->GetFrames().empty());
    EXPECT_FALSE(viewport->IsSceneBuilderRunning());
}

TEST_F(StraightFlight, StoppedAfterAFrameStaysThere)
{
    for (size_t k : {size_t(1), size_t(12)}) {
        Start(a);
        screen->frames.clear();
        screen->afterFrame = [&](size_t count) {
            if (count == k)
                viewport->StopAnimation();
        };
        EXPECT_TRUE(viewport->FlyAlongPath(path, 0, 1, 0, 0, 0)) << k;
        ASSERT_EQ(screen->frames.size(), k);
        EXPECT_EQ(viewport->GetScene()->GetTarget(), screen->frames.back().target);
        EXPECT_EQ(viewport->GetScene()->GetEyeVector(), screen->frames.back().eye);
        EXPECT_TRUE(viewport->GetFrames().empty());
        EXPECT_FALSE(viewport->IsSceneBuilderRunning());
        EXPECT_FALSE(viewport->IsAnimating());
    }
}

TEST_F(StraightFlight, AnIndexOutsideThePathThrows)
{
    EXPECT_THROW(viewport->FlyAlongPath(path, 0, 2, 0, 0, 0), std::out_of_range);
}

TEST_F(CameraActions, FlyToPointTakesTheOptionsForZeros)
{
    Start(SegmentCentre(2, 1));
    const CGroundPoint p = SegmentCentre(1, 2);
    EXPECT_FALSE(viewport->FlyToPoint(p.north, p.east, 0, 0, 0));
    const RecordedFrame& last = screen->frames.back();
    EXPECT_EQ(last.marker, p);
    EXPECT_EQ(last.clearance, options.FlyClearance);
    EXPECT_NEAR(last.pitch, options.FlyPitchAngle * 3.1415937 / 180, 2e-3);
    // Movement frames at five times the flying speed.
    std::vector<int> durations;
    for (const RecordedFrame& frame : screen->frames)
        if (frame.duration != 4 && frame.duration != 0)
            durations.push_back(frame.duration);
    ASSERT_FALSE(durations.empty());
    const size_t steps = durations.size() + 1;
    const double g = std::hypot(double(last.target.north - screen->frames[0].target.north),
                                double(last.target.east - screen->frames[0].target.east));
    EXPECT_EQ(durations[0], int(g / steps * 1000.0 / (options.FlySpeed * 5)));
}

TEST_F(CameraActions, FlightsClampWhatFeaturesCarry)
{
    // Already looking east at 25° from 700: only the short move is built.
    const double low = 25 * 3.1415937 / 180;
    Start(SegmentCentre(1, 1), Vector3{float(-std::cos(low)), float(std::sin(low)), 0.0f}, 700);
    const CGroundPoint p{SegmentCentre(1, 1).north, SegmentCentre(1, 1).east + 100};
    EXPECT_FALSE(viewport->FlyToPoint(p.north, p.east, 1, -500, 5));
    const RecordedFrame& last = screen->frames.back();
    EXPECT_EQ(last.clearance, 700);
    EXPECT_NEAR(last.pitch, 25 * 3.1415937 / 180, 2e-3);
    for (const RecordedFrame& frame : screen->frames) {
        EXPECT_TRUE(std::isfinite(frame.eye.x) && std::isfinite(frame.eye.y) && std::isfinite(frame.eye.z));
        EXPECT_GT(frame.clearance, 0);
    }
}

TEST_F(CameraActions, FlightToTheSamePointKeepsTheHeading)
{
    const C3DScene* start = Start(SegmentCentre(1, 1));
    const float heading = start->GetHeading();
    const CGroundPoint look = viewport->GetLookAtPoint();
    EXPECT_FALSE(viewport->FlyToPoint(look.north, look.east, 45, 2000, 1000));
    for (const RecordedFrame& frame : screen->frames) {
        EXPECT_TRUE(std::isfinite(frame.heading));
        EXPECT_NEAR(frame.heading, heading, 1e-3);
    }
}

TEST_F(CameraActions, LookAtPointShowsItsMarker)
{
    Start(SegmentCentre(1, 1));
    const CGroundPoint p = SegmentCentre(2, 2);
    viewport->LookAtPoint(p, 0, true);
    ASSERT_EQ(screen->frames.size(), 1u);
    EXPECT_EQ(screen->frames[0].marker, p);
    EXPECT_EQ(screen->frames[0].clearance, kDefaultClearance);
    // Flat ground at the target's altitude: the line of sight meets the ground at the point.
    EXPECT_EQ(screen->frames[0].target, p);
    viewport->LookAtPoint(SegmentCentre(1, 2), 0, false);
    EXPECT_EQ(screen->frames[1].marker.east, 0);
}

TEST_F(CameraActions, SavedEyeRoundTripsExactly)
{
    Start(SegmentCentre(1, 1), Vector3{0.3f, 0.8f, -0.5f}, 2345);
    CByteStream stream;
    viewport->SaveEye(stream);
    const Vector3 saved = viewport->GetScene()->GetEyeVector();
    stream.SetPosition(0);
    viewport->SetEye(SegmentCentre(2, 2), 0, Vector3{}, &stream);
    // The scene normalises what it is given once more: within a few units in the last place.
    EXPECT_FLOAT_EQ(viewport->GetScene()->GetEyeVector().x, saved.x);
    EXPECT_FLOAT_EQ(viewport->GetScene()->GetEyeVector().y, saved.y);
    EXPECT_FLOAT_EQ(viewport->GetScene()->GetEyeVector().z, saved.z);
    EXPECT_EQ(viewport->GetScene()->GetClearance(), 2345);
    EXPECT_EQ(viewport->GetScene()->GetTarget(), SegmentCentre(2, 2));
    EXPECT_TRUE(screen->frames.empty()); // made current without drawing

    stream.SetPosition(0);
    EXPECT_FALSE(viewport->FlyToSavedEye(SegmentCentre(1, 1), stream));
    EXPECT_FLOAT_EQ(viewport->GetScene()->GetEyeVector().z, saved.z);
    EXPECT_EQ(viewport->GetScene()->GetTarget(), SegmentCentre(1, 1));
}

// The segments a set eye sees are found once something needs them: the
// first frame, a hit test or a camera set anew, which finds only its own.
TEST_F(CameraActions, SetEyeFindsItsSegmentsAtTheFirstFrame)
{
    std::vector<QPoint> rays;
    viewport->SetRayRecorder([&](int x, int y, bool) { rays.emplace_back(x, y); });
    const Vector3 eye{0.2f, 0.7f, -0.6f};
    viewport->SetEye(SegmentCentre(1, 1), 2500, eye, nullptr);
    ASSERT_NE(viewport->GetScene(), nullptr);
    EXPECT_TRUE(rays.empty());
    EXPECT_TRUE(viewport->GetScene()->GetSegments().empty());
    EXPECT_TRUE(viewport->HasPendingSegments());

    // The first frame finds what a scene built at once for the camera holds.
    EXPECT_EQ(viewport->Redraw(), C3DQuillonViewPort::kFrameDrawn);
    EXPECT_FALSE(viewport->HasPendingSegments());
    const C3DScene& shown = *viewport->GetScene();
    const std::unique_ptr<C3DScene> direct =
        Scene(shown.GetTarget(), eye, shown.GetClearance());
    ASSERT_FALSE(shown.GetSegments().empty());
    ASSERT_EQ(shown.GetSegments().size(), direct->GetSegments().size());
    for (size_t i = 0; i < shown.GetSegments().size(); ++i)
        EXPECT_EQ(shown.GetSegments()[i]->GetRect(), direct->GetSegments()[i]->GetRect()) << i;
    EXPECT_EQ(shown.GetBounds(), direct->GetBounds());

    // A hit test needs them too.
    viewport->SetEye(SegmentCentre(2, 2), 2500, eye, nullptr);
    viewport->HitTestFeatureId(kView.width() / 2, kView.height() / 2);
    EXPECT_FALSE(viewport->HasPendingSegments());
    EXPECT_FALSE(viewport->GetScene()->GetSegments().empty());
}

TEST_F(CameraActions, LookingAtAPointRightAfterSetEyeSearchesOneScene)
{
    size_t rays = 0;
    viewport->SetRayRecorder([&](int, int, bool) { ++rays; });
    viewport->SetEye(SegmentCentre(1, 1), 2500, Vector3{0.0f, 400.0f, -1000.0f}, nullptr);
    viewport->LookAtPoint(SegmentCentre(1, 1), 0, false);
    const size_t entering = rays;
    EXPECT_FALSE(viewport->HasPendingSegments());
    EXPECT_EQ(screen->frames.size(), 1u);
    // Looking at the same point again with that camera casts the same rays once.
    rays = 0;
    viewport->LookAtPoint(SegmentCentre(1, 1), 0, false);
    EXPECT_GT(rays, 0u);
    EXPECT_EQ(entering, rays);
}

TEST_F(CameraActions, DamagedStoredEyesGiveTheDefault)
{
    const Vector3 defaultEye = tarnwick::Vec3Normalize(DefaultEyeVector());
    struct Case {
        const char* what;
        Vector3 eye;
        int clearance;
    };
    const Case cases[] = {
        {"not finite", {0.0f, NAN, -1.0f}, 2000},
        {"looking up", {0.0f, -0.5f, -1.0f}, 2000},
        {"straight down", {0.0f, 1.0f, 0.0f}, 2000},
        {"no clearance", {0.0f, 0.4f, -1.0f}, 0},
        {"all zero", {0.0f, 0.0f, 0.0f}, 0},
    };
    for (const Case& c : cases) {
        CByteStream stream;
        {
            CParameterStreamer block(stream, CParameterStreamer::modeWrite);
            block.PutDouble("EyeX", c.eye.x);
            block.PutDouble("EyeY", c.eye.y);
            block.PutDouble("EyeZ", c.eye.z);
            block.PutUInt("Clearance", uint32_t(c.clearance));
        }
        stream.SetPosition(0);
        viewport->SetEye(SegmentCentre(1, 1), 0, Vector3{}, &stream);
        const Vector3 eye = viewport->GetScene()->GetEyeVector();
        EXPECT_NEAR(eye.x, defaultEye.x, 1e-6) << c.what;
        EXPECT_NEAR(eye.y, defaultEye.y, 1e-6) << c.what;
        EXPECT_NEAR(eye.z, defaultEye.z, 1e-6) << c.what;
        EXPECT_EQ(viewport->GetScene()->GetClearance(), kDefaultClearance) << c.what;
    }
    // Bytes that hold no block at all.
    CByteStream garbage;
    garbage.WriteInt32(999999);
    garbage.SetPosition(0);
    viewport->SetEye(SegmentCentre(1, 1), 0, Vector3{}, &garbage);
    EXPECT_EQ(viewport->GetScene()->GetClearance(), kDefaultClearance);
}

TEST_F(CameraActions, EyePositionIsTheGroundPointUnderTheEye)
{
    const C3DScene* scene = Start(SegmentCentre(1, 1));
    const Vector3 eye = scene->GetEye();
    EXPECT_EQ(viewport->GetEyePosition(), (CGroundPoint{int(eye.z), int(eye.x)}));
    // The default eye lies south of the target.
    EXPECT_LT(viewport->GetEyePosition().north, SegmentCentre(1, 1).north);
}

} // namespace

} // namespace camera_action_test
