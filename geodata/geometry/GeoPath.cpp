// Point paths: storage, stream form and the path algorithms. Distances are
// compared squared in 64-bit integers; square roots are taken only for final
// values. Products of coordinate differences are formed in 128 bits (or in
// doubles where no exact comparison depends on them), so that no int32
// coordinate, however damaged, overflows. Nothing here is quadratic in the
// number of points of one path.
#include "geodata/geometry/GeoPath.h"

#include "foundation/ByteStream.h"
#include "foundation/DebugLog.h"
#include "foundation/XmlObject.h"
#include "foundation/XmlObjectCollection.h"
#include "geodata/coords/Projections.h"
#include "geodata/geometry/AltitudeSmoothing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

using tarnwick::DotWide;
using tarnwick::kNoGridDistance;
using tarnwick::SaturateToInt64;
using tarnwick::SquaredDistance64;
using tarnwick::SquaredDistanceWide;
using tarnwick::TruncateToInt;
using Wide = tarnwick::WideInt;

namespace {

// Returned by SquaredDistanceTo when the path has no points; as a squared value it stands for a
// distance of about 31.6 million grid units.
constexpr int64_t kEmptyPathDistance = 1000000000000000LL; // 1e15
// Only tested after the dot product is positive: a segment this long whose start lies at or before
// the position still yields the distance to its start.
constexpr int64_t kLongSegment = 1000000000000000LL;       // segments longer than this (squared) are skipped
// Bytes per point in the stream form: longitude, latitude and altitude as int32 (12 bytes) plus
// time as a double (8 bytes).
constexpr int32_t kPointBytes = 20;
// Corridor thinning keeps its designed tolerance schedule for this many passes.
constexpr int kDesignedThinningPasses = 1024;

// North comes before east here, as in SquaredDistance64's argument order.
int64_t SquaredTo(const CGeoPoint& point, int north, int east)
{
    return SquaredDistance64(point.north, point.east, north, east);
}

// Squared distance to an end point, or "no distance" when it holds no grid coordinates.
int64_t CheckedSquaredTo(const CGeoPoint& point, int north, int east)
{
    return point.gridKind == csNone ? kNoGridDistance : SquaredTo(point, north, east);
}

// A position seen from segment a-b: its offset from a, the segment's vector,
// their dot product and the segment's squared length.
struct SegmentView {
    // Differences are taken in 64 bits because two int32 coordinates can lie up to 2^32 - 1 apart,
    // beyond int32.
    int64_t pn, pe, sn, se;
    // Each product of 33-bit differences nears 2^64 and a sum of two nears 2^65, so dot and
    // lengthSquared need the wide type.
    Wide dot, lengthSquared;

    // Built once per segment; callers branch on the sign of dot before they call FootSquared. For
    // a = (0, 0), b = (north 0, east 10) and a position at north 3, east 4: pn 3, pe 4, sn 0, se
    // 10, dot 40 and lengthSquared 100.
    SegmentView(const CGeoPoint& a, const CGeoPoint& b, int north, int east)
        : pn(static_cast<int64_t>(north) - a.north), pe(static_cast<int64_t>(east) - a.east),
          sn(static_cast<int64_t>(b.north) - a.north), se(static_cast<int64_t>(b.east) - a.east),
          dot(DotWide(pn, pe, sn, se)), lengthSquared(DotWide(sn, se, sn, se))
    {
    }
    // dot^2 / L^2: the squared distance from a to the foot of the perpendicular.
    double FootSquared() const
    {
        // Computed in doubles, so it is close rather than exact. In the example dot 40 and L^2 100
        // give 1600 / 100 = 16: the foot lies 4 units from a.
        return static_cast<double>(dot) * static_cast<double>(dot) / static_cast<double>(lengthSquared);
    }
    // Used only with a foot within the segment, so footSquared is at most L^2 (below 2^66).
    int64_t PerpendicularSquared(double footSquared) const
    {
        // The squared offset minus the squared foot distance, by Pythagoras; in the example 25 -
        // 16 = 9, so the position is 3 units beside the segment.
        return SaturateToInt64(DotWide(pn, pe, pn, pe) - static_cast<Wide>(footSquared));
    }
};

// Squared distance of a point from the segment first-last (of squared length
// lengthSquared > 0), exact for any int32 coordinates: beside the segment the
// squared perpendicular distance, before it the distance to first, past it
// the distance to last.
Wide SquaredSegmentDeviation(const CGeoPoint& first, const CGeoPoint& last, Wide lengthSquared, const CGeoPoint& point)
{
    // The point's offset from first, in 64 bits so that no int32 pair overflows.
    const int64_t pn = static_cast<int64_t>(point.north) - first.north;
    const int64_t pe = static_cast<int64_t>(point.east) - first.east;
    // The projection numerator: positive once the point lies past first in the segment's
    // direction, and above lengthSquared once it lies past last.
    const Wide dot = DotWide(pn, pe, static_cast<int64_t>(last.north) - first.north,
                         static_cast<int64_t>(last.east) - first.east);
    // The squared distance to first; the perpendicular case subtracts the foot distance from it.
    const Wide toFirst = DotWide(pn, pe, pn, pe);
    // The foot falls at or before first, so first is the nearest spot of the segment.
    if (dot <= 0) {
        return toFirst;
    }
    // floor(dot^2 / L^2) stays within L^2 exactly when dot does.
    if (dot > lengthSquared) {
        // The foot falls beyond last, so last is the nearest spot.
        return SquaredDistanceWide(point.north, point.east, last.north, last.east);
    }
    // dot^2 reaches 2^130, but floor(dot^2 / L^2) = dot - ceil(dot (L^2 - dot) / L^2),
    // and that product stays below 2^128.
    using Unsigned = unsigned __int128;
    // Here 0 < dot <= lengthSquared, so both casts to unsigned keep their values.
    const Unsigned a = static_cast<Unsigned>(dot);
    const Unsigned m = static_cast<Unsigned>(lengthSquared);
    // Worked: dot 6 and L^2 10 give b = 6 * 4 = 24, ceiling = 3, and 6 - 3 = 3, which is floor(36
    // / 10). The result is toFirst - 3.
    const Unsigned b = a * (m - a);
    const Unsigned ceiling = b / m + (b % m != 0 ? 1 : 0);
    // Subtracting the floor of the foot distance gives a value at or above the exact squared
    // deviation, and less than one above it.
    return toFirst - static_cast<Wide>(a - ceiling);
}

// One half of a convex hull kept under insertion: the upper chain of the
// points as a function of x. The lower chain is the upper chain of the
// mirrored points.
class HalfHull {
public:
    // Emptied when a new segment start is selected, so the hull only holds the points after that
    // start.
    void Clear() { m_points.clear(); }
    // The map is keyed by x, so each x keeps a single point, the highest y seen there. A point
    // beyond both ends of the chain is always inserted; one strictly between two vertices is
    // inserted only if it lies above the chord that joins them.
    void Insert(int64_t x, int64_t y)
    {
        auto next = m_points.lower_bound(x);
        if (next != m_points.end()) {
            // An equal x with a y that is not higher changes nothing; a higher y replaces the old
            // one below.
            if (next->first == x) {
                if (y <= next->second) {
                    return;
                }
            } else if (next != m_points.begin()) {
                auto previous = std::prev(next);
                // On or below the chord from previous to next means inside the hull, so it is not
                // a vertex.
                if (Cross(previous->first, previous->second, next->first, next->second, x, y) <= 0) {
                    return;
                }
            }
        }
        // insert_or_assign overwrites the y of an existing equal x and returns the entry to trim
        // around.
        auto it = m_points.insert_or_assign(x, y).first;
        // Neighbours on or under the new chain are no longer vertices.
        while (true) {
            // Right side: a is the next vertex and b the one after it. a stays only while it lies
            // strictly above the line from the new point to b.
            auto a = std::next(it);
            if (a == m_points.end()) {
                break;
            }
            auto b = std::next(a);
            if (b == m_points.end() || Cross(x, y, b->first, b->second, a->first, a->second) > 0) {
                break;
            }
            m_points.erase(a);
        }
        // Left side, mirrored: a is the previous vertex and b the one before it, tested against
        // the line from b to the new point.
        while (it != m_points.begin()) {
            auto a = std::prev(it);
            if (a == m_points.begin()) {
                break;
            }
            auto b = std::prev(a);
            if (Cross(b->first, b->second, x, y, a->first, a->second) > 0) {
                break;
            }
            m_points.erase(a);
        }
    }
    // Vertices in ascending x; ThinByDeviationPass reads the deviation only at these points.
    const std::map<int64_t, int64_t>& Points() const { return m_points; }

private:
    // Positive when (px, py) lies above the line from o to a (a to the right of o).
    static Wide Cross(int64_t ox, int64_t oy, int64_t ax, int64_t ay, int64_t px, int64_t py)
    {
        // Worked: o = (0, 0), a = (2, 0) and p = (1, 1) give 2 * 1 - 0 * 1 = 2, positive: p lies
        // above. Lower-hull y values are negated norths, so the differences need the wide product.
        return static_cast<Wide>(ax - ox) * (py - oy) - static_cast<Wide>(ay - oy) * (px - ox);
    }

