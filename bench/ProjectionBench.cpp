// Conversions per second of each grid and of the datum change, ours beside
// PROJ on the same points (PROJ: one transformation object made once, then
// proj_trans_array over the whole batch).  Both sides take and give the same
// units: degrees for latitude and longitude, metres for grids.
#include "geodata/coords/Projections.h"
#include "geodata/coords/ShiftGrid.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each case converts this many points per timed iteration, and the items-per-second figure
// multiplies iterations by it.
constexpr int kPoints = 1000;

// A value pair per point: latitude/longitude in degrees or east/north in metres.
struct Pair {
    double a, b;
};

// Builds kPoints pairs, with a in [a0, a1) and b in [b0, b1), spread across the rectangle without
// randomness so every run converts the same points.
std::vector<Pair> Spread(double a0, double a1, double b0, double b1)
{
    std::vector<Pair> points;
    for (int i = 0; i < kPoints; ++i) {
        // u is the fractional part of i times a fixed constant, so it stays in [0, 1). For
        // example, i = 1 gives u ≈ 0.7549, and with Spread(-47, -34.5, …) that puts a at -47 +
        // 12.5 × 0.7549 ≈ -37.56.
        const double u = i * 0.7548776662466927 - int(i * 0.7548776662466927);
        const double v = i * 0.5698402909980532 - int(i * 0.5698402909980532);
        points.push_back({a0 + (a1 - a0) * u, b0 + (b1 - b0) * v});
    }
    return points;
}

// One conversion measured both ways: RunOurs calls ours on each point and RunProj runs proj on the
// same points.
struct Case {
    const char* name;
    // The PROJ operation; it works in radians, longitude first.
    const char* proj;
    // If true, RunProj calls proj_trans_array with PJ_INV, so PROJ runs the operation backwards
    // from grid metres.
    bool inverse;
    bool angularInput; // the points are latitude/longitude
    std::vector<Pair> points;
    // A captureless lambda that writes east/north or latitude/longitude into the result in the
    // same a/b order as Pair. Inverse cases pass whole metres through int().
    void (*ours)(const Pair&, Pair*);
};

const char* const kNZTM = "+proj=tmerc +lat_0=0 +lon_0=173 +k=0.9996 +x_0=1600000 +y_0=10000000 +ellps=GRS80";
const char* const kNZMG = "+proj=nzmg +lat_0=-41 +lon_0=173 +x_0=2510000 +y_0=6023150 +ellps=intl";
const char* const kUTM4 = "+proj=utm +zone=4 +south +ellps=GRS80";
const char* const kCITM = "+proj=tmerc +lat_0=0 +lon_0=-176.5 +k=1 +x_0=3500000 +y_0=10000000 +ellps=GRS80";
// -159 multiplied by the degree-to-radian factor. The forward and inverse UTM4 cases share it, so
// both use the same meridian argument.
constexpr double kUTM4Meridian = -159 * 0.017453292519943278;
const char* const kGrid = "+proj=hgridshift +grids=nzgd2kgrid0005.gsb";

