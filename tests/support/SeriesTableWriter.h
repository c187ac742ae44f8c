// "Series.dat" for tests: one row per map series with every column the series
// description reads; columns named "i…" are int32, "f…" double, "b…" bool and
// "s…" text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SeriesRow {
    std::string sSeriesName = "Test series";
    std::string sSeriesID = "TEST";
    std::string sLegend;
    std::string sProjection = "NZTM";
    std::string sCopyright;
    std::string sSeriesPath = "Test";
    std::string sSeriesDisplayName;
    std::string sDatum1;
    std::string sDatum2;
    std::string sProjection2;
    std::string sClass;
    std::string sOverlayPath;
    double fScale = 50000;
    double fScaleFactor = 1.0;
    double fResolution = 2.5;
    double fPixelsPerSegment = 400;
    double fNorthOrigin = 6000000;
    double fEastOrigin = 1000000;
    int32_t iDigitalFormat = 1;
    int32_t iMinScale = 33;
    int32_t iMaxScale = 400;
    int32_t iGridSpacing = 1000;
    bool bHidden = false;
    bool bDigital = false;
    bool bSeriesHasGrid = false;
    bool b3D = false;
};

// The whole table file.
std::string SeriesTableBytes(const std::vector<SeriesRow>& rows);