    // x (east) mapped to y (north, or negated north for the lower hull).
    std::map<int64_t, int64_t> m_points;
};

} // namespace

// ---------------------------------------------------------------- storage

void CGeoPath::GrowIfNeeded()
{
    // Capacity grows in steps, not per point: at 1000 points with a target of 1000 or less, the
    // new target is 1000 + max(250, 128) = 1250.
    const int32_t count = GetCount();
    if (count >= m_growthTarget) {
        m_growthTarget = count + std::max(count / 4, 128);
        m_points.reserve(static_cast<size_t>(m_growthTarget));
    }
}

// The point is taken by non-const reference because EnsureGrid may fill its grid coordinates for
// the path's kind. A point that cannot be put in that kind is not added, and false is returned.
bool CGeoPath::AddPointInKind(CGeoPoint& point)
{
    GrowIfNeeded();
    if (!point.EnsureGrid(m_gridKind)) {
        return false;
    }
    m_points.push_back(point);
    return true;
}

// The target is clamped to the int32 maximum so that adding a large count cannot overflow
// m_growthTarget. The reserve takes the larger of that target and the size the insert actually
// needs.
void CGeoPath::Append(const CGeoPath& other)
{
    const int64_t target = std::min<int64_t>(static_cast<int64_t>(m_growthTarget) + other.GetCount(),
                                             std::numeric_limits<int32_t>::max());
    m_growthTarget = static_cast<int32_t>(target);
    m_points.reserve(std::max(static_cast<size_t>(target), m_points.size() + other.m_points.size()));
    m_points.insert(m_points.end(), other.m_points.begin(), other.m_points.end());
}

// An empty path returns a default-constructed point instead of popping.
CGeoPoint CGeoPath::PopBack()
{
    if (m_points.empty()) {
        return CGeoPoint();
    }
    const CGeoPoint last = m_points.back();
    m_points.pop_back();
    return last;
}

// The point is copied before erase shifts the later points down by one.
CGeoPoint CGeoPath::RemovePointAt(int index)
{
    const CGeoPoint point = GetAt(index);
    m_points.erase(m_points.begin() + index);
    return point;
}

// Stops at the first point that fails: the points before it already hold grid coordinates in kind,
// while m_gridKind keeps its old value.
bool CGeoPath::SetGridKind(int kind)
{
    for (CGeoPoint& point : m_points) {
        if (!point.EnsureGrid(kind)) {
            return false;
        }
    }
    // A path already in the grid is left as it is: threads reading it see no write.
    if (m_gridKind != kind)
        m_gridKind = kind;
    return true;
}

void CGeoPath::Reverse()
{
    // Only the point order changes; times are left as they are, so the time order flips between
    // ascending and descending.
    std::reverse(m_points.begin(), m_points.end());
}

// ---------------------------------------------------------------- streams

void CGeoPath::Write(CByteStream& stream) const
{
    // Count first, then kPointBytes per point. Grid coordinates are not written, so Read returns a
    // path with grid kind csNone.
    stream.WriteInt32(GetCount());
    for (const CGeoPoint& point : m_points) {
        stream.WriteInt32(point.longitude);
        stream.WriteInt32(point.latitude);
        stream.WriteInt32(point.altitude);
        stream.WriteDouble(point.time);
    }
}

// Every early return leaves the path empty with grid kind csNone, because both are reset before
// anything is read.
bool CGeoPath::Read(IStreamReader& stream)
{
    m_points.clear();
    m_gridKind = csNone;
    // An empty stream is read as an empty path and counts as success.
    if (stream.GetRemaining() == 0) {
        return true;
    }
    // Fewer than 4 bytes cannot hold the count.
    if (stream.GetRemaining() < 4) {
        return false;
    }
    const int32_t count = stream.ReadInt32();
    // The count must fit the bytes that follow: a damaged record gives an empty path.
    if (count < 0 || static_cast<int64_t>(count) * kPointBytes > stream.GetRemaining()) {
        return false;
    }
    m_points.resize(static_cast<size_t>(count));
    for (CGeoPoint& point : m_points) {
        point.longitude = stream.ReadInt32();
        point.latitude = stream.ReadInt32();
        point.altitude = stream.ReadInt32();
        point.time = stream.ReadDouble();
    }
    // The growth target starts at the count read, so the next added point triggers GrowIfNeeded's
    // reserve.
    m_growthTarget = count;
    return true;
}

// One row per point, in path order, under columns that CGeoPoint declares.
std::unique_ptr<CXmlObjectCollection> CGeoPath::WriteXml() const
{
    auto collection = std::make_unique<CXmlObjectCollection>();
    collection->SetTagName("Point");
    collection->SetRowName("Point");
    CGeoPoint::AddXmlColumns(*collection);
    for (const CGeoPoint& point : m_points) {
        point.WriteXmlRow(*collection->AddRow());
    }
    return collection;
}

// The grid kind is set to the file's kind before any point is added, so AddPointInKind converts
// each point into that kind.
void CGeoPath::ReadXml(const CXmlObjectCollection* collection, int fileGridKind)
{
    m_points.clear();
    m_gridKind = fileGridKind;
    if (!collection) {
        return;
    }
    for (int i = 0; i < collection->GetCount(); ++i) {
        CGeoPoint point;
        point.ReadXml(*collection->GetAt(i), fileGridKind);
        // A point is skipped when its latitude or its longitude is zero. The result of
        // AddPointInKind is ignored, so points that fail grid conversion are dropped without
        // notice.
        if (point.latitude != 0 && point.longitude != 0) {
            AddPointInKind(point);
        }
    }
}

// ---------------------------------------------------------------- lengths and distances

double CGeoPath::GetLength() const
{
    // Uses each point's own DistanceTo, unlike GetGridLength, which measures in grid coordinates;
    // an empty or single-point path gives 0.
    double length = 0;
    for (size_t i = 1; i < m_points.size(); ++i) {
        length += m_points[i - 1].DistanceTo(m_points[i]);
    }
    return length;
}

double CGeoPath::GetGridLength() const
{
    double length = 0;
    for (size_t i = 1; i < m_points.size(); ++i) {
        // Each segment is rooted separately; summing squared distances first would give a
        // different value.
        length += std::sqrt(static_cast<double>(m_points[i - 1].SquaredGridDistance(m_points[i])));
    }
    return length;
}

double CGeoPath::GridDistance(int i, int j) const
{
    return std::sqrt(static_cast<double>(GetAt(i).SquaredGridDistance(GetAt(j))));
}

