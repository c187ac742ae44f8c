// The 3D viewport's life, its caches of terrain and map segments, altitudes,
// projection to the screen, hit tests and the user features on the terrain.
// Finding a scene's segments and casting rays: 3DQuillonViewPortScene.cpp.
#include "render/3d/3DQuillonViewPort.h"

#include "foundation/DatabaseObjectCollection.h"
#include "foundation/QuillonOptions.h"
#include "foundation/Utilities.h"
#include "geodata/features/FeatureDrapeLock.h"
#include "geodata/features/UserFeature.h"
#include "geodata/series/MapSegment.h"
#include "geodata/series/SourceMap.h"
#include "render/3d/3DScene.h"
#include "render/3d/3DSceneJob.h"
#include "render/3d/3DSegmentData.h"
#include "render/3d/AnimationPump.h"
#include "render/ProjectedPath.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

using tarnwick::Vector3;

C3DQuillonViewPort::C3DQuillonViewPort(CSourceMap* series, bool powerOfTwoTextures, int loaderThreads)
    : CBaseQuillonViewPort(series, nullptr), m_pump(std::make_unique<tarnwick::EventLoopPump>()),
      m_powerOfTwo(powerOfTwoTextures), m_loader(loaderThreads)
{
    // GetTextureSize is virtual but called during construction, so this class's version is used
    // even for a C3DQuillonBitmapViewPort. For example, pixel width 100 with power-of-two textures
    // gives 64, and over ground width 1000 the scale is 0.064.
    m_frameStart = m_pump->Now();
    const CStringX path = GetProgramFolder() + "/" + CAltitudeGrid::FileName;
    m_altitudeGrid.Load(path.c_str());
    if (series && series->iSegmentGroundWidth > 0) {
        const double scale = double(GetTextureSize(series->iSegmentPixelWidth)) / series->iSegmentGroundWidth;
        SetScales(scale, scale);
    }
    // Stamped now, so the first purge can come only kPurgeIntervalMs after construction.
    m_lastPurge = GetTickCount32();
}

C3DQuillonViewPort::~C3DQuillonViewPort()
{
    // Jobs first (their builds queue loads), then the loads, then what they used.
    StopSceneBuilder();
    m_frames.clear();
    m_loader.Stop();
    m_scene.reset();
    m_segments.clear();
    m_mapSegments.clear();
}

void C3DQuillonViewPort::EndScroll()
{
    m_overlaysSuspended = false;
}

void C3DQuillonViewPort::BeginScroll()
{
    m_overlaysSuspended = true;
}

void C3DQuillonViewPort::SetViewRect(QRect rect)
{
    m_clientRect = rect;
    // The base view rect always starts at 0,0 with the client's size. The client's position is
    // kept only in m_clientRect, and ProjectToScreen's offset is reset to 0.
    CBaseQuillonViewPort::SetViewRect(QRect(0, 0, rect.width(), rect.height()));
    m_screenOffset = QPoint(0, 0);
    m_viewSize = rect.size();
}

int C3DQuillonViewPort::GetTextureSize(int n) const
{
    if (!m_powerOfTwo)
        return n;
    // The result is half the power of two reached. For example, n 100 doubles 64 to 128 and gives
    // 64, and any n up to 64 gives 32.
    int size = 64;
    while (size < n && size <= (1 << 29))
        size *= 2;
    return size / 2;
}

int C3DQuillonViewPort::GetMeanAltitude(int north, int east, int radius)
{
    CGeoPoint point;
    if (!point.SetFromGrid(east, north, 0, 0, Series().GetCoordinateSystem()))
        return 0;
    // The radius is multiplied by 100 before the grid lookup; 0 when the grid point cannot be
    // converted.
    return m_altitudeGrid.GetMeanAltitude(point.longitude, point.latitude, radius * 100);
}

int C3DQuillonViewPort::GetGridAltitude(int north, int east) const
{
    if (m_altitudeGrid.IsEmpty())
        return 0;
    CGeoPoint point;
    if (!point.SetFromGrid(east, north, 0, 0, Series().GetCoordinateSystem()))
        return 0;
    // The grid's value is cast through int16_t, keeping the low 16 bits read as signed.
    return static_cast<int16_t>(m_altitudeGrid.GetAltitude(point.longitude, point.latitude));
}

