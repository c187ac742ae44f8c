// CAltitudeGrid: the national grid of ground altitudes that the 3D view reads
// where no map segment with elevation data is loaded. Rows run south to north
// and each row covers only the land of its parallel, so rows differ in their
// longitude range and step. Positions are semicircles.
#pragma once

#include "foundation/StreamReader.h"

#include <cstdint>
#include <vector>

class CAltitudeRow {
public:
    CAltitudeRow() = default;
    virtual ~CAltitudeRow() = default;

    // Reads one row; false when the stream ends before the row does (the row is
    // then left without samples).
    bool Read(IStreamReader& reader);
    // Linear interpolation between the samples around x; 0 outside the row.
    double GetAltitude(int x) const;
    int16_t GetSample(int i) const { return m_samples.at(static_cast<size_t>(i)); }
    // The highest sample; 0 for a row without samples.
    int GetHighestSample() const;

    int32_t xMin = 0;
    int32_t xMax = 0;
    int32_t xStep = 0;
    int32_t count = 0;

private:
    std::vector<int16_t> m_samples;
};

class CAltitudeGrid {
public:
    // The altitude file in the program folder.
    static constexpr const char* FileName = "3ZADOduvarorIrar.dat";

    CAltitudeGrid() = default;
    virtual ~CAltitudeGrid() = default;

    // A file that is missing, truncated or inconsistent leaves the grid empty.
    void Load(const char* path);
    int GetAltitude(int x, int y) const;
    int GetMeanAltitude(int x, int y, int size) const;
    // No GetAltitude is above this: the highest sample, or 0 (what the grid
    // gives outside its rows) when every sample is lower.
    int GetHighestAltitude() const { return m_highest; }

    bool IsEmpty() const { return m_rows.empty(); }
    int GetRowCount() const { return m_rowCount; }

private:
    void Clear();

    int32_t m_yMin = 0;
    int32_t m_yMax = 0;
    std::vector<CAltitudeRow> m_rows;
    int32_t m_yStep = 0;
    int32_t m_rowCount = 0;
    int m_highest = 0;
};
