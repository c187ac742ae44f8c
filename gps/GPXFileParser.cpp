/*
 * Reads a GPX file into feature rows with a state machine driven by the ExchangeFileReader base.
 * For each start tag, StartElement opens a namespace scope and Attribute collects namespace
 * declarations and raw lat/lon values. At the end of the tag, OpenElement resolves the name, picks
 * a state from kGpxTransitions, creates a feature row if one is needed, pushes it, and then feeds
 * the buffered coordinates in. TakeCoordinate pairs a latitude with a longitude and hands the pair
 * to PlacePoint. Text goes to ApplyText. CloseElement drops tracks and routes that have no points,
 * and gives each remaining route a position.
 */
#include "gps/GPXFileParser.h"

#include "foundation/DialogPrompts.h"
#include "foundation/XmlObject.h"
#include "foundation/XmlObjectCollection.h"
#include "foundation/XmlObjectDocument.h"
#include "geodata/features/GarminSymbols.h"
#include "geodata/features/UserFeature.h"
#include "geodata/geometry/GeoPoint.h"
#include "gps/FeatureRows.h"
#include "gps/XmlDateTime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

using namespace tarnwick;

namespace {

// What each element opens inside the one that holds it; anything else is
// ignored with all it holds, except inside "extensions".
constexpr ElementTransition kGpxTransitions[] = {
    {CGPXFileParser::stSegment, "trkpt", CGPXFileParser::stTrackPoint},
    {CGPXFileParser::stTrackPoint, "ele", CGPXFileParser::stPointAltitude},
    {CGPXFileParser::stTrackPoint, "time", CGPXFileParser::stPointTime},
    {CGPXFileParser::stDocument, "wpt", CGPXFileParser::stWaypoint},
    {CGPXFileParser::stDocument, "trk", CGPXFileParser::stTrack},
    {CGPXFileParser::stDocument, "rte", CGPXFileParser::stRoute},
    {CGPXFileParser::stWaypoint, "ele", CGPXFileParser::stRootAltitude},
    {CGPXFileParser::stWaypoint, "name", CGPXFileParser::stShortNameText},
    {CGPXFileParser::stTrack, "name", CGPXFileParser::stShortNameText},
    {CGPXFileParser::stRoute, "name", CGPXFileParser::stShortNameText},
    {CGPXFileParser::stWaypoint, "cmt", CGPXFileParser::stDescriptionText},
    {CGPXFileParser::stTrack, "cmt", CGPXFileParser::stDescriptionText},
    {CGPXFileParser::stRoute, "cmt", CGPXFileParser::stDescriptionText},
    {CGPXFileParser::stWaypoint, "sym", CGPXFileParser::stSymbolText},
    {CGPXFileParser::stRoute, "sym", CGPXFileParser::stSymbolText},
    {CGPXFileParser::stWaypoint, "url", CGPXFileParser::stUrlText},
    {CGPXFileParser::stTrack, "url", CGPXFileParser::stUrlText},
    {CGPXFileParser::stRoute, "url", CGPXFileParser::stUrlText},
    {CGPXFileParser::stWaypoint, "desc", CGPXFileParser::stDescByFlag},
    {CGPXFileParser::stTrack, "desc", CGPXFileParser::stDescByFlag},
    {CGPXFileParser::stRoute, "desc", CGPXFileParser::stDescByFlag},
    {CGPXFileParser::stWaypoint, "extensions", CGPXFileParser::stExtensions},
    {CGPXFileParser::stTrack, "extensions", CGPXFileParser::stExtensions},
    {CGPXFileParser::stRoute, "extensions", CGPXFileParser::stExtensions},
    {CGPXFileParser::stTrack, "trkseg", CGPXFileParser::stSegment},
    {CGPXFileParser::stRoute, "rtept", CGPXFileParser::stWaypoint},
    {CGPXFileParser::stExtensions, "root", CGPXFileParser::stExtensionRoot},
    {CGPXFileParser::stExtensions, "gpxx:WaypointExtension", CGPXFileParser::stWaypointExtension},
    {CGPXFileParser::stExtensions, "gpxx:TrackExtension", CGPXFileParser::stTrackExtension},
    {CGPXFileParser::stExtensions, "gpxtrx:TrackExtension", CGPXFileParser::stTrackExtension},
    {CGPXFileParser::stExtensions, "gpxx:RouteExtension", CGPXFileParser::stRouteExtension},
    {CGPXFileParser::stExtensionRoot, "ele", CGPXFileParser::stRootAltitude},
    {CGPXFileParser::stWaypointExtension, "gpxx:Proximity", CGPXFileParser::stProximityText},
    {CGPXFileParser::stTrackExtension, "gpxx:DisplayColor", CGPXFileParser::stColourText},
    {CGPXFileParser::stTrackExtension, "gpxtrx:DisplayColor", CGPXFileParser::stColourText},
    {CGPXFileParser::stRouteExtension, "gpxx:DisplayColor", CGPXFileParser::stColourText},
    {CGPXFileParser::stRouteExtension, "gpxtrx:DisplayColor", CGPXFileParser::stColourText},
};

// Columns that hold the reader's own structure: an extension element of such
// a name (a stray "Grid" would make every position read as grid values) is
// ignored. Column names are found without regard to case, and so are these.
constexpr const char* kStructureColumns[] = {"Grid", "Path", "Root", "NavigationPoints"};

// The URI is compared exactly, so a namespace string that differs in any character leaves the
// element known only by its name as written.
bool IsGpxNamespace(std::string_view uri)
{
    return uri == "http://www.topografix.com/GPX/1/1" || uri == "http://www.topografix.com/GPX/1/0";
}

// Adds one point row holding the position in degrees; it is used for both the "Root" and the
// "Path" collections.
void AddPointRow(CXmlObjectCollection& collection, double latitude, double longitude)
{
    SetPointDegrees(*collection.AddRow(), latitude, longitude);
}

// Null for a row that NewFeatureRow did not create as a navigation route, since only that type
// gets this collection.
CXmlObjectCollection* NavigationPointsOf(const CXmlObject& row)
{
    return row.FindCollection("NavigationPoints");
}

} // namespace

