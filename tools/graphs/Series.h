// CSeries: one curve of a graph: a feature's points as one kind of profile,
// with the name and colour its legend entry shows.
#pragma once

#include "foundation/StringX.h"
#include "tools/graphs/GraphPoint.h"

#include <cstdint>
#include <vector>

// The kinds of profile a series holds: what its x and y are.
enum GraphSeriesType : int {
    kAltitudeByTime = 0,
    kAltitudeByDistance = 1,
    kSpeedByTime = 2,
    kSpeedByDistance = 3,
    kDistanceByTime = 4,
};

class CSeries {
public:
    CStringX m_strName;
    int32_t m_Colour = 0; // red in the low byte
    std::vector<CGraphPoint> m_Points;
    int32_t m_nKey = 0;   // the user feature's id
    int32_t m_nType = 0;  // a GraphSeriesType
};
