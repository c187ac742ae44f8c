// Altitude file bytes for tests.
#include "AltitudeFileWriter.h"

namespace {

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
            PutInt(bytes, static_cast<uint16_t>(sample), 2);
        }
    }
    return bytes;
}

AltitudeFileRow MakeAltitudeRow(int32_t xMin, int32_t xStep, const std::vector<int16_t>& samples)
{
    AltitudeFileRow row;
    row.xMin = xMin;
    row.xStep = xStep;
    // Rows may span the whole int32 range: the last position is formed in 64 bits.
    row.xMax = static_cast<int32_t>(xMin + static_cast<int64_t>(xStep) * static_cast<int64_t>(samples.empty() ? 0 : samples.size() - 1));
    row.samples = samples;
    return row;
}