CGPXFileParser::CGPXFileParser(CXmlObjectDocument* document) : ExchangeFileReader(document) {}

CGPXFileParser::~CGPXFileParser() = default;

// Looks the element up under the state of its parent. "desc" is settled here by the flag: inside a
// wpt it becomes stNameText when the flag is clear and stDescriptionText when it is set. An
// element not in the table becomes stExtensionColumn under stExtensions, and its text is then
// stored under its own name. Anywhere else it becomes stIgnored, and because stIgnored has no
// transitions, everything it holds is ignored too.
CGPXFileParser::State CGPXFileParser::ChildState(int top, std::string_view element) const
{
    if (const std::optional<int> state = FindTransition(kGpxTransitions, top, element)) {
        if (*state == stDescByFlag)
            return m_descriptionFlag ? stDescriptionText : stNameText;
        return static_cast<State>(*state);
    }
    return top == stExtensions ? stExtensionColumn : stIgnored;
}

// Every feature gets a "Root" collection for its own position, which PlacePoint fills with at most
// one point. A track (uftRoute) also gets "Path" for its track points. A navigation route gets
// "NavigationPoints", whose rows are full user-feature rows that its rtept elements fill.
CXmlObject* CGPXFileParser::NewFeatureRow(CXmlObjectCollection& collection, int type)
{
    CXmlObject* row = AddFeatureRow(collection, type);
    if (type == uftRoute)
        AddPointCollection(*row, "Path");
    AddPointCollection(*row, "Root");
    if (type == uftNavigationRoute) {
        auto* points = new CXmlObjectCollection();
        points->SetRowName("UserFeature");
        CUserFeature::AddXmlColumns(*points);
        row->SetCollection("NavigationPoints", points);
    }
    return row;
}

