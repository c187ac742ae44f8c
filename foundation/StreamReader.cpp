/*
 * Helpers for readers: cutting NUL-ended text out of a buffer and moving a position without
 * overflow.
 */
#include "foundation/StreamReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

CStringX IStreamReader::TakeCString(const uint8_t* data, int32_t size, int32_t& position)
{
    if (!data || position >= size || position < 0)
        return CStringX();
    const uint8_t* start = data + position;
    const void* nul = std::memchr(start, 0, static_cast<size_t>(size - position));
    // With no NUL, the text runs to the end and no terminator is consumed.
    int32_t length = nul ? static_cast<int32_t>(static_cast<const uint8_t*>(nul) - start) : size - position;
    position += nul ? length + 1 : length;
    return CStringX(reinterpret_cast<const char*>(start), length);
}

int32_t IStreamReader::SkippedPosition(int32_t position, int32_t count)
{
    // Summed in 64 bits: 2147483000 plus 1000 clamps to 2147483647, and a negative sum clamps to
    // 0.
    return static_cast<int32_t>(
        std::clamp<int64_t>(int64_t(position) + count, 0, std::numeric_limits<int32_t>::max()));
}
