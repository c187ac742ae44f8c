/*
 * Fills an RGB32 image with the gradient given by TestPatternColour, pixel by pixel at integer
 * coordinates, then encodes it with EncodeJpeg.
 */
#include "support/TestPatternJpeg.h"

#include "support/ImageJpeg.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

uint32_t Channel(double value)
{
    return static_cast<uint32_t>(std::clamp(std::lround(value), 0L, 255L));
}

} // namespace

uint32_t TestPatternColour(double x, double y, int width, int height)
{
    // Scales the coordinate to 0 to 1 across the image. A one-pixel dimension gives 0 rather than
    // dividing by zero.
    const double fx = width > 1 ? x / (width - 1) : 0.0;
    const double fy = height > 1 ? y / (height - 1) : 0.0;
    // For example, width 101 and x = 50 give fx = 0.5 and red 130. Channel rounds and clamps
    // points outside the image to 0 to 255.
    return Channel(30 + 200 * fx) << 16 | Channel(20 + 210 * fy) << 8 | Channel(40 + 90 * (fx + fy));
}

std::string MakeTestPatternJpeg(int width, int height, int quality, int subsampling)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, 0xFF000000u | TestPatternColour(x, y, width, height));
    return EncodeJpeg(image, quality, subsampling);
}
