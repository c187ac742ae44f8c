// The 3D view's flights: pointing the camera at a ground point, flying to a
// point or along a path, and storing and restoring the camera.
#include "render/3d/3DQuillonViewPort.h"

#include "foundation/ParameterStreamer.h"
#include "foundation/QuillonOptions.h"
#include "foundation/Utilities.h"
#include "geodata/geometry/GeoPath.h"
#include "render/3d/3DScene.h"

#include <algorithm>
#include <cmath>

using tarnwick::Vector3;

namespace {

// The camera of a new 3D view.
const Vector3 kDefaultEye{0.0f, 400.0f, -1000.0f};
// The clearance that CheckStoredEye puts with kDefaultEye when a stored or given camera is
// rejected; the two are always replaced together.
constexpr int kDefaultClearance = 3000;
// Degrees as the flights have always turned them into radians.
constexpr double kFlightPi = 3.1415937;
// The option for zero, else the value within the range that a feature's
// dialog and the options hold it to.
int FlightValue(int value, int option, CQuillonOptions::Range range)
{
    // Zero picks the option as it is, so the option itself is never clamped here; any other value,
    // negative ones included, is held to the range.
    return value == 0 ? option : range.Clamp(value);
}

// Horizontal distance only; altitudes play no part.
double GroundDistance(CGroundPoint a, CGroundPoint b)
{
    return std::hypot(double(a.north - b.north), double(a.east - b.east));
}

} // namespace

// Builds a scene on the calling thread and hands it back, or null when BuildScene reports failure,
// in which case the callers leave the current scene as it is.
std::unique_ptr<C3DScene> C3DQuillonViewPort::BuildSceneNow(CGroundPoint target, const CGroundPoint* focus,
                                                           int targetAltitude, int clearance,
                                                           const Vector3& eyeVector)
{
    auto scene = std::make_unique<C3DScene>(GetDocument());
    if (!BuildScene(*scene, target, focus, targetAltitude, clearance, eyeVector))
        return nullptr;
    return scene;
}

// Each further round takes the terrain altitude at the target the previous round moved to and
// moves the target again from the original point.
CGroundPoint C3DQuillonViewPort::AimAt(CGroundPoint point, int ground, const Vector3& v, int clearance, int rounds,
                                      int& altitude)
{
    // Each round rests the target on the terrain between it and the eye,
    // then slides it along the line of sight through the point.
    CGroundPoint target = point;
    for (int i = 0; i < rounds; ++i) {
        altitude = GetTargetAltitude(target, v, clearance, 3000);
        // k is how far to go along v from the point to reach the altitude: altitude 300, ground
        // 100 and v.y 0.5 give k 400, moving the target 400·v.z north and 400·v.x east. The
        // returned altitude belongs to the target at the round's start, not the moved one; v.y
        // must not be zero.
        const double k = (altitude - ground) / double(v.y);
        target = {tarnwick::TruncateToInt(point.north + v.z * k), tarnwick::TruncateToInt(point.east + v.x * k)};
    }
    return target;
}

void C3DQuillonViewPort::LookAtPoint(CGroundPoint point, int clearance, bool showMarker)
{
    if (!m_scene)
        return;
    // Zero keeps the current scene's clearance.
    const int c = clearance != 0 ? clearance : m_scene->GetClearance();
    const Vector3 v = tarnwick::Vec3Normalize(m_scene->GetEyeVector());
    // Also rejects a NaN component, which compares false; an eye at or below the horizontal would
    // give AimAt a zero or negative v.y to divide by.
    if (!(v.y > 0.0f))
        return;
    int altitude = 0;
    // The point's exact terrain altitude and three rounds; FlightScene uses the coarser grid
    // altitude and four.
    const CGroundPoint target = AimAt(point, GetAltitude(point.north, point.east), v, c, 3, altitude);
    std::unique_ptr<C3DScene> scene = BuildSceneNow(target, &point, altitude, c, v);
    if (!scene)
        return;
    if (showMarker)
        scene->SetMarkerPoint(point);
    SetScene(std::move(scene));
    RenderFrame();
}

