/*
 * Holds one camera's matrices and the terrain segments it sees, and hands the segments out one at
 * a time for drawing. SetCamera derives the angles, the view distance and the projection from a
 * target and an eye vector. AddSegment uses that view distance to decide which segments widen the
 * bounds, so the camera is set before segments are added. A drawing pass is PrepareSegments
 * followed by calls to GetNextReadySegment until it returns null, with m_drawn and m_drawnSet
 * recording what the pass has handed out. Segments are held by reference and given back through
 * Release on removal, on release and on destruction.
 */
#include "render/3d/3DScene.h"

#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/UserFeature.h"
#include "render/3d/3DSegmentData.h"
#include "render/3d/TerrainLoader.h"
#include "render/BaseQuillonViewPort.h"

#include <algorithm>
#include <cmath>

using tarnwick::Vector3;

namespace {

// How long GetNextReadySegment waits for a load before it looks again.
constexpr int kReadyWaitMs = 1000;

} // namespace

C3DScene::C3DScene(CObjectManager* document) : m_document(document) {}

C3DScene::~C3DScene()
{
    ReleaseSegments();
}

void C3DScene::SetCamera(CGroundPoint target, int targetAltitude, int clearance, double scaleFactor,
                         const Vector3& eyeVector, float aspect)
{
    m_target = target;
    m_targetAltitude = static_cast<int16_t>(targetAltitude);
    m_clearance = static_cast<int16_t>(clearance);
    m_eyeHeight = clearance * scaleFactor;
    m_eyeVector = tarnwick::Vec3Normalize(eyeVector);
    const Vector3 at{static_cast<float>(target.east), static_cast<float>(targetAltitude),
                     static_cast<float>(target.north)};
    // Scaling by eyeHeight / y puts the eye exactly eyeHeight above the target's altitude.
    // Example: clearance 500 at scale 2 gives 1000, and eye vector (0, 0.6, -0.8) puts the eye at
    // (0, 1000, -1333.3) from the target.
    const Vector3 eye = at + m_eyeVector * static_cast<float>(m_eyeHeight / m_eyeVector.y);
    m_view = tarnwick::MatrixLookAtLH(eye, at, Vector3{0, 1, 0});
    // A singular view matrix falls back to identity instead of failing.
    m_camera = tarnwick::MatrixInverse(m_view).value_or(tarnwick::MatrixIdentity());
    const Vector3 f = m_camera.Row(2);
    // Row 2 is the viewing direction; in the example it is (0, -0.6, 0.8), giving heading atan2(0,
    // 0.8) = 0 (north) and pitch -atan2(-0.6, 0.8) ≈ 0.644 rad, positive when looking down.
    m_heading = std::atan2(f.x, f.z);
    m_pitch = -std::atan2(f.y, std::sqrt(f.x * f.x + f.z * f.z));
    // The slant range from eye to target: 1000 / sin(0.644) = 1666 in the example, so near =
    // min(555, 3000) = 555 and far = 8330.
    m_viewDistance = tarnwick::TruncateToInt(m_eyeHeight / std::sin(m_pitch));
    SetProjection(kFieldOfView, aspect, static_cast<float>(std::min(m_viewDistance / 3, 3000)),
                  static_cast<float>(m_viewDistance) * 5.0f);
}

void C3DScene::SetProjection(float fieldOfView, float aspect, float zNear, float zFar)
{
    m_fieldOfView = fieldOfView;
    m_aspect = aspect;
    m_near = zNear;
    m_far = zFar;
    m_projection = tarnwick::MatrixPerspectiveFovLH(fieldOfView, aspect, zNear, zFar);
    m_inverseProjection = tarnwick::MatrixInverse(m_projection).value_or(tarnwick::MatrixIdentity());
    // Uses the current view matrix, so a call on its own keeps the last camera; view times
    // projection follows the row-vector order.
    m_viewProjection = tarnwick::MatrixMultiply(m_view, m_projection);
    m_inverseViewProjection = tarnwick::MatrixInverse(m_viewProjection).value_or(tarnwick::MatrixIdentity());
}

void C3DScene::SetFocusPoint(CGroundPoint point)
{
    m_focusPoint = point;
    m_hasFocus = true;
}

void C3DScene::AddSegment(C3DSegmentData* segment)
{
    m_segments.push_back(segment);
    const CMapRect& rect = segment->GetRect();
    const CGroundPoint centre = rect.GetCenter();
    // Squared distances are compared in the wide type so that large coordinates don't overflow.
    // With a view distance of 1666 the reach is 4998 m, and a segment centred farther away is
    // still listed but leaves the bounds alone.
    const int64_t reach = 3 * static_cast<int64_t>(m_viewDistance);
    if (tarnwick::SquaredDistanceWide(centre.north, centre.east, m_target.north, m_target.east) >
        static_cast<tarnwick::WideInt>(reach) * reach)
        return;
    // The first segment within reach sets the bounds; later ones only widen them.
    if (m_hasBounds) {
        m_bounds.Widen(rect);
    } else {
        m_bounds = rect;
        m_hasBounds = true;
    }
}

