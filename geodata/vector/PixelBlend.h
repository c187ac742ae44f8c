// Source-over blending of a premultiplied colour at a coverage into 32-bit
// pixels, with the rounding of the painter's own raster engine, so that our
// rasterisers' pixels are the painter's to the bit.
#pragma once

#include <QColor>

#include <algorithm>
#include <cstdint>

namespace tarnwick {

// x * a / 255 for the four 8-bit channels at once, rounded.
inline uint32_t ByteMul(uint32_t x, uint32_t a)
{
    uint64_t t = ((uint64_t(x) | (uint64_t(x) << 24)) & 0x00ff00ff00ff00ffull) * a;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffull) + 0x0080008000800080ull) >> 8;
    t &= 0x00ff00ff00ff00ffull;
    return uint32_t(t) | uint32_t(t >> 24);
}

// Source-over of the premultiplied colour at the coverage (1-255) over a run of pixels.
inline void BlendRun(uint32_t* pixels, int count, uint32_t colour, int coverage)
{
    if (coverage == 255 && (colour >> 24) == 255) {
        std::fill(pixels, pixels + count, colour);
        return;
    }
    if (coverage != 255)
        colour = ByteMul(colour, uint32_t(coverage));
    const uint32_t keep = 255 - (colour >> 24);
    for (int i = 0; i < count; ++i)
        pixels[i] = colour + ByteMul(pixels[i], keep);
}

// x * a / 255 + y * b / 255 for the four channels at once, rounded once:
// the painter's blend of an opaque source over a partly covered pixel.
inline uint32_t Interpolate255(uint32_t x, uint32_t a, uint32_t y, uint32_t b)
{
    uint32_t low = (x & 0xff00ff) * a + (y & 0xff00ff) * b;
    low = ((low + ((low >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    uint32_t high = ((x >> 8) & 0xff00ff) * a + ((y >> 8) & 0xff00ff) * b;
    high = (high + ((high >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return high | low;
}

// The colour as the painter blends it: premultiplied through 16 bits a channel.
inline uint32_t PremultipliedPixel(const QColor& colour)
{
    return colour.rgba64().premultiplied().toArgb32();
}

} // namespace tarnwick
