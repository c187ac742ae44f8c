// IStreamReader: the abstract reader of byte-level data. Every value is
// little-endian and packed; positions and sizes are signed 32-bit.
#pragma once

#include "foundation/StringX.h"

#include <cstdint>

class IStreamReader {
public:
    virtual ~IStreamReader() = default;
    // A signed 32-bit length, then that many bytes of text.
    virtual CStringX ReadString() = 0;
    // Bytes up to a NUL, which is consumed.
    virtual CStringX ReadCString() = 0;
    virtual int32_t ReadInt32() = 0;
    virtual uint16_t ReadInt16() = 0;
    virtual double ReadDouble() = 0;
    virtual uint8_t ReadByte() = 0;
    // Copies up to count bytes; returns how many were copied.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual int32_t GetPosition() const = 0;
    virtual int32_t GetSize() const = 0;
    // The byte at the position (never read past GetSize()).
    virtual const uint8_t* GetCurrentPointer() const = 0;
    virtual int32_t Skip(int32_t count) = 0;

    int32_t GetRemaining() const
    {
        int32_t remaining = GetSize() - GetPosition();
        return remaining > 0 ? remaining : 0;
    }

protected:
    // The text from the position to the next NUL (or to the end of the data),
    // moving the position past that NUL.
    static CStringX TakeCString(const uint8_t* data, int32_t size, int32_t& position);
    // The position moved by count, kept within 0 and the largest position.
    static int32_t SkippedPosition(int32_t position, int32_t count);
};
