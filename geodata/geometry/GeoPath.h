// CGeoPath: the ordered points of a track or route with the path algorithms
// of the program: distances from a position, nearest segment, splitting and
// densifying, two thinning methods, resampling, time order, speed, slope,
// smoothed altitude, bounds and enclosed area.
#pragma once

#include "geodata/geometry/GeoPoint.h"
#include "geodata/geometry/Geometry.h"
#include "geodata/geometry/MapRect.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CByteStream;
class IStreamReader;
class CXmlObjectCollection;

class CGeoPath {
public:
    CGeoPath() = default;
    explicit CGeoPath(int gridKind) : m_gridKind(gridKind) {}

    // ---- Storage ----
    int GetCount() const { return static_cast<int>(m_points.size()); }
    bool IsEmpty() const { return m_points.empty(); }
    // Indices outside the path throw std::out_of_range.
    const CGeoPoint& GetAt(int index) const { return m_points.at(static_cast<size_t>(index)); }
    CGeoPoint& GetAt(int index) { return m_points.at(static_cast<size_t>(index)); }
    const std::vector<CGeoPoint>& GetPoints() const { return m_points; }
    std::vector<CGeoPoint>& GetPoints() { return m_points; }
    int GetGridKind() const { return m_gridKind; }
    void Clear() { m_points.clear(); }

    // Raises the capacity ahead of single appends by at least 128 points or a quarter.
    void GrowIfNeeded();
    // Converts the point to the path's grid kind and appends it; a point that
    // cannot be converted is dropped (false).
    bool AddPointInKind(CGeoPoint& point);
    // Appends the other path's points as they are, without conversion.
    void Append(const CGeoPath& other);
    // An empty path gives a point with every field 0.
    CGeoPoint PopBack();
    CGeoPoint RemovePointAt(int index);
    // Converts every point; at the first failure false, with the kind unchanged.
    bool SetGridKind(int kind);
    // Reverses the order of the points in place.
    void Reverse();

    // ---- Stream form: int32 count, then per point int32 longitude, int32
    // latitude, int32 altitude, float64 time ----
    void Write(CByteStream& stream) const;
    // Nothing is read at the end of the stream; a count that the stream cannot
    // hold leaves the path empty and gives false.
    bool Read(IStreamReader& stream);

    // ---- Feature files: a "Point" collection with one row per point ----
    std::unique_ptr<CXmlObjectCollection> WriteXml() const;
    // Empties the path and takes the file's grid kind; rows without a latitude
    // or a longitude, and points the grid cannot hold, are left out.
    void ReadXml(const CXmlObjectCollection* collection, int fileGridKind);

    // ---- Lengths and distances (grid metres unless said) ----
    // Sum of the chords between consecutive points.
    double GetLength() const;
    // Sum of the grid distances between consecutive points.
    double GetGridLength() const;
    int64_t SquaredDistanceTo(int north, int east) const;
    double DistanceTo(int north, int east) const;
    double SquaredDistanceBetween(int i, int j) const;
    // Largest squared distance of the points strictly between first and last
    // from the segment first-last (the largest int64 when it is larger).
    int64_t MaxDeviation(int first, int last) const;
    // The most negative (right of start->end) and most positive (left) signed
    // squared distances of the points first..last from the line; 0 where none.
    std::pair<double, double> MaxDistanceFromLine(CGroundPoint start, CGroundPoint end, int first, int last) const;

    // ---- Nearest point, intersections, walking ----
    CGroundPoint FindNearestSegment(CGroundPoint position, int* segment) const;
    int NearestPointOnPath(int north, int east, double* time, int* altitude, int* slope) const;
    CGroundPoint IntersectSegment(CGroundPoint p, CGroundPoint q, int first, int last) const;
    bool FindRadiusCrossing(int radius, CGroundPoint centre, int start, CGeoPoint* crossing, int* index) const;
    bool PointAtDistance(double distance, int start, CGeoPoint* point, int* index) const;

    // ---- Editing ----
    // The part after the position; this path keeps the part before it. Null
    // for fewer than two points.
    std::unique_ptr<CGeoPath> SplitAt(CGroundPoint position);
    // Points every spacing metres between point index and the next; the
    // number inserted. A segment that would need more than kMaxDensifyPoints
    // is left alone (logged): only damaged coordinates are that far apart.
    static constexpr int kMaxDensifyPoints = 1000000;
    int DensifySegment(int index, int spacing);

