// The mouse tools' changes to a user feature's path: pushing points out of a
// circle, erasing ends, extending, splitting, and placing a route waypoint.
#include "geodata/features/UserFeature.h"

#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/FeatureGeometry.h"

#include <cmath>

using tarnwick::BoxAround;
using tarnwick::GrowWithMargin;
using tarnwick::SquaredDistance64;

namespace {

// The margin, in the same units as north and east, that every box of changed ground gets around
// the points it covers.
constexpr int kMargin = 40;

// Squared distances are held in 64 bits, so they can be compared with a squared radius without
// taking roots.
int64_t SquaredTo(const CGeoPoint& point, int north, int east)
{
    return SquaredDistance64(point.north, point.east, north, east);
}

int64_t SquaredBetween(const CGeoPoint& a, const CGeoPoint& b)
{
    return SquaredDistance64(a.north, a.east, b.north, b.east);
}

double DistanceTo(const CGeoPoint& point, int north, int east)
{
    return std::sqrt(static_cast<double>(SquaredTo(point, north, east)));
}

} // namespace

// Sets the edited flag and drops the cached bounds and path length, so both are worked out again
// from the changed points.
void CUserFeature::MarkPathEdited()
{
    m_edited = true;
    m_boundsValid = false;
    ForgetPathLength();
}

// Builds a point from a ground position in the path's own grid kind; SetFromGrid takes east before
// north. The result is false when the path has no grid kind or the grid cannot hold the position,
// and callers then keep or skip the point.
bool CUserFeature::PointAtGround(int north, int east, int altitude, double time, CGeoPoint& point) const
{
    const int kind = m_path.GetGridKind();
    return kind != 0 && point.SetFromGrid(east, north, altitude, time, kind) && point.EnsureGrid(kind);
}

// ---------------------------------------------------------------- editing in a circle

