/*
 * Computes the axes of the track-profile graphs. BuildDistanceProfile and BuildTimeProfile make a
 * CGraph with fonts and the x axis set. AltitudeAxis, SpeedAxis and DistanceAxis return
 * ProfileAxis values that SetYAxis copies onto a graph's y axis. All numeric labels come from
 * Labels, which steps up from the minimum and stops at kMaxLabels. A distanceUnits of 1 means
 * nautical miles, 2 means statute miles, and any other value means metres; an altitudeUnits of 1
 * means feet.
 */
#include "app/view/TrackProfiles.h"

#include "foundation/FloorDivide.h"
#include "tools/graphs/Graph.h"

#include <cmath>
#include <cstdio>

namespace tarnwick {
namespace {

// Conversion factors rounded to four digits, so converted axis bounds are approximate.
constexpr double kNauticalMilesPerKm = 0.5396;
constexpr double kMilesPerKm = 0.6214;
constexpr double kFeetPerMetre = 3.281;
constexpr int kMinorDistanceTicks = 4;
constexpr int kMinorTimeTicks = 3;
// Labels stop long before a damaged range could make millions of them.
constexpr size_t kMaxLabels = 10000;

CStringX Number(double value)
{
    char text[64];
    // Whole values print without a decimal point, so 500 gives "500" while 2.5 gives "2.5" through
    // %g. The 1e15 bound keeps the cast to long long in range. %g keeps six significant digits, so
    // 1234567.5 becomes "1.23457e+06".
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    else
        std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Labels from the minimum in steps while below the maximum; each the value
// divided by the divisor, then the unit.
std::vector<CStringX> Labels(double minimum, double maximum, double step, const char* unit, double divisor = 1)
{
    std::vector<CStringX> labels;
    // This also rejects NaN; a zero or negative step would never reach the maximum.
    if (!(step > 0))
        return labels;
    // Each value is computed as minimum + n * step rather than accumulated, so rounding does not
    // build up. Minimum 0, maximum 7400 and step 500 give labels 0, 500, ..., 7000.
    for (int n = 0; minimum + n * step < maximum && labels.size() < kMaxLabels; ++n)
        labels.push_back(Number((minimum + n * step) / divisor) + unit);
    return labels;
}

std::unique_ptr<CGraph> NewProfileGraph(int dotsPerInchY)
{
    auto graph = std::make_unique<CGraph>();
    // Points to pixels: a 10-point title at 96 dpi is 960 / 72 = 13 pixels with integer division.
    graph->m_nTitleFontHeight = dotsPerInchY * 10 / 72;
    graph->m_nLabelFontHeight = dotsPerInchY * 8 / 72;
    graph->m_strFontFace = "Tahoma";
    graph->m_dXMin = 0;
    return graph;
}

} // namespace

std::unique_ptr<CGraph> BuildDistanceProfile(double longestMetres, int distanceUnits, int dotsPerInchY)
{
    std::unique_ptr<CGraph> graph = NewProfileGraph(dotsPerInchY);
    graph->m_strXTitle = "Distance from start";
    graph->m_nXMinorTicks = kMinorDistanceTicks;
    const double length = longestMetres;
    if (distanceUnits == 1 || distanceUnits == 2) {
        const double converted = length / 1000 * (distanceUnits == 1 ? kNauticalMilesPerKm : kMilesPerKm);
        const char* unit = distanceUnits == 1 ? "nm" : "mi";
        // The threshold is tested in metres, before conversion. For 15 km in nautical miles:
        // converted is 8.094, the step is 1, the maximum is 9.094, and the labels run 0 nm to 9
        // nm.
        if (length < 20000) {
            graph->m_dXStep = 1;
            graph->m_dXMax = converted + 1;
        } else {
            graph->m_dXStep = 5;
            graph->m_dXMax = converted + 5;
        }
        graph->m_XLabels = Labels(0, graph->m_dXMax, graph->m_dXStep, unit);
        return graph;
    }
    if (length < 10000) {
        graph->m_dXStep = 500;
        // Example: 7,300 m gives a maximum of 7,400 and labels 0 m to 7000 m in steps of 500.
        graph->m_dXMax = length + 100;
        graph->m_XLabels = Labels(0, graph->m_dXMax, 500, "m");
    } else if (length < 20000) {
        graph->m_dXStep = 1000;
        graph->m_dXMax = length + 200;
        graph->m_XLabels = Labels(0, graph->m_dXMax, 1000, "m");
    } else {
        graph->m_dXStep = 5000;
        graph->m_dXMax = length + 5000;
        // The values stay in metres and only the labels are divided: 23,000 m gives a maximum of
        // 28,000 and labels 0, 5, ..., 25 km.
        graph->m_XLabels = Labels(0, graph->m_dXMax, 5000, "km", 1000);
    }
    return graph;
}

std::unique_ptr<CGraph> BuildTimeProfile(double longestDays, int dotsPerInchY)
{
    std::unique_ptr<CGraph> graph = NewProfileGraph(dotsPerInchY);
    graph->m_strXTitle = "Time elapsed since start";
    graph->m_nXMinorTicks = kMinorTimeTicks;
    const bool hours = longestDays < 1;
    // The x unit is days. Under a day the step is one hour (1/24); otherwise it is four hours
    // (1/6).
    graph->m_dXStep = hours ? 1.0 / 24 : 1.0 / 6;
    graph->m_dXMax = longestDays + (hours ? 1.0 / 96 : 1.0 / 24);
    const double perDay = hours ? 24 : 6;
    const int hoursPerStep = hours ? 1 : 4;
    // Half a day gives a maximum of 0.5 + 1/96 = 0.5104. Times 24 this is 12.25, so n runs 0 to 12
    // and the labels run "0:00hr" to "12:00hr".
    for (int n = 0; n < graph->m_dXMax * perDay && graph->m_XLabels.size() < kMaxLabels; ++n)
        graph->m_XLabels.push_back(std::to_string(hoursPerStep * n) + ":00hr");
    return graph;
}

ProfileAxis AltitudeAxis(int lowest, int highest, int altitudeUnits)
{
    ProfileAxis axis;
    const char* unit = "m";
    int step = 100;
    // No points leave the lowest above the highest.
    const bool none = lowest > highest;
    if (altitudeUnits == 1 && !none) {
        // Converted before the rounding to steps, so feet bounds come out as multiples of 500.
        lowest = static_cast<int>(std::lround(lowest * kFeetPerMetre));
        highest = static_cast<int>(std::lround(highest * kFeetPerMetre));
    }
    if (altitudeUnits == 1) {
        unit = "ft";
        step = 500;
    }
    axis.step = step;
    axis.minorTicks = 4;
    if (none) {
        // No points: one step from 0.
        axis.minimum = 0;
        axis.maximum = step;
    } else {
        // Metres from 130 to 420: the minimum is 100, the maximum is 500, and the labels are 100 m
        // to 400 m.
        axis.minimum = double(step) * FloorDivide(lowest, step);
        axis.maximum = double(step) * (FloorDivide(highest, step) + 1);
    }
    axis.labels = Labels(axis.minimum, axis.maximum, axis.step, unit);
    return axis;
}

ProfileAxis SpeedAxis(double lowest, double highest, int distanceUnits)
{
    ProfileAxis axis;
    double factor = 1;
    const char* unit = "km/h";
    if (distanceUnits == 1) {
        factor = kNauticalMilesPerKm;
        unit = "knt";
    } else if (distanceUnits == 2) {
        factor = kMilesPerKm;
        unit = "mph";
    }
    // Example, metric, 3.2 to 17.5 km/h: the minimum is 3, the maximum is 17.7, the step is 1, and
    // the labels run 3 to 17 km/h.
    axis.minimum = std::floor(lowest * factor);
    if (highest < 20) {
        axis.maximum = highest * factor + 0.2;
        axis.step = 1;
        axis.minorTicks = 4;
    } else if (highest < 50) {
        axis.maximum = highest * factor + 1;
        axis.step = 5;
        axis.minorTicks = 4;
    } else {
        axis.maximum = highest * factor + 10;
        axis.step = 10;
        axis.minorTicks = 1;
    }
    axis.labels = Labels(axis.minimum, axis.maximum, axis.step, unit);
    return axis;
}

ProfileAxis DistanceAxis(double longestMetres, int distanceUnits)
{
    ProfileAxis axis;
    const double length = longestMetres;
    // The row is picked by metres: under 10 km, under 20 km, or longer.
    const int row = length < 10000 ? 0 : (length < 20000 ? 1 : 2);
    const char* unit = "m";
    if (distanceUnits == 1 || distanceUnits == 2) {
        unit = distanceUnits == 1 ? "nm" : "mi";
        // Each row keeps the maximum of the first.
        axis.maximum = distanceUnits == 1 ? std::ceil(length / 1000 * kNauticalMilesPerKm)
                                          : std::ceil(length / 1000) * kMilesPerKm;
        const double steps[] = {1, 2, 5};
        const int minors[] = {9, 9, 4};
        axis.step = steps[row];
        axis.minorTicks = minors[row];
    } else {
        // Rounded up to a whole kilometre: 12,300 m gives 13,000 with row 1, step 1000, and labels
        // 0 m to 12000 m.
        axis.maximum = std::ceil(length / 1000) * 1000;
        const double steps[] = {500, 1000, 5000};
        axis.step = steps[row];
        axis.minorTicks = 4;
    }
    axis.minimum = 0;
    axis.labels = Labels(0, axis.maximum, axis.step, unit);
    return axis;
}

void SetYAxis(CGraph& graph, const ProfileAxis& axis)
{
    graph.m_dYMin = axis.minimum;
    graph.m_dYMax = axis.maximum;
    graph.m_dYStep = axis.step;
    graph.m_nYMinorTicks = axis.minorTicks;
    // The labels are copied, so the axis can be reused for another graph.
    graph.m_YLabels = axis.labels;
}

} // namespace tarnwick
