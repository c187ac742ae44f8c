// Path operations a user waits for on long tracks: corridor thinning, distance
// thinning, resampling, distance queries and the rise and fall, each over
// 10,000 to 100,000 points, beside the plain full scans they replace. The reported complexity
// shows how each grows with the track's length.
#include "geodata/geometry/GeoPath.h"
#include "geodata/coords/Projections.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

namespace {

enum TrackShape { Wandering = 0, NearlyStraight = 1, StandingStill = 2 };

// A track of points 5 m apart near the middle of the NZTM grid: either
// wandering with turns every 200 m, or one nearly straight line with GPS
// jitter; or a receiver left on in one place, its jitter all it records.
const CGeoPath& Track(int count, int shape)
{
    static std::map<std::pair<int, int>, CGeoPath> cache;
    auto found = cache.find({count, shape});
    if (found != cache.end()) {
        return found->second;
    }
    CGeoPath& path = cache[{count, shape}];
    path = CGeoPath(csNZTM);
    std::mt19937 random(static_cast<unsigned>(count * 2 + shape));
    // Jitter well inside the 5 m corridor keeps a straight track in one corridor.
    std::normal_distribution<double> jitter(0, shape == NearlyStraight ? 0.6 : 1.5);
    std::uniform_real_distribution<double> turn(-0.7, 0.7);
    double east = 1200000, north = 5000000, heading = 0.9;
    for (int i = 0; i < count; ++i) {
        if (shape == Wandering && i % 40 == 0) {
            heading += turn(random);
        }
        const double step = shape == Wandering ? 5.0 : shape == NearlyStraight ? 10.0 : 0.0;
        east += step * std::cos(heading);
        north += step * std::sin(heading);
        CGeoPoint point;
        point.SetFromGrid(static_cast<int>(east + jitter(random)), static_cast<int>(north + jitter(random)), i % 300,
                          45000 + i / 86400.0, csNZTM);
        path.AddPointInKind(point);
    }
    return path;
}

void Sizes(benchmark::internal::Benchmark* bench)
{
    for (int shape : {Wandering, NearlyStraight}) {
        for (int count : {10000, 30000, 100000}) {
            bench->Args({count, shape});
        }
    }
    bench->Unit(benchmark::kMillisecond);
}

void SetCounters(benchmark::State& state, int kept)
{
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["kept"] = kept;
    const char* const labels[] = {"wandering", "nearly straight", "standing still"};
    state.SetLabel(labels[state.range(1)]);
}

void BM_ThinByDeviation(benchmark::State& state)
{
    const CGeoPath& path = Track(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int kept = 0;
    for (auto _ : state) {
        kept = path.ThinByDeviation(500, 25)->GetCount();
    }
    SetCounters(state, kept);
}
BENCHMARK(BM_ThinByDeviation)->Apply(Sizes);

// The reference: one corridor pass that measures every point since the last
// selection for every candidate end, as a direct reading of the method does.
void BM_ThinByDeviationFullScanOnePass(benchmark::State& state)
{
    const CGeoPath& path = Track(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int kept = 0;
    for (auto _ : state) {
        int s = 0;
        kept = 1;
        for (int d = 1; d + 1 < path.GetCount() - 1; ++d) {
            if (path.MaxDeviation(s, d + 1) > 25) {
                s = d;
                ++kept;
            }
        }
        benchmark::DoNotOptimize(kept);
    }
    SetCounters(state, kept + 1);
}
// Quadratic on a straight track: measured on the shorter tracks only.
BENCHMARK(BM_ThinByDeviationFullScanOnePass)->Args({10000, Wandering})->Args({30000, Wandering})
    ->Args({10000, NearlyStraight})->Args({30000, NearlyStraight})->Unit(benchmark::kMillisecond);

void BM_ThinByDeviationOnePass(benchmark::State& state)
{
    const CGeoPath& path = Track(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int kept = 0;
    for (auto _ : state) {
        // A budget above the point count runs exactly one pass.
        kept = path.ThinByDeviation(path.GetCount() + 1, 25)->GetCount();
    }
    SetCounters(state, kept);
}
BENCHMARK(BM_ThinByDeviationOnePass)->Apply(Sizes)->Complexity();

void BM_Thin(benchmark::State& state)
{
    const CGeoPath& path = Track(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int kept = 0;
    for (auto _ : state) {
        kept = path.Thin(20)->GetCount();
    }
    SetCounters(state, kept);
}
BENCHMARK(BM_Thin)->Apply(Sizes)->Complexity();

void BM_Resample(benchmark::State& state)
{
    const CGeoPath& path = Track(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int kept = 0;
    for (auto _ : state) {
        kept = path.Resample(1000)->GetCount();
    }
    SetCounters(state, kept);
}
BENCHMARK(BM_Resample)->Apply(Sizes)->Complexity();

// Every point's window reaches as far as 80 m whatever the spacing: on a
// track standing still, the whole track.
void BM_AscentDescent(benchmark::State& state)
{
    const CGeoPath& path = Track(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int ascent = 0;
    int descent = 0;
    for (auto _ : state) {
        path.GetAscentDescent(&ascent, &descent);
        benchmark::DoNotOptimize(ascent);
    }
    SetCounters(state, ascent);
}
BENCHMARK(BM_AscentDescent)
    ->Apply(Sizes)
    ->Args({10000, StandingStill})
    ->Args({30000, StandingStill})
    ->Args({100000, StandingStill})
    ->Complexity();

// The reference: every point's window grown one round at a time and summed,
// as the rule reads; quadratic standing still, so on the shorter tracks only.
void BM_AscentDescentRoundByRound(benchmark::State& state)
{
    const CGeoPath& path = Track(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const std::vector<CGeoPoint>& points = path.GetPoints();
    const int last = path.GetCount() - 1;
    int64_t rise = 0;
    for (auto _ : state) {
        rise = 0;
        int64_t previous = 0;
        for (int index = 0; index <= last; ++index) {
            int first = index;
            int end = index;
            while (first > 0 || end < last) {
                const CGeoPoint& a = points[static_cast<size_t>(std::max(first - 1, 0))];
                const CGeoPoint& b = points[static_cast<size_t>(std::min(end + 1, last))];
                if (a.SquaredGridDistance(b) > 6400)
                    break;
                first = std::max(first - 1, 0);
                end = std::min(end + 1, last);
            }
            int64_t sum = 0;
            for (int i = first; i <= end; ++i)
                sum += points[static_cast<size_t>(i)].altitude;
            const int64_t smoothed = sum / (end - first + 1);
            if (index > 0 && smoothed > previous)
                rise += smoothed - previous;
            previous = smoothed;
        }
        benchmark::DoNotOptimize(rise);
    }
    SetCounters(state, static_cast<int>(rise));
}
BENCHMARK(BM_AscentDescentRoundByRound)
    ->Args({10000, Wandering})
    ->Args({30000, Wandering})
    ->Args({10000, StandingStill})
    ->Unit(benchmark::kMillisecond);

std::vector<CGroundPoint> Queries(const CGeoPath& path, int count)
{
    const CMapRect bounds = path.GetGridBounds();
    std::mt19937 random(5);
    std::uniform_int_distribution<int> north(bounds.bottom - 2000, bounds.top + 2000);
    std::uniform_int_distribution<int> east(bounds.left - 2000, bounds.right + 2000);
    std::vector<CGroundPoint> queries(static_cast<size_t>(count));
    for (CGroundPoint& q : queries) {
        q = {north(random), east(random)};
    }
    return queries;
}

void BM_SquaredDistanceTo(benchmark::State& state)
{
    const CGeoPath& path = Track(100000, static_cast<int>(state.range(0)));
    const std::vector<CGroundPoint> queries = Queries(path, 10000);
    for (auto _ : state) {
        int64_t sum = 0;
        for (const CGroundPoint& q : queries) {
            sum += path.SquaredDistanceTo(q.north, q.east);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_SquaredDistanceTo)->Arg(Wandering)->Arg(NearlyStraight)->Unit(benchmark::kMillisecond);

// The reference: the closed-form distance to every segment, a plain linear scan.
void BM_SquaredDistanceLinearScan(benchmark::State& state)
{
    const CGeoPath& path = Track(100000, static_cast<int>(state.range(0)));
    const std::vector<CGroundPoint> queries = Queries(path, 10000);
    const std::vector<CGeoPoint>& points = path.GetPoints();
    for (auto _ : state) {
        double sum = 0;
        for (const CGroundPoint& q : queries) {
            double best = 1e300;
            for (size_t i = 1; i < points.size(); ++i) {
                const double an = points[i - 1].north, ae = points[i - 1].east;
                const double sn = points[i].north - an, se = points[i].east - ae;
                const double l2 = sn * sn + se * se;
                double t = l2 > 0 ? ((q.north - an) * sn + (q.east - ae) * se) / l2 : 0;
                t = t < 0 ? 0 : t > 1 ? 1 : t;
                const double dn = an + t * sn - q.north, de = ae + t * se - q.east;
                best = std::min(best, dn * dn + de * de);
            }
            sum += best;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_SquaredDistanceLinearScan)->Arg(Wandering)->Arg(NearlyStraight)->Unit(benchmark::kMillisecond);

} // namespace
