/*
 * Detects a unit by looking for its description file below the drive root. The path is joined
 * through JoinDriveRoot, so a refused path, or a link that leads off the unit, counts as no file.
 */
#include "gps/devices/DriveDescription.h"

#include "gps/devices/DriveRootJoin.h"

#include <filesystem>
#include <optional>

namespace tarnwick {

namespace {

bool HoldsFile(const std::string& root, const char* relative)
{
    const std::optional<std::string> path = JoinDriveRoot(root, relative);
    std::error_code error;
    return path && std::filesystem::is_regular_file(*path, error);
}

} // namespace

DriveDescription FindDriveDescription(const std::string& root)
{
    if (HoldsFile(root, "Garmin\\GarminDevice.xml"))
        return DriveDescription::Garmin;
    if (HoldsFile(root, "Quillon\\Quillon.xml"))
        return DriveDescription::Quillon;
    return DriveDescription::None;
}

} // namespace tarnwick
