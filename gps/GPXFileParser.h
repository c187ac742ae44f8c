// CGPXFileParser: reads a GPX file (1.0 or 1.1, with Garmin's extensions and
// the program's own extension elements) into the table-like document of the
// feature files, whose rows CUserFeature::ReadXml turns into features:
// waypoints become places, tracks routes with a point path, and routes
// navigation routes with a child point per route point.
#pragma once

#include "foundation/XmlNamespaceScope.h"
#include "gps/ExchangeFileReader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CGPXFileParser : public tarnwick::ExchangeFileReader {
public:
    // The document stays the caller's; the reader adds its collection to it.
    explicit CGPXFileParser(CXmlObjectDocument* document);
    ~CGPXFileParser() override;

    // Set: desc fills "Description" (units that swap cmt and desc); clear:
    // desc fills "Name", cmt "Description".
    void SetDescriptionFlag(bool set) { m_descriptionFlag = set; }
    bool GetDescriptionFlag() const { return m_descriptionFlag; }
    // Waypoints, route points and track points left out because a latitude
    // or longitude is missing, not a number or off the globe. A track or
    // route left with no point is left out too, uncounted.
    int64_t GetLeftOutPointCount() const { return m_leftOutPoints; }
    // Parse (ExchangeFileReader) fails, besides, on a document element other
    // than GPX's "gpx" and on an elevation for a feature's own root that has
    // no position.
    //
    // Elements of the GPX 1.0 and 1.1 namespaces are known by their local
    // name whatever prefix they carry; other elements (Garmin's extensions)
    // by their names as written.

    // What an open element is to the reader.
    enum State : int {
        stIgnored = kIgnoredState,
        stDocument = kDocumentState,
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
    void EndElement(const char* name) override;
    void StartElement(const char* name) override;

protected:
    void CheckDocumentElement(std::string_view qualified) override;
    void OpenElement(int top, std::string_view element) override;
    bool IsTextState(int state) const override { return state >= stRootAltitude && state <= stExtensionColumn; }
    void ApplyText(int state, CXmlObject& row, std::string_view text) override;
    // A track or route ends: without points it is dropped; a route without
    // a position of its own takes its first point's.
    void CloseElement(int state, CXmlObject& row) override;

private:
    std::string_view ReaderName(std::string_view qualified) const;
    State ChildState(int top, std::string_view element) const;
    CXmlObject* NewFeatureRow(CXmlObjectCollection& collection, int type);
    // Degrees of a lat or lon attribute; none when not a number or off the globe.
    static std::optional<double> CoordinateOf(bool latitude, const std::string& value);
    // The open start tag gave a latitude and a longitude, each a number on the globe.
    bool HasPossiblePosition() const;
    void TakeCoordinate(bool latitude, const std::string& value);
    void PlacePoint(double latitude, double longitude);
    void FinishRoute(CXmlObject& route);

    // Namespaces are known only once a start tag's attributes are read, so
    // an element is taken up at the end of its start tag, with the position
    // attributes it gave (true for "lat").
    tarnwick::XmlNamespaceScope m_namespaces;
    std::vector<std::pair<bool, std::string>> m_tagCoordinates;
    std::optional<double> m_pendingLatitude;
    std::optional<double> m_pendingLongitude;
    std::string m_extensionColumn;
    bool m_descriptionFlag = false;
    int64_t m_leftOutPoints = 0;
    // Whether the open trkpt added a point to its track.
    bool m_trackPointAdded = false;
};