// Candidates go through CheckedSquaredTo, so an end point without grid coordinates contributes
// kNoGridDistance instead of a measured value.
int64_t CGeoPath::SquaredDistanceTo(int north, int east) const
{
    if (m_points.empty()) {
        return kEmptyPathDistance;
    }
    // Starting from the first point lets a single-point path return that point's distance.
    int64_t best = CheckedSquaredTo(m_points[0], north, east);
    for (size_t i = 1; i < m_points.size(); ++i) {
        const CGeoPoint& a = m_points[i - 1];
        const CGeoPoint& b = m_points[i];
        // No spot of the segment is nearer than its bounding box, and every
        // candidate below is less than one square metre under the true
        // distance, so a box farther than the best so far cannot improve it.
        const int64_t gapNorth = std::max<int64_t>({0, static_cast<int64_t>(std::min(a.north, b.north)) - north,
                                                    static_cast<int64_t>(north) - std::max(a.north, b.north)});
        const int64_t gapEast = std::max<int64_t>({0, static_cast<int64_t>(std::min(a.east, b.east)) - east,
                                                   static_cast<int64_t>(east) - std::max(a.east, b.east)});
        // The box gap is compared before the more costly projection below.
        if (DotWide(gapNorth, gapEast, gapNorth, gapEast) > best) {
            continue;
        }
        const SegmentView view(a, b, north, east);
        int64_t candidate;
        // The position lies at or before a along the segment, so a is the nearest spot.
        if (view.dot <= 0) {
            candidate = CheckedSquaredTo(a, north, east);
        } else {
            if (view.lengthSquared > kLongSegment) {
                continue;
            }
            const double c = view.FootSquared();
            // The foot lies past b, so b is the nearest spot.
            if (c > static_cast<double>(view.lengthSquared)) {
                candidate = CheckedSquaredTo(b, north, east);
            } else {
                // Beside the segment: the squared perpendicular distance.
                candidate = view.PerpendicularSquared(c);
            }
        }
        best = std::min(best, candidate);
    }
    return best;
}

// The square root of SquaredDistanceTo; an empty path gives about 31.6 million.
double CGeoPath::DistanceTo(int north, int east) const
{
    return std::sqrt(static_cast<double>(SquaredDistanceTo(north, east)));
}

// The squared grid distance, handed back as a double.
double CGeoPath::SquaredDistanceBetween(int i, int j) const
{
    return static_cast<double>(GetAt(i).SquaredGridDistance(GetAt(j)));
}

// The largest squared deviation of the points strictly between first and last from the segment
// joining them, saturated to int64.
int64_t CGeoPath::MaxDeviation(int first, int last) const
{
    const CGeoPoint& a = GetAt(first);
    const CGeoPoint& b = GetAt(last);
    const Wide lengthSquared = SquaredDistanceWide(a.north, a.east, b.north, b.east);
    Wide result = 0;
    // Ends at the same spot give 0, whatever the points between them do.
    if (lengthSquared == 0) {
        return 0;
    }
    for (int i = first + 1; i < last; ++i) {
        result = std::max(result, SquaredSegmentDeviation(a, b, lengthSquared, m_points[static_cast<size_t>(i)]));
    }
    return SaturateToInt64(result);
}

// Returns the most negative and the most positive signed squared perpendicular distance from the
// line start-end over points first..last inclusive. Both start at 0, so a side with no points
// reports 0.
std::pair<double, double> CGeoPath::MaxDistanceFromLine(CGroundPoint start, CGroundPoint end, int first, int last) const
{
    double negativeMost = 0;
    double positiveMost = 0;
    const double ue = static_cast<double>(end.east) - start.east;
    const double un = static_cast<double>(end.north) - start.north;
    const double lengthSquared = ue * ue + un * un;
    // A line of no length has no sides.
    if (lengthSquared == 0) {
        return {0, 0};
    }
    for (int i = first; i <= last; ++i) {
        const CGeoPoint& point = GetAt(i);
        const double de = static_cast<double>(point.east) - start.east;
        const double dn = static_cast<double>(point.north) - start.north;
        // Positive for points to the left of the direction from start to end, with east as x and
        // north as y. Worked: start (0, 0), end east 10, and a point at east 5, north 3 give side
        // 30, along 50 and squared 25 + 9 - 2500 / 100 = 9.
        const double side = ue * dn - un * de;
        const double along = de * ue + dn * un;
        // The squared distance to start minus the squared distance along the line: the squared
        // perpendicular distance.
        const double squared = de * de + dn * dn - along * along / lengthSquared;
        const double value = side > 0 ? squared : side < 0 ? -squared : 0.0;
        negativeMost = std::min(negativeMost, value);
        positiveMost = std::max(positiveMost, value);
    }
    return {negativeMost, positiveMost};
}

// ---------------------------------------------------------------- nearest point and walking

CGroundPoint CGeoPath::FindNearestSegment(CGroundPoint position, int* segment) const
{
    // An empty path reports segment -1 and the origin.
    if (m_points.empty()) {
        *segment = -1;
        return {0, 0};
    }
    // The first point is the starting candidate. A single-point path returns it as segment 0 even
    // though there is no segment.
    const CGeoPoint& first = m_points[0];
    CGroundPoint result{first.north, first.east};
    *segment = 0;
    if (m_points.size() == 1) {
        return result;
    }
    int64_t best = SquaredTo(first, position.north, position.east);
    const int last = GetCount() - 1;
    for (int i = 1; i <= last; ++i) {
        const CGeoPoint& a = m_points[static_cast<size_t>(i - 1)];
        const CGeoPoint& b = m_points[static_cast<size_t>(i)];
        // A zero-length segment has no direction to project on; its end is still checked as the
        // start of the next segment.
        if (a.SameGridPosition(b)) {
            continue;
        }
        const int64_t toB = CheckedSquaredTo(b, position.north, position.east);
        if (toB < best) {
            // A vertex that wins reports the segment it starts, except the final vertex, which
            // reports the segment it ends, so the index stays within 0..count-2.
            best = toB;
            result = {b.north, b.east};
            *segment = i == last ? i - 1 : i;
        }
        const double sn = static_cast<double>(b.north) - a.north;
        const double se = static_cast<double>(b.east) - a.east;
        const double dot = (static_cast<double>(position.north) - a.north) * sn +
                           (static_cast<double>(position.east) - a.east) * se;
        const double length = std::sqrt(sn * sn + se * se);
        // dot / length <= length means dot <= L^2: the foot lies within the segment.
        if (dot >= 0 && dot / length <= length) {
            const double fraction = dot / length / length;
            // The foot is truncated to whole grid units, and its distance is measured from that
            // rounded spot.
            const CGroundPoint foot{TruncateToInt(a.north + sn * fraction), TruncateToInt(a.east + se * fraction)};
            const int64_t toFoot = SquaredDistance64(foot.north, foot.east, position.north, position.east);
            if (toFoot < best) {
                // A foot that wins reports the segment it lies on; strict comparisons keep the
                // earliest of equal candidates.
                best = toFoot;
                result = foot;
                *segment = i - 1;
            }
        }
    }
    return result;
}

