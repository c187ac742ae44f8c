// The rows that the exchange-file readers (GPX, TCX) build: the feature
// files' document of "UserFeature" rows with their point collections, which
// CUserFeature::ReadXml turns into features.
#pragma once

#include <cstdint>
#include <string_view>

class CXmlObject;
class CXmlObjectCollection;
class CXmlObjectDocument;

namespace tarnwick {

// About 600 MB of GPX, and over a gigabyte of rows: more ends a reading.
constexpr int64_t kMaxFilePoints = 5'000'000;

// Names the document "Quillon" and adds the "UserFeatures" collection of
// "UserFeature" rows with the 30 feature columns; the document owns it.
CXmlObjectCollection* AddFeatureCollection(CXmlObjectDocument& document);
// A feature row in WGS84 of the type; its point collections are the caller's.
CXmlObject* AddFeatureRow(CXmlObjectCollection& collection, int type);
// A child collection of "Point" rows ("Root", "Path") under the tag.
CXmlObjectCollection* AddPointCollection(CXmlObject& row, std::string_view tag);

// Sets a "Point" row's "LA" and "LO" (degrees) as the shortest texts that read
// back as the same doubles; 0 is left out, as the setters leave it. The nine
// significant digits of CXmlObject::SetDouble would keep a longitude in New
// Zealand only to a millionth of a degree, up to 5 cm.
void SetPointDegrees(CXmlObject& point, double latitude, double longitude);

// The text without the blanks, tabs and line ends XML puts around values.
std::string_view TrimXmlSpace(std::string_view text);
// Degrees a latitude (or a longitude) can have: finite and on the globe.
bool IsOnGlobe(double degrees, bool latitude);

// Counts the points of one reading; one past the limit throws
// std::invalid_argument ("more than 5,000,000 points").
class PointBudget {
public:
    explicit PointBudget(int64_t limit = kMaxFilePoints) : m_limit(limit) {}
    void SetLimit(int64_t limit) { m_limit = limit; }
    void Take();

private:
    int64_t m_count = 0;
    int64_t m_limit;
};

} // namespace tarnwick
