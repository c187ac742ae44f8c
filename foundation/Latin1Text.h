// The boundary between the program's UTF-8 text and documents that declare
// ISO-8859-1 (the GPX files the program writes).
#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// The UTF-8 text as ISO-8859-1 bytes for XML: characters up to U+00FF become
// their one byte, every other character a numeric character reference
// ("&#257;" for ā), so that no byte contradicts the declared encoding. A byte
// that begins no valid UTF-8 sequence becomes '?'.
std::string Utf8ToLatin1Xml(std::string_view utf8);

} // namespace tarnwick
