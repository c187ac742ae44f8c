// Finding the terrain segments a camera sees: rays from the view's edges and
// rows through its interior sample the ground under the view, coarsely
// through the national altitude grid; and the rays themselves, the look-at
// point and the ground size of a pixel.
#include "render/3d/3DQuillonViewPort.h"

#include "foundation/QuillonOptions.h"
#include "foundation/ParallelFor.h"
#include "geodata/series/MapSegment.h"
#include "geodata/series/SourceMap.h"
#include "render/3d/3DScene.h"
#include "render/3d/3DSegmentData.h"

#include <algorithm>
#include <cmath>
#include <vector>

using tarnwick::Vector3;

namespace {

// Ray steps through the altitude grid and through the segments' grids.
constexpr double kGridRayStep = 250.0;
// Grid rays take the longer step, rays over the exact terrain this one; both are measured along
// the normalised ray direction.
constexpr double kTerrainRayStep = 30.0;
// A scene's rays are cast on up to this many threads, each given at least
// the second number of rays.
constexpr int kRayThreads = 4;
constexpr int kRaysPerThread = 16;

// Ray positions in doubles: x is east, y altitude and z north.
struct Point3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

Point3 ToPoint(const Vector3& v)
{
    return {v.x, v.y, v.z};
}

double GroundDistance(double north1, double east1, double north2, double east2)
{
    return std::hypot(north1 - north2, east1 - east2);
}

// A sample step in pixels: a fifth of a segment's height across the ground a
// pixel covers, a third of it, kept within 1 .. size. Above the horizon a
// pixel covers no finite ground and the step is 1.
int SampleStep(double segmentFifth, double metresPerPixel, int size)
{
    // A segmentFifth of 400 at 10 metres per pixel gives 13.3, so 13 pixels. NaN, infinities and
    // values under 1 give 1, so the sampling loops always advance.
    double step = segmentFifth / metresPerPixel / 3.0;
    if (!(step >= 1.0) || !std::isfinite(step))
        step = 1.0;
    return static_cast<int>(std::min(step, static_cast<double>(std::max(size, 1))));
}

bool Cancelled(const std::atomic<bool>* cancel)
{
    // A null flag means the work cannot be cancelled.
    return cancel && cancel->load(std::memory_order_relaxed);
}

} // namespace

// Sets only camera, aspect, loader and optional focus, no segments. A zero height gives an aspect
// of 1 rather than a division by zero.
void C3DQuillonViewPort::SetSceneCamera(C3DScene& scene, CGroundPoint target, const CGroundPoint* focus,
                                        int targetAltitude, int clearance, const Vector3& eyeVector)
{
    const int width = m_viewSize.width();
    const int height = m_viewSize.height();
    scene.SetLoader(&m_loader);
    scene.SetCamera(target, targetAltitude, clearance, Series().fScale / 50000.0, eyeVector,
                    height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f);
    if (focus)
        scene.SetFocusPoint(*focus);
}