std::vector<Case> Cases()
{
    return {
        {"NZTM_forward", kNZTM, false, true, Spread(-47, -34.5, 166.5, 178.5),
         [](const Pair& p, Pair* r) {
             int e, n;
             // The latitude/longitude functions are called with b (longitude) before a (latitude).
             // The int outputs round-trip into the doubles of the result.
             LatLonToNZTM(p.b, p.a, &e, &n);
             r->a = e, r->b = n;
         }},
        {"NZTM_inverse", kNZTM, true, false, Spread(1100000, 2100000, 4800000, 6200000),
         [](const Pair& p, Pair* r) { NZTMToLatLon(int(p.a), int(p.b), &r->b, &r->a); }},
        {"NZMG_forward", kNZMG, false, true, Spread(-47, -34.5, 166.5, 178.5),
         [](const Pair& p, Pair* r) { NZGD49ToNZMG(&r->a, &r->b, p.b, p.a); }},
        {"NZMG_inverse", kNZMG, true, false, Spread(2000000, 3000000, 5300000, 6700000),
         [](const Pair& p, Pair* r) { NZMGToNZGD49(p.a, p.b, &r->b, &r->a); }},
        {"UTM4_forward", kUTM4, false, true, Spread(-23, -17, -161, -155),
         [](const Pair& p, Pair* r) {
             int e, n;
             TransverseMercatorForward(p.a, p.b, &e, &n, kUTM4Meridian, 500000, 10000000, 0.9996);
             r->a = e, r->b = n;
         }},
        {"UTM4_inverse", kUTM4, true, false, Spread(200000, 800000, 7400000, 8000000),
         [](const Pair& p, Pair* r) {
             TransverseMercatorInverse(int(p.a), int(p.b), &r->a, &r->b, kUTM4Meridian, 500000, 10000000, 0.9996);
         }},
        {"CITM_forward", kCITM, false, true, Spread(-45, -42, -178, -174),
         [](const Pair& p, Pair* r) {
             int e, n;
             LatLonToCITM(p.b, p.a, &e, &n);
             r->a = e, r->b = n;
         }},
        {"CITM_inverse", kCITM, true, false, Spread(3340000, 3660000, 5010000, 5350000),
         [](const Pair& p, Pair* r) { CITMToLatLon(int(p.a), int(p.b), &r->b, &r->a); }},
        {"NZGD49_to_NZGD2000", kGrid, false, true, Spread(-47.9, -34.1, 166.1, 178.9),
         [](const Pair& p, Pair* r) { NZGD49ToNZGD2000(p.a, p.b, &r->a, &r->b); }},
        {"NZGD2000_to_NZGD49", kGrid, true, true, Spread(-47.9, -34.1, 166.1, 178.9),
         [](const Pair& p, Pair* r) { NZGD2000ToNZGD49(p.a, p.b, &r->a, &r->b); }},
    };
}

void RunOurs(benchmark::State& state, const Case& c)
{
    // Loading the grid here keeps its cost out of the timed loop, before the datum cases need it.
    LoadShiftGrid();
    std::vector<Pair> results(c.points.size());
    for (auto _ : state) {
        for (size_t i = 0; i < c.points.size(); ++i)
            c.ours(c.points[i], &results[i]);
        // Together these stop the compiler from dropping the stores into results, which are
        // otherwise never read.
        benchmark::DoNotOptimize(results.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(c.points.size()));
}

void RunProj(benchmark::State& state, const Case& c)
{
    PJ_CONTEXT* context = proj_context_create();
    // Degrees in and out, as ours: the operation between unit conversions.
    std::string pipeline = "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step ";
    pipeline += c.proj;
    // Only the grid shift ends in angles, so only it needs a closing step back to degrees.
    // Projections end in metres.
    if (std::strstr(c.proj, "hgridshift") != nullptr)
        pipeline += " +step +proj=unitconvert +xy_in=rad +xy_out=deg";
    PJ* transformation = proj_create(context, pipeline.c_str());
    if (transformation == nullptr) {
        // The case reports an error instead of timing nothing. The context is freed because no
        // transformation exists to free.
        state.SkipWithError("PROJ could not create the transformation");
        proj_context_destroy(context);
        return;
    }
    std::vector<PJ_COORD> input(c.points.size());
    for (size_t i = 0; i < c.points.size(); ++i) {
        const Pair& p = c.points[i];
        // Swapped to longitude first for angular points, because PROJ reads x as longitude. Metres
        // stay as east, north.
        input[i] = c.angularInput ? proj_coord(p.b, p.a, 0, 0) : proj_coord(p.a, p.b, 0, 0); // longitude first
    }
    std::vector<PJ_COORD> work(input.size());
    const PJ_DIRECTION direction = c.inverse ? PJ_INV : PJ_FWD;
    for (auto _ : state) {
        // proj_trans_array overwrites its array in place, so each iteration restores the original
        // points. Otherwise later iterations would convert already-converted values. The copy is
        // timed.
        std::memcpy(work.data(), input.data(), input.size() * sizeof(PJ_COORD));
        proj_trans_array(transformation, direction, work.size(), work.data());
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(c.points.size()));
    proj_destroy(transformation);
    proj_context_destroy(context);
}

const bool kRegistered = [] {
    // Static, so the cases outlive this lambda for as long as the registered benchmarks use them.
    static const std::vector<Case> cases = Cases();
    for (const Case& c : cases) {
        // The ten cases give twenty benchmarks, each name carrying one suffix for our side and
        // another for PROJ's.
        benchmark::RegisterBenchmark((std::string(c.name) + "/Tarnwick").c_str(), RunOurs, c);
        benchmark::RegisterBenchmark((std::string(c.name) + "/PROJ").c_str(), RunProj, c);
    }
    return true;
}();

} // namespace
