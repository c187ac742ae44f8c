// CTCXFileParser: reads the activities of a Garmin Training Center (TCX) file
// into the feature files' document, as the GPX reader reads tracks: each
// Track of each Lap of each Activity becomes a row of type "Route" whose
// "Path" holds its track points.
#pragma once

#include "foundation/IgnoringParserNotify.h"
#include "foundation/ProcessItemStack.h"
#include "foundation/XmlParser.h"
#include "gps/FeatureRows.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class CXmlObject;
class CXmlObjectCollection;
class CXmlObjectDocument;

class CTCXFileParser : public tarnwick::IgnoringParserNotify {
public:
    static constexpr int64_t kMaxPoints = tarnwick::kMaxFilePoints;

    // The document stays the caller's; the reader adds its collection to it.
    explicit CTCXFileParser(CXmlObjectDocument* document);
    ~CTCXFileParser() override;
    CTCXFileParser(const CTCXFileParser&) = delete;
    CTCXFileParser& operator=(const CTCXFileParser&) = delete;

    // Track points a file may hold; one more ends the parse.
    void SetMaxPoints(int64_t count) { m_points.SetLimit(count); }

    // Reads the file's bytes (UTF-8, UTF-16 or Windows-1252 as they declare);
    // true when the parser recorded no error. An XML error leaves through the
    // parser's CUserException after its message box; too many points raise
    // std::invalid_argument. Rows read before either stay in the document.
    bool Parse(const char* text, size_t length);

    // What an open element is to the reader.
    enum State : int {
        stIgnored,
        stDocument,
        stActivities,
        stActivity,
        stLap,
        stTrack,
        stTrackpoint,
        stPosition,
        // Elements whose text the reader takes; what they hold is ignored.
        stTime,
        stAltitude,
        stLatitude,
        stLongitude,
    };

    void CData(const char* text) override;
    void Characters(const char* text) override;
    void EndElement(const char* name) override;
    void StartElement(const char* name) override;
    void Whitespace(const char* text) override;

private:
    CXmlObject* TopRow() const;
    void ApplyText(State state, CXmlObject& point, std::string_view text);
    void FinishPosition(CXmlObject& point);

    CXmlObjectDocument* m_document;
    CXmlObjectCollection* m_collection = nullptr;
    CXmlParser m_parser;
    CProcessItemStack m_stack;
    bool m_inRoot = false;
    // The text of the open text element, all its runs joined.
    std::string m_text;
    // The open Position's coordinates, each kept only when on the globe.
    std::optional<double> m_latitude;
    std::optional<double> m_longitude;
    tarnwick::PointBudget m_points;
};
