// The 3D view's camera actions: drags queue scrolls, turns, climbs and
// pitches, which are worked off one after the other, each as an animation
// of small steps; and the heights and steps they are worked out with.
#include "render/3d/3DQuillonViewPort.h"

#include "foundation/Utilities.h"
#include "render/3d/3DScene.h"
#include "render/3d/3DSceneJob.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using tarnwick::Vector3;

namespace {

// Bounds for wrapping a difference of two atan2 results back into the range -3.14159 .. 3.14159.
constexpr float kPi = 3.14159f;
constexpr float kTwoPi = 6.28318f;

// Rotates the vector about the vertical y axis; turns use it to swing the eye vector around a
// fixed target.
Vector3 TurnedAboutVertical(const Vector3& v, float angle)
{
    return tarnwick::Vec3TransformCoord(v, tarnwick::MatrixRotationY(angle));
}

} // namespace

void C3DQuillonViewPort::Scroll(int dx, int dy)
{
    QueueAction({kScrollAction, dx, dy, 0.0f});
}

// Each point's angle is measured from the view's centre with y flipped (cy - y), so up counts as
// positive. Example: in a 200 × 200 view the centre is (100, 100); a first point (200, 100) gives
// 0, a second point (100, 0) gives atan2(100, 0) = 1.5708. cx and cy come from integer halves, so
// a width of 201 still gives 100.
float C3DQuillonViewPort::TurnAngle(QPoint first, QPoint second, QSize view)
{
    const double cx = view.width() / 2;
    const double cy = view.height() / 2;
    auto angle = static_cast<float>(std::atan2(cy - second.y(), second.x() - cx) -
                                    std::atan2(cy - first.y(), first.x() - cx));
    // The raw difference lies within -2π .. 2π, so one step of 2π brings it into range. Example:
    // from 3.0 to -3.0 gives -6.0, and adding 6.28318 gives 0.28318, the short way across the left
    // edge.
    if (angle > kPi)
        angle -= kTwoPi;
    else if (angle < -kPi)
        angle += kTwoPi;
    return angle;
}

void C3DQuillonViewPort::QueueTurn(QPoint first, QPoint second)
{
    QueueAction({kTurnAction, 0, 0, TurnAngle(first, second, m_viewSize)});
}

void C3DQuillonViewPort::QueueClimb(int dy)
{
    QueueAction({kClimbAction, dy, 0, 0.0f});
}

void C3DQuillonViewPort::QueuePitch(int first, int second)
{
    QueueAction({kPitchAction, first, second, 0.0f});
}

void C3DQuillonViewPort::QueueAction(const SAction& action)
{
    // A blocked action is dropped, not kept for later.
    if (m_inputBlocked)
        return;
    // Input faster than frames can be shown must not pile up: a step of the
    // kind of the last waiting action adds to it. Only the last: a move goes
    // along the heading the turns before it left, so steps of different kinds
    // keep their order, and the camera ends where the input says.
    if (!m_actions.empty() && m_actions.back().type == action.type)
        MergeAction(m_actions.back(), action);
    else
        m_actions.push_back(action);
    // Returns at once while an action runs or an animation plays; the outer loop in ProcessActions
    // then reaches the new entry.
    ProcessActions();
}

void C3DQuillonViewPort::MergeAction(SAction& into, const SAction& next)
{
    switch (into.type) {
    case kScrollAction:
        into.first += next.first;
        into.second += next.second;
        break;
    case kTurnAction:
        into.angle += next.angle;
        break;
    case kClimbAction:
        into.first += next.first;
        break;
    // Example: a drag from 10 to 30 merged with one from 30 to 50 gives 10 to 50. A gap between
    // the drags is ignored: 30 to 50 after 10 to 25 gives 10 to 45.
    case kPitchAction:
        // The pitch follows the drag from first to second: the drags join end to end.
        into.second += next.second - next.first;
        break;
    default:
        break;
    }
}

// m_processing stops re-entry: PlayAnimation serves events, which may queue further actions. The
// loop reads the queue again after each action, so those actions run next, in order.
void C3DQuillonViewPort::ProcessActions()
{
    // Actions queued while one animates (or a flight does) wait for it.
    if (m_processing || m_animating)
        return;
    m_processing = true;
    while (!m_actions.empty()) {
        // The action is copied before it is popped, because popping destroys the queued entry.
        const SAction action = m_actions.front();
        m_actions.pop_front();
        switch (action.type) {
        case kScrollAction:
            ProcessScroll(action.first, action.second);
            break;
        case kTurnAction:
            ProcessTurn(action.angle);
            break;
        case kClimbAction:
            ProcessClimb(action.first);
            break;
        case kPitchAction:
            ProcessPitch(action.first, action.second);
            break;
        default:
            break;
        }
    }
    m_processing = false;
}

