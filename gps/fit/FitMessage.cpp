/*
 * Reads the first value of a FIT field from its bytes. FirstValueBits joins the type's width of
 * bytes in the field's byte order. The readers then compare those bits with the base type's
 * invalid pattern before giving an integer or a double. IsValid, AsInteger and AsDouble first need
 * a type and one whole value within the field's bytes.
 */
#include "gps/fit/FitMessage.h"

#include <cmath>
#include <cstring>

namespace tarnwick::fit {

uint64_t FitField::FirstValueBits() const
{
    uint64_t bits = 0;
    const size_t count = type->size;
    // Big-endian bytes are taken first to last and little-endian ones last to first, so the bytes
    // 01 02 of a uint16 give 0x0102 and 0x0201.
    if (bigEndian) {
        for (size_t i = 0; i < count; ++i)
            bits = (bits << 8) | data[i];
    } else {
        for (size_t i = count; i-- > 0;)
            bits = (bits << 8) | data[i];
    }
    return bits;
}

bool FitField::IsValid() const
{
    // A field shorter than its type's width holds no whole value, and this check keeps every read
    // within data.
    if (!type || size < type->size || size == 0)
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
        return AsDouble().has_value();
    default:
        return FirstValueBits() != type->invalid;
    }
}

std::optional<int64_t> FitField::AsInteger() const
{
    if (!type || size < type->size || size == 0)
        return std::nullopt;
    const uint64_t bits = FirstValueBits();
    switch (type->kind) {
    case ValueKind::Unsigned:
        // Bits above INT64_MAX cannot be an int64, so they give none here, though AsDouble still
        // turns them into a number.
        if (bits == type->invalid || bits > static_cast<uint64_t>(INT64_MAX))
            return std::nullopt;
        return static_cast<int64_t>(bits);
    case ValueKind::Signed: {
        if (bits == type->invalid)
            return std::nullopt;
        // Sign-extend from the value's width.
        const unsigned shift = 64 - 8 * type->size;
        // For a one-byte 0xFE the shift is 56; moved to the top and shifted back arithmetically,
        // it gives -2.
        return static_cast<int64_t>(bits << shift) >> shift;
    }
    case ValueKind::Float: {
        const std::optional<double> value = AsDouble();
        // 9.2e18 stays below INT64_MAX, about 9.22e18, so the cast of the truncated value cannot
        // overflow.
        if (!value || std::fabs(*value) >= 9.2e18)
            return std::nullopt;
        return static_cast<int64_t>(std::trunc(*value));
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> FitField::AsDouble() const
{
    if (!type || size < type->size || size == 0)
        return std::nullopt;
    if (type->kind == ValueKind::Float) {
        const uint64_t bits = FirstValueBits();
        double value;
        if (type->size == 4) {
            float single;
            const uint32_t narrow = static_cast<uint32_t>(bits);
            std::memcpy(&single, &narrow, sizeof single);
            value = single;
        } else {
            std::memcpy(&value, &bits, sizeof value);
        }
        if (bits == type->invalid || !std::isfinite(value))
            return std::nullopt;
        return value;
    }
    if (type->kind == ValueKind::Unsigned) {
        // A uint64 beyond the int64 range is still a number.
        const uint64_t bits = FirstValueBits();
        if (bits == type->invalid)
            return std::nullopt;
        return static_cast<double>(bits);
    }
    const std::optional<int64_t> integer = AsInteger();
    return integer ? std::optional<double>(static_cast<double>(*integer)) : std::nullopt;
}

const FitField* FitMessage::Find(uint8_t number) const
{
    for (const FitField& field : m_fields)
        if (field.number == number)
            return &field;
    return nullptr;
}

} // namespace tarnwick::fit