// Only names in the GPX namespaces are cut down to their local part; for example, "g:wpt" with g
// bound to GPX 1.1 gives "wpt". Garmin names such as "gpxx:Proximity" keep their prefix, and that
// is how the table lists them.
std::string_view CGPXFileParser::ReaderName(std::string_view qualified) const
{
    const tarnwick::XmlNamespaceScope::Name name = m_namespaces.Resolve(qualified);
    return IsGpxNamespace(name.uri) ? name.local : qualified;
}

// The scope is opened before the attributes arrive, so namespace declarations in this same tag
// apply to its own name. The coordinate buffer is cleared so that values from an earlier tag are
// never reused.
void CGPXFileParser::StartElement(const char*)
{
    m_namespaces.OpenElement();
    m_tagCoordinates.clear();
}

// The document element must be GPX's: "gpx" in no namespace (as older files
// have it) or in the namespace of GPX 1.0 or 1.1.
void CGPXFileParser::CheckDocumentElement(std::string_view qualified)
{
    const tarnwick::XmlNamespaceScope::Name name = m_namespaces.Resolve(qualified);
    // "Plain" means the name has no prefix and no default namespace is in force.
    const bool plain = name.prefix.empty() && name.uri.empty();
    if (name.local != "gpx" || !(plain || IsGpxNamespace(name.uri)))
        throw std::invalid_argument("not a GPX file");
}

void CGPXFileParser::OpenElement(int top, std::string_view qualified)
{
    const std::string_view element = ReaderName(qualified);
    const State state = ChildState(top, element);
    // A waypoint, route point or track point without a position it can have
    // is left out whole, with all it holds; its route or track keeps the others.
    if ((state == stWaypoint || state == stTrackPoint) && !HasPossiblePosition()) {
        ++m_leftOutPoints;
        m_tagCoordinates.clear();
        Push(nullptr, stIgnored);
        return;
    }
    // Unless a case below replaces it, the child shares its parent's row. This is how name text
    // reaches the feature row, and how a trkpt reaches its track's Path.
    CXmlObject* row = TopRow();
    switch (state) {
    case stWaypoint:
        // A position comes from the element's own pair of attributes.
        m_pendingLatitude.reset();
        m_pendingLongitude.reset();
        // A rtept becomes a place in its route's NavigationPoints. If the route has no row, the
        // point gets none either, and its text and coordinates are dropped.
        if (top == stRoute) {
            CXmlObjectCollection* points = row ? NavigationPointsOf(*row) : nullptr;
            row = points ? NewFeatureRow(*points, uftPlace) : nullptr;
        } else {
            row = NewFeatureRow(Features(), uftPlace);
        }
        break;
    case stTrack:
        row = NewFeatureRow(Features(), uftRoute);
        break;
    case stRoute:
        row = NewFeatureRow(Features(), uftNavigationRoute);
        break;
    // Both start a fresh coordinate pair. The program's "root" extension can set the position of a
    // feature that still has none. Resetting m_trackPointAdded here is what stops ele and time
    // from landing on the previous trkpt's point.
    case stTrackPoint:
    case stExtensionRoot:
        m_pendingLatitude.reset();
        m_pendingLongitude.reset();
        m_trackPointAdded = false;
        break;
    case stExtensionColumn:
        // The name is copied into a string so it is still available when the element's text
        // arrives.
        m_extensionColumn = element;
        break;
    default:
        break;
    }
    Push(row, state);
    // The position attributes the start tag gave, now the point is open.
    for (const auto& [latitude, value] : m_tagCoordinates)
        TakeCoordinate(latitude, value);
    m_tagCoordinates.clear();
}

void CGPXFileParser::Attribute(const char* name, const char* value, bool)
{
    // Namespace declarations are consumed first. lat and lon are kept as raw text until the
    // element opens; all other attributes are ignored.
    if (m_namespaces.Declare(name, value))
        return;
    if (std::strcmp(name, "lat") == 0)
        m_tagCoordinates.emplace_back(true, value);
    else if (std::strcmp(name, "lon") == 0)
        m_tagCoordinates.emplace_back(false, value);
}

