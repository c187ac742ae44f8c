/*
 * Holds the fixed table of zoom steps and answers two lookups against it: the step a menu command
 * selects, and the step nearest a zoom percentage.
 */
#include "app/view/ZoomSteps.h"

namespace tarnwick {
namespace {

constexpr ZoomStep kSteps[] = {
    {-5, 2, 32031},   {-4, 5, 32030},   {-3, 10, 32029},  {-2, 15, 32028},  {-1, 20, 32026},  {0, 33, 31781},
    {1, 50, 31772},   {2, 75, 31773},   {3, 100, 31774},  {4, 150, 31775},  {5, 200, 31776},  {6, 300, 31946},
    {7, 400, 31947},  {8, 600, 32032},  {9, 800, 32033},  {10, 1200, 32046},
};

} // namespace

std::span<const ZoomStep> ZoomSteps()
{
    return kSteps;
}

bool ZoomStepOfCommand(int command, int& step)
{
    for (const ZoomStep& zoom : kSteps)
        if (zoom.command == command) {
            step = zoom.step;
            return true;
        }
    return false;
}

int ZoomPercentToStep(double x, int lowestStep)
{
    // Thresholds fall between neighbouring steps' percentages. For example, x = 45 fails the first
    // three tests and returns 1 (50 %). For x = 16, the result is -2 when lowestStep is -2 or
    // lower, -1 when it is -1, and 0 otherwise.
    if (x <= 18 && lowestStep < -1)
        return -2;
    if (x <= 30 && lowestStep < 0)
        return -1;
    if (x <= 41)
        return 0;
    if (x < 62)
        return 1;
    if (x < 87)
        return 2;
    if (x < 125)
        return 3;
    if (x < 175)
        return 4;
    if (x < 250)
        return 5;
    if (x < 350)
        return 6;
    return 7;
}

} // namespace tarnwick
