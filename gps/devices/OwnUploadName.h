// The names the program gives the GPX files it writes onto a unit: "Z", a
// number and ".gpx". Only files of such names count as earlier uploads that
// may be offered for deletion: a unit's own tracks and the user's files share
// those folders.
#pragma once

#include <string_view>

namespace tarnwick {

// "Z", one or more digits, ".gpx", letters in any case ("z12.GPX").
bool IsOwnUploadName(std::string_view name);

} // namespace tarnwick