// An empty path sets only the slope to 0 and leaves time and altitude untouched. Otherwise time
// and altitude are those of the nearest spot, and the slope at the winning segment's end is both
// stored and returned.
int CGeoPath::NearestPointOnPath(int north, int east, double* time, int* altitude, int* slope) const
{
    if (m_points.empty()) {
        *slope = 0;
        return 0;
    }
    int64_t best = CheckedSquaredTo(m_points[0], north, east);
    *time = m_points[0].time;
    *altitude = m_points[0].altitude;
    int winner = 0;
    for (size_t i = 1; i < m_points.size(); ++i) {
        const CGeoPoint& a = m_points[i - 1];
        const CGeoPoint& b = m_points[i];
        const SegmentView view(a, b, north, east);
        int64_t candidate;
        double candidateTime;
        int candidateAltitude;
        if (view.dot <= 0) {
            candidate = CheckedSquaredTo(a, north, east);
            candidateTime = a.time;
            candidateAltitude = a.altitude;
        } else {
            const double c = view.FootSquared();
            // Uses >= where SquaredDistanceTo uses >, so a foot exactly at b takes b's own time
            // and altitude.
            if (c >= static_cast<double>(view.lengthSquared)) {
                candidate = CheckedSquaredTo(b, north, east);
                candidateTime = b.time;
                candidateAltitude = b.altitude;
            } else {
                candidate = view.PerpendicularSquared(c);
                // sqrt(c / L^2) = dot / L^2, the fraction along the segment: in the SegmentView
                // example, c 16 over L^2 100 gives 0.4.
                const double fraction = std::sqrt(c / static_cast<double>(view.lengthSquared));
                candidateTime = a.time + (b.time - a.time) * fraction;
                candidateAltitude = TruncateToInt(a.altitude + (static_cast<double>(b.altitude) - a.altitude) * fraction);
            }
        }
        if (candidate < best) {
            best = candidate;
            *time = candidateTime;
            *altitude = candidateAltitude;
            // The winner is recorded as index i, the end of the winning segment, even when the
            // winning spot is a.
            winner = static_cast<int>(i);
        }
    }
    *slope = GetSlopeAt(winner);
    return *slope;
}

// Returns the first segment, in order from first to last - 1, that the line through p and q meets.
// Only the position along a-b is tested, so p-q acts as an unbounded line. Returns p when no
// segment qualifies.
CGroundPoint CGeoPath::IntersectSegment(CGroundPoint p, CGroundPoint q, int first, int last) const
{
    for (int i = first; i < last; ++i) {
        const CGeoPoint& a = GetAt(i);
        const CGeoPoint& b = GetAt(i + 1);
        const double qpn = static_cast<double>(q.north) - p.north;
        const double qpe = static_cast<double>(q.east) - p.east;
        const double bn = static_cast<double>(b.north) - a.north;
        const double be = static_cast<double>(b.east) - a.east;
        // The cross product of the two directions; zero means they are parallel, and no single
        // crossing exists.
        const double den = bn * qpe - be * qpn;
        if (den == 0) {
            continue;
        }
        // t solves a + t (b - a) = p + s (q - p) by crossing both sides with q - p: 0 at a and 1
        // at b.
        const double t = ((static_cast<double>(p.north) - a.north) * qpe - (static_cast<double>(p.east) - a.east) * qpn) / den;
        // Small margins let a crossing exactly at a vertex survive rounding.
        if (t > -1e-7 && t < 1.0000001) {
            // Adding 0.5 before truncating rounds non-negative offsets to the nearest unit.
            return {TruncateToInt(static_cast<double>(a.north) + TruncateToInt(bn * t + 0.5)),
                    TruncateToInt(static_cast<double>(a.east) + TruncateToInt(be * t + 0.5))};
        }
    }
    return p;
}

// Finds where the path first leaves the circle after start. crossing is the point found by
// stepping whole units from the last point inside toward the first point outside, and index is the
// index of that outside point.
bool CGeoPath::FindRadiusCrossing(int radius, CGroundPoint centre, int start, CGeoPoint* crossing, int* index) const
{
    if (start < 0 || start >= GetCount()) {
        return false;
    }
    const int64_t radiusSquared = static_cast<int64_t>(radius) * radius;
    int f = start;
    // Points strictly inside the radius are passed over; a point exactly on the circle counts as
    // outside.
    while (f < GetCount() && SquaredTo(m_points[static_cast<size_t>(f)], centre.north, centre.east) < radiusSquared) {
        ++f;
    }
    // Without a point before the first one outside there is no crossing to find.
    if (f >= GetCount() || f == 0) {
        return false;
    }
    const CGeoPoint& g = m_points[static_cast<size_t>(f - 1)];
    const CGeoPoint& outside = m_points[static_cast<size_t>(f)];
    // The segment length is truncated to whole units; the search below probes whole-unit steps
    // along it.
    const int64_t length = static_cast<int64_t>(std::sqrt(static_cast<double>(g.SquaredGridDistance(outside))));
    int64_t upper = length;
    int64_t lower = 1;
    // When start itself is already outside, the preceding point g was never tested. The search
    // then begins one unit beyond g's own distance from the centre.
    if (f == start) {
        lower = static_cast<int64_t>(std::sqrt(static_cast<double>(SquaredTo(g, centre.north, centre.east)))) + 1;
    }
    CGeoPoint built = g;
    // Bisection for the first step m at which the probe lands on or outside the circle. Worked
    // with length 10: m 5 inside gives lower 6, m 8 outside gives upper 8, m 7 inside gives lower
    // 8, and the search stops.
    while (lower < upper) {
        const int64_t m = (lower + upper) / 2;
        const int east = TruncateToInt(g.east + static_cast<double>(m) * (static_cast<int64_t>(outside.east) - g.east) / static_cast<double>(length));
        const int north = TruncateToInt(g.north + static_cast<double>(m) * (static_cast<int64_t>(outside.north) - g.north) / static_cast<double>(length));
        CGeoPoint candidate;
        // built keeps the most recent probe that SetFromGrid accepted, so it is the last point
        // probed, not necessarily the final m. If no probe runs, the crossing is g itself.
        if (candidate.SetFromGrid(east, north, 0, 0, m_gridKind)) {
            built = candidate;
        }
        if (SquaredDistance64(north, east, centre.north, centre.east) < radiusSquared) {
            lower = m + 1;
        } else {
            upper = m;
        }
    }
    *crossing = built;
    *index = f;
    return true;
}

// Walks segments from start, summing grid lengths until the running sum reaches distance. Worked:
// lengths 30 and 50 with distance 60 pick the second segment at fraction (60 - 30) / 50 = 0.6.
// index is the segment's end. Returns false past the path's end or when the point cannot be built.
bool CGeoPath::PointAtDistance(double distance, int start, CGeoPoint* point, int* index) const
{
    double sum = 0;
    for (int i = std::max(start, 0) + 1; i < GetCount(); ++i) {
        const CGeoPoint& a = m_points[static_cast<size_t>(i - 1)];
        const CGeoPoint& b = m_points[static_cast<size_t>(i)];
        const double length = std::sqrt(static_cast<double>(a.SquaredGridDistance(b)));
        if (sum + length >= distance) {
            // Clamped at 0 for a distance below the running sum, as with a negative distance. A
            // zero-length segment uses fraction 0.
            const double fraction = length > 0 ? std::max(0.0, (distance - sum) / length) : 0.0;
            CGeoPoint result;
            if (!result.SetFromGrid(TruncateToInt(a.east + (static_cast<double>(b.east) - a.east) * fraction),
                                    TruncateToInt(a.north + (static_cast<double>(b.north) - a.north) * fraction), 0, 0,
                                    m_gridKind)) {
                return false;
            }
            *point = result;
            *index = i;
            return true;
        }
        sum += length;
    }
    return false;
}

// ---------------------------------------------------------------- editing

