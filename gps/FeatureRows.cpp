/*
 * Holds the helpers that build the feature document the exchange-file readers fill: the root
 * collection, feature rows, their point collections and point coordinates. It also holds the text
 * trimming, the range check and the point count the readers use.
 */
#include "gps/FeatureRows.h"

#include "foundation/XmlObject.h"
#include "foundation/XmlObjectCollection.h"
#include "foundation/XmlObjectDocument.h"
#include "geodata/features/UserFeature.h"
#include "geodata/geometry/GeoPoint.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

namespace tarnwick {
namespace {

// "5,000,000".
std::string GroupedThousands(int64_t value)
{
    std::string digits = std::to_string(value);
    // Commas go in from the right every three digits, stopping before a minus sign. 5000000 gets
    // commas at 4, then at 1, giving 5,000,000. -123456 gets one at 4 giving -123,456, then stops
    // because digits[0] is '-'.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0 && digits[static_cast<size_t>(at) - 1] != '-'; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

} // namespace

CXmlObjectCollection* AddFeatureCollection(CXmlObjectDocument& document)
{
    document.SetRootName("Quillon");
    auto* collection = new CXmlObjectCollection();
    collection->SetTagName("UserFeatures");
    collection->SetRowName("UserFeature");
    CUserFeature::AddXmlColumns(*collection);
    // The collection passes to the document here; the pointer returned is the one AddCollection
    // gives back.
    return document.AddCollection(collection);
}

CXmlObject* AddFeatureRow(CXmlObjectCollection& collection, int type)
{
    CXmlObject* row = collection.AddRow();
    row->SetString("Grid", "WGS84");
    row->SetString("Type", UserFeatureTypeName(type));
    return row;
}

CXmlObjectCollection* AddPointCollection(CXmlObject& row, std::string_view tag)
{
    auto* collection = new CXmlObjectCollection();
    collection->SetRowName("Point");
    CGeoPoint::AddXmlColumns(*collection);
    row.SetCollection(tag, collection);
    return collection;
}

void SetPointDegrees(CXmlObject& point, double latitude, double longitude)
{
    const auto set = [&point](std::string_view column, double degrees) {
        // A zero coordinate is not written, leaving the column unset.
        if (degrees == 0.0)
            return;
        char text[32];
        // to_chars with no format writes the shortest text that reads back as the same double,
        // which always fits in 32 characters.
        const char* end = std::to_chars(text, text + sizeof text, degrees).ptr;
        point.SetString(column, std::string_view(text, static_cast<size_t>(end - text)));
    };
    set("LA", latitude);
    set("LO", longitude);
}

std::string_view TrimXmlSpace(std::string_view text)
{
    const auto isSpace = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool IsOnGlobe(double degrees, bool latitude)
{
    // NaN and infinities fail isfinite, and the bound is inclusive, so 90 and -180 pass while
    // 90.0001 fails.
    return std::isfinite(degrees) && std::fabs(degrees) <= (latitude ? 90.0 : 180.0);
}

void PointBudget::Take()
{
    // The count rises before the check, so with a limit of 5,000,000 the 5,000,001st point throws
    // and the count stays past the limit.
    if (++m_count > m_limit)
        throw std::invalid_argument("more than " + GroupedThousands(m_limit) + " points");
}

} // namespace tarnwick