// Three ground pixels at the middle row, at least 5 m. Example: 4 m a pixel gives 12, 1 m gives 5.
// Without a finite size, and for any negative one, the result is 5.
int C3DQuillonViewPort::ScrollStep(const C3DScene& scene) const
{
    const double metres = MetresPerPixel(0.0f, scene);
    return std::isfinite(metres) ? std::max(5, tarnwick::TruncateToInt(3.0 * metres)) : 5;
}

// Two ground pixels, at least 4 m. Example: 4 m a pixel gives 8.
int C3DQuillonViewPort::ClimbStep(const C3DScene& scene) const
{
    const double metres = MetresPerPixel(0.0f, scene);
    return std::isfinite(metres) ? std::max(4, tarnwick::TruncateToInt(2.0 * metres)) : 4;
}

float C3DQuillonViewPort::ClampPitch(float pitch)
{
    return std::clamp(pitch, 0.3f, 1.56f);
}

// The max keeps the lower bound no higher than the upper one for a negative pitch, as std::clamp
// requires. Example: pitch 0.5 allows 1000 .. 7500.
int C3DQuillonViewPort::ClampClearance(int clearance, float pitch)
{
    const int low = static_cast<int>(pitch * 2000.0f);
    const int high = static_cast<int>(pitch * 15000.0f);
    return std::clamp(clearance, low, std::max(low, high));
}

// Walks up the eye vector from the point: k scales the vector so its rise is h, giving the z part
// as north and the x part as east. Example: eye (0, 1, 2) with clearance 300 tests the point
// itself, then 200 north, then 400 north; it stops before 300. An eye that does not point up tests
// only the point.
int C3DQuillonViewPort::GetTargetAltitude(CGroundPoint point, const Vector3& eyeVector, int clearance, int radius)
{
    int best = GetGridAltitude(point.north, point.east);
    CGroundPoint bestPoint = point;
    if (eyeVector.y > 0.0f)
        for (int h = 100; h < clearance; h += 100) {
            const double k = h / double(eyeVector.y);
            const CGroundPoint q{tarnwick::TruncateToInt(point.north + eyeVector.z * k),
                                 tarnwick::TruncateToInt(point.east + eyeVector.x * k)};
            const int altitude = GetGridAltitude(q.north, q.east);
            if (altitude > best) {
                best = altitude;
                bestPoint = q;
            }
        }
    return GetMeanAltitude(bestPoint.north, bestPoint.east, radius);
}

CGroundPoint C3DQuillonViewPort::TargetFromPoint(const C3DScene& scene, CGroundPoint point)
{
    const Vector3 v = tarnwick::Vec3Normalize(scene.GetEyeVector());
    // The negated test also sends a NaN y back unchanged.
    if (!(v.y > 0.0f))
        return point;
    // d is the distance along the line of sight from the terrain at the point up to the target
    // altitude. Example: target 500, ground 300, v.y 0.5 gives d 400, so north moves by 400 × v.z.
    const double d = (scene.GetTargetAltitude() - GetAltitude(point.north, point.east)) / double(v.y);
    return {tarnwick::TruncateToInt(point.north + v.z * d), tarnwick::TruncateToInt(point.east + v.x * d)};
}

C3DSceneJob* C3DQuillonViewPort::QueueTimedFrame(CGroundPoint target, const CGroundPoint* focus, int targetAltitude,
                                                 int clearance, const Vector3& eyeVector, int duration)
{
    C3DSceneJob* job = QueueFrame(target, focus, targetAltitude, clearance, eyeVector);
    job->GetScene()->SetFrameDuration(duration);
    return job;
}

// The pixel drag becomes a ground offset turned by the heading. The frame count n is the larger of
// the distance over ScrollStep plus one and the altitude change over ClimbStep plus one. Example:
// 100 m on flat ground with a step of 12 gives 9 frames. Frame i lies at i/n of the offset and the
// last lands exactly on the moved point.
void C3DQuillonViewPort::ProcessScroll(int dx, int dy)
{
    if (!m_scene || (std::abs(dx) < 1 && std::abs(dy) < 1))
        return;
    const C3DScene& start = *m_scene;
    const CGroundPoint t = start.GetTarget();
    const int a = start.GetTargetAltitude();
    const int c = start.GetClearance();
    const Vector3 v = start.GetEyeVector();
    // The view-space offset turned by the heading.
    const double x = -dx / GetXScale();
    const double z = dy / GetYScale();
    const double heading = start.GetHeading();
    const double dEast = x * std::cos(heading) + z * std::sin(heading);
    const double dNorth = -x * std::sin(heading) + z * std::cos(heading);
    const CGroundPoint moved{tarnwick::TruncateToInt(t.north + dNorth), tarnwick::TruncateToInt(t.east + dEast)};
    const int da = GetTargetAltitude(moved, v, c, 3000) - a;
    const int n = std::max(
        static_cast<int>(std::sqrt(dEast * dEast + dNorth * dNorth + double(da) * da) / ScrollStep(start)) + 1,
        std::abs(da) / ClimbStep(start) + 1);
    for (int i = 1; i <= n; ++i)
        QueueTimedFrame({tarnwick::TruncateToInt(t.north + i * dNorth / n), tarnwick::TruncateToInt(t.east + i * dEast / n)},
                        nullptr, a + i * da / n, c, v, 0);
    PlayAnimation();
}

