// The GPX document the program's export writes around user-feature elements:
// the declaration of ISO-8859-1, the gpx start tag with its namespaces, the
// elements converted from UTF-8 to Latin-1 with character references, and the
// end tag.
#pragma once

#include <string>
#include <string_view>

namespace tarnwick::test {

std::string GpxDocument(std::string_view utf8Elements);
// Writes the document to a file; false when it cannot be written.
bool WriteGpxFile(const std::string& path, std::string_view utf8Elements);

} // namespace tarnwick::test