std::unique_ptr<CGeoPath> CGeoPath::SplitAt(CGroundPoint position)
{
    // Fewer than two points cannot be split: nullptr is returned and the path is unchanged.
    if (m_points.size() < 2) {
        return nullptr;
    }
    int s = 0;
    const CGroundPoint foot = FindNearestSegment(position, &s);
    auto second = std::make_unique<CGeoPath>(m_gridKind);
    const CGeoPoint& a = m_points[static_cast<size_t>(s)];
    const CGeoPoint& b = m_points[static_cast<size_t>(s + 1)];
    // A segment at most 2 units long (squared 4) is split at its start a with no new point: the
    // second path gets points s onward, and this one keeps points before s.
    if (a.SquaredGridDistance(b) <= 4) {
        second->m_points.assign(m_points.begin() + s, m_points.end());
        second->m_growthTarget = second->GetCount();
        m_points.resize(static_cast<size_t>(s));
        return second;
    }
    const double d0 = std::sqrt(static_cast<double>(SquaredDistance64(foot.north, foot.east, a.north, a.east)));
    const double d1 = std::sqrt(static_cast<double>(SquaredDistance64(foot.north, foot.east, b.north, b.east)));
    int altitude = a.altitude;
    double time = a.time;
    if (d0 + d1 > 0) {
        // Inverse-distance weights: with d0 = 3 to a and d1 = 7 to b, altitude = (7 a + 3 b) / 10,
        // so the nearer end weighs more.
        altitude = TruncateToInt((a.altitude * d1 + b.altitude * d0) / (d0 + d1));
        time = (a.time * d1 + b.time * d0) / (d0 + d1);
    }
    CGeoPoint split;
    const bool built = split.SetFromGrid(foot.east, foot.north, altitude, time, m_gridKind);
    if (built) {
        // The split point ends this path and also starts the second one. If it cannot be built,
        // neither path gets it.
        second->AddCopy(split);
    }
    for (size_t i = static_cast<size_t>(s + 1); i < m_points.size(); ++i) {
        second->m_points.push_back(m_points[i]);
    }
    // This path keeps points 0..s, with the split point appended after them.
    m_points.resize(static_cast<size_t>(s + 1));
    if (built) {
        AddCopy(split);
    }
    return second;
}

// Inserts evenly spaced points between index and index + 1, interpolating position, altitude and
// time, and returns how many were inserted. Points that cannot be built are skipped, so the count
// may be below steps - 1.
int CGeoPath::DensifySegment(int index, int spacing)
{
    if (index == GetCount() - 1) {
        return 0;
    }
    // Copies, not references, since the vector is written to below.
    const CGeoPoint a = GetAt(index);
    const CGeoPoint b = GetAt(index + 1);
    if (spacing <= 0) {
        return 0;
    }
    const double d = std::sqrt(static_cast<double>(a.SquaredGridDistance(b)));
    // Worked: 25 units with spacing 10 give 3 steps, so 2 new points, at 1/3 and 2/3 of the way.
    const double steps = std::ceil(d / spacing);
    // A segment no longer than the spacing is left as it is.
    if (steps <= 1) {
        return 0;
    }
    // A segment this long comes only from damaged coordinates (two points
    // near opposite ends of the int32 range asked for gigabytes); the path
    // stays as it is.
    if (steps - 1 > kMaxDensifyPoints) {
        DebugLog("Densifying segment " + std::to_string(index) + " refused: it would need " +
                 std::to_string(static_cast<int64_t>(steps - 1)) + " new points, more than " +
                 std::to_string(kMaxDensifyPoints));
        return 0;
    }
    const int n = TruncateToInt(steps);
    std::vector<CGeoPoint> inserted;
    inserted.reserve(static_cast<size_t>(n - 1));
    for (int k = 1; k < n; ++k) {
        CGeoPoint point;
        const bool built = point.SetFromGrid(
            TruncateToInt(a.east + k * (static_cast<double>(b.east) - a.east) / n),
            TruncateToInt(a.north + k * (static_cast<double>(b.north) - a.north) / n),
            TruncateToInt(a.altitude + k * (static_cast<double>(b.altitude) - a.altitude) / n),
            a.time + k * (b.time - a.time) / n, m_gridKind);
        if (built && point.EnsureGrid(m_gridKind)) {
            inserted.push_back(point);
        }
    }
    GrowIfNeeded();
    // New points go right after index, so the indices of later points shift up by the number
    // inserted.
    m_points.insert(m_points.begin() + index + 1, inserted.begin(), inserted.end());
    return static_cast<int>(inserted.size());
}

// ---------------------------------------------------------------- thinning and resampling

std::unique_ptr<CGeoPath> CGeoPath::Thin(double spacing) const
{
    // An empty path gives an empty result. Otherwise the first point is always kept, and each
    // later point is passed to ThinPoint, with a flag marking the last one; whatever ThinPoint
    // hands to the callback is appended.
    auto result = std::make_unique<CGeoPath>(m_gridKind);
    if (m_points.empty()) {
        return result;
    }
    result->AddCopy(m_points[0]);
    ThinState state;
    state.kept = m_points[0];
    const size_t last = m_points.size() - 1;
    for (size_t g = 1; g <= last; ++g)
        ThinPoint(state, m_points[g], g == last, spacing, [&](const CGeoPoint& kept) { result->AddCopy(kept); });
    return result;
}

bool CGeoPath::IsWorthThinning() const
{
    // Worth it when thinning at spacing 20 removes more than a tenth of the points: 100 points
    // need fewer than 90 left.
    return Thin(20)->GetCount() < 0.9 * GetCount();
}

// Selects indices greedily from 0. The point before the segment end is selected once the deviation
// of the points since the last selection, from the chord to the end, exceeds the tolerance. The
// result always starts with 0 and ends with count - 1.
std::vector<int> CGeoPath::ThinByDeviationPass(tarnwick::WideInt squaredTolerance, bool firstPass) const
{
    // The largest deviation from a segment is reached at a vertex of the convex
    // hull of the points between its ends, so each step looks only at the hull
    // of the points since the last selected one instead of at all of them.
    // With integer coordinates the hull of a thin corridor stays small.
    std::vector<int> selected{0};
    const int count = GetCount();
    HalfHull upper;
    HalfHull lower;
    int s = 0;
    // A nonzero sentinel, so the first-pass rule below cannot fire until a step has seen deviation
    // exactly 0.
    Wide previous = 999999999;
    const Wide tolerance = squaredTolerance;
    const Wide quarter = squaredTolerance / 4;
    // Segment ends run from index 2 to count - 2; the last point is added after the loop.
    for (int d = 1; d + 1 < count - 1; ++d) {
        const CGeoPoint& added = m_points[static_cast<size_t>(d)];
        upper.Insert(added.east, added.north);
        // The lower hull stores negated norths, so its upper chain is the original lower chain.
        lower.Insert(added.east, -static_cast<int64_t>(added.north));
        const CGeoPoint& first = m_points[static_cast<size_t>(s)];
        const CGeoPoint& end = m_points[static_cast<size_t>(d + 1)];
        // The hulls hold points s + 1..d, the interior points of the chord from s to d + 1.
        const Wide lengthSquared = SquaredDistanceWide(first.north, first.east, end.north, end.east);
        Wide e = 0;
        // A zero-length chord gives e = 0, so it never triggers a selection by tolerance.
        if (lengthSquared != 0) {
            CGeoPoint vertex;
            for (const auto& [x, y] : upper.Points()) {
                vertex.east = static_cast<int32_t>(x);
                vertex.north = static_cast<int32_t>(y);
                e = std::max(e, SquaredSegmentDeviation(first, end, lengthSquared, vertex));
            }
            for (const auto& [x, y] : lower.Points()) {
                vertex.east = static_cast<int32_t>(x);
                vertex.north = static_cast<int32_t>(-y);
                e = std::max(e, SquaredSegmentDeviation(first, end, lengthSquared, vertex));
            }
        }
        // On the first pass a point is also selected when e exceeds a quarter of the tolerance
        // right after a step with deviation 0. With tolerance 100 that means e above 25 straight
        // after e = 0.
        if (e > tolerance || (firstPass && e > quarter && previous == 0)) {
            selected.push_back(d);
            s = d;
            previous = 999999999;
            upper.Clear();
            lower.Clear();
        } else {
            // Records this step's deviation for the first-pass rule on the next step.
            previous = e;
        }
    }
    selected.push_back(count - 1);
    return selected;
}

