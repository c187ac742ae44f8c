// Altitude file bytes for tests.
#include "AltitudeFileWriter.h"

namespace {

// Writes the low size bytes of value, least significant first, so the file is little-endian on any
// host. For example, 0x0102 with size 2 gives 02 01.
void PutInt(std::string& bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i) {
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

} // namespace

std::string AltitudeFileBytes(int32_t yMin, int32_t yMax, int32_t yStep, const std::vector<AltitudeFileRow>& rows)
{
    std::string bytes;
    PutInt(bytes, static_cast<uint32_t>(yMin), 4);
    PutInt(bytes, static_cast<uint32_t>(yMax), 4);
    PutInt(bytes, static_cast<uint32_t>(yStep), 4);
    for (const AltitudeFileRow& row : rows) {
        PutInt(bytes, static_cast<uint32_t>(row.xMin), 4);
        PutInt(bytes, static_cast<uint32_t>(row.xMax), 4);
        PutInt(bytes, static_cast<uint32_t>(row.xStep), 4);
        for (int16_t sample : row.samples) {
            // Casting through uint16_t keeps the two's-complement bits, so −1 is written as FF FF.
            PutInt(bytes, static_cast<uint16_t>(sample), 2);
        }
    }
    return bytes;
}

std::string FlatAltitudeFileBytes(int32_t south, int32_t west, int32_t north, int32_t east, int rows, int columns,
                                  int16_t altitude)
{
    // Integer division truncates, so the last row can fall short of north. For example, south 0,
    // north 10 and 4 rows give a step of 3 and a last row at 9. Rows and columns must each be at
    // least 2.
    const int32_t yStep = (north - south) / (rows - 1);
    const int32_t xStep = (east - west) / (columns - 1);
    const std::vector<AltitudeFileRow> samples(
        static_cast<size_t>(rows),
        MakeAltitudeRow(west, xStep, std::vector<int16_t>(static_cast<size_t>(columns), altitude)));
    return AltitudeFileBytes(south, south + (rows - 1) * yStep, yStep, samples);
}

AltitudeFileRow MakeAltitudeRow(int32_t xMin, int32_t xStep, const std::vector<int16_t>& samples)
{
    // Empty samples give xMax equal to xMin.
    AltitudeFileRow row;
    row.xMin = xMin;
    row.xStep = xStep;
    // Rows may span the whole int32 range: the last position is formed in 64 bits.
    row.xMax = static_cast<int32_t>(xMin + static_cast<int64_t>(xStep) * static_cast<int64_t>(samples.empty() ? 0 : samples.size() - 1));
    row.samples = samples;
    return row;
}
