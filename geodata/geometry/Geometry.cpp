// Segment crossing test used by the rotated rectangles and label placement.
#include "geodata/geometry/Geometry.h"

bool SegmentsIntersect(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    // Products in 64 bits: coordinate differences of a whole grid overflow 32 bits.
    const int64_t dx12 = static_cast<int64_t>(x2) - x1;
    const int64_t dy12 = static_cast<int64_t>(y2) - y1;
    const int64_t dx34 = static_cast<int64_t>(x4) - x3;
    const int64_t dy34 = static_cast<int64_t>(y4) - y3;
    const int64_t dx31 = static_cast<int64_t>(x3) - x1;
    const int64_t dy31 = static_cast<int64_t>(y3) - y1;
    const int64_t den = dx34 * dy12 - dy34 * dx12;
    if (den == 0) {
        return false;
    }
    const double s = static_cast<double>(dy31 * dx12 - dx31 * dy12) / static_cast<double>(den);
    if (s < -1e-7 || s > 1.0000001) {
        return false;
    }
    const double t = static_cast<double>(dy31 * dx34 - dx31 * dy34) / static_cast<double>(den);
    return t >= -1e-7 && t <= 1.0000001;
}