// Camera first, then the sample points, the rays cast in parallel, and the segments added on this
// thread in point order; interior rows follow, then the viewport's switches and PrepareSegments.
// Returns false only when cancel is raised between steps; a view with no pixels keeps just the
// camera and returns true.
bool C3DQuillonViewPort::BuildScene(C3DScene& scene, CGroundPoint target, const CGroundPoint* focus,
                                    int targetAltitude, int clearance, const Vector3& eyeVector,
                                    const std::atomic<bool>* cancel)
{
    const CSourceMap& series = Series();
    const int tw = GetTextureSize(series.iSegmentPixelWidth);
    const int th = GetTextureSize(series.iSegmentPixelHeight);
    const int width = m_viewSize.width();
    const int height = m_viewSize.height();
    SetSceneCamera(scene, target, focus, targetAltitude, clearance, eyeVector);
    if (width < 1 || height < 1)
        return true;

    // Ground per pixel along the bottom (-1) and top (+1) of the view, used to space the samples.
    const double mb = MetresPerPixel(-1.0f, scene);
    const double mt = MetresPerPixel(1.0f, scene);
    const double f = series.iSegmentGroundHeight / 5;
    // Where the view is sampled: the left and right edges bottom up, the top
    // row, the bottom row and the corners (for the interior). The rays are
    // cast first, on a few threads; the segments they meet are added in
    // this order after.
    std::vector<QPoint> points;
    // The step uses metres per pixel interpolated by row between bottom and top: with height 600,
    // row 600 uses mb and row 0 uses mt. Row 0 is sampled only if the steps land on it exactly;
    // the corners cover it.
    for (int y = height; y >= 0;) {
        points.emplace_back(0, y);
        points.emplace_back(width, y);
        y -= SampleStep(f, ((height - y) * mt + y * mb) / height, height);
    }
    // Before this index come left/right pairs, so even indices are on the left edge.
    const size_t topRow = points.size();
    for (int x = width, step = SampleStep(f, mt, width); x >= 0; x -= step)
        points.emplace_back(x, 0);
    const size_t bottomRow = points.size();
    for (int x = width, step = SampleStep(f, mb, width); x >= 0; x -= step)
        points.emplace_back(x, height);
    const size_t corners = points.size();
    // The order tl, tr, br, bl is what AddInteriorSegments reads as corners[0..3].
    for (const QPoint corner : {QPoint(0, 0), QPoint(width, 0), QPoint(width, height), QPoint(0, height)})
        points.push_back(corner);
    // rays[i] answers points[i].
    const std::vector<RayHit> rays = CastGridRays(points, scene, cancel);

    for (size_t i = 0; i < topRow; ++i) {
        // Checked once per left/right pair.
        if (i % 2 == 0 && Cancelled(cancel))
            return false;
        if (rays[i].hit)
            AddSegmentsNear(rays[i].north, rays[i].east, scene, tw, th);
    }
    // The top row keeps the farthest point.
    const RayHit* farPoint = nullptr;
    // Unlike the edges, the top row adds segments for every sampled ray, hit or not: a ray missing
    // the ground ends on its last point above it.
    for (size_t i = topRow; i < bottomRow; ++i) {
        if (Cancelled(cancel))
            return false;
        const RayHit& ray = rays[i];
        if (!ray.sampled)
            continue;
        AddSegmentsNear(ray.north, ray.east, scene, tw, th);
        // farPoint points into rays, which is not changed again, so it stays valid.
        if (!farPoint || ray.length > farPoint->length)
            farPoint = &ray;
    }
    for (size_t i = bottomRow; i < corners; ++i) {
        if (Cancelled(cancel))
            return false;
        if (rays[i].hit)
            AddSegmentsNear(rays[i].north, rays[i].east, scene, tw, th);
    }
    // The corner rays are the last four.
    if (!AddInteriorSegments(scene, &rays[corners], farPoint, tw, th, cancel))
        return false;
    // The whole scene gets the switches only once all segments are in; new segments took them
    // earlier in AddSegmentsNear.
    scene.SetShowHidden(GetShowHidden());
    scene.SetShowUserFeatures(ShowsUserFeatures());
    scene.PrepareSegments(LoadsForScreen());
    return true;
}

std::vector<C3DQuillonViewPort::RayHit> C3DQuillonViewPort::CastGridRays(const std::vector<QPoint>& points,
                                                                          const C3DScene& scene,
                                                                          const std::atomic<bool>* cancel)
{
    // The recorder is called on this thread for every point, before any ray is cast.
    if (m_rayRecorder)
        for (const QPoint& point : points)
            m_rayRecorder(point.x(), point.y(), true);
    std::vector<RayHit> rays(points.size());
    const int count = static_cast<int>(points.size());
    // Threads only for enough rays to be worth starting them.
    const int jobs = std::clamp(count / kRaysPerThread, 1, kRayThreads);
    // Each call writes only its own element. 100 rays give 6 jobs, held to 4; 20 rays give 1. Rays
    // skipped after a cancel stay default-constructed.
    tarnwick::ParallelFor(count, jobs, [&](int i) {
        if (!Cancelled(cancel))
            rays[i] = TraceRay(points[i].x(), points[i].y(), scene, true);
    });
    return rays;
}

