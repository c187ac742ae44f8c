#include "support/TestPatternJpeg.h"

#include <turbojpeg.h>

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
    const double fx = width > 1 ? x / (width - 1) : 0.0;
    const double fy = height > 1 ? y / (height - 1) : 0.0;
    return Channel(30 + 200 * fx) << 16 | Channel(20 + 210 * fy) << 8 | Channel(40 + 90 * (fx + fy));
}

std::string MakeTestPatternJpeg(int width, int height, int quality, int subsampling)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t colour = TestPatternColour(x, y, width, height);
            unsigned char* pixel = &pixels[(static_cast<size_t>(y) * width + x) * 3];
            pixel[0] = static_cast<unsigned char>(colour >> 16);
            pixel[1] = static_cast<unsigned char>(colour >> 8);
            pixel[2] = static_cast<unsigned char>(colour);
        }
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int result = tjCompress2(handle, pixels.data(), width, 0, height, TJPF_RGB, &jpeg, &size, subsampling,
                                   quality, 0);
    std::string bytes;
    if (result == 0)
        bytes.assign(reinterpret_cast<const char*>(jpeg), size);
    tjFree(jpeg);
    tjDestroy(handle);
    if (result != 0)
        throw std::runtime_error("cannot make the test-pattern JPEG");
    return bytes;
}
