// The view's sixteen zoom steps with their percentages and menu commands, and
// the step that keeps the ground scale on screen when the series changes.
#pragma once

#include <span>

namespace tarnwick {

struct ZoomStep {
    int step;    // -5 .. 10; 3 is 100 %
    int percent; // as the menus show it
    int command; // the "Zoom n%" command
};

inline constexpr int kLowestZoomStep = -5;
inline constexpr int kHighestZoomStep = 10;

std::span<const ZoomStep> ZoomSteps();
// The step of a "Zoom n%" command; false for another command.
bool ZoomStepOfCommand(int command, int& step);
// The step for a zoom percentage x on a series whose lowest step is given:
// -2 and -1 only where the series reaches them, at most 7.
int ZoomPercentToStep(double x, int lowestStep);

} // namespace tarnwick