// Rows run from the bottom edge towards the top: row r lies at v = r·f/depth along the bl→tl and
// br→tr edges and is sampled across at spacing no wider than f.
bool C3DQuillonViewPort::AddInteriorSegments(C3DScene& scene, const RayHit corners[4], const RayHit* farPoint,
                                             int tileWidth, int tileHeight, const std::atomic<bool>* cancel)
{
    const double f = Series().iSegmentGroundHeight / 5;
    // A corner above the horizon gives the last point its ray sampled; a ray
    // not sampled at all (no depth between near and far) leaves no depth to
    // walk the rows over.
    const RayHit& tl = corners[0];
    const RayHit& tr = corners[1];
    const RayHit& br = corners[2];
    const RayHit& bl = corners[3];
    // !(f > 0) also rejects NaN.
    if (!tl.sampled || !tr.sampled || !br.sampled || !bl.sampled || !(f > 0))
        return true;
    // depth is the left edge's ground length, capped at the far distance.
    const double depth = std::min(GroundDistance(bl.north, bl.east, tl.north, tl.east), double(scene.GetFar()));
    if (!(depth > 0))
        return true;
    const RayHit& far = farPoint ? *farPoint : tl;
    // Rows cover the distance to the farthest top-row point, rounded: 3100 with f 400 gives 8.
    // When that point lies beyond tl or depth was capped, v passes 1 and rows go on along the edge
    // lines past the top corners.
    const int rows = static_cast<int>(GroundDistance(bl.north, bl.east, far.north, far.east) / f + 0.5);
    for (int r = 0; r < rows; ++r) {
        if (Cancelled(cancel))
            return false;
        // With f 400 and depth 3000, row 3 gives v 0.4.
        const double v = r * f / depth;
        const double leftNorth = bl.north + (tl.north - bl.north) * v;
        const double leftEast = bl.east + (tl.east - bl.east) * v;
        const double rightNorth = br.north + (tr.north - br.north) * v;
        const double rightEast = br.east + (tr.east - br.east) * v;
        const double length = GroundDistance(leftNorth, leftEast, rightNorth, rightEast);
        // Keeps each gap at most f: length 1000 with f 400 gives 3 gaps, sampled at 0, 333, 667
        // and 1000.
        const int gaps = static_cast<int>(length / f) + 1;
        for (int k = 0; k <= gaps; ++k) {
            const double along = static_cast<double>(k) / gaps;
            AddSegmentsNear(leftNorth + (rightNorth - leftNorth) * along, leftEast + (rightEast - leftEast) * along,
                            scene, tileWidth, tileHeight);
        }
    }
    return true;
}

// Looks at nine points, the given one and offsets of an eighth of tileWidth each way, collects
// their distinct non-empty segment rectangles, and adds to the scene each one it does not hold
// yet.
void C3DQuillonViewPort::AddSegmentsNear(double north, double east, C3DScene& scene, int tileWidth, int tileHeight)
{
    const CSourceMap& series = Series();
    const int d = tileWidth / 8;
    std::vector<CMapRect> rects;
    for (int dn : {0, -d, d})
        for (int de : {0, -d, d}) {
            const CMapRect rect = series.GetSegmentRect(
                {tarnwick::TruncateToInt(north + dn), tarnwick::TruncateToInt(east + de)});
            // Empty rectangles are skipped; north grows upwards, so bottom must lie below top.
            if (rect.left < rect.right && rect.bottom < rect.top &&
                std::find(rects.begin(), rects.end(), rect) == rects.end())
                rects.push_back(rect);
        }
    for (const CMapRect& rect : rects) {
        const CGroundPoint centre = rect.GetCenter();
        if (scene.FindSegment(centre))
            continue;
        C3DSegmentData* terrain = FindSegmentData(centre, true);
        if (!terrain)
            continue;
        scene.AddSegment(terrain);
        // Data that already has a map segment is only added; its switches are not touched here.
        if (terrain->GetMapSegment())
            continue;
        // The new segment takes the viewport's switches before its features
        // load; the rest of the scene gets them once it is complete.
        terrain->SetShowHidden(GetShowHidden());
        terrain->SetShowUserFeatures(ShowsUserFeatures());
        CMapSegment* segment = GetMapSegment(centre.north, centre.east, tileWidth, tileHeight);
        if (segment &&
            !terrain->AttachMapSegment(segment, GetSourceMap(), GetFeatureTable(), GetDocument(), GetOptions()))
            segment->Release(); // another scene's job attached one first
    }
}

