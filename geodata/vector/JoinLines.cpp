/*
 * Joins two point lines at the first pair of ends within tolerance, copying each in the direction
 * that puts the shared end between them and writing that end once.
 */
#include "geodata/vector/JoinLines.h"

namespace {

// Appends points from index first to last, both included, stepping down when first is past last.
void AddRange(CDigitalMapLine& line, const CDigitalMapLine& from, int32_t first, int32_t last)
{
    const int32_t step = first <= last ? 1 : -1;
    for (int32_t i = first; i != last + step; i += step)
        line.AddPoint(from.GetAt(i).x, from.GetAt(i).y);
}

} // namespace

std::unique_ptr<CDigitalMapLine> JoinLines(const CDigitalMapLine& a, const CDigitalMapLine& b, int tolerance)
{
    const int32_t na = a.GetCount();
    const int32_t nb = b.GetCount();
    if (na == 0 || nb == 0)
        return std::make_unique<CDigitalMapLine>();
    auto joined = std::make_unique<CDigitalMapLine>(na + nb - 1);
    using tarnwick::PointsNear;
    if (PointsNear(a.First(), b.First(), tolerance)) {
        AddRange(*joined, a, na - 1, 0);
        if (nb > 1)
            AddRange(*joined, b, 1, nb - 1);
    } else if (PointsNear(a.First(), b.Last(), tolerance)) {
        AddRange(*joined, b, 0, nb - 1);
        if (na > 1)
            AddRange(*joined, a, 1, na - 1);
    } else if (PointsNear(a.Last(), b.Last(), tolerance)) {
        // Example: a of 3 points and b of 2 meeting at their last points gives a0 a1 a2 b0, na +
        // nb - 1 points.
        AddRange(*joined, a, 0, na - 1);
        if (nb > 1)
            AddRange(*joined, b, nb - 2, 0);
    } else if (PointsNear(a.Last(), b.First(), tolerance)) {
        AddRange(*joined, a, 0, na - 1);
        if (nb > 1)
            AddRange(*joined, b, 1, nb - 1);
    }
    return joined;
}
