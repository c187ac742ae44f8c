// The axes of the track-profile graphs: ranges, steps, ticks and labels of
// distance, time, altitude and speed in the units of the options.
#pragma once

#include "foundation/StringX.h"

#include <memory>
#include <vector>

class CGraph;

namespace tarnwick {

// One axis of a graph.
struct ProfileAxis {
    double minimum = 0;
    double maximum = 1;
    double step = 1;
    int minorTicks = 0;
    std::vector<CStringX> labels;
};

// A new graph with the fonts of the screen's vertical resolution (dots per
// inch) and the x axis of distance along the longest length (metres).
std::unique_ptr<CGraph> BuildDistanceProfile(double longestMetres, int distanceUnits, int dotsPerInchY);
// The same with the x axis of the time elapsed over the longest span (days).
std::unique_ptr<CGraph> BuildTimeProfile(double longestDays, int dotsPerInchY);
// Altitude from the lowest to the highest point altitude (metres); none when
// lowest is above highest (no points).
ProfileAxis AltitudeAxis(int lowest, int highest, int altitudeUnits);
// Speed from the lowest to the highest point speed (km/h).
ProfileAxis SpeedAxis(double lowest, double highest, int distanceUnits);
// Distance along the longest length (metres), as a y axis.
ProfileAxis DistanceAxis(double longestMetres, int distanceUnits);
// Sets the graph's y axis.
void SetYAxis(CGraph& graph, const ProfileAxis& axis);

} // namespace tarnwick