// m_showUserFeatures below zero defers to the options; with no options the answer is false.
bool C3DQuillonViewPort::ShowsUserFeatures() const
{
    const int set = m_showUserFeatures.load();
    if (set >= 0)
        return set != 0;
    const CQuillonOptions* options = GetOptions();
    return options && options->ShowUserFeaturesOnScreen;
}

// Casts rays through the left and right ends of NDC row y, meets each with the plane at altitude
// 0, measured from the eye's ground position, and divides their spacing by the view width. A level
// ray gives infinite values, which SampleStep turns into a step of 1.
double C3DQuillonViewPort::MetresPerPixel(float y, const C3DScene& scene) const
{
    const tarnwick::Matrix4& camera = scene.GetCamera();
    const tarnwick::Matrix4& projection = scene.GetProjection();
    // Row 3 of the camera matrix holds the eye's position, as TraceRay also reads it.
    const double eyeY = camera(3, 1);
    double east[2] = {};
    double north[2] = {};
    for (int i = 0; i < 2; ++i) {
        const float x = i == 0 ? -1.0f : 1.0f;
        const Vector3 d = tarnwick::Vec3Normalize(camera.Row(0) * (x / projection(0, 0)) +
                                                  camera.Row(1) * (y / projection(1, 1)) + camera.Row(2));
        east[i] = -eyeY / d.y * d.x;
        north[i] = -eyeY / d.y * d.z;
    }
    const int width = std::max(m_viewSize.width(), 1);
    return GroundDistance(north[0], east[0], north[1], east[1]) / width;
}

// The single-ray path: it reports the ray to m_rayRecorder, then traces it.
C3DQuillonViewPort::RayHit C3DQuillonViewPort::CastRay(int x, int y, const C3DScene& scene, bool gridAltitudes)
{
    if (m_rayRecorder)
        m_rayRecorder(x, y, gridAltitudes);
    return TraceRay(x, y, scene, gridAltitudes);
}

// Marches from near to far in fixed steps. The first sample at or below the ground ends the ray
// with an interpolated hit; with no hit the result holds the last sample above ground, the length
// stays at far and hit stays false.
C3DQuillonViewPort::RayHit C3DQuillonViewPort::TraceRay(int x, int y, const C3DScene& scene, bool gridAltitudes)
{
    RayHit result;
    const double zNear = scene.GetNear();
    const double zFar = scene.GetFar();
    result.length = zFar;
    const int width = std::max(m_viewSize.width(), 1);
    const int height = std::max(m_viewSize.height(), 1);
    // A degenerate depth range returns before sampling, so sampled stays false.
    if (!(zNear < zFar))
        return result;
    const tarnwick::Matrix4& camera = scene.GetCamera();
    const tarnwick::Matrix4& projection = scene.GetProjection();
    // Screen to NDC with y flipped: with height 600 and no offset, y 0 gives +1 and y 600 gives
    // -1; dividing by the projection's scale gives the ray's slope.
    const double ny = -((y + m_screenOffset.y()) * 2.0 / height - 1.0) / projection(1, 1);
    const double nx = ((x + m_screenOffset.x()) * 2.0 / width - 1.0) / projection(0, 0);
    const Point3 d = ToPoint(tarnwick::Vec3Normalize(camera.Row(0) * static_cast<float>(nx) +
                                                     camera.Row(1) * static_cast<float>(ny) + camera.Row(2)));
    const Point3 origin = ToPoint(camera.Row(3));
    const double step = gridAltitudes ? kGridRayStep : kTerrainRayStep;
    const auto groundAt = [&](const Point3& p) -> double {
        const int north = tarnwick::TruncateToInt(p.z);
        const int east = tarnwick::TruncateToInt(p.x);
        return gridAltitudes ? GetGridAltitude(north, east) : GetAltitude(north, east);
    };
    // Above the grid's highest altitude a point is above the ground wherever
    // it is: the ground there is read only should the next point hit.
    const double ceiling = gridAltitudes ? m_altitudeGrid.GetHighestAltitude() : HUGE_VAL;
    Point3 above;
    double heightAbove = 0.0;
    bool sampledAbove = false;
    bool heightAboveKnown = false;
    for (double t = zNear; t < zFar; t += step) {
        const Point3 p{origin.x + d.x * t, origin.y + d.y * t, origin.z + d.z * t};
        result.sampled = true;
        if (p.y > ceiling) {
            above = p;
            sampledAbove = true;
            heightAboveKnown = false;
            continue;
        }
        const double ground = groundAt(p);
        if (p.y <= ground) {
            const double below = ground - p.y;
            Point3 hit = p;
            if (sampledAbove && !heightAboveKnown)
                heightAbove = above.y - groundAt(above);
            // Between the last point above the ground and this one below it,
            // each weighted by the other's height difference.
            if (sampledAbove && heightAbove + below > 0) {
                const double w = heightAbove + below;
                hit = {(above.x * below + p.x * heightAbove) / w, (above.y * below + p.y * heightAbove) / w,
                       (above.z * below + p.z * heightAbove) / w};
            }
            result.north = hit.z;
            result.east = hit.x;
            result.length = t;
            result.hit = true;
            return result;
        }
        above = p;
        heightAbove = p.y - ground;
        sampledAbove = true;
        heightAboveKnown = true;
    }
    result.north = above.z;
    result.east = above.x;
    return result;
}

