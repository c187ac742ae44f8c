#include "support/RasterSegmentWriter.h"

#include "foundation/ByteStream.h"

std::string ElevationGridBytes(const ElevationGridData& grid)
{
    CByteStream stream;
    stream.WriteInt16(static_cast<uint16_t>(grid.columns));
    stream.WriteInt16(static_cast<uint16_t>(grid.rows));
    for (int16_t height : grid.heights)
        stream.WriteInt16(static_cast<uint16_t>(height));
    return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

std::string ElevationBlockBytes(const ElevationGridData& grid)
{
    const std::string raw = ElevationGridBytes(grid);
    CByteStream plain;
    plain.Write(raw.data(), static_cast<int32_t>(raw.size()));
    CByteStream packed;
    plain.Compress(packed);
    return std::string(reinterpret_cast<const char*>(packed.GetData()), static_cast<size_t>(packed.GetSize()));
}

std::string RasterSegmentBytes(const std::string& jpeg, const ElevationGridData* grid)
{
    std::string bytes = jpeg;
    if (!grid)
        return bytes;
    bytes += ElevationBlockBytes(*grid);
    const uint32_t length = static_cast<uint32_t>(jpeg.size());
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
    return bytes;
}