bool CUserFeature::EditInCircle(int centreNorth, int centreEast, CMapRect& rect, int radius)
{
    std::vector<CGeoPoint>& points = m_path.GetPoints();
    const int count = m_path.GetCount();
    const int64_t radiusSquared = static_cast<int64_t>(radius) * radius;
    std::vector<CGeoPoint> work;
    int runFirst = -1;
    int runLast = -1;
    int firstInside = -1;
    int lastReplaced = -1;
    bool anyRun = false;

    // The edge point toward a ground position, from the centre.
    auto pushedToward = [&](const CGeoPoint& point, double towardNorth, double towardEast) {
        const double dn = towardNorth - centreNorth;
        const double de = towardEast - centreEast;
        const double length = std::sqrt(dn * dn + de * de);
        // A direction of no length points north.
        const double north = length > 0 ? centreNorth + dn * radius / length : static_cast<double>(centreNorth) + radius;
        const double east = length > 0 ? centreEast + de * radius / length : static_cast<double>(centreEast);
        CGeoPoint pushed;
        if (!PointAtGround(tarnwick::TruncateToInt(north), tarnwick::TruncateToInt(east), point.altitude, point.time,
                           pushed))
            return point; // the edge lies outside the grid: the point stays
        return pushed;
    };

    // The loop starts at index 1 and never moves the last point, so both ends of the path stay
    // put. A point the grid cannot hold counts as lying on the edge and so ends a run.
    for (int i = 1; i < count; ++i) {
        const CGeoPoint& point = points[static_cast<size_t>(i)];
        const bool isLast = i == count - 1;
        const int64_t squared = point.gridKind != 0 ? SquaredTo(point, centreNorth, centreEast) : radiusSquared;
        if (!isLast && squared < radiusSquared) {
            if (runFirst < 0)
                runFirst = i;
            if (firstInside < 0)
                firstInside = i;
            runLast = i;
            // The offset from the centre is scaled to reach the edge. For example, with radius 100
            // and a point 50 away (squared 2500), f = sqrt(10000 / 2500) = 2, which doubles the
            // offset.
            if (squared > 0) {
                const double f = std::sqrt(static_cast<double>(radiusSquared) / static_cast<double>(squared));
                CGeoPoint pushed;
                const int north = tarnwick::TruncateToInt((static_cast<double>(point.north) - centreNorth) * f + centreNorth);
                const int east = tarnwick::TruncateToInt((static_cast<double>(point.east) - centreEast) * f + centreEast);
                // An edge position outside the grid keeps the point where it was.
                work.push_back(PointAtGround(north, east, point.altitude, point.time, pushed) ? pushed : point);
            } else {
                // At the very centre: toward the point before it, as it now stands.
                const CGeoPoint& before = work.empty() ? points[static_cast<size_t>(i - 1)] : work.back();
                work.push_back(pushedToward(point, before.north, before.east));
            }
            continue;
        }
        // A point outside the circle, or the last point, closes the run. The rect starts at the
        // first run and widens for each later one, over the points' old positions. The pushed
        // points are then copied over the run in place.
        if (runFirst >= 0 && !work.empty()) {
            m_edited = true;
            const CGeoPoint& first = points[static_cast<size_t>(runFirst)];
            if (!anyRun)
                rect = BoxAround(first.north, first.east, first.north, first.east, kMargin, m_path.GetGridKind());
            else
                rect.Widen(BoxAround(first.north, first.east, first.north, first.east, kMargin, rect.gridKind));
            for (int k = runFirst; k <= runLast; ++k)
                GrowWithMargin(rect, points[static_cast<size_t>(k)].north, points[static_cast<size_t>(k)].east, kMargin);
            std::copy(work.begin(), work.end(), points.begin() + runFirst);
            lastReplaced = runLast;
            anyRun = true;
        }
        work.clear();
        runFirst = -1;
    }
    if (!anyRun)
        return false;
    m_boundsValid = false;
    ForgetPathLength();

    // Tidy the edited stretch: no crowded points, no long gaps.
    int o = std::max(firstInside - 1, 0);
    int end = std::min(lastReplaced + 1, m_path.GetCount() - 1);
    const int tidyStart = o;
    while (o < end && o + 1 < m_path.GetCount()) {
        // Looks up to eight points ahead, never past the last replaced one, and removes any within
        // 30 of point o (900 is 30 squared). Counting down means a removal cannot shift an index
        // that is still to be checked.
        const int reach = std::min(o + 8, lastReplaced);
        for (int j = reach; j >= o + 2; --j) {
            if (SquaredBetween(points[static_cast<size_t>(j)], points[static_cast<size_t>(o)]) < 900) {
                m_path.RemovePointAt(j);
                --end;
                --lastReplaced;
            }
        }
        const int64_t next = SquaredBetween(points[static_cast<size_t>(o + 1)], points[static_cast<size_t>(o)]);
        // A next point closer than 15 (225 squared) is removed unless it is the path's last point;
        // the same o is then checked again.
        if (next < 225 && o + 1 < m_path.GetCount() - 1) {
            m_path.RemovePointAt(o + 1);
            --end;
            --lastReplaced;
            continue;
        }
        // A gap longer than 40 (1600 squared) is filled by DensifySegment, and the points it
        // inserts are stepped over.
        if (next > 1600) {
            const int inserted = m_path.DensifySegment(o, 30);
            o += inserted;
            end += inserted;
            lastReplaced += inserted;
        }
        ++o;
    }
    // The rect now also takes in the pushed, kept and inserted positions of the tidied stretch.
    for (int k = tidyStart; k <= std::min(end, m_path.GetCount() - 1); ++k)
        GrowWithMargin(rect, points[static_cast<size_t>(k)].north, points[static_cast<size_t>(k)].east, kMargin);
    return true;
}

bool CUserFeature::EraseEndsInCircle(int centreNorth, int centreEast, CMapRect& rect, int radius)
{
    // With nothing erased, the rect stays this box around the centre.
    rect = BoxAround(centreNorth, centreEast, centreNorth, centreEast, kMargin, m_path.GetGridKind());
    const int64_t radiusSquared = static_cast<int64_t>(radius) * radius;
    auto inside = [&](const CGeoPoint& point) {
        return point.gridKind != 0 && SquaredTo(point, centreNorth, centreEast) < radiusSquared;
    };
    bool removed = false;
    // The last point is tried before the first, one point per pass. Erasing stops when neither end
    // is inside or only one point is left, so a path never loses its final point here.
    while (m_path.GetCount() >= 2) {
        const int last = m_path.GetCount() - 1;
        int index = -1;
        if (inside(m_path.GetAt(last)))
            index = last;
        else if (inside(m_path.GetAt(0)))
            index = 0;
        else
            break;
        const CGeoPoint point = m_path.RemovePointAt(index);
        // The first point erased replaces the box around the centre; every later one widens it.
        if (!removed) {
            rect.left = rect.right = point.east;
            rect.top = rect.bottom = point.north;
        }
        GrowWithMargin(rect, point.north, point.east, kMargin);
        removed = true;
    }
    if (removed)
        MarkPathEdited();
    return removed;
}

