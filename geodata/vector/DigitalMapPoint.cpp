#include "geodata/vector/DigitalMapPoint.h"

#include <cmath>

double CDigitalMapPoint::AngleTo(const CDigitalMapPoint& other) const
{
    // Differences in doubles: a whole grid's span does not fit 32 bits.
    const double dx = static_cast<double>(other.x) - x;
    const double dy = static_cast<double>(other.y) - y;
    double angle = dx == 0 ? 1.570796326794895 : std::atan(std::fabs(dy / dx));
    if (dx < 0)
        angle = 3.14159265358979 - angle;
    return dy < 0 ? -angle : angle;
}
