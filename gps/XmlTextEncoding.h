// The encodings exchange files arrive in, settled before the XML parser,
// which reads UTF-8 only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick {

// The file's bytes as UTF-8 text. UTF-8, ASCII and text without an encoding
// declaration are used in place, uncopied (the result views the bytes).
// UTF-16 (a byte-order mark, or "<?" in either byte order) and text declaring
// "ISO-8859-1" or "windows-1252" (read as Windows-1252, of which ISO-8859-1 is
// the part files use) are converted into the holder. UTF-16 that cannot be
// converted (an odd length, an unpaired surrogate) is passed on as it is, for
// the parser to refuse as an unsupported encoding. Other declarations pass as
// they stand.
std::string_view XmlTextAsUtf8(const char* bytes, size_t length, std::string& holder);

// The encoding named by the XML declaration at the start of the text; empty
// when there is none.
std::string_view DeclaredXmlEncoding(std::string_view text);

} // namespace tarnwick
