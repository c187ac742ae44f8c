// The question the "PDF file" printer asks when a printout starts: a save
// dialog in the user's documents folder offering the document's name.
#pragma once

#include <optional>
#include <string>

namespace tarnwick {

// The file chosen, with ".pdf" added when the name has no extension; none when the user cancelled.
std::optional<std::string> AskForPdfFile(const std::string& documentName);

} // namespace tarnwick