// Builds the end scene of a flight: the aiming uses clearance, the scene itself sceneClearance.
// Two scenes are built; the first only serves TargetFromPoint to place the target, and only the
// second is returned, marked at the point.
std::unique_ptr<C3DScene> C3DQuillonViewPort::FlightScene(CGroundPoint from, CGroundPoint to, float pitch,
                                                          int clearance, int sceneClearance)
{
    // The camera looks at the point from the start's side, pitch above the
    // horizontal; points less than a metre apart keep the current heading.
    Vector3 h{static_cast<float>(from.east - to.east), 0.0f, static_cast<float>(from.north - to.north)};
    // h points from the destination back to the start, so the camera ends up on the start's side.
    if (std::hypot(h.x, h.z) < 1.0f) {
        const Vector3 current = m_scene ? m_scene->GetEyeVector() : kDefaultEye;
        h = {current.x, 0.0f, current.z};
        // A current eye looking straight down has no heading either.
        if (std::hypot(h.x, h.z) < 1e-6f)
            h = {kDefaultEye.x, 0.0f, kDefaultEye.z};
    }
    // Rotating the heading by pitch about the horizontal axis at right angles to it tilts it out
    // of the ground plane while keeping its direction over the ground.
    const Vector3 v = tarnwick::Vec3Normalize(tarnwick::Vec3RotateAxis(h, Vector3{-h.z, 0.0f, h.x}, pitch));
    int altitude = 0;
    CGroundPoint target = AimAt(to, GetGridAltitude(to.north, to.east), v, clearance, 4, altitude);
    // Once the segments under the point are known, the target is put where
    // the line of sight through the point meets the target altitude.
    std::unique_ptr<C3DScene> first = BuildSceneNow(target, &to, altitude, sceneClearance, v);
    if (!first)
        return nullptr;
    target = TargetFromPoint(*first, to);
    first.reset();
    std::unique_ptr<C3DScene> end = BuildSceneNow(target, &to, altitude, sceneClearance, v);
    if (end)
        end->SetMarkerPoint(to);
    return end;
}

// speedFactor scales only the option's speed, used when speed is zero: FlySpeed 100 with factor 5
// gives 500 for FlyToPoint, while FlyAlongPath passes 1. A given speed is clamped and not scaled.
C3DQuillonViewPort::FlightArguments C3DQuillonViewPort::TakeFlightArguments(int pitchDegrees, int clearance,
                                                                            int speed, int speedFactor) const
{
    // Without options from the view, a default-constructed set supplies the values.
    const CQuillonOptions defaults;
    const CQuillonOptions& options = GetOptions() ? *GetOptions() : defaults;
    FlightArguments given;
    given.radians = FlightValue(pitchDegrees, options.FlyPitchAngle, CQuillonOptions::kFlyPitchAngleRange) *
                    kFlightPi / 180.0;
    given.clearance = FlightValue(clearance, options.FlyClearance, CQuillonOptions::kFlyClearanceRange);
    given.speed = FlightValue(speed, options.FlySpeed * speedFactor, CQuillonOptions::kFlySpeedRange);
    return given;
}

// Angle of the grid-altitude rise from from to to over their horizontal distance, in radians: a
// rise of 100 over 1000 gives about 0.0997; downhill gives a negative angle.
double C3DQuillonViewPort::Slope(CGroundPoint from, CGroundPoint to) const
{
    return std::atan2(GetGridAltitude(to.north, to.east) - GetGridAltitude(from.north, from.east),
                      GroundDistance(from, to));
}

bool C3DQuillonViewPort::FlyToPoint(int north, int east, int pitchDegrees, int clearance, int speed)
{
    if (!m_scene || m_animating)
        return false;
    const FlightArguments given = TakeFlightArguments(pitchDegrees, clearance, speed, 5);
    const int c = given.clearance;
    const int s = given.speed;
    const CGroundPoint point{north, east};
    // The flight starts from the scene's focus point when it has one, else from the terrain point
    // found along its line of sight.
    const CGroundPoint start = m_scene->HasFocus() ? m_scene->GetFocusPoint() : GetLookAtPoint();
    // Half the slope is taken off the pitch: a 30° pitch (0.5236 rad) with a slope of 0.1 gives
    // 0.4736 before ClampPitch.
    const float pitch = ClampPitch(static_cast<float>(given.radians - Slope(start, point) * 0.5));
    std::unique_ptr<C3DScene> end = FlightScene(start, point, pitch, c, c);
    if (!end)
        return false;
    // True only when PlayAnimation reports the animation was stopped; false when it ran to its end
    // or could not start.
    return AnimateTo(nullptr, 0, 0, std::move(end), s);
}

