// Invented vector segments of a 1:50,000 series for drawing tests and
// benchmarks: contours, roads, tracks, rivers, lakes and bush with holes,
// pattern areas, names and symbols, made from a seed.
#pragma once

#include "support/VectorSegmentWriter.h"

#include <cstdint>
#include <vector>

struct SampleSegmentShape {
    int32_t left = 1570000;  // ground west edge, metres
    int32_t bottom = 5170000; // ground south edge
    int32_t size = 20000;     // metres across
    int contours = 0;
    int contourPoints = 200;  // points of a contour (to twice as many)
    int roads = 0;
    int tracks = 0;
    int rivers = 0;
    int areas = 0;            // lakes, bush and rock areas, every third with a hole
    int patterns = 0;         // scrub, scree, sand, shingle and swamp
    int names = 0;
    int symbols = 0;
    uint32_t seed = 50000;
};

// About 20,000 features: a dense segment of a 1:50,000 series.
SampleSegmentShape DenseSampleSegmentShape();

// The features, all of record version 1 (hit-testable areas, collectable lines).
std::vector<VectorFeatureSpec> SampleVectorFeatures(const SampleSegmentShape& shape);
