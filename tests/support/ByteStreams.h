// Byte streams holding given bytes, positioned at their start, for tests of readers.
#pragma once

#include "foundation/ByteStream.h"

#include <string>

inline CByteStream StreamOf(const std::string& bytes)
{
    CByteStream stream;
    stream.WriteText(bytes);
    stream.SetPosition(0);
    return stream;
}
