/*
 * Maps a base type byte to its size, value kind and invalid bits through one table indexed by the
 * base type number.
 */
#include "gps/fit/FitBaseType.h"

namespace tarnwick::fit {
namespace {

// Entries must stay in the order of the BaseType numbers, since both lookups index the table
// directly.
constexpr BaseTypeInfo kBaseTypes[] = {
    {1, ValueKind::Unsigned, 0xFF},                  // enum
    {1, ValueKind::Signed, 0x7F},                    // sint8
    {1, ValueKind::Unsigned, 0xFF},                  // uint8
    {2, ValueKind::Signed, 0x7FFF},                  // sint16
    {2, ValueKind::Unsigned, 0xFFFF},                // uint16
    {4, ValueKind::Signed, 0x7FFFFFFF},              // sint32
    {4, ValueKind::Unsigned, 0xFFFFFFFF},            // uint32
    {1, ValueKind::Text, 0x00},                      // string
    {4, ValueKind::Float, 0xFFFFFFFF},               // float32
    {8, ValueKind::Float, 0xFFFFFFFFFFFFFFFF},       // float64
    {1, ValueKind::Unsigned, 0x00},                  // uint8z
    {2, ValueKind::Unsigned, 0x0000},                // uint16z
    {4, ValueKind::Unsigned, 0x00000000},            // uint32z
    {1, ValueKind::Bytes, 0xFF},                     // byte
    {8, ValueKind::Signed, 0x7FFFFFFFFFFFFFFF},      // sint64
    {8, ValueKind::Unsigned, 0xFFFFFFFFFFFFFFFF},    // uint64
    {8, ValueKind::Unsigned, 0x0000000000000000},    // uint64z
};

constexpr uint8_t kBaseTypeCount = sizeof(kBaseTypes) / sizeof(kBaseTypes[0]);

} // namespace

const BaseTypeInfo* FindBaseType(uint8_t definitionByte)
{
    // The top three bits carry flags, so 0x84 reads as 4, uint16; the 17 entries leave 17 to 31
    // undefined, giving null.
    const uint8_t number = definitionByte & 0x1F;
    return number < kBaseTypeCount ? &kBaseTypes[number] : nullptr;
}

const BaseTypeInfo& GetBaseType(BaseType type)
{
    // No range check: the argument must be one of the enum's values.
    return kBaseTypes[type];
}

} // namespace tarnwick::fit
