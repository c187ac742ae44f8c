// A million rotated-rectangle tests, as label placement makes them: point
// containment and overlap of prepared rectangles, beside a separating-axis
// test in doubles on the same corners.
#include "geodata/geometry/RotatedRect.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kTests = 1000000;

// A fixed seed makes every run, and every benchmark given the same seed, build the same
// rectangles.
std::vector<CRotatedRect> Labels(int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> position(0, 20000);
    std::uniform_real_distribution<double> angle(0, 6.283185307179586);
    std::uniform_int_distribution<int> side(50, 600);
    std::vector<CRotatedRect> rects;
    for (int i = 0; i < count; ++i) {
        const double a = angle(random);
        // The last two arguments are one draw in 50–600 and a quarter of another draw, which is 12
        // to 150 after integer division.
        rects.emplace_back(position(random), position(random), std::sin(a), std::cos(a), side(random), side(random) / 4);
    }
    return rects;
}

void BM_Contains(benchmark::State& state)
{
    const std::vector<CRotatedRect> rects = Labels(1000, 1);
    std::mt19937 random(2);
    std::uniform_int_distribution<int> position(0, 20000);
    std::vector<std::pair<int, int>> points(1000);
    for (auto& p : points) {
        p = {position(random), position(random)};
    }
    for (auto _ : state) {
        int inside = 0;
        for (int i = 0; i < kTests; ++i) {
            const auto& p = points[static_cast<size_t>(i % 1000)];
            // The rectangle index moves one further for each block of 1000 tests. For example, i =
            // 1500 tests point 500 against rectangle 501, so each point meets many different
            // rectangles.
            inside += rects[static_cast<size_t>((i / 1000 + i) % 1000)].Contains(p.first, p.second);
        }
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(state.iterations() * kTests);
}
BENCHMARK(BM_Contains)->Unit(benchmark::kMillisecond);

// Uses seed 3 and the same index formula as BM_IntersectsSeparatingAxes, so both compare identical
// pairs.
void BM_Intersects(benchmark::State& state)
{
    const std::vector<CRotatedRect> rects = Labels(1000, 3);
    for (auto _ : state) {
        int overlapping = 0;
        for (int i = 0; i < kTests; ++i) {
            // The partner index shifts by 7 for each block of 1000. For example, i = 2003 pairs
            // rectangle 3 with rectangle (14 + 2003) % 1000 = 17.
            overlapping += rects[static_cast<size_t>(i % 1000)].Intersects(rects[static_cast<size_t>((i / 1000 * 7 + i) % 1000)]);
        }
        benchmark::DoNotOptimize(overlapping);
    }
    state.SetItemsProcessed(state.iterations() * kTests);
}
BENCHMARK(BM_Intersects)->Unit(benchmark::kMillisecond);

// The reference: separating axes in doubles from the corners, with no prepared values.
bool SeparatingAxesOverlap(const CRotatedRect& a, const CRotatedRect& b)
{
    for (const CRotatedRect* r : {&a, &b}) {
        // Two edges per rectangle are enough because the other two are parallel to them. That
        // gives four axes in all.
        for (int i = 0; i < 2; ++i) {
            // (nx, ny) is the edge from corner i to corner i + 1 turned a quarter, so it is
            // perpendicular to that edge.
            const double nx = -(static_cast<double>(r->GetY(i + 1)) - r->GetY(i));
            const double ny = static_cast<double>(r->GetX(i + 1)) - r->GetX(i);
            double minA = 1e300, maxA = -1e300, minB = 1e300, maxB = -1e300;
            for (int k = 0; k < 4; ++k) {
                const double pa = nx * a.GetX(k) + ny * a.GetY(k);
                const double pb = nx * b.GetX(k) + ny * b.GetY(k);
                minA = std::min(minA, pa);
                maxA = std::max(maxA, pa);
                minB = std::min(minB, pb);
                maxB = std::max(maxB, pb);
            }
            // Disjoint projections on any axis prove the rectangles apart. The strict comparisons
            // count touching intervals as overlapping.
            if (maxA < minB || maxB < minA) {
                return false;
            }
        }
    }
    return true;
}

void BM_IntersectsSeparatingAxes(benchmark::State& state)
{
    const std::vector<CRotatedRect> rects = Labels(1000, 3);
    for (auto _ : state) {
        int overlapping = 0;
        for (int i = 0; i < kTests; ++i) {
            overlapping += SeparatingAxesOverlap(rects[static_cast<size_t>(i % 1000)], rects[static_cast<size_t>((i / 1000 * 7 + i) % 1000)]);
        }
        benchmark::DoNotOptimize(overlapping);
    }
    state.SetItemsProcessed(state.iterations() * kTests);
}
BENCHMARK(BM_IntersectsSeparatingAxes)->Unit(benchmark::kMillisecond);

} // namespace