// ---------------------------------------------------------------- extending

int CUserFeature::NearerEndWithin(int north, int east, int maximumDistance) const
{
    if (m_path.IsEmpty())
        return -1;
    // Returns 1 for the last point, 0 for the first, and -1 when the path is empty or neither end
    // is strictly closer than maximumDistance. For example, with both ends 5 away and a maximum of
    // 10, the result is 1.
    const double toEnd = DistanceTo(m_path.GetAt(m_path.GetCount() - 1), north, east);
    const double toStart = DistanceTo(m_path.GetAt(0), north, east);
    // A tie goes to the last point: a track of one point grows in the order it is drawn.
    if (maximumDistance > toEnd && toEnd <= toStart)
        return 1;
    return maximumDistance > toStart ? 0 : -1;
}

bool CUserFeature::ExtendToward(int north, int east, CMapRect& rect, int minimumDistance, int maximumDistance)
{
    const int end = NearerEndWithin(north, east, maximumDistance);
    // A target no farther than minimumDistance from the nearer end adds nothing. For example, a
    // minimum of 20 and a distance of 15 give false.
    if (end < 0 || minimumDistance >= DistanceTo(m_path.GetAt(end ? m_path.GetCount() - 1 : 0), north, east))
        return false;
    ExtendEnd(end == 1, north, east, rect, minimumDistance);
    return true;
}

void CUserFeature::ExtendEnd(bool atEnd, int north, int east, CMapRect& rect, int spacing)
{
    if (m_path.IsEmpty())
        return;
    const int endIndex = atEnd ? m_path.GetCount() - 1 : 0;
    const CGeoPoint from = m_path.GetAt(endIndex);
    const double distance = DistanceTo(from, north, east);
    // A spacing of nothing makes one step rather than dividing by zero.
    const int steps = spacing > 0 ? std::max(1, tarnwick::TruncateToInt(std::floor(distance / spacing))) : 1;
    // Times are in days (SplitByTimeGap divides hours by 24), so the speed is scaled per day. A
    // speed of zero gives every new point the end's own time.
    const double metresPerDay = m_path.GetSpeedAt(endIndex) * 24000.0;
    // The offsets are 64-bit so that dn * i cannot overflow int before the division.
    const int64_t dn = static_cast<int64_t>(north) - from.north;
    const int64_t de = static_cast<int64_t>(east) - from.east;
    for (int i = 1; i <= steps; ++i) {
        const int pointNorth = static_cast<int>(from.north + dn * i / steps);
        const int pointEast = static_cast<int>(from.east + de * i / steps);
        double time = from.time;
        if (metresPerDay != 0) {
            const double days = DistanceTo(from, pointNorth, pointEast) / metresPerDay;
            // Points added before the start run backward in time from it.
            time = atEnd ? from.time + days : from.time - days;
        }
        CGeoPoint point;
        // New points have altitude 0. Those the grid cannot hold are skipped, so fewer than steps
        // points may be added.
        if (!PointAtGround(pointNorth, pointEast, 0, time, point))
            continue;
        if (atEnd) {
            m_path.GrowIfNeeded();
            m_path.GetPoints().push_back(point);
        } else {
            // Each step goes in front of the one before, so the path ends up running target, …,
            // first step, old start.
            m_path.GetPoints().insert(m_path.GetPoints().begin(), point);
        }
    }
    rect = BoxAround(from.north, from.east, north, east, kMargin, m_path.GetGridKind());
    // Points appended at the end leave the length's thinning as it was.
    m_edited = true;
    m_boundsValid = false;
    if (!atEnd)
        ForgetPathLength();
}

// ---------------------------------------------------------------- splitting

