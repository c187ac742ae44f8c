// The help page: "Tarnwick.html" in the program folder, one anchor per help
// context id, written at build time from a hand-written page and the command
// table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick {

inline constexpr const char* kHelpFileName = "Tarnwick.html";
// Where the command sections go in the hand-written page.
inline constexpr std::string_view kCommandsMarker = "<!--COMMANDS-->";

// The anchor of a help context id ("context-65707").
std::string HelpAnchor(uint32_t context);
// The help page of the running program: the program folder's "Tarnwick.html".
std::string HelpPagePath();

// The page: the template with the marker replaced by one section per menu and
// place, each command under its own anchor.
std::string BuildHelpPage(std::string_view templateText);
// Reads the template, writes the page; false with the reason when either fails.
bool WriteHelpPage(const std::string& templatePath, const std::string& outputPath, std::string& error);

} // namespace tarnwick