std::optional<double> CGPXFileParser::CoordinateOf(bool latitude, const std::string& value)
{
    // For example, " 51.5 " gives 51.5 after trimming, while "abc", or a latitude of 91, gives
    // nothing.
    const std::optional<double> degrees = ParseNumberField(TrimXmlSpace(value));
    if (!degrees || !IsOnGlobe(*degrees, latitude))
        return std::nullopt;
    return degrees;
}

// GPX gives every point both attributes; one missing is no position at all.
bool CGPXFileParser::HasPossiblePosition() const
{
    const auto given = [&](bool latitude) {
        return std::any_of(m_tagCoordinates.begin(), m_tagCoordinates.end(),
                           [&](const auto& coordinate) { return coordinate.first == latitude; });
    };
    // Every lat and lon value given must parse and lie on the globe, and at least one of each must
    // be present. For example, lat="48" alone fails, and so does lat="91" lon="0".
    const bool possible =
        std::all_of(m_tagCoordinates.begin(), m_tagCoordinates.end(),
                    [](const auto& coordinate) { return CoordinateOf(coordinate.first, coordinate.second).has_value(); });
    return possible && given(true) && given(false);
}

void CGPXFileParser::TakeCoordinate(bool latitude, const std::string& value)
{
    const int top = TopState();
    // Coordinates only count for a wpt or rtept, a trkpt, or an extension root.
    if (top != stWaypoint && top != stTrackPoint && top != stExtensionRoot)
        return;
    // A feature's own root that cannot be is no position at all, as if the attribute were missing.
    const std::optional<double> coordinate = CoordinateOf(latitude, value);
    if (!coordinate)
        return;
    const double degrees = *coordinate;
    std::optional<double>& own = latitude ? m_pendingLatitude : m_pendingLongitude;
    const std::optional<double>& other = latitude ? m_pendingLongitude : m_pendingLatitude;
    // Attribute order does not matter. With lon="2" followed by lat="48", the longitude waits in
    // m_pendingLongitude, and the latitude then completes the pair as PlacePoint(48, 2).
    if (!other) {
        own = degrees;
        return;
    }
    const double otherDegrees = *other;
    // Both pending values are cleared, so any further value starts a new pair.
    m_pendingLatitude.reset();
    m_pendingLongitude.reset();
    if (latitude)
        PlacePoint(degrees, otherDegrees);
    else
        PlacePoint(otherDegrees, degrees);
}

void CGPXFileParser::PlacePoint(double latitude, double longitude)
{
    CXmlObject* row = TopRow();
    if (!row)
        return;
    CXmlObjectCollection* root = row->FindCollection("Root");
    CXmlObjectCollection* path = TopState() == stTrackPoint ? row->FindCollection("Path") : nullptr;
    // Root is filled only while it and any Path are still empty. So the first trkpt of a track
    // goes into both Root and Path, and every later one goes only into Path. A waypoint or an
    // extension root whose Root is already set adds nothing.
    const bool addsRoot = root && root->GetCount() == 0 && (!path || path->GetCount() == 0);
    if (!path && !addsRoot)
        return;
    TakePoint();
    if (addsRoot)
        AddPointRow(*root, latitude, longitude);
    if (path) {
        AddPointRow(*path, latitude, longitude);
        // This marks that the current trkpt's ele and time belong to the point just added.
        m_trackPointAdded = true;
    }
}

void CGPXFileParser::EndElement(const char* name)
{
    // The scope opened in StartElement is closed before the base handles the end of the element.
    m_namespaces.CloseElement();
    ExchangeFileReader::EndElement(name);
}

void CGPXFileParser::CloseElement(int state, CXmlObject& row)
{
    if (state != stTrack && state != stRoute)
        return;
    // A track or route of no point is nothing to import.
    const CXmlObjectCollection* points = row.FindCollection(state == stTrack ? "Path" : "NavigationPoints");
    if (!points || points->GetCount() == 0) {
        Features().RemoveRow(&row);
        return;
    }
    if (state == stRoute)
        FinishRoute(row);
}