// Exact altitudes; a ray that misses gives its last point above ground, which looks the same here
// as a hit.
CGroundPoint C3DQuillonViewPort::ScreenToTerrain(int x, int y)
{
    if (!m_scene)
        return {};
    const RayHit ray = CastRay(x, y, *m_scene, false);
    return {tarnwick::TruncateToInt(ray.north), tarnwick::TruncateToInt(ray.east)};
}

// Walks the line of sight through the target in steps of 10 both ways, up to 9990, and returns the
// first point whose ray height is within 20 of the terrain; with none, the last one tried, 9990
// along v.
CGroundPoint C3DQuillonViewPort::GetLookAtPoint()
{
    if (!m_scene)
        return {};
    const CGroundPoint target = m_scene->GetTarget();
    const double altitude = m_scene->GetTargetAltitude();
    const Vector3 v = tarnwick::Vec3Normalize(m_scene->GetEyeVector());
    CGroundPoint last = target;
    for (int d = 0; d < 10000; d += 10) {
        for (int sign : {-1, 1}) {
            const CGroundPoint point{tarnwick::TruncateToInt(target.north + sign * d * double(v.z)),
                                     tarnwick::TruncateToInt(target.east + sign * d * double(v.x))};
            const double rayHeight = altitude + sign * double(v.y) * d;
            if (std::fabs(rayHeight - GetAltitude(point.north, point.east)) < 20.0)
                return point;
            last = point;
        }
    }
    return last;
}

CGroundPoint C3DQuillonViewPort::GetGroundAtViewCentre()
{
    if (!m_scene)
        return {};
    // Exact altitudes at the view centre; a miss falls back to GetLookAtPoint.
    const RayHit ray = CastRay(m_viewSize.width() / 2, m_viewSize.height() / 2, *m_scene, false);
    if (!ray.hit)
        return GetLookAtPoint();
    return {tarnwick::TruncateToInt(ray.north), tarnwick::TruncateToInt(ray.east)};
}

int C3DQuillonViewPort::GetViewWidth()
{
    if (!m_scene)
        return 0;
    // Grid rays through the bottom corners; their ground points count even on a miss.
    const RayHit right = CastRay(m_viewSize.width(), m_viewSize.height(), *m_scene, true);
    const RayHit left = CastRay(0, m_viewSize.height(), *m_scene, true);
    return tarnwick::TruncateToInt(GroundDistance(right.north, right.east, left.north, left.east));
}
