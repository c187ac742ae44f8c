// One decoded FIT data message: its global number and its fields, each a view
// of its bytes in the file with the base type and byte order its definition
// gave. The field accessors are inline: a reader calls them for every record.
#pragma once

#include "gps/fit/FitBaseType.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace tarnwick::fit {

// Field 253 of every message: seconds since 31 December 1989 00:00 UTC.
constexpr uint8_t kTimestampField = 253;

struct FitField {
    uint8_t number = 0;
    uint8_t size = 0; // bytes in the message: one value or an array of them
    bool bigEndian = false;
    const BaseTypeInfo* type = nullptr;
    const uint8_t* data = nullptr;

    // The first value is there and is not its type's invalid value (for
    // floats, any value that is not finite; for bytes, any byte but 0xFF).
    bool IsValid() const;
    // The first value of a number type, floats cut toward zero; none when it
    // is invalid or does not fit.
    std::optional<int64_t> AsInteger() const;
    std::optional<double> AsDouble() const;

private:
    bool HasFirstValue() const { return type && size >= type->size && size > 0; }
    uint64_t FirstValueBits() const;
    std::optional<double> FloatValue() const;
};

class FitMessage {
public:
    uint16_t GetNumber() const { return m_number; }
    // Where the message's record header lies in the file.
    size_t GetOffset() const { return m_offset; }
    // The first field of the number; null when the message has none.
    const FitField* Find(uint8_t number) const
    {
        for (const FitField& field : m_fields)
            if (field.number == number)
                return &field;
        return nullptr;
    }
    const std::vector<FitField>& GetFields() const { return m_fields; }

private:
    friend class FitDecoder;
    uint16_t m_number = 0;
    size_t m_offset = 0;
    std::vector<FitField> m_fields;
};

// Receives the data messages of a file in order, during FitDecoder::Read.
class IFitMessageListener {
public:
    virtual ~IFitMessageListener() = default;
    virtual void OnMessage(const FitMessage& message) = 0;
};

inline uint64_t FitField::FirstValueBits() const
{
    switch (type->size) {
    case 1:
        return data[0];
    case 2: {
        uint16_t value;
        std::memcpy(&value, data, sizeof value);
        return bigEndian ? __builtin_bswap16(value) : value;
    }
    case 4: {
        uint32_t value;
        std::memcpy(&value, data, sizeof value);
        return bigEndian ? __builtin_bswap32(value) : value;
    }
    default: {
        uint64_t value;
        std::memcpy(&value, data, sizeof value);
        return bigEndian ? __builtin_bswap64(value) : value;
    }
    }
}

inline std::optional<double> FitField::FloatValue() const
{
    const uint64_t bits = FirstValueBits();
    if (bits == type->invalid)
        return std::nullopt;
    double value;
    if (type->size == 4) {
        float single;
        const uint32_t narrow = static_cast<uint32_t>(bits);
        std::memcpy(&single, &narrow, sizeof single);
        value = single;
    } else {
        std::memcpy(&value, &bits, sizeof value);
    }
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

inline std::optional<int64_t> FitField::AsInteger() const
{
    if (!HasFirstValue())
        return std::nullopt;
    switch (type->kind) {
    case ValueKind::Unsigned: {
        const uint64_t bits = FirstValueBits();
        if (bits == type->invalid || bits > static_cast<uint64_t>(INT64_MAX))
            return std::nullopt;
        return static_cast<int64_t>(bits);
    }
    case ValueKind::Signed: {
        const uint64_t bits = FirstValueBits();
        if (bits == type->invalid)
            return std::nullopt;
        // Sign-extend from the value's width.
        const unsigned shift = 64 - 8 * type->size;
        return static_cast<int64_t>(bits << shift) >> shift;
    }
    case ValueKind::Float: {
        const std::optional<double> value = FloatValue();
        if (!value || std::fabs(*value) >= 9.2e18)
            return std::nullopt;
        return static_cast<int64_t>(std::trunc(*value));
    }
    default:
        return std::nullopt;
    }
}

inline std::optional<double> FitField::AsDouble() const
{
    if (!HasFirstValue())
        return std::nullopt;
    switch (type->kind) {
    case ValueKind::Float:
        return FloatValue();
    case ValueKind::Unsigned: {
        // A uint64 beyond the int64 range is still a number.
        const uint64_t bits = FirstValueBits();
        return bits == type->invalid ? std::nullopt : std::optional<double>(static_cast<double>(bits));
    }
    default: {
        const std::optional<int64_t> integer = AsInteger();
        return integer ? std::optional<double>(static_cast<double>(*integer)) : std::nullopt;
    }
    }
}

inline bool FitField::IsValid() const
{
    if (!HasFirstValue())
        return false;
    switch (type->kind) {
    case ValueKind::Bytes:
        for (size_t i = 0; i < size; ++i)
            if (data[i] != 0xFF)
                return true;
        return false;
    case ValueKind::Text:
        return data[0] != 0;
    case ValueKind::Float:
        return FloatValue().has_value();
    default:
        return FirstValueBits() != type->invalid;
    }
}

} // namespace tarnwick::fit
