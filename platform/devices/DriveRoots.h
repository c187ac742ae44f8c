// Where units' files are mounted on this computer: the drive roots a unit in
// mass-storage mode is looked for on, and the folders of removable volumes
// that are searched like portable devices. The per-machine text
// "Machine/DriveRoots" (folders separated by ";", empty for none) replaces
// both lists when it is set.
#pragma once

#include <string>
#include <vector>

namespace tarnwick {

// The root folders of the mounted volumes that are ready, in mount order;
// network and pseudo file systems are left out.
std::vector<std::string> DriveRoots();

// The folders of mounted removable volumes: mounts under /media and
// /run/media, and the desktop's MTP mounts ($XDG_RUNTIME_DIR/gvfs/mtp:...).
std::vector<std::string> RemovableVolumeFolders();

} // namespace tarnwick