bool C3DQuillonViewPort::FlyAlongPath(const CGeoPath& path, int from, int to, int pitchDegrees, int clearance,
                                      int speed)
{
    // The path's points are read even when the checks below end the call.
    const CGroundPoint a = PathPoint(path, from);
    const CGroundPoint b = PathPoint(path, to);
    if (!m_scene || m_animating)
        return false;
    const FlightArguments given = TakeFlightArguments(pitchDegrees, clearance, speed, 1);
    const int c = given.clearance;
    const int s = given.speed;
    const double radians = given.radians;
    const float pitch = ClampPitch(static_cast<float>(radians - Slope(a, b) * 0.5));
    // Scales the scene's clearance by how the pitch changed: radians 0.5236 (sin 0.5), pitch
    // 0.4736 (sin about 0.456) and c 1000 give about 912.
    const int sceneClearance = static_cast<int>(c * std::sin(pitch) / std::sin(radians));
    std::unique_ptr<C3DScene> end = FlightScene(a, b, pitch, c, sceneClearance);
    if (!end)
        return false;
    // Passing the path makes AnimateTo mark, in each move frame, where the path between from and
    // to is crossed.
    return AnimateTo(&path, from, to, std::move(end), s);
}

// Writes nothing without a scene; the four names are the ones ReadEye expects.
void C3DQuillonViewPort::SaveEye(CByteStream& stream) const
{
    if (!m_scene)
        return;
    const Vector3& v = m_scene->GetEyeVector();
    CParameterStreamer block(stream, CParameterStreamer::modeWrite);
    block.PutDouble("EyeX", v.x);
    block.PutDouble("EyeY", v.y);
    block.PutDouble("EyeZ", v.z);
    block.PutUInt("Clearance", static_cast<uint32_t>(m_scene->GetClearance()));
}

// Any std::exception from the streamer gives false, possibly with eyeVector already set, so the
// callers reset it before checking.
bool C3DQuillonViewPort::ReadEye(CByteStream& stream, Vector3& eyeVector, int& clearance)
{
    try {
        const CParameterStreamer block(stream, CParameterStreamer::modeRead);
        eyeVector = {static_cast<float>(block.GetDouble("EyeX")), static_cast<float>(block.GetDouble("EyeY")),
                     static_cast<float>(block.GetDouble("EyeZ"))};
        // A stored value above INT32_MAX turns negative, which CheckStoredEye then rejects as
        // below 1.
        clearance = static_cast<int32_t>(block.GetUInt("Clearance"));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Replaces both values with the defaults when the vector is not finite, points at or below the
// horizontal, points straight down with no horizontal part, or the clearance is below 1. An
// accepted vector is left unnormalised.
void C3DQuillonViewPort::CheckStoredEye(Vector3& eyeVector, int& clearance)
{
    const Vector3& v = eyeVector;
    const bool finite = std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    const Vector3 n = finite ? tarnwick::Vec3Normalize(v) : Vector3{};
    if (!finite || !(n.y > 0.0f) || std::hypot(n.x, n.z) < 1e-6f || clearance < 1) {
        eyeVector = kDefaultEye;
        clearance = kDefaultClearance;
    }
}

// Values read from a present stream replace the given ones; a damaged stream falls back to the
// defaults. Only the camera is set, no segments are gathered, and the same values are kept in
// m_pendingEye.
void C3DQuillonViewPort::SetEye(CGroundPoint point, int clearance, const Vector3& eyeVector, CByteStream* stream)
{
    Vector3 v = eyeVector;
    int c = clearance;
    if (stream && !ReadEye(*stream, v, c))
        v = {}; // damaged: the default below
    CheckStoredEye(v, c);
    const int altitude = GetTargetAltitude(point, v, c, 3000);
    auto scene = std::make_unique<C3DScene>(GetDocument());
    SetSceneCamera(*scene, point, nullptr, altitude, c, v);
    SetScene(std::move(scene));
    m_pendingEye = PendingEye{point, altitude, c, v};
}

// Here the point itself becomes the target, with no aiming and no focus. Without a current scene,
// or when not animated, the end scene is shown at once and the result is false.
bool C3DQuillonViewPort::FlyToSavedEye(CGroundPoint point, CByteStream& stream, bool animated)
{
    Vector3 v;
    int c = 0;
    if (!ReadEye(stream, v, c))
        v = {};
    CheckStoredEye(v, c);
    const int altitude = GetTargetAltitude(point, v, c, 3000);
    std::unique_ptr<C3DScene> end = BuildSceneNow(point, nullptr, altitude, c, v);
    if (!end)
        return false;
    if (!m_scene || !animated) {
        SetScene(std::move(end));
        RenderFrame();
        return false;
    }
    // A fixed speed of 5000 rather than one from the options.
    return AnimateTo(nullptr, 0, 0, std::move(end), 5000);
}

CGroundPoint C3DQuillonViewPort::GetEyePosition() const
{
    if (!m_scene)
        return {};
    const Vector3 eye = m_scene->GetEye();
    // eye.z is north and eye.x east, as in the ray code; the eye's altitude is dropped.
    return {tarnwick::TruncateToInt(eye.z), tarnwick::TruncateToInt(eye.x)};
}