void CGPXFileParser::ApplyText(int state, CXmlObject& row, std::string_view text)
{
    switch (state) {
    case stShortNameText:
        row.SetString("ShortName", text);
        break;
    case stNameText:
        row.SetString("Name", text);
        break;
    case stDescriptionText:
        row.SetString("Description", text);
        break;
    case stUrlText:
        row.SetString("url", text);
        break;
    case stRootAltitude: {
        CXmlObjectCollection* root = row.FindCollection("Root");
        // This throws, failing the whole parse, when ele comes before the feature has any
        // position. A wpt has usually been placed already, because its lat and lon arrive as
        // attributes.
        if (!root || root->GetCount() == 0)
            throw std::invalid_argument("an elevation for a point without a position");
        root->GetAt(0)->SetInt("A", CStringX(text).ToInt());
        break;
    }
    case stPointAltitude:
    case stPointTime: {
        // A track point that added no point is skipped whole.
        CXmlObjectCollection* path = row.FindCollection("Path");
        CXmlObject* last = path ? path->GetLastRow() : nullptr;
        if (!m_trackPointAdded || !last)
            break;
        double time = 0.0;
        if (state == stPointAltitude)
            last->SetInt("A", CStringX(text).ToInt());
        else if (tarnwick::ParseXmlDateTime(text, time))
            CGeoPoint::SetXmlTime(*last, time);
        break;
    }
    case stSymbolText: {
        // A known Garmin symbol name is stored as its code; any other text is kept as written.
        const int code = GarminSymbolCodeFromText(text);
        if (code >= 0)
            row.SetInt("Symbol", code);
        else
            row.SetString("Symbol", text);
        break;
    }
    case stColourText:
        // An unknown colour name leaves "GPSColor" unset.
        if (const int index = GarminColourIndexFromGpxName(text); index >= 0)
            row.SetInt("GPSColor", index);
        break;
    case stProximityText: {
        // The value is rounded to the nearest metre; for example, "12.6" becomes 13.1 and
        // truncates to 13. Negative values, non-finite values and anything above the largest int
        // are ignored.
        const double metres = CStringX(text).ToDouble();
        if (std::isfinite(metres) && metres >= 0.0 && metres <= 2147483647.0)
            row.SetInt("GPSProximity", static_cast<int>(std::min(metres + 0.5, 2147483647.0)));
        break;
    }
    case stExtensionColumn:
        // The match ignores case, so "grid" or "PATH" is never stored as a column.
        for (const char* column : kStructureColumns)
            if (tarnwick::EqualsNoCase(m_extensionColumn, column))
                return;
        row.SetString(m_extensionColumn, text);
        break;
    default:
        break;
    }
}

// A route without a position of its own takes its first point's.
void CGPXFileParser::FinishRoute(CXmlObject& route)
{
    CXmlObjectCollection* root = route.FindCollection("Root");
    CXmlObjectCollection* points = NavigationPointsOf(route);
    // Nothing happens when the route already has a position or has no points.
    if (!root || root->GetCount() > 0 || !points || points->GetCount() == 0)
        return;
    // Every route point has a position: one without is left out.
    const CXmlObjectCollection* firstRoot = points->GetAt(0)->FindCollection("Root");
    if (!firstRoot || firstRoot->GetCount() == 0)
        return;
    const CXmlObject& first = *firstRoot->GetAt(0);
    CXmlObject& point = *root->AddRow();
    // The first point's latitude, longitude, altitude and time are copied as they are stored; the
    // altitude is converted from its string form to an int.
    point.SetString("LA", first.GetString("LA"));
    point.SetString("LO", first.GetString("LO"));
    point.SetInt("A", first.GetString("A").ToInt());
    point.SetString("T", first.GetString("T"));
}
