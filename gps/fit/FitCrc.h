// The FIT protocol's 16-bit check of headers and files (CRC-16 with the
// reflected polynomial 0xA001, started at 0).
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnwick::fit {

// The check of the bytes continued from crc (0 for a fresh start). A file
// followed by its own little-endian check gives 0.
uint16_t Crc16(uint16_t crc, const uint8_t* bytes, size_t count);

} // namespace tarnwick::fit
