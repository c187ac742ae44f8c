// One decoded FIT data message: its global number and its fields, each a view
// of its bytes in the file with the base type and byte order its definition
// gave.
#pragma once

#include "gps/fit/FitBaseType.h"

#include <cstddef>
#include <cstdint>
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
    uint64_t FirstValueBits() const;
};

class FitMessage {
public:
    uint16_t GetNumber() const { return m_number; }
    // Where the message's record header lies in the file.
    size_t GetOffset() const { return m_offset; }
    // The first field of the number; null when the message has none.
    const FitField* Find(uint8_t number) const;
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

} // namespace tarnwick::fit
