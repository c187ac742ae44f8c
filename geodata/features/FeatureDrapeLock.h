#pragma once

#include <mutex>

namespace tarnwick {

// User features are shared by every view and 3D segment that shows them, and
// drawing one may still fill in what it derives from others (a route resolves
// its waypoints, a feature takes the series' grid). The 3D loader threads
// drape segments while the window's thread draws, projects, labels and
// hit-tests the same features, so each holds this lock while it does. It is
// taken after a segment's texture lock, never before.
std::mutex& FeatureDrapeLock();

} // namespace tarnwick
