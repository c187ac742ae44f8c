/*
 * Builds mipmap levels on the CPU: HalfLevel averages each 2 × 2 block of 32-bit texels with
 * rounding, clamping reads at the last row and column, and SmallerLevels repeats it until both
 * sides are 1.
 */
#include "geodata/series/TextureLevels.h"

#include <QImage>

#include <algorithm>
#include <cstdint>

namespace tarnwick {

QImage HalfLevel(const QImage& level)
{
    const int width = std::max(level.width() / 2, 1);
    const int height = std::max(level.height() / 2, 1);
    QImage half(width, height, QImage::Format_RGB32);
    const int lastX = level.width() - 1;
    const int lastY = level.height() - 1;
    for (int y = 0; y < height; ++y) {
        const auto* upper = reinterpret_cast<const uint32_t*>(level.constScanLine(std::min(2 * y, lastY)));
        const auto* lower = reinterpret_cast<const uint32_t*>(level.constScanLine(std::min(2 * y + 1, lastY)));
        auto* to = reinterpret_cast<uint32_t*>(half.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int left = std::min(2 * x, lastX);
            const int right = std::min(2 * x + 1, lastX);
            const uint32_t texels[4] = {upper[left], upper[right], lower[left], lower[right]};
            // Red and blue, then alpha and green, two channels a sum.
            uint32_t redBlue = 2 * 0x00010001u;
            uint32_t alphaGreen = 2 * 0x00010001u;
            for (uint32_t texel : texels) {
                redBlue += texel & 0x00FF00FFu;
                alphaGreen += (texel >> 8) & 0x00FF00FFu;
            }
            // The masks clear the bits that the shift moves in from the neighbouring lane.
            to[x] = ((redBlue >> 2) & 0x00FF00FFu) | (((alphaGreen >> 2) & 0x00FF00FFu) << 8);
        }
    }
    return half;
}

std::vector<QImage> SmallerLevels(const QImage& texels)
{
    std::vector<QImage> levels;
    if (texels.isNull())
        return levels;
    // 4 × 2 gives 2 × 1, then 1 × 1; a 1 × 1 input gives no levels.
    for (QImage level = texels; level.width() > 1 || level.height() > 1;) {
        level = HalfLevel(level);
        levels.push_back(level);
    }
    return levels;
}

} // namespace tarnwick
