// Garmin records assembled byte by byte for tests and the simulated
// receiver: little-endian integers, IEEE floats, blank-padded fixed texts and
// NUL-terminated texts, appended in the order called.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tarnwick::test {

class RecordBytes {
public:
    RecordBytes& U8(uint8_t value) { return Raw(std::string(1, static_cast<char>(value))); }
    RecordBytes& U16(uint16_t value) { return Little(value, 2); }
    RecordBytes& I16(int16_t value) { return Little(static_cast<uint16_t>(value), 2); }
    RecordBytes& U32(uint32_t value) { return Little(value, 4); }
    RecordBytes& I32(int32_t value) { return Little(static_cast<uint32_t>(value), 4); }
    RecordBytes& F32(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return Little(bits, 4);
    }
    RecordBytes& F64(double value)
    {
        uint64_t bits;
        std::memcpy(&bits, &value, 8);
        return Little(bits, 8);
    }
    // The text's bytes, cut or padded with blanks to the width.
    RecordBytes& Fixed(std::string_view text, size_t width)
    {
        std::string field(text.substr(0, width));
        field.resize(width, ' ');
        return Raw(field);
    }
    // The text's bytes and a NUL.
    RecordBytes& Text(std::string_view text)
    {
        Raw(text);
        return U8(0);
    }
    RecordBytes& Raw(std::string_view bytes)
    {
        m_bytes.append(bytes);
        return *this;
    }
    // Repeats a byte.
    RecordBytes& Fill(uint8_t value, size_t count) { return Raw(std::string(count, static_cast<char>(value))); }

    const std::string& Bytes() const { return m_bytes; }
    size_t Size() const { return m_bytes.size(); }

private:
    RecordBytes& Little(uint64_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            m_bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
        return *this;
    }

    std::string m_bytes;
};

} // namespace tarnwick::test
