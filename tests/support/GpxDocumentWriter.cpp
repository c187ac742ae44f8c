/*
 * Wraps the caller's UTF-8 elements in a start chosen by GpxForm and closes them with the gpx end
 * tag; WriteGpxFile saves that text byte for byte. Only the Program form converts the elements,
 * through Utf8ToLatin1Xml, to suit its start taken from the program's kGpxDocumentStart; the other
 * forms copy them unchanged.
 */
#include "support/GpxDocumentWriter.h"

#include "foundation/Latin1Text.h"
#include "geodata/features/GpxDocument.h"

#include <fstream>

namespace tarnwick::test {
namespace {

// The gpxx prefix is declared here, so elements using it parse in both Utf8Gpx11 and Undeclared
// documents.
constexpr const char* kGpx11Start =
    "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\""
    " xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\">\n";

constexpr const char* kGpx10Start =
    "<gpx version=\"1.0\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/0\">\n";

constexpr const char* kUtf8Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

} // namespace

std::string GpxDocument(std::string_view utf8Elements, GpxForm form)
{
    std::string document;
    switch (form) {
    case GpxForm::Program:
        document = tarnwick::kGpxDocumentStart;
        document += Utf8ToLatin1Xml(utf8Elements);
        break;
    case GpxForm::Utf8Gpx11:
        document = std::string(kUtf8Declaration) + kGpx11Start;
        document += utf8Elements;
        break;
    case GpxForm::Gpx10:
        document = std::string(kUtf8Declaration) + kGpx10Start;
        document += utf8Elements;
        break;
    // With no declaration, readers fall back to XML's default of UTF-8.
    case GpxForm::Undeclared:
        document = kGpx11Start;
        document += utf8Elements;
        break;
    }
    document += "</gpx>";
    return document;
}

bool WriteGpxFile(const std::string& path, std::string_view utf8Elements, GpxForm form)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    const std::string document = GpxDocument(utf8Elements, form);
    file.write(document.data(), static_cast<std::streamsize>(document.size()));
    return static_cast<bool>(file);
}

} // namespace tarnwick::test