int C3DQuillonViewPort::GetAltitude(int north, int east)
{
    // The terrain cache is searched first without creating an entry, and the reference
    // FindSegmentData took is released before returning. Only when no terrain segment or no map
    // segment is found does the map segment cache answer, and that may create and cache a segment
    // at texture size.
    int altitude = 0;
    if (C3DSegmentData* terrain = FindSegmentData({north, east}, false)) {
        CMapSegment* segment = terrain->GetMapSegment();
        if (segment)
            altitude = segment->GetAltitude({north, east});
        terrain->Release();
        if (segment)
            return static_cast<int16_t>(altitude);
    }
    const CSourceMap& series = Series();
    CMapSegment* segment = GetMapSegment(north, east, GetTextureSize(series.iSegmentPixelWidth),
                                         GetTextureSize(series.iSegmentPixelHeight));
    if (segment) {
        altitude = segment->GetAltitude({north, east});
        segment->Release();
    }
    return static_cast<int16_t>(altitude);
}

QPoint C3DQuillonViewPort::ProjectToScreen(int north, int east) const
{
    if (!m_scene)
        return QPoint(kOffView, kOffView);
    // The altitude lookup may add a map segment to the cache.
    const int altitude = const_cast<C3DQuillonViewPort*>(this)->GetAltitude(north, east);
    const tarnwick::Vector4 p = tarnwick::Vec3Transform(
        Vector3{static_cast<float>(east), static_cast<float>(altitude), static_cast<float>(north)},
        m_scene->GetViewProjection());
    // At or behind the eye the division would mirror the point into the view.
    if (!(p.w > 0.0f))
        return QPoint(kOffView, kOffView);
    // x and y are normalized device coordinates in -1..1. x -1 maps to the view's left and 1 to
    // its right, while y 1 maps to the top; for example, x 0 in a view 0..800 gives 400.
    const double x = p.x / p.w;
    const double y = p.y / p.w;
    const QRect view = GetViewRect();
    const double left = view.x();
    const double right = view.x() + view.width();
    const double top = view.y();
    const double bottom = view.y() + view.height();
    return QPoint(tarnwick::TruncateToInt(((1 - x) * left + (x + 1) * right) / 2 - m_screenOffset.x()),
                  tarnwick::TruncateToInt(((1 - y) * bottom + (y + 1) * top) / 2 - m_screenOffset.y()));
}

void C3DQuillonViewPort::LayOutLabels(C3DScene& scene, CProjectedPath& labels)
{
    std::unique_ptr<CDatabaseObjectCollection> features = scene.GetFeatures();
    ProjectFeatures(features.get());
    const CMapRect bounds = scene.GetBounds();
    labels.SetViewRect(&bounds);
    // Not under the drape lock: finding ready segments waits for loads,
    // which need that lock to drape their features.
    while (C3DSegmentData* terrain = scene.GetNextReadySegment())
        if (CMapSegment* segment = terrain->GetMapSegment())
            labels.AddSegmentLabels(*segment);
    // The loop above drained GetNextReadySegment; ResetDrawn follows it before any later pass over
    // the scene, such as RenderToBitmap's.
    scene.ResetDrawn();
    std::lock_guard featuresLock(tarnwick::FeatureDrapeLock());
    labels.RebuildUserFeatureLabels(*features);
}

uint32_t C3DQuillonViewPort::HitTestFeatureId(int x, int y)
{
    if (!m_scene)
        return 0;
    // A pending eye is built first, so the hit is tested against the latest scene.
    FindPendingSegments();
    // A reload of some segment's features may have freed the feature of the last hit.
    const uint64_t reloads = m_loader.OverlayReloads();
    // A cached hit is reused while the point stays within 2 pixels on both axes and no overlay
    // reload has happened since. For example, a hit at (100,50) serves (102,48) but not (103,50);
    // only nonzero ids are cached.
    if (m_hitId != 0 && reloads == m_hitReloads && std::abs(x - m_hitX) < 3 && std::abs(y - m_hitY) < 3)
        return m_hitId;
    const CGroundPoint ground = ScreenToTerrain(x, y);
    C3DSegmentData* terrain = m_scene->FindSegment(ground);
    uint32_t id = 0;
    if (terrain)
        terrain->WithIdleOverlay([&](CBaseQuillonViewPort& overlay) {
            // Other segments' loads may be draping the same features.
            std::lock_guard featuresLock(tarnwick::FeatureDrapeLock());
            if (CUserFeature* feature = overlay.HitTestFeature(ground.north, ground.east))
                id = feature->GetId();
        });
    if (id != 0) {
        m_hitId = id;
        m_hitX = x;
        m_hitY = y;
        m_hitReloads = reloads;
    }
    return id;
}

