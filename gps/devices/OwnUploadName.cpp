/*
 * Tests names for the "Z<n>.gpx" upload form, and picks the lowest free number by trying 1, 2, 3
 * and on against the taken names.
 */
#include "gps/devices/OwnUploadName.h"

#include "foundation/StringX.h"

#include <algorithm>

namespace tarnwick {

bool IsOwnUploadName(std::string_view name)
{
    constexpr std::string_view suffix = ".gpx";
    // Six characters at least, so the digits tested below are never empty.
    if (name.size() < 2 + suffix.size() || (name.front() != 'Z' && name.front() != 'z'))
        return false;
    if (!EqualsNoCase(name.substr(name.size() - suffix.size()), suffix))
        return false;
    const std::string_view number = name.substr(1, name.size() - 1 - suffix.size());
    return tarnwick::AllDigits(number);
}

std::string FreeUploadName(const std::vector<std::string>& taken)
{
    for (int n = 1;; ++n) {
        std::string name = "Z" + std::to_string(n) + ".gpx";
        if (std::none_of(taken.begin(), taken.end(), [&](const std::string& held) { return EqualsNoCase(held, name); }))
            return name;
    }
}

} // namespace tarnwick
