// GPX documents around user-feature elements: the one the program's export
// writes (the declaration of ISO-8859-1, the gpx start tag with its
// namespaces, the elements converted from UTF-8 to Latin-1 with character
// references, and the end tag), and the plainer forms other programs write.
#pragma once

#include <string>
#include <string_view>

namespace tarnwick::test {

enum class GpxForm {
    Program,    // as the export writes it: ISO-8859-1, GPX 1.1 with Garmin's namespaces
    Utf8Gpx11,  // UTF-8 declared, GPX 1.1
    Gpx10,      // UTF-8 declared, GPX 1.0
    Undeclared, // no XML declaration, GPX 1.1
};

std::string GpxDocument(std::string_view utf8Elements, GpxForm form = GpxForm::Program);
// Writes the document to a file; false when it cannot be written.
bool WriteGpxFile(const std::string& path, std::string_view utf8Elements, GpxForm form = GpxForm::Program);

} // namespace tarnwick::test