void C3DQuillonViewPort::SetShowHidden(bool show)
{
    CBaseQuillonViewPort::SetShowHidden(show);
    if (m_scene)
        m_scene->SetShowHidden(show);
}

void C3DQuillonViewPort::SetScene(std::unique_ptr<C3DScene> scene)
{
    m_scene = std::move(scene);
    // A pending eye belonged to the replaced scene and is dropped.
    m_pendingEye.reset();
    // A hit was found through the old camera: the same pixel may show other ground now.
    m_hitId = 0;
}

void C3DQuillonViewPort::FindPendingSegments()
{
    if (!m_scene || !m_pendingEye)
        return;
    // The pending eye is cleared before the build, so a second call finds nothing to build.
    const PendingEye eye = *std::exchange(m_pendingEye, std::nullopt);
    BuildScene(*m_scene, eye.target, nullptr, eye.targetAltitude, eye.clearance, eye.eyeVector);
}

C3DSceneJob* C3DQuillonViewPort::QueueFrame(CGroundPoint target, const CGroundPoint* focus, int targetAltitude,
                                            int clearance, const Vector3& eyeVector)
{
    // The job owns a fresh scene; the returned pointer stays valid while the job remains in
    // m_frames.
    auto job = std::make_unique<C3DSceneJob>(this, std::make_unique<C3DScene>(GetDocument()), target, focus,
                                             targetAltitude, clearance, eyeVector);
    m_frames.push_back(std::move(job));
    return m_frames.back().get();
}

// A queued frame's scene is still being built on its job's thread: its
// camera is read from the job, which keeps it from the start.
CGroundPoint C3DQuillonViewPort::GetTargetPoint() const
{
    if (!m_frames.empty())
        return m_frames.back()->GetTarget();
    return m_scene ? m_scene->GetTarget() : CGroundPoint{};
}

int C3DQuillonViewPort::GetClearance() const
{
    // The newest queued job answers when there is one; the cast to uint16_t keeps the result in
    // 0..65535.
    if (!m_frames.empty())
        return static_cast<uint16_t>(m_frames.back()->GetClearance());
    return m_scene ? static_cast<uint16_t>(m_scene->GetClearance()) : 0;
}

const Vector3* C3DQuillonViewPort::GetEyeVector() const
{
    // The pointer points into the job or the scene and is valid only while that owner lives.
    if (!m_frames.empty())
        return &m_frames.back()->GetEyeVector();
    return m_scene ? &m_scene->GetEyeVector() : nullptr;
}

C3DSegmentData* C3DQuillonViewPort::FindSegmentData(CGroundPoint point, bool create)
{
    // References are taken under m_segmentLock, which PurgeSegments holds too, and a purge skips
    // referenced segments, so a returned segment stays until the caller releases it.
    std::lock_guard<std::mutex> guard(m_segmentLock);
    const uint32_t now = GetTickCount32();
    for (const auto& terrain : m_segments)
        if (terrain->Holds(point.north, point.east)) {
            terrain->AddRef(now);
            return terrain.get();
        }
    if (!create)
        return nullptr;
    // For a point outside the series (an empty or inverted rectangle), nothing is created and null
    // is returned.
    const CMapRect rect = Series().GetSegmentRect(point);
    if (rect.left >= rect.right || rect.bottom >= rect.top)
        return nullptr;
    m_segments.push_back(std::make_unique<C3DSegmentData>(point, rect, &Series(), &m_loader));
    m_segments.back()->AddRef(now);
    return m_segments.back().get();
}

CMapSegment* C3DQuillonViewPort::GetMapSegment(int north, int east, int tileWidth, int tileHeight)
{
    std::lock_guard<std::mutex> guard(m_mapSegmentLock);
    const uint32_t now = GetTickCount32();
    // The search runs newest first with half-open bounds: left and top inclusive, right and bottom
    // exclusive. For example, a segment spanning east 0..1000 holds east 0 but not 1000.
    for (auto it = m_mapSegments.rbegin(); it != m_mapSegments.rend(); ++it) {
        CMapSegment& segment = **it;
        if (segment.GetLeft() <= east && east < segment.GetRight() && segment.GetBottom() < north &&
            north <= segment.GetTop()) {
            segment.SetLastUse(now);
            segment.AddRef();
            return &segment;
        }
    }
    // On a miss, the segment is created with the printing flag and detail level in effect now; a
    // null from the series caches nothing.
    std::unique_ptr<CMapSegment> segment =
        Series().CreateSegment(north, east, tileWidth, tileHeight, IsPrinting(), false, false, GetDetailLevel());
    if (!segment)
        return nullptr;
    segment->SetLastUse(now);
    segment->AddRef();
    m_mapSegments.push_back(std::move(segment));
    return m_mapSegments.back().get();
}

