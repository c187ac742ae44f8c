// LogFont: the logical description of a font as settings records carry it
// (height, width, angles, weight, style bytes, face name).
#pragma once

#include <cstdint>

struct LogFont {
    int32_t height = 0; // negative: character height in pixels; positive: cell height
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 0;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    // At most 31 bytes of UTF-8 and a NUL.
    char faceName[32] = {};

    bool operator==(const LogFont&) const = default;
};
