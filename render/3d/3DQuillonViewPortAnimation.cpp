// The 3D view's animations: the scene builder that keeps up to three frames
// in preparation, the player that shows them paced by their durations, and
// the turn-then-move animation of flights.
#include "render/3d/3DQuillonViewPort.h"

#include "foundation/Utilities.h"
#include "geodata/geometry/GeoPath.h"
#include "platform/CallQueue.h"
#include "platform/UiThread.h"
#include "render/3d/3DScene.h"
#include "render/3d/3DSceneJob.h"
#include "render/3d/AnimationPump.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using tarnwick::Vector3;

namespace {

// Frames built ahead of the one shown.
constexpr size_t kFramesAhead = 3;
// Orientation frames change an eye-vector component by at most this.
constexpr float kOrientationStep = 0.005f;

CGroundPoint Between(CGroundPoint a, CGroundPoint b, int i, int n)
{
    return {a.north + tarnwick::TruncateToInt(double(i) * (b.north - a.north) / n),
            a.east + tarnwick::TruncateToInt(double(i) * (b.east - a.east) / n)};
}

} // namespace

CGroundPoint C3DQuillonViewPort::PathPoint(const CGeoPath& path, int index)
{
    const CGeoPoint& point = path.GetAt(index);
    return {point.north, point.east};
}

void C3DQuillonViewPort::StartSceneBuilder()
{
    StopSceneBuilder();
    m_builderRunning = true;
    m_builderDone = false;
    m_builder = std::thread([this] { SceneBuilderProc(); });
}

void C3DQuillonViewPort::SceneBuilderProc()
{
    std::vector<C3DSceneJob*> jobs;
    jobs.reserve(m_frames.size());
    for (const auto& frame : m_frames)
        jobs.push_back(frame.get());
    size_t started = 0;
    for (size_t j = 0; j < jobs.size() && m_builderRunning; ++j) {
        for (; started < jobs.size() && started < j + kFramesAhead && m_builderRunning; ++started)
            jobs[started]->Start();
        jobs[j]->Wait();
    }
    m_builderDone = true;
    tarnwick::WakeUiThread();
}

void C3DQuillonViewPort::StopSceneBuilder()
{
    if (!m_builder.joinable())
        return;
    m_builderRunning = false;
    // The builder may wait for a job that waits for a call to this thread:
    // cancel the jobs and serve calls until the builder has ended.
    for (const auto& frame : m_frames)
        frame->Cancel();
    if (tarnwick::IsUiThread())
        tarnwick::WaitServingCalls([this] { return m_builderDone.load(); });
    m_builder.join();
}

bool C3DQuillonViewPort::PlayAnimation()
{
    if (m_animating)
        return false;
    m_animating = true;
    StartSceneBuilder();
    bool stopped = false;
    for (size_t i = 0; i < m_frames.size() && !stopped; ++i) {
        // The picture shown stays for its duration, at least one display refresh.
        uint32_t hold = m_scene ? static_cast<uint32_t>(std::max(m_scene->GetFrameDuration(), 0)) : 0;
        if (m_refreshRate > 0 && hold < 1000 / m_refreshRate)
            hold = 1000 / m_refreshRate + 1;
        const uint32_t until = m_frameStart + hold;
        // A frame late already still lets the events waiting in once: input,
        // a stop and timers are not held up until the animation ends.
        bool pumped = false;
        while (m_animating && (!pumped || static_cast<int32_t>(m_pump->Now() - until) <= 0)) {
            pumped = true;
            if (!m_pump->PumpUntil(until + 1))
                break; // the program quits: no more waiting
        }
        if (!m_animating) {
            ClearActions();
            stopped = true;
            break;
        }
        C3DSceneJob& job = *m_frames[i];
        job.Start(); // nothing when the builder started it
        if (job.Wait())
            if (std::unique_ptr<C3DScene> scene = job.TakeScene()) {
                SetScene(std::move(scene));
                RenderFrame();
            }
    }
    StopSceneBuilder();
    m_frames.clear();
    m_animating = false;
    return stopped;
}

bool C3DQuillonViewPort::AnimateTo(const CGeoPath* path, int from, int to, std::unique_ptr<C3DScene> end, int speed)
{
    if (!m_scene || !end || m_animating)
        return false;
    // Turning to the end's eye vector about a pivot that stays in view.
    {
        const C3DScene& start = *m_scene;
        const Vector3 sv = start.GetEyeVector();
        const Vector3 delta = end->GetEyeVector() - sv;
        if (std::fabs(delta.x) + std::fabs(delta.y) + std::fabs(delta.z) > 0.001f) {
            int n = std::max({static_cast<int>(std::fabs(delta.x) / kOrientationStep),
                              static_cast<int>(std::fabs(delta.y) / kOrientationStep),
                              static_cast<int>(std::fabs(delta.z) / kOrientationStep)});
            if (n < 2)
                n = 1;
            const CGroundPoint pivot = start.HasFocus() ? start.GetFocusPoint() : GetLookAtPoint();
            for (int i = 1; i <= n; ++i) {
                C3DSceneJob* job = QueueTimedFrame(start.GetTarget(), &pivot, start.GetTargetAltitude(),
                                                   start.GetClearance(), sv + delta * (float(i) / n), kShortFrame);
                if (path)
                    job->GetScene()->SetMarkerPoint(pivot);
            }
            if (PlayAnimation())
                return true;
        }
    }
    // Moving to the end's target, clearance and altitude.
    const C3DScene& current = *m_scene;
    const CGroundPoint t0 = current.GetTarget();
    const CGroundPoint t1 = end->GetTarget();
    const double g = std::hypot(double(t1.north - t0.north), double(t1.east - t0.east));
    const int dc = end->GetClearance() - current.GetClearance();
    const int da = end->GetTargetAltitude() - current.GetTargetAltitude();
    if (std::abs(dc) + g + std::abs(da) > 2.0) {
        int n = std::max({std::abs(da) / 10, static_cast<int>(g / 10), std::abs(dc) / 10});
        if (n < 6)
            n = 5;
        const int duration = static_cast<int>(g / n * 1000.0 / std::max(speed, 1));
        CGroundPoint a, b;
        if (path) {
            a = PathPoint(*path, from);
            b = PathPoint(*path, to);
        }
        for (int i = 1; i < n; ++i) {
            C3DSceneJob* job = QueueTimedFrame(Between(t0, t1, i, n), nullptr,
                                               current.GetTargetAltitude() + static_cast<int>(i * da / n),
                                               current.GetClearance() + static_cast<int>(i * dc / n),
                                               current.GetEyeVector(), duration);
            if (path) {
                // Where the path crosses the line across the direction of flight
                // through the point reached between its ends.
                const CGroundPoint p = Between(a, b, i, n);
                const CGroundPoint q{p.north + (b.east - a.east), p.east - (b.north - a.north)};
                job->GetScene()->SetMarkerPoint(path->IntersectSegment(p, q, from, to));
            }
        }
        if (PlayAnimation())
            return true;
    }
    if (path)
        end->SetMarkerPoint(PathPoint(*path, to));
    SetScene(std::move(end));
    RenderFrame();
    return false;
}