    // ---- Simplification and resampling ----
    std::unique_ptr<CGeoPath> Thin(double spacing) const;
    // Thin's state between two points: the point kept last and a candidate turning point.
    struct ThinState {
        CGeoPoint kept;
        CGeoPoint candidate;
        bool pending = false;
    };
    // Thin's judgement of one point after the first (the path's last point
    // is always kept). keep sees each kept point before it becomes state.kept.
    template <typename Keep>
    static void ThinPoint(ThinState& state, const CGeoPoint& point, bool isLast, double spacing, Keep&& keep);
    bool IsWorthThinning() const;
    // Corridor thinning to at most maxPoints points (at least the two ends);
    // ends for any coordinates, in passes logarithmic in the largest deviation.
    std::unique_ptr<CGeoPath> ThinByDeviation(int maxPoints, int squaredTolerance) const;
    std::unique_ptr<CGeoPath> Resample(int maxPoints) const;

    // ---- Time, speed and altitude ----
    double GetTimeSpan() const;
    // 1 no times (or not in order, first time 0), 2 not in order, 3 increasing, 4 decreasing.
    int GetTimeOrder() const;
    bool IsTimeOrdered() const;
    void SortByTime();
    void InterpolateTimeAt(int index);
    double GetSpeedAt(int index) const;
    double GetAverageSpeedAt(int index) const;
    // GetSpeedAt and GetAverageSpeedAt of every point, in time linear in the path.
    std::vector<double> GetSpeeds() const;
    std::vector<double> GetAverageSpeeds() const;
    void GetSpeedRange(double* minimum, double* maximum) const;
    void GetAltitudeRange(int* minimum, int* maximum) const;
    int GetSlopeAt(int index) const;
    // The point's altitude smoothed over the points within 80 m of it (see
    // AltitudeSmoothing, which serves every point of a path at once).
    int GetSmoothedAltitudeAt(int index) const;
    void GetAscentDescent(int* ascent, int* descent) const;

    // ---- Bounds, area and direction ----
    CMapRect GetGridBounds() const;
    struct LatLonBounds {
        int32_t minLongitude = 0;
        int32_t maxLongitude = 0;
        int32_t maxLatitude = 0;
        int32_t minLatitude = 0;
    };
    LatLonBounds GetLatLonBounds() const;
    void GetLatLonLimits(int* maxLatitude, int* minLongitude, int* minLatitude, int* maxLongitude) const;
    // Eastings where the closed ring crosses the parallel, sorted ascending.
    void GetScanlineCrossings(std::vector<double>& eastings, int north) const;
    // Hectares enclosed by the path taken as a closed ring.
    double GetArea() const;
    double GetRecentHeading(bool fromEnd) const;

private:
    // Single appends: GrowIfNeeded, then EnsureGrid to the path's kind.
    bool AddCopy(CGeoPoint point) { return AddPointInKind(point); }
    double GridDistance(int i, int j) const;
    std::vector<int> ThinByDeviationPass(tarnwick::WideInt squaredTolerance, bool firstPass) const;
    void CollectCrossings(int north, const std::vector<int>& edges, std::vector<double>& eastings) const;
    std::vector<int> PreviousTimeChanges() const;
    double SpeedBetween(int i, int j) const;
    double SpeedAt(int index, int previousChange, int firstChangeFromStart) const;
    int FirstTimeChangeFromStart() const;

    std::vector<CGeoPoint> m_points;
    int32_t m_growthTarget = 0;
    int32_t m_gridKind = 0;
};

template <typename Keep>
void CGeoPath::ThinPoint(ThinState& state, const CGeoPoint& c, bool isLast, double spacing, Keep&& keep)
{
    const double third = spacing / 3;
    const auto distance = [](const CGeoPoint& a, const CGeoPoint& b) {
        return std::sqrt(static_cast<double>(a.SquaredGridDistance(b)));
    };
    bool far = distance(c, state.kept) >= spacing || isLast;
    if (state.pending && distance(c, state.candidate) > third && distance(state.candidate, state.kept) > third) {
        const double a1 = state.kept.BearingTo(state.candidate.north, state.candidate.east);
        const double a2 = state.candidate.BearingTo(c.north, c.east);
        if (std::fabs(a2 - a1) > 0.5235987755833333) {
            // The candidate is a turning point; the current point is judged against it.
            keep(state.candidate);
            state.kept = state.candidate;
            state.pending = false;
            far = distance(c, state.kept) >= spacing || isLast;
        }
    }
    if (far) {
        keep(c);
        state.kept = c;
        state.pending = false;
    } else if (!state.pending || distance(c, state.candidate) > third) {
        state.candidate = c;
        state.pending = true;
    }
}
