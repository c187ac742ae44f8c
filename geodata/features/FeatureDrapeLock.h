#pragma once

#include <mutex>

namespace tarnwick {

// User features are shared by every view and 3D segment that shows them, and
// drawing one may still fill in what it derives from others (a route resolves
// its waypoints, a feature takes the series' grid). The 3D loader threads and
// the window's thread drape segments at once, so each holds this lock while it
// projects and draws the features onto its segment.
std::mutex& FeatureDrapeLock();

} // namespace tarnwick
