// Writes altitude files (three int32 header values, then rows of three int32
// values and int16 samples, all little-endian) for tests of the altitude grid.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AltitudeFileRow {
    int32_t xMin = 0;
    int32_t xMax = 0;
    int32_t xStep = 0;
    std::vector<int16_t> samples; // written as they are, whatever the header says
};

// The bytes of a file; nothing is checked, so tests can make damaged files too.
std::string AltitudeFileBytes(int32_t yMin, int32_t yMax, int32_t yStep, const std::vector<AltitudeFileRow>& rows);

// A well-formed row: samples from xMin on, one every xStep.
AltitudeFileRow MakeAltitudeRow(int32_t xMin, int32_t xStep, const std::vector<int16_t>& samples);

// A well-formed file of rows × columns samples, all at the altitude, over the
// box of latitudes south .. north and longitudes west .. east (semicircles):
// the first row and column on its south and west edges, the last on (or just
// short of) the others.
std::string FlatAltitudeFileBytes(int32_t south, int32_t west, int32_t north, int32_t east, int rows, int columns,
                                  int16_t altitude);