C3DSegmentData* C3DScene::FindSegment(CGroundPoint point) const
{
    for (auto it = m_segments.rbegin(); it != m_segments.rend(); ++it)
        if ((*it)->Holds(point.north, point.east))
            return *it;
    return nullptr;
}

void C3DScene::PrepareSegments(bool forScreen)
{
    // Clearing first starts a fresh pass, so every segment can be handed out again.
    ResetDrawn();
    for (auto it = m_segments.rbegin(); it != m_segments.rend(); ++it)
        (*it)->StartLoad(forScreen);
}

C3DSegmentData* C3DScene::GetNextReadySegment()
{
    while (m_drawn.size() < m_segments.size()) {
        // Read before scanning, so the wait is tied to the loads that had ended when this scan
        // began.
        const uint64_t seen = m_loader ? m_loader->LoadsEnded() : 0;
        for (auto it = m_segments.rbegin(); it != m_segments.rend(); ++it) {
            C3DSegmentData* segment = *it;
            // The set keeps the handed-out check cheap for each segment.
            if (m_drawnSet.count(segment) != 0)
                continue;
            if (segment->IsReadyToDraw()) {
                m_drawn.push_back(segment);
                m_drawnSet.insert(segment);
                return segment;
            }
        }
        // Without a loader, a pass ends at the first scan that finds nothing ready, even with
        // segments left undrawn; with one, the loop rescans after each wait and ends only when a
        // segment is ready or all were handed out.
        if (!m_loader)
            return nullptr; // nothing would ever load them
        m_loader->WaitForLoadEnd(seen, kReadyWaitMs);
    }
    return nullptr;
}

void C3DScene::ResetDrawn()
{
    m_drawn.clear();
    m_drawnSet.clear();
}

void C3DScene::ReleaseSegments()
{
    for (C3DSegmentData* segment : m_segments)
        segment->Release();
    m_segments.clear();
    // Clears the pass records too, so they hold no pointers to released segments.
    ResetDrawn();
}

std::unique_ptr<CDatabaseObjectCollection> C3DScene::GetFeatures() const
{
    auto features = std::make_unique<CDatabaseObjectCollection>(&CUserFeature::ClassInfo, m_document);
    for (C3DSegmentData* segment : m_segments) {
        const CBaseQuillonViewPort* overlay = segment->GetOverlayViewport();
        // Segments without an overlay or without visible features add nothing; an empty scene
        // gives an empty collection.
        if (overlay && overlay->GetVisibleFeatures())
            features->AddIdsFrom(*overlay->GetVisibleFeatures());
    }
    return features;
}

void C3DScene::SetShowHidden(bool show)
{
    for (auto it = m_segments.rbegin(); it != m_segments.rend(); ++it)
        (*it)->SetShowHidden(show);
}

void C3DScene::SetShowUserFeatures(bool show)
{
    for (auto it = m_segments.rbegin(); it != m_segments.rend(); ++it)
        (*it)->SetShowUserFeatures(show);
}

void C3DScene::SetDetailLevel(int level)
{
    for (auto it = m_segments.rbegin(); it != m_segments.rend(); ++it)
        (*it)->SetDetailLevel(level);
}

void C3DScene::RefreshFeatureArea(const CMapRect& area)
{
    for (auto it = m_segments.rbegin(); it != m_segments.rend(); ++it)
        if ((*it)->GetRect().Meets(area))
            (*it)->RefreshFeatures();
}

void C3DScene::RefreshAll()
{
    for (auto it = m_segments.rbegin(); it != m_segments.rend(); ++it)
        if ((*it)->GetOverlayViewport())
            (*it)->RefreshFeatures();
}

int C3DScene::FindSegmentIndex(const CMapRect& rect) const
{
    for (size_t i = 0; i < m_segments.size(); ++i) {
        const CMapRect& other = m_segments[i]->GetRect();
        // Matches on the top-left corner only and takes the first match in list order, unlike the
        // last-first lookups elsewhere.
        if (other.left == rect.left && other.top == rect.top)
            return static_cast<int>(i);
    }
    return -1;
}

bool C3DScene::IsNothingLoading() const
{
    // True for an empty segment list.
    return std::none_of(m_segments.begin(), m_segments.end(),
                        [](const C3DSegmentData* segment) { return segment->IsBusy(); });
}

void C3DScene::RemoveSegment(int index)
{
    if (index < 0 || index >= static_cast<int>(m_segments.size()))
        return;
    C3DSegmentData* segment = m_segments[static_cast<size_t>(index)];
    segment->Release();
    m_segments.erase(m_segments.begin() + index);
    // Also removed from the pass records, so a pass in progress holds no released pointer.
    m_drawn.erase(std::remove(m_drawn.begin(), m_drawn.end(), segment), m_drawn.end());
    m_drawnSet.erase(segment);
}