std::unique_ptr<CUserFeature> CUserFeature::SplitAtPoint(int north, int east)
{
    // The route path is rebuilt first, and SplitAt then cuts m_path at the given ground position.
    // A null result means no split took place.
    RebuildNavRoutePath();
    std::unique_ptr<CGeoPath> second = m_path.SplitAt(CGroundPoint{north, east});
    if (!second)
        return nullptr;
    // The piece copies this feature's settings under id 0 and takes the second part of the path as
    // its own. Its root is that part's first point. This feature's bounds and length are dropped
    // too, to be recomputed for what remains.
    auto piece = std::make_unique<CUserFeature>();
    piece->CopyFrom(this);
    piece->SetId(0);
    piece->SetName(GetName());
    piece->m_path = *second;
    if (!second->IsEmpty())
        piece->m_root = second->GetAt(0);
    piece->m_boundsValid = false;
    m_boundsValid = false;
    ForgetPathLength();
    return piece;
}

std::unique_ptr<CDatabaseObjectCollection> CUserFeature::SplitByTimeGap(double hours)
{
    auto pieces = std::make_unique<CDatabaseObjectCollection>(&CUserFeature::ClassInfo, GetManager());
    // Hours that are not positive, NaN included, give an empty collection; this feature is never
    // changed.
    if (!(hours > 0))
        return pieces;
    const double gapDays = hours / 24.0;
    std::unique_ptr<CUserFeature> piece;
    // Pieces of fewer than two points are dropped; the others are released into the collection.
    auto finish = [&]() {
        if (piece && piece->m_path.GetCount() >= 2)
            pieces->Add(piece.release());
        piece.reset();
    };
    auto start = [&](const CGeoPoint& point) {
        piece = std::make_unique<CUserFeature>();
        piece->CopyFrom(this);
        piece->SetId(0);
        piece->m_path = CGeoPath(m_gridKind);
        piece->m_path.GetPoints().push_back(point);
        piece->m_root = point;
        piece->m_boundsValid = false;
    };
    double previousTime = 0;
    for (int i = 0; i < m_path.GetCount(); ++i) {
        const CGeoPoint& point = m_path.GetAt(i);
        if (i == 0) {
            start(point);
        } else if (std::fabs(point.time - previousTime) >= gapDays) {
            finish();
            start(point);
        } else {
            piece->m_path.GrowIfNeeded();
            piece->m_path.GetPoints().push_back(point);
        }
        previousTime = point.time;
    }
    finish();
    return pieces;
}

void CUserFeature::InsertNavPoint(CUserFeature* point, int north, int east)
{
    // Nothing happens unless there is a point to insert and the route has at least two waypoints.
    if (!point || !m_children || m_children->GetCount() < 2)
        return;
    RebuildNavRoutePath();
    if (m_path.GetCount() < 2)
        return;
    int leg = 0;
    const CGroundPoint foot = m_path.FindNearestSegment(CGroundPoint{north, east}, &leg);
    const CGeoPoint& a = m_path.GetAt(leg);
    // The min keeps b in range when the nearest leg index is the last point.
    const CGeoPoint& b = m_path.GetAt(std::min(leg + 1, m_path.GetCount() - 1));
    const double toA = DistanceTo(a, foot.north, foot.east);
    const double toB = DistanceTo(b, foot.north, foot.east);
    int altitude = a.altitude;
    double time = a.time;
    // Altitude and time are weighted by the distance to the other end. For example, with toA = 30,
    // toB = 10 and altitudes 100 and 200, the result is (100·10 + 200·30) / 40 = 175, which lies
    // nearer b.
    if (toA + toB > 0) {
        altitude = tarnwick::TruncateToInt((a.altitude * toB + b.altitude * toA) / (toA + toB));
        time = (a.time * toB + b.time * toA) / (toA + toB);
    }
    CGeoPoint root;
    // A foot the grid cannot hold leaves the route and the point unchanged.
    if (!root.SetFromGrid(foot.east, foot.north, altitude, time, m_gridKind) || !root.EnsureGrid(m_gridKind))
        return;
    point->SetRoot(root);
    point->SetGridKind(m_gridKind);
    m_children->InsertAfter(leg, point);
    m_boundsValid = false;
    // Rebuilt again so that the route path runs through the new waypoint.
    RebuildNavRoutePath();
}