// Raises the tolerance pass by pass until at most maxPoints indices are selected. Fewer than 3
// points, or a budget under 3, yields just the ends; an empty path yields an empty path.
std::unique_ptr<CGeoPath> CGeoPath::ThinByDeviation(int maxPoints, int squaredTolerance) const
{
    auto result = std::make_unique<CGeoPath>(m_gridKind);
    if (m_points.empty()) {
        return result;
    }
    if (GetCount() < 3 || maxPoints < 3) {
        result->AddCopy(m_points.front());
        if (GetCount() >= 2) {
            result->AddCopy(m_points.back());
        }
        return result;
    }
    // Deviations reach 2^66 and are compared in 128 bits, so the tolerance can
    // always grow past the largest of them: then only the ends are selected.
    Wide tolerance = squaredTolerance;
    Wide step = 0;
    std::vector<int> selected = ThinByDeviationPass(tolerance, true);
    // Worked: with a starting tolerance of 100 and no doubling, successive passes use 108, 124 and
    // 148, because step grows 8, 16, 24.
    for (int passes = 1; static_cast<int64_t>(selected.size()) > maxPoints; ++passes) {
        // The designed schedule adds only 8 a pass while the selection lies
        // between the budget and twice it, which takes millions of passes when
        // deviations are huge; past it the step doubles every pass, so any
        // path ends in a number of passes logarithmic in its largest deviation.
        if (passes >= kDesignedThinningPasses || (2LL * maxPoints < static_cast<int64_t>(selected.size()) && step != 0)) {
            // On the first loop step is 0, so the first increase is always 8.
            step = step != 0 ? step * 2 : 8;
        } else {
            step += 8;
        }
        tolerance += step;
        selected = ThinByDeviationPass(tolerance, false);
    }
    for (int index : selected) {
        result->AddCopy(m_points[static_cast<size_t>(index)]);
    }
    return result;
}

// Keeps roughly maxPoints points spread by distance along the path, plus both ends. When maxPoints
// is at least the count, or the path is empty, the path is copied as it is.
std::unique_ptr<CGeoPath> CGeoPath::Resample(int maxPoints) const
{
    auto result = std::make_unique<CGeoPath>(m_gridKind);
    if (maxPoints >= GetCount() || m_points.empty()) {
        result->Append(*this);
        return result;
    }
    // A budget of 0 or less gives step 0, and only the two ends are kept.
    const double step = maxPoints > 0 ? GetLength() / maxPoints : 0.0;
    result->AddCopy(m_points[0]);
    int copied = 1;
    double run = 0;
    for (size_t f = 1; f + 1 < m_points.size(); ++f) {
        if (step > 0) {
            // run is the distance along the path up to point f.
            run += m_points[f - 1].DistanceTo(m_points[f]);
            // Worked: length 1000 and maxPoints 10 give step 100. A point at run 250 gives 2 > 1,
            // so it is kept and copied becomes 2; a point at run 280 still gives 2 and is skipped.
            // At most one point is kept each time.
            if (copied < static_cast<int64_t>(run / step)) {
                result->AddCopy(m_points[f]);
                ++copied;
            }
        }
    }
    if (m_points.size() > 1) {
        result->AddCopy(m_points.back());
    }
    return result;
}

// ---------------------------------------------------------------- time, speed, altitude

double CGeoPath::GetTimeSpan() const
{
    // Only times above 30000 take part; with none, the span is 0.
    double earliest = 0;
    double latest = 0;
    bool any = false;
    for (const CGeoPoint& point : m_points) {
        if (point.time > 30000) {
            earliest = any ? std::min(earliest, point.time) : point.time;
            latest = any ? std::max(latest, point.time) : point.time;
            any = true;
        }
    }
    return any ? latest - earliest : 0.0;
}

// Returns 3 when times never fall and rise at least once, and 4 when they never rise and fall at
// least once. Otherwise it returns 1 or 2: 1 when the first time is 0 or the path is empty, 2 when
// the first time is nonzero.
int CGeoPath::GetTimeOrder() const
{
    if (m_points.empty()) {
        return 1;
    }
    const int unordered = m_points[0].time == 0 ? 1 : 2;
    if (m_points.size() == 1) {
        return unordered;
    }
    // 0 for a rise, 1 for equal times, 2 for a fall between points i and i + 1.
    const auto step = [this](size_t i) {
        const double a = m_points[i].time;
        const double b = m_points[i + 1].time;
        return a < b ? 0 : a == b ? 1 : 2;
    };
    // Equal times keep the trend, so leading repeats (a unit logging twice in
    // one second) do not hide the direction that follows.
    int trend = step(0);
    for (size_t i = 1; i + 1 < m_points.size(); ++i) {
        const int s = step(i);
        // Worked: times 5, 6, 5 give a rise then a fall, so the path is unordered. Times 5, 5, 6,
        // 7 give equal, rise, rise, which ends with trend 0 and returns 3.
        if ((s == 0 && trend == 2) || (s == 2 && trend == 0)) {
            return unordered;
        }
        if (s != 1) {
            trend = s;
        }
    }
    // A trend still at 1 means every time was equal, which counts as unordered.
    return trend == 0 ? 3 : trend == 2 ? 4 : unordered;
}

bool CGeoPath::IsTimeOrdered() const
{
    const int order = GetTimeOrder();
    return order == 3 || order == 4;
}

void CGeoPath::SortByTime()
{
    // Stable, so points with equal times keep their relative order.
    std::stable_sort(m_points.begin(), m_points.end(),
                     [](const CGeoPoint& a, const CGeoPoint& b) { return a.time < b.time; });
}

// Sets an interior point's time from its neighbours in proportion to its distances from them.
// Worked: 30 units from the previous point (time 0) and 10 from the next (time 4) give (4 * 30 + 0
// * 10) / 40 = 3. End points are left unchanged.
void CGeoPath::InterpolateTimeAt(int index)
{
    if (index < 1 || index > GetCount() - 2) {
        return;
    }
    const double b = GridDistance(index, index - 1);
    const double c = GridDistance(index + 1, index);
    // Coinciding points give no proportion to interpolate by.
    if (b + c == 0) {
        return;
    }
    CGeoPoint& point = m_points[static_cast<size_t>(index)];
    point.time = (m_points[static_cast<size_t>(index + 1)].time * b + m_points[static_cast<size_t>(index - 1)].time * c) / (b + c);
}

std::vector<int> CGeoPath::PreviousTimeChanges() const
{
    // For each point the nearest earlier point with another time, or -1.
    std::vector<int> previous(m_points.size(), -1);
    for (size_t i = 1; i < m_points.size(); ++i) {
        // Worked: times 1, 1, 2, 2, 2 give -1, -1, 1, 1, 1.
        previous[i] = m_points[i - 1].time != m_points[i].time ? static_cast<int>(i - 1) : previous[i - 1];
    }
    return previous;
}

