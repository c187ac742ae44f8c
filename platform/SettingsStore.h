// The per-user settings store: binary values under the maker's key
// "DelvarnSoftware" and the profile "Tarnwick", kept by QSettings in a file
// under the user's config folder.
#pragma once

#include <cstdint>
#include <optional>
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

// A text value (the per-machine values such as "AutoLoadPath" are texts of
// their own key path, for example group "Machine"); no value when the value is
// missing or not a text.
std::optional<std::string> ReadSettingsText(std::string_view name, std::string_view group);
// Stores the text and writes the store to disk at once; false when it could not be written.
bool WriteSettingsText(std::string_view name, std::string_view text, std::string_view group);

// True when the group (nested groups joined by "/") holds a value or a group
// of its own; nothing is created by asking.
bool SettingsGroupExists(std::string_view group);

// The file the store lives in.
std::string SettingsFilePath();

// Moves the store of this process into another folder (tests keep their
// settings in a temporary folder this way).
void RedirectSettingsFolder(const std::string& folder);

} // namespace tarnwick
