// Curves cut into lines as the painter's raster engine cuts them for a fill:
// halved depth first until the control points lie within the tolerance of
// the chord, nine times at the most.
#pragma once

#include <QPointF>

#include <array>
#include <cmath>
#include <cstddef>

namespace tarnwick {

struct CurveToCut {
    double x1, y1, x2, y2, x3, y3, x4, y4;

    // Halves at t = 1/2: the first half into `first`, the second into this.
    void Split(CurveToCut& first)
    {
        const double cx = (x2 + x3) * .5;
        const double cy = (y2 + y3) * .5;
        first.x1 = x1;
        first.y1 = y1;
        first.x2 = (x1 + x2) * .5;
        first.y2 = (y1 + y2) * .5;
        x3 = (x3 + x4) * .5;
        y3 = (y3 + y4) * .5;
        first.x3 = (first.x2 + cx) * .5;
        first.y3 = (first.y2 + cy) * .5;
        x2 = (x3 + cx) * .5;
        y2 = (y3 + cy) * .5;
        first.x4 = x1 = (first.x3 + x2) * .5;
        first.y4 = y1 = (first.y3 + y2) * .5;
    }

    // Whether the control points lie within the tolerance of the chord
    // (measured against the chord's length, or by themselves on short curves).
    bool FlatEnough(double tolerance) const
    {
        const double dx = x4 - x1;
        const double dy = y4 - y1;
        double length = std::fabs(dx) + std::fabs(dy);
        double off;
        if (length > 1.) {
            off = std::fabs(dx * (y1 - y2) - dy * (x1 - x2)) + std::fabs(dx * (y1 - y3) - dy * (x1 - x3));
        } else {
            off = std::fabs(x1 - x2) + std::fabs(y1 - y2) + std::fabs(x1 - x3) + std::fabs(y1 - y3);
            length = 1.;
        }
        return off < tolerance * length;
    }
};

// The curve as lines, halved depth first at most nine times, each end point
// mapped and passed on.
template <typename Sink>
inline void FlattenCubic(const CurveToCut& curve, double tolerance, Sink lineTo)
{
    std::array<CurveToCut, 10> stack;
    std::array<int, 10> depthLeft{};
    stack[0] = curve;
    depthLeft[0] = 9;
    int top = 0;
    while (top >= 0) {
        CurveToCut& c = stack[static_cast<size_t>(top)];
        if (depthLeft[static_cast<size_t>(top)] == 0 || c.FlatEnough(tolerance)) {
            lineTo(QPointF(c.x4, c.y4));
            --top;
        } else {
            c.Split(stack[static_cast<size_t>(top) + 1]);
            depthLeft[static_cast<size_t>(top) + 1] = --depthLeft[static_cast<size_t>(top)];
            ++top;
        }
    }
}

} // namespace tarnwick
