/*
 * Runs CGPXFileParser over text or a mapped file and reports how the parse ended, together with
 * the document it filled. ReadGpxText sets the description flag and the point limit before Parse.
 * It turns the reader's invalid_argument and the parser's XmlSyntaxError into strings rather than
 * letting them escape. DumpRow and DumpRows call each other to render a collection and its child
 * collections as one line of text. FeaturesOf feeds each row of the UserFeatures collection to
 * CUserFeature::ReadXml.
 */
#include "GpxReading.h"

#include "foundation/FileMapper.h"
#include "foundation/QuietXmlParser.h"
#include "foundation/XmlObject.h"
#include "foundation/XmlObjectCollection.h"

#include <stdexcept>

namespace tarnwick::test {

const CXmlObjectCollection* GpxReadResult::Features() const
{
    // The lookup gives null when the reader never created the collection, which the callers treat
    // as "no rows".
    return document->FindCollection("UserFeatures");
}

GpxReadResult ReadGpxText(std::string_view text, bool descriptionFlag, int64_t maxPoints)
{
    GpxReadResult result;
    CGPXFileParser parser(result.document.get());
    parser.SetDescriptionFlag(descriptionFlag);
    parser.SetMaxPoints(maxPoints);
    try {
        // Exceptions of any other type pass through to the test.
        result.parsed = parser.Parse(text.data(), text.size());
    } catch (const std::invalid_argument& error) {
        result.readerError = error.what();
    } catch (const tarnwick::XmlSyntaxError& error) {
        result.xmlError = error.what();
    }
    // The left-out count is read even after a failure, so it includes points dropped before the
    // error.
    result.leftOutPoints = parser.GetLeftOutPointCount();
    return result;
}

GpxReadResult ReadGpxFile(const std::string& path, bool descriptionFlag)
{
    CFileMapper file(path);
    const char* bytes = reinterpret_cast<const char*>(file.GetCurrentPointer());
    // A file that could not be mapped gives a null pointer and is read as empty text.
    return ReadGpxText(std::string_view(bytes, bytes ? static_cast<size_t>(file.GetSize()) : 0), descriptionFlag);
}

std::string DumpRow(const CXmlObject& row)
{
    std::string text;
    const auto add = [&](const std::string& part) {
        if (!text.empty())
            text += ' ';
        text += part;
    };
    const CXmlObjectCollection* owner = row.GetOwner();
    const std::vector<CStringX> values = row.GetValues();
    for (size_t i = 0; i < values.size(); ++i) {
        const CStringX column = owner->GetColumnName(static_cast<int>(i));
        // Empty values and the default Grid=WGS84 are left out, so a row shows only what the
        // reader set.
        if (!values[i].empty() && !(column == "Grid" && values[i] == "WGS84"))
            add(column + "=" + values[i]);
    }
    for (int i = 0; i < row.GetCollections().GetSize(); ++i) {
        const CXmlObjectCollection& child = *row.GetCollections().GetAt(i);
        add(child.GetTagName() + "{" + DumpRows(child) + "}");
    }
    return text;
}

std::string DumpRows(const CXmlObjectCollection& collection)
{
    std::string text;
    for (int i = 0; i < collection.GetCount(); ++i) {
        if (i > 0)
            text += "; ";
        const std::string row = DumpRow(*collection.GetAt(i));
        // For example, two rows with the second empty give "Type=Place Root{LA=1.5 LO=2.5}; ()".
        text += row.empty() ? "()" : row;
    }
    return text;
}

std::vector<std::unique_ptr<CUserFeature>> FeaturesOf(const GpxReadResult& result)
{
    std::vector<std::unique_ptr<CUserFeature>> features;
    if (const CXmlObjectCollection* rows = result.Features()) {
        for (int i = 0; i < rows->GetCount(); ++i) {
            auto feature = std::make_unique<CUserFeature>();
            feature->ReadXml(*rows->GetAt(i));
            features.push_back(std::move(feature));
        }
    }
    return features;
}

} // namespace tarnwick::test
