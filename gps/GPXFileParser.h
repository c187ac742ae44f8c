// CGPXFileParser: reads a GPX file (1.0 or 1.1, with Garmin's extensions and
// the program's own extension elements) into the table-like document of the
// feature files, whose rows CUserFeature::ReadXml turns into features:
// waypoints become places, tracks routes with a point path, and routes
// navigation routes with a child point per route point.
#pragma once

#include "foundation/IgnoringParserNotify.h"
#include "foundation/ProcessItemStack.h"
#include "foundation/XmlNamespaceScope.h"
#include "foundation/XmlParser.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CXmlObject;
class CXmlObjectCollection;
class CXmlObjectDocument;

class CGPXFileParser : public tarnwick::IgnoringParserNotify {
public:
    // About 600 MB of GPX, and over a gigabyte of rows.
    static constexpr int64_t kMaxPoints = 5'000'000;

    // The document stays the caller's; the reader adds its collection to it.
    explicit CGPXFileParser(CXmlObjectDocument* document);
    ~CGPXFileParser() override;
    CGPXFileParser(const CGPXFileParser&) = delete;
    CGPXFileParser& operator=(const CGPXFileParser&) = delete;

    // Set: desc fills "Description" (units that swap cmt and desc); clear:
    // desc fills "Name", cmt "Description".
    void SetDescriptionFlag(bool set) { m_descriptionFlag = set; }
    bool GetDescriptionFlag() const { return m_descriptionFlag; }
    // Points a file may hold; one more ends the parse.
    void SetMaxPoints(int64_t count) { m_maxPoints = count; }

    // Reads the file's bytes (UTF-8, UTF-16 or Windows-1252 as they declare);
    // true when the parser recorded no error. An XML error leaves through the
    // parser's CUserException after its message box; the reader's own
    // failures (a document element other than GPX's "gpx", an elevation for a
    // point without a position, a route whose first point has none, too many
    // points) raise std::invalid_argument with the reason. Rows read before
    // either stay in the document.
    //
    // Elements of the GPX 1.0 and 1.1 namespaces are known by their local
    // name whatever prefix they carry; other elements (Garmin's extensions)
    // by their names as written.
    bool Parse(const char* text, size_t length);

    // What an open element is to the reader.
    enum State : int {
        stIgnored,
        stDocument,
        stWaypoint,
        stTrack,
        stRoute,
        stSegment,
        stTrackPoint,
        stExtensions,
        stExtensionRoot,
        stWaypointExtension,
        stTrackExtension,
        stRouteExtension,
        // Elements whose text the reader takes; what they hold is ignored.
        stRootAltitude,
        stPointAltitude,
        stPointTime,
        stShortNameText,
        stNameText,
        stDescriptionText,
        stUrlText,
        stSymbolText,
        stColourText,
        stProximityText,
        stExtensionColumn,
        // "desc": the name or the description by the flag.
        stDescByFlag,
    };

    void Attribute(const char* name, const char* value, bool specified) override;
    void CData(const char* text) override;
    void Characters(const char* text) override;
    void EndElement(const char* name) override;
    void StartElement(const char* name) override;
    void StartTagDone(const char* name, bool* xmlSpace) override;
    void Whitespace(const char* text) override;

private:
    std::string_view ReaderName(std::string_view qualified) const;
    void OpenDocument(std::string_view qualified);
    State ChildState(State top, std::string_view element) const;
    CXmlObject* TopRow() const;
    CXmlObject* NewFeatureRow(CXmlObjectCollection& collection, int type);
    void PushChild(State top, std::string_view element);
    void TakeCoordinate(bool latitude, const char* value);
    void PlacePoint(double latitude, double longitude);
    void ApplyText(State state, CXmlObject& row, std::string_view text);
    void FinishRoute(CXmlObject& route);

    CXmlObjectDocument* m_document;
    CXmlObjectCollection* m_collection = nullptr;
    CXmlParser m_parser;
    CProcessItemStack m_stack;
    // Namespaces are known only once a start tag's attributes are read, so
    // an element is taken up at the end of its start tag, with the position
    // attributes it gave (true for "lat").
    tarnwick::XmlNamespaceScope m_namespaces;
    std::vector<std::pair<bool, std::string>> m_tagCoordinates;
    bool m_inRoot = false;
    std::optional<double> m_pendingLatitude;
    std::optional<double> m_pendingLongitude;
    std::string m_extensionColumn;
    bool m_descriptionFlag = false;
    // The text of the open text element, all its runs joined.
    std::string m_text;
    // Whether the open trkpt added a point to its track.
    bool m_trackPointAdded = false;
    int64_t m_pointCount = 0;
    int64_t m_maxPoints = kMaxPoints;
};