void C3DQuillonViewPort::PurgeSegments()
{
    PurgeSegments(GetTickCount32());
}

void C3DQuillonViewPort::PurgeSegments(uint32_t now)
{
    // Unsigned subtraction survives the tick counter wrapping; for example, last purge 0xFFFFFF00
    // and now 0x100 are 512 ms apart.
    if (now - m_lastPurge <= kPurgeIntervalMs)
        return;
    bool deleted = false;
    {
        std::lock_guard<std::mutex> guard(m_segmentLock);
        // A terrain segment goes only when nothing references it, no load is busy on it, and it
        // has gone unused for over kSegmentLifeMs.
        const auto old = std::remove_if(m_segments.begin(), m_segments.end(), [&](const auto& terrain) {
            return terrain->GetReferences() <= 0 && !terrain->IsBusy() && now - terrain->GetLastUse() > kSegmentLifeMs;
        });
        deleted = old != m_segments.end();
        m_segments.erase(old, m_segments.end());
    }
    // Map segments are swept only after some terrain segment went, under their own lock and never
    // with m_segmentLock held.
    if (deleted) {
        std::lock_guard<std::mutex> guard(m_mapSegmentLock);
        // Partitioned, not removed: the segments that go are read once more
        // for their serials (remove_if leaves moved-from, empty pointers there).
        const auto old = std::stable_partition(m_mapSegments.begin(), m_mapSegments.end(), [&](const auto& segment) {
            // The predicate keeps segments in use or used recently; stable_partition keeps the
            // survivors in order for GetMapSegment's newest-first search.
            return !(segment->GetUseCount() <= 0 && now - segment->GetLastUse() > kSegmentLifeMs);
        });
        for (auto it = old; it != m_mapSegments.end(); ++it)
            m_purgedSerials.push_back((*it)->GetSerial());
        m_mapSegments.erase(old, m_mapSegments.end());
    }
    // Stamped even when nothing went, so the next sweep waits a full interval.
    m_lastPurge = now;
}

int C3DQuillonViewPort::GetSegmentCount() const
{
    std::lock_guard<std::mutex> guard(m_segmentLock);
    return static_cast<int>(m_segments.size());
}

int C3DQuillonViewPort::GetMapSegmentCount() const
{
    std::lock_guard<std::mutex> guard(m_mapSegmentLock);
    return static_cast<int>(m_mapSegments.size());
}

void C3DQuillonViewPort::MarkAllForRedraw()
{
    std::lock_guard<std::mutex> guard(m_segmentLock);
    for (const auto& terrain : m_segments)
        terrain->MarkForRedraw();
}

void C3DQuillonViewPort::RefreshFeature(CUserFeature* feature)
{
    if (!feature)
        return;
    CMapRect bounds;
    feature->GetBoundingRect(bounds, *this, nullptr);
    // Matching segments are gathered under the lock and refreshed after it is released.
    std::vector<C3DSegmentData*> touched;
    {
        std::lock_guard<std::mutex> guard(m_segmentLock);
        for (const auto& terrain : m_segments)
            if (terrain->GetRect().Meets(bounds))
                touched.push_back(terrain.get());
    }
    // Segments are deleted only by purges, on this thread.
    for (C3DSegmentData* terrain : touched)
        terrain->RefreshFeatures();
}

void C3DQuillonViewPort::RefreshFeatures(CDatabaseObjectCollection* features)
{
    if (!m_scene || !features)
        return;
    // Only objects that are user features count, and each one's bounds go to the scene rather than
    // to m_segments.
    for (int i = 0; i < features->GetCount(); ++i)
        if (auto* feature = dynamic_cast<CUserFeature*>(features->GetAt(i))) {
            CMapRect bounds;
            feature->GetBoundingRect(bounds, *this, nullptr);
            m_scene->RefreshFeatureArea(bounds);
        }
}

void C3DQuillonViewPort::RefreshAllSegments()
{
    if (m_scene)
        m_scene->RefreshAll();
}

void C3DQuillonViewPort::ApplyDetailLevel()
{
    if (m_scene)
        m_scene->SetDetailLevel(GetDetailLevel());
}

void C3DQuillonViewPort::SetShowUserFeatures(bool show)
{
    // Stored even without a scene.
    m_showUserFeatures = show ? 1 : 0;
    if (m_scene)
        m_scene->SetShowUserFeatures(show);
}