void C3DQuillonViewPort::ProcessTurn(float angle)
{
    if (!m_scene)
        return;
    const C3DScene& start = *m_scene;
    const CGroundPoint t = start.GetTarget();
    const int a = start.GetTargetAltitude();
    const int c = start.GetClearance();
    // One frame per 0.02 radians, plus one. Example: 0.31 gives 16.
    const int k = static_cast<int>(std::fabs(angle / 0.02f)) + 1;
    const int da = GetTargetAltitude(t, TurnedAboutVertical(start.GetEyeVector(), angle), c, 3000) - a;
    const int n = std::max(k, std::abs(da) / ClimbStep(start));
    Vector3 v = start.GetEyeVector();
    // The vector is turned by angle/n each frame, starting from the last frame's vector rather
    // than from the start.
    for (int i = 1; i <= n; ++i) {
        v = TurnedAboutVertical(v, angle / n);
        QueueTimedFrame(t, nullptr, a + i * da / n, c, v, 0);
    }
    PlayAnimation();
}

void C3DQuillonViewPort::ProcessClimb(int dy)
{
    if (!m_scene)
        return;
    const C3DScene& start = *m_scene;
    const int c = start.GetClearance();
    // Pixels become a clearance change, which is then clamped for the current pitch. Example: c
    // 3000 with a result of 3600 and a ScrollStep of 12 gives 51 frames.
    const int climbed = ClampClearance(static_cast<int>(dy / GetXScale() * 2.0 + c), start.GetPitch());
    const int dc = climbed - c;
    const int n = std::abs(dc) / ScrollStep(start) + 1;
    const CGroundPoint focus = start.GetFocusPoint();
    for (int i = 1; i <= n; ++i)
        QueueTimedFrame(start.GetTarget(), start.HasFocus() ? &focus : nullptr, start.GetTargetAltitude(),
                        c + static_cast<int>(i * dc / n), start.GetEyeVector(), kShortFrame);
    PlayAnimation();
}

void C3DQuillonViewPort::ProcessPitch(int first, int second)
{
    if (!m_scene)
        return;
    const C3DScene& start = *m_scene;
    const float p = start.GetPitch();
    const int width = std::max(m_viewSize.width(), 1);
    // A drag across the whole view width changes the pitch by about π/2. Example: width 800 with
    // first 400 and second 200 lowers the pitch by 0.3927.
    const float pitched = ClampPitch(p - (first - second) * 0.7853981f / width * 2.0f);
    const float dp = pitched - p;
    // A change of at most 5e-5 rad is ignored, for example when the pitch is already at a limit.
    if (std::fabs(dp) <= 5e-5f)
        return;
    const Vector3 v = start.GetEyeVector();
    // The axis (v.z, 0, -v.x) is horizontal and perpendicular to the eye's horizontal part, so the
    // vector tilts within its own vertical plane.
    const Vector3 turned = tarnwick::Vec3RotateAxis(v, Vector3{v.z, 0.0f, -v.x}, -dp);
    const int c = start.GetClearance();
    const int a = start.GetTargetAltitude();
    // Keeps clearance / sin(pitch) unchanged before clamping. Example: c 3000, p 1.0 and pitched
    // 0.6 give about 2015, which lies within 1200 .. 9000.
    const int climbed = ClampClearance(static_cast<int>(std::sin(pitched) * c / std::sin(p)), pitched);
    const int altitude = GetTargetAltitude(start.GetTarget(), turned, climbed, 3000);
    const Vector3 dv = turned - v;
    const int climb = ClimbStep(start);
    // Chooses enough frames that no eye component moves more than 0.005 a frame, and altitude and
    // clearance move no more than a climb step. Counts of 0 and 1 both become 1.
    int n = std::max({static_cast<int>(std::fabs(dv.x) / 0.005f), static_cast<int>(std::fabs(dv.y) / 0.005f),
                      static_cast<int>(std::fabs(dv.z) / 0.005f), std::abs(altitude - a) / climb,
                      std::abs(climbed - c) / climb});
    if (n < 2)
        n = 1;
    // The eye vector moves in a straight line from v to turned, not along an arc.
    for (int i = 1; i <= n; ++i)
        QueueTimedFrame(start.GetTarget(), nullptr, a + static_cast<int>(i * (altitude - a) / n),
                        c + static_cast<int>(i * (climbed - c) / n), v + dv * (float(i) / n), kShortFrame);
    PlayAnimation();
}