// The first index whose time differs from point 0's, or -1 when every time equals it.
int CGeoPath::FirstTimeChangeFromStart() const
{
    for (size_t i = 1; i < m_points.size(); ++i) {
        if (m_points[i].time != m_points[0].time) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

double CGeoPath::SpeedBetween(int i, int j) const
{
    const CGeoPoint& a = m_points[static_cast<size_t>(i)];
    const CGeoPoint& b = m_points[static_cast<size_t>(j)];
    // The absolute difference makes the order of i and j irrelevant; equal times give 0, with no
    // division by zero.
    const double days = std::fabs(a.time - b.time);
    if (days == 0) {
        return 0.0;
    }
    // Metres per day to kilometres per hour.
    return std::sqrt(static_cast<double>(a.SquaredGridDistance(b))) / days / 24000.0;
}

// previousChange and firstChangeFromStart come from PreviousTimeChanges and
// FirstTimeChangeFromStart, which GetSpeeds computes once for all points.
double CGeoPath::SpeedAt(int index, int previousChange, int firstChangeFromStart) const
{
    if (previousChange >= 0) {
        return SpeedBetween(index, previousChange);
    }
    // Every earlier point shares this time: measure from the start to the
    // first later point whose time differs from the start's.
    if (firstChangeFromStart < 0) {
        return 0.0;
    }
    // All points up to index share point 0's time here, so firstChangeFromStart is past index and
    // is the point used. Worked: times 1, 1, 2 at index 1 use points 2 and 0.
    return SpeedBetween(std::max(index, firstChangeFromStart), 0);
}

// Gives the same value as GetSpeeds()[index], but finds the neighbours by scanning. Each call can
// cost time linear in the path, so GetSpeeds suits whole-path use.
double CGeoPath::GetSpeedAt(int index) const
{
    const double time = GetAt(index).time;
    for (int k = index - 1; k >= 0; --k) {
        if (m_points[static_cast<size_t>(k)].time != time) {
            return SpeedBetween(index, k);
        }
    }
    for (int k = index + 1; k < GetCount(); ++k) {
        if (m_points[static_cast<size_t>(k)].time != m_points[0].time) {
            return SpeedBetween(k, 0);
        }
    }
    return 0.0;
}

// The two lookup tables are built once, so all speeds take linear time.
std::vector<double> CGeoPath::GetSpeeds() const
{
    const std::vector<int> previous = PreviousTimeChanges();
    const int firstChange = FirstTimeChangeFromStart();
    std::vector<double> speeds(m_points.size());
    for (size_t i = 0; i < m_points.size(); ++i) {
        speeds[i] = SpeedAt(static_cast<int>(i), previous[i], firstChange);
    }
    return speeds;
}

// The mean of GetSpeedAt over up to five points centred on index, fewer near the ends: index 0
// averages points 0..2 and divides by 3.
double CGeoPath::GetAverageSpeedAt(int index) const
{
    GetAt(index);
    const int first = std::max(index - 2, 0);
    const int last = std::min(index + 2, GetCount() - 1);
    double sum = 0;
    for (int i = first; i <= last; ++i) {
        sum += GetSpeedAt(i);
    }
    return sum / (last - first + 1);
}

// The same five-point windows as GetAverageSpeedAt, read from one speed table instead of scanning
// for every point.
std::vector<double> CGeoPath::GetAverageSpeeds() const
{
    const std::vector<double> speeds = GetSpeeds();
    std::vector<double> averages(speeds.size());
    const int count = GetCount();
    for (int index = 0; index < count; ++index) {
        const int first = std::max(index - 2, 0);
        const int last = std::min(index + 2, count - 1);
        double sum = 0;
        for (int i = first; i <= last; ++i) {
            sum += speeds[static_cast<size_t>(i)];
        }
        averages[static_cast<size_t>(index)] = sum / (last - first + 1);
    }
    return averages;
}

// Only widens the caller's values, so the caller must initialise them; an empty path leaves them
// unchanged.
void CGeoPath::GetSpeedRange(double* minimum, double* maximum) const
{
    for (double speed : GetSpeeds()) {
        *minimum = std::min(*minimum, speed);
        *maximum = std::max(*maximum, speed);
    }
}

// Also only widens the caller's values, as GetSpeedRange does.
void CGeoPath::GetAltitudeRange(int* minimum, int* maximum) const
{
    for (const CGeoPoint& point : m_points) {
        *minimum = std::min(*minimum, point.altitude);
        *maximum = std::max(*maximum, point.altitude);
    }
}

// Grows a window around index until its ends lie more than 9999 apart squared, that is at least
// 100 units. Then returns the absolute slope between those ends in whole degrees, truncated.
// Worked: a rise of 10 over a run of 100 gives atan(0.1), 5.71 degrees, so 5.
int CGeoPath::GetSlopeAt(int index) const
{
    GetAt(index);
    const int last = GetCount() - 1;
    int s = std::max(index - 1, 0);
    int width = 2;
    int e = std::min(s + width, last);
    // Each round moves s back by one and widens the window by two, so e moves forward by one
    // unless clamped. After 49 rounds the window is used even if its ends are still close.
    for (int round = 0; round < 49; ++round) {
        if (m_points[static_cast<size_t>(s)].SquaredGridDistance(m_points[static_cast<size_t>(e)]) > 9999) {
            break;
        }
        // When the whole path fits inside the closeness limit, there is no run to measure, and the
        // slope is 0.
        if (s == 0 && e == last) {
            return 0;
        }
        s = std::max(s - 1, 0);
        width += 2;
        e = std::min(s + width, last);
    }
    const CGeoPoint& a = m_points[static_cast<size_t>(s)];
    const CGeoPoint& b = m_points[static_cast<size_t>(e)];
    const double run = std::sqrt(static_cast<double>(a.SquaredGridDistance(b)));
    return static_cast<int>(std::fabs(std::atan2(static_cast<double>(b.altitude) - a.altitude, run)) * 180 / 3.14159);
}

int CGeoPath::GetSmoothedAltitudeAt(int index) const
{
    GetAt(index);
    // Builds the smoothing, including its prefix sums and box tree over the whole path, on every
    // call; GetAscentDescent builds it once for all points.
    return tarnwick::AltitudeSmoothing(m_points).At(index);
}

// Sums the rises and the falls between consecutive smoothed altitudes. Worked: 100, 105, 103, 110
// give ascent 12 and descent 2. Each total is clamped to the int maximum.
void CGeoPath::GetAscentDescent(int* ascent, int* descent) const
{
    *ascent = 0;
    *descent = 0;
    if (m_points.size() < 2) {
        return;
    }
    const tarnwick::AltitudeSmoothing smoothing(m_points);
    int64_t up = 0;
    int64_t down = 0;
    int previous = smoothing.At(0);
    for (int i = 1; i < GetCount(); ++i) {
        const int current = smoothing.At(i);
        // Altitudes may lie anywhere in int32, so their differences need 64 bits.
        if (current > previous) {
            up += static_cast<int64_t>(current) - previous;
        } else {
            down += static_cast<int64_t>(previous) - current;
        }
        previous = current;
    }
    *ascent = static_cast<int>(std::min<int64_t>(up, std::numeric_limits<int>::max()));
    *descent = static_cast<int>(std::min<int64_t>(down, std::numeric_limits<int>::max()));
}

// ---------------------------------------------------------------- bounds, area, direction

CMapRect CGeoPath::GetGridBounds() const
{
    CMapRect bounds;
    bounds.gridKind = m_gridKind;
    if (m_points.empty()) {
        return bounds;
    }
    // Extremes are taken with plain integer comparison, unlike GetLatLonLimits, which uses
    // CompareSemicircles.
    int minLat = m_points[0].latitude, maxLat = minLat;
    int minLon = m_points[0].longitude, maxLon = minLon;
    for (const CGeoPoint& point : m_points) {
        minLat = std::min(minLat, point.latitude);
        maxLat = std::max(maxLat, point.latitude);
        minLon = std::min(minLon, point.longitude);
        maxLon = std::max(maxLon, point.longitude);
    }
    CGeoPoint southWest(minLat, minLon, 0, 0);
    CGeoPoint northWest(maxLat, minLon, 0, 0);
    CGeoPoint southEast(minLat, maxLon, 0, 0);
    CGeoPoint northEast(maxLat, maxLon, 0, 0);
    // All four corners are projected because grid lines need not follow latitude and longitude.
    // The results of EnsureGrid are not checked.
    for (CGeoPoint* corner : {&southWest, &northWest, &southEast, &northEast}) {
        corner->EnsureGrid(m_gridKind);
    }
    // The rectangle takes the outermost projected easting and northing of each side's two corners.
    bounds.left = std::min(southWest.east, northWest.east);
    bounds.right = std::max(southEast.east, northEast.east);
    bounds.top = std::max(northWest.north, northEast.north);
    bounds.bottom = std::min(southWest.north, southEast.north);
    return bounds;
}

CGeoPath::LatLonBounds CGeoPath::GetLatLonBounds() const
{
    LatLonBounds bounds;
    if (m_points.empty()) {
        return bounds;
    }
    // Arguments follow GetLatLonLimits' order: maximum latitude, minimum longitude, minimum
    // latitude, maximum longitude.
    GetLatLonLimits(&bounds.maxLatitude, &bounds.minLongitude, &bounds.minLatitude, &bounds.maxLongitude);
    return bounds;
}

// An empty path leaves the outputs untouched. Otherwise the extremes start from point 0 and are
// compared with CompareSemicircles.
void CGeoPath::GetLatLonLimits(int* maxLatitude, int* minLongitude, int* minLatitude, int* maxLongitude) const
{
    if (m_points.empty()) {
        return;
    }
    *maxLatitude = *minLatitude = m_points[0].latitude;
    *minLongitude = *maxLongitude = m_points[0].longitude;
    for (const CGeoPoint& point : m_points) {
        if (CompareSemicircles(point.latitude, *maxLatitude) > 0) {
            *maxLatitude = point.latitude;
        }
        if (CompareSemicircles(point.latitude, *minLatitude) < 0) {
            *minLatitude = point.latitude;
        }
        if (CompareSemicircles(point.longitude, *maxLongitude) > 0) {
            *maxLongitude = point.longitude;
        }
        if (CompareSemicircles(point.longitude, *minLongitude) < 0) {
            *minLongitude = point.longitude;
        }
    }
}

void CGeoPath::CollectCrossings(int north, const std::vector<int>& edges, std::vector<double>& eastings) const
{
    // Walks the given edges of the closed ring in ring order. Where the line
    // runs through a vertex, the run of vertices on the line is passed as one
    // and counts once when the ring goes on to the other side.
    const int count = GetCount();
    // Indices wrap, so edge count - 1 runs from the last point back to point 0 and closes the
    // ring.
    const auto at = [&](int i) -> const CGeoPoint& { return m_points[static_cast<size_t>(i % count)]; };
    const auto side = [north](const CGeoPoint& p) { return p.north < north ? -1 : p.north > north ? 1 : 0; };
    // Edges before nextAllowed were consumed by a run of on-line vertices already counted.
    int nextAllowed = 0;
    for (int i : edges) {
        if (i < nextAllowed) {
            continue;
        }
        const CGeoPoint& a = at(i);
        const CGeoPoint& b = at(i + 1);
        // A run of vertices on the line is counted by the edge that enters it;
        // an edge leaving from the line (the ring may start inside a run) would
        // count it a second time.
        if (a.north == north) {
            continue;
        }
        // A strict crossing. Worked: a at north 0, east 0 and b at north 10, east 20, on line
        // north 5, give easting 10.
        if ((a.north < north && north < b.north) || (b.north < north && north < a.north)) {
            eastings.push_back(a.east + (static_cast<double>(b.east) - a.east) * (static_cast<double>(north) - a.north) /
                                            (static_cast<double>(b.north) - a.north));
        } else if (b.north == north) {
            // j walks along the run of vertices lying on the line, at most count steps, so a ring
            // lying wholly on the line still ends.
            int j = i + 1;
            while (j - (i + 1) < count && at(j + 1).north == north) {
                ++j;
            }
            const CGeoPoint& v = at(j);
            const CGeoPoint& c = at(j + 1);
            // The run yields a crossing only when the vertex before it and the vertex after it lie
            // on different sides of the line.
            if (side(a) != side(c) && c.north != a.north) {
                eastings.push_back(v.east + (static_cast<double>(c.east) - v.east) * (static_cast<double>(north) - a.north) /
                                                (static_cast<double>(c.north) - a.north));
            }
            nextAllowed = j + 1;
        }
    }
}

// Uses every edge of the closed ring, the closing edge included, and returns the eastings in
// ascending order.
void CGeoPath::GetScanlineCrossings(std::vector<double>& eastings, int north) const
{
    eastings.clear();
    std::vector<int> edges(m_points.size());
    for (size_t i = 0; i < edges.size(); ++i) {
        edges[i] = static_cast<int>(i);
    }
    CollectCrossings(north, edges, eastings);
    std::sort(eastings.begin(), eastings.end());
}

double CGeoPath::GetArea() const
{
    const CMapRect bounds = GetGridBounds();
    const int64_t height = static_cast<int64_t>(bounds.top) - bounds.bottom;
    const Wide area = static_cast<Wide>(static_cast<int64_t>(bounds.right) - bounds.left) * height;
    // Strip height grows with the bounding box's area. Worked: an area of 5,000,000 square units
    // gives strips 6 units high.
    const int64_t d = area > 2147483647 ? 1024 : area > 100000000 ? 40 : area > 25000000 ? 20 : area > 9000000 ? 10
                    : area > 4000000 ? 6 : area > 1000000 ? 4 : area > 90000 ? 3 : 2;
    int64_t strips = height / d;
    // More than 100000 strips, or an empty path, gives area 0.
    if (strips > 100000 || m_points.empty()) {
        strips = 0;
    }
    // Sweep the scan lines from north to south, keeping only the edges that
    // reach the current line, so each line costs what it crosses.
    const int count = GetCount();
    std::vector<int> byTop(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        byTop[static_cast<size_t>(i)] = i;
    }
    // The northernmost and southernmost northing of edge i, which runs from point i to the next
    // point around the ring.
    const auto top = [&](int i) { return std::max(m_points[static_cast<size_t>(i)].north, m_points[static_cast<size_t>((i + 1) % count)].north); };
    const auto bottom = [&](int i) { return std::min(m_points[static_cast<size_t>(i)].north, m_points[static_cast<size_t>((i + 1) % count)].north); };
    // Edges sorted by top, from north to south, enter the active list as the sweep reaches them.
    std::sort(byTop.begin(), byTop.end(), [&](int a, int b) { return top(a) > top(b); });
    std::vector<int> active;
    std::vector<int> edges;
    std::vector<double> eastings;
    size_t nextEdge = 0;
    double sum = 0;
    for (int64_t k = 0; k < strips; ++k) {
        // Each scan line runs through the middle of its strip.
        const int north = static_cast<int>(bounds.top - d / 2 - k * d);
        while (nextEdge < byTop.size() && top(byTop[nextEdge]) >= north) {
            active.push_back(byTop[nextEdge++]);
        }
        // An edge whose bottom lies north of the line never meets a later line, since lines only
        // move south.
        active.erase(std::remove_if(active.begin(), active.end(), [&](int i) { return bottom(i) > north; }), active.end());
        edges = active;
        // Sorted by index so CollectCrossings walks the edges in ring order, as its run handling
        // needs.
        std::sort(edges.begin(), edges.end());
        eastings.clear();
        CollectCrossings(north, edges, eastings);
        std::sort(eastings.begin(), eastings.end());
        // Sorted eastings pair up as entry and exit; each pair adds its width times the strip
        // height.
        for (size_t p = 0; p + 1 < eastings.size(); p += 2) {
            sum += (eastings[p + 1] - eastings[p]) * static_cast<double>(d);
        }
    }
    // The sum is in square grid units and is returned divided by 10000.
    return sum / 10000.0;
}

// Fits a least-squares line, north against east, through the first or last five points (or fewer)
// and returns its angle from the east axis, between -pi/2 and pi/2. Fewer than two points give 0.
// The direction of travel does not change the result.
double CGeoPath::GetRecentHeading(bool fromEnd) const
{
    const int count = GetCount();
    const int used = std::min(count, 5);
    if (used < 2) {
        return 0.0;
    }
    const int first = fromEnd ? count - used : 0;
    double meanNorth = 0;
    double meanEast = 0;
    for (int i = first; i < first + used; ++i) {
        meanNorth += m_points[static_cast<size_t>(i)].north;
        meanEast += m_points[static_cast<size_t>(i)].east;
    }
    meanNorth /= used;
    meanEast /= used;
    double total = 0;
    double sum = 0;
    for (int i = first; i < first + used; ++i) {
        const double de = m_points[static_cast<size_t>(i)].east - meanEast;
        total += (m_points[static_cast<size_t>(i)].north - meanNorth) * de;
        sum += de * de;
    }
    // Every point shares one easting here, so total is also 0, and pi/2 is returned.
    if (sum == 0) {
        return total < 0 ? -1.570796326794895 : 1.570796326794895;
    }
    // Worked: easts 0, 1, 2 with norths 0, 2, 4 give total 4 and sum 2, so atan(2), about 63.4
    // degrees.
    return std::atan(total / sum);
}
