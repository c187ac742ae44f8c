// The description a unit in mass-storage mode carries at its drive's root:
// Garmin's "Garmin\GarminDevice.xml" or the companion's "Quillon\Quillon.xml".
// A drive holding one is a unit; a unit whose description has gone is no
// longer there.
#pragma once

#include <string>

namespace tarnwick {

enum class DriveDescription { None, Garmin, Quillon };

// Which description the drive holds, Garmin's first; None when neither is a
// regular file on the drive (a pipe in its place is never opened).
DriveDescription FindDriveDescription(const std::string& root);

} // namespace tarnwick
