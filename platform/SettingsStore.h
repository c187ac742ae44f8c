// The per-user settings store: binary values under the maker's key
// "DelvarnSoftware" and the profile "Tarnwick", kept by QSettings in a file
// under the user's config folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

inline constexpr const char* kSettingsOrganisation = "DelvarnSoftware";
inline constexpr const char* kSettingsApplication = "Tarnwick";
// The group every record of the program lives in.
inline constexpr const char* kSettingsGroup = "Settings";

// The bytes of a binary value; empty when the value is missing, empty or not
// binary. A group may name nested groups with "/" ("Settings/ToolBars").
std::vector<uint8_t> ReadSettingsBytes(std::string_view name,
                                       std::string_view group = kSettingsGroup);

// Stores the bytes as a binary value and writes the store to disk at once;
// false when the store could not be written.
bool WriteSettingsBytes(std::string_view name, const void* data, size_t size,
                        std::string_view group = kSettingsGroup);

// The file the store lives in.
std::string SettingsFilePath();

// Moves the store of this process into another folder (tests keep their
// settings in a temporary folder this way).
void RedirectSettingsFolder(const std::string& folder);

} // namespace tarnwick
