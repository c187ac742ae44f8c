// The base types of FIT fields: each value's size, whether it is signed or a
// float, and the bits that mark it invalid (no value).
#pragma once

#include <cstdint>

namespace tarnwick::fit {

// The low five bits of a field definition's base type byte.
enum BaseType : uint8_t {
    btEnum = 0,
    btSint8 = 1,
    btUint8 = 2,
    btSint16 = 3,
    btUint16 = 4,
    btSint32 = 5,
    btUint32 = 6,
    btString = 7,
    btFloat32 = 8,
    btFloat64 = 9,
    btUint8z = 10,
    btUint16z = 11,
    btUint32z = 12,
    btByte = 13,
    btSint64 = 14,
    btUint64 = 15,
    btUint64z = 16,
};

enum class ValueKind : uint8_t { Unsigned, Signed, Float, Text, Bytes };

struct BaseTypeInfo {
    uint8_t size;     // bytes of one value
    ValueKind kind;
    uint64_t invalid; // the value's bits that mean "no value"
};

// The base type of a definition's byte; none (null) for numbers the protocol
// does not define, which are read as bytes.
const BaseTypeInfo* FindBaseType(uint8_t definitionByte);
const BaseTypeInfo& GetBaseType(BaseType type);

} // namespace tarnwick::fit
