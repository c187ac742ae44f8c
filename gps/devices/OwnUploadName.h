// The names the program gives the GPX files it writes onto a unit: "Z", a
// number and ".gpx". Only files of such names count as earlier uploads that
// may be offered for deletion: a unit's own tracks and the user's files share
// those folders.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// "Z", one or more digits, ".gpx", letters in any case ("z12.GPX").
bool IsOwnUploadName(std::string_view name);

// The name of a new upload, on a drive and on a portable device alike:
// "Z<n>.gpx" with the smallest n from 1 that none of the taken names holds,
// letter case ignored. The names taken are those of everything the folder
// holds when the upload writes, whatever its kind (a folder, a pipe and a
// link keep their names as a file does), and those of the earlier uploads
// listed before any was deleted.
std::string FreeUploadName(const std::vector<std::string>& taken);

} // namespace tarnwick
