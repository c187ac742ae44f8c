// Segment crossing test used by the rotated rectangles and label placement.
#include "geodata/geometry/Geometry.h"

bool SegmentsIntersect(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    // Differences of int32 values reach 2^32 and their products 2^64, so the
    // cross products are exact only in 128 bits; the ratios need no exactness.
    using Wide = tarnwick::WideInt;
    const int64_t dx12 = static_cast<int64_t>(x2) - x1;
    const int64_t dy12 = static_cast<int64_t>(y2) - y1;
    const int64_t dx34 = static_cast<int64_t>(x4) - x3;
    const int64_t dy34 = static_cast<int64_t>(y4) - y3;
    const int64_t dx31 = static_cast<int64_t>(x3) - x1;
    const int64_t dy31 = static_cast<int64_t>(y3) - y1;
    const Wide den = static_cast<Wide>(dx34) * dy12 - static_cast<Wide>(dy34) * dx12;
    if (den == 0) {
        return false;
    }
    const double s = static_cast<double>(static_cast<Wide>(dy31) * dx12 - static_cast<Wide>(dx31) * dy12) /
                     static_cast<double>(den);
    if (s < -1e-7 || s > 1.0000001) {
        return false;
    }
    const double t = static_cast<double>(static_cast<Wide>(dy31) * dx34 - static_cast<Wide>(dx31) * dy34) /
                     static_cast<double>(den);
    return t >= -1e-7 && t <= 1.0000001;
}
