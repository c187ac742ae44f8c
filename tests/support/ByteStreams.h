// Byte streams holding given bytes, positioned at their start, for tests of
// readers; bytes written as numbers, and shown as hexadecimal in failures.
#pragma once

#include "foundation/ByteStream.h"

#include <cstdio>
#include <initializer_list>
#include <string>

inline CByteStream StreamOf(const std::string& bytes)
{
    CByteStream stream;
    stream.WriteText(bytes);
    stream.SetPosition(0);
    return stream;
}

// All of a stream's bytes, whatever its position.
inline std::string TextOf(const CByteStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

// Bytes given as numbers: BytesOf({0x10, 0x03}).
inline std::string BytesOf(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

// "10 03 " for the bytes 0x10 0x03.
inline std::string HexOf(const std::string& bytes)
{
    std::string text;
    for (unsigned char byte : bytes) {
        char cell[4];
        std::snprintf(cell, sizeof cell, "%02X ", byte);
        text += cell;
    }
    return text;
}
