#include "render/GridLabelSpacing.h"

namespace tarnwick {

namespace {

constexpr long long kLargestCoordinate = 9999999;
// Past this many lines between labels there is no label on the page anyway.
constexpr int kLargestInterval = 1000000000;

} // namespace

bool IsGridCoordinate(long long value)
{
    return value >= 0 && value <= kLargestCoordinate;
}

int LabelInterval(double pitch, double room)
{
    if (!(pitch > 0) || !(room > pitch))
        return 1;
    // 1, 2, 5 times a power of ten.
    for (int decade = 1; decade <= kLargestInterval / 10; decade *= 10)
        for (int step : {1, 2, 5})
            if (step * decade * pitch >= room)
                return step * decade;
    return kLargestInterval;
}

bool IsLabelledLine(long long value, int spacing, int interval)
{
    if (interval <= 1 || spacing <= 0)
        return true;
    return value >= 0 && value / spacing % interval == 0;
}

} // namespace tarnwick
