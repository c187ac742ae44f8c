// Reading GPX text or files through CGPXFileParser for the reader's tests: how
// the parse ended, the rows in a compact text form, and the rows as features.
#pragma once

#include "foundation/XmlObjectDocument.h"
#include "geodata/features/UserFeature.h"
#include "gps/GPXFileParser.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::test {

struct GpxReadResult {
    std::unique_ptr<CXmlObjectDocument> document = std::make_unique<CXmlObjectDocument>();
    bool parsed = false;     // Parse returned true
    std::string readerError; // the reason of the reader's std::invalid_argument
    std::string xmlError;    // the parser's text (XmlSyntaxError)
    int64_t leftOutPoints = 0; // points whose positions cannot be
    bool Failed() const { return !readerError.empty() || !xmlError.empty(); }
    // The one collection the reader makes; null before the document element.
    const CXmlObjectCollection* Features() const;
};

GpxReadResult ReadGpxText(std::string_view text, bool descriptionFlag = false,
                          int64_t maxPoints = CGPXFileParser::kMaxPoints);
// Maps the file as the import does.
GpxReadResult ReadGpxFile(const std::string& path, bool descriptionFlag = false);

// Rows as "Column=value ..." in column order ("Grid=WGS84" left out), each
// child collection as "Tag{row; row}", rows joined with "; ", an empty row "()".
std::string DumpRows(const CXmlObjectCollection& collection);
std::string DumpRow(const CXmlObject& row);

// Every row turned into a feature with CUserFeature::ReadXml.
std::vector<std::unique_ptr<CUserFeature>> FeaturesOf(const GpxReadResult& result);

} // namespace tarnwick::test
