#include "gps/GPXFileParser.h"

#include "foundation/XmlObject.h"
#include "foundation/XmlObjectCollection.h"
#include "foundation/XmlObjectDocument.h"
#include "geodata/features/GarminSymbols.h"
#include "geodata/features/UserFeature.h"
#include "geodata/geometry/GeoPoint.h"
#include "gps/XmlDateTime.h"
#include "gps/XmlTextEncoding.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

struct Transition {
    int from;
    const char* element;
    int to;
};

// What each element opens inside the one that holds it; anything else is
// ignored with all it holds, except inside "extensions".
constexpr Transition kTransitions[] = {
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

constexpr const char* kWgs84 = "WGS84";

bool IsGpxNamespace(std::string_view uri)
{
    return uri == "http://www.topografix.com/GPX/1/1" || uri == "http://www.topografix.com/GPX/1/0";
}

bool IsTextState(int state)
{
    return state >= CGPXFileParser::stRootAltitude && state <= CGPXFileParser::stExtensionColumn;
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

// A child collection of point rows ("Root", "Path") under the tag.
CXmlObjectCollection* AddPointCollection(CXmlObject& row, std::string_view tag)
{
    auto* collection = new CXmlObjectCollection();
    collection->SetRowName("Point");
    CGeoPoint::AddXmlColumns(*collection);
    row.SetCollection(tag, collection);
    return collection;
}

void AddPointRow(CXmlObjectCollection& collection, double latitude, double longitude)
{
    CXmlObject* point = collection.AddRow();
    point->SetDouble("LA", latitude);
    point->SetDouble("LO", longitude);
}

CXmlObjectCollection* NavigationPointsOf(const CXmlObject& row)
{
    return row.FindCollection("NavigationPoints");
}

// "5,000,000".
std::string GroupedThousands(int64_t value)
{
    std::string digits = std::to_string(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0 && digits[static_cast<size_t>(at) - 1] != '-'; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

} // namespace

CGPXFileParser::CGPXFileParser(CXmlObjectDocument* document) : m_document(document) {}

CGPXFileParser::~CGPXFileParser() = default;

bool CGPXFileParser::Parse(const char* text, size_t length)
{
    std::string converted;
    const std::string_view utf8 = tarnwick::XmlTextAsUtf8(text, length, converted);
    m_parser.SetHandler(this);
    return m_parser.ParseBuffer(text ? utf8.data() : nullptr, utf8.size());
}

CGPXFileParser::State CGPXFileParser::ChildState(State top, std::string_view element) const
{
    if (top == stIgnored || IsTextState(top))
        return stIgnored;
    for (const Transition& transition : kTransitions) {
        if (transition.from == top && element == transition.element) {
            if (transition.to == stDescByFlag)
                return m_descriptionFlag ? stDescriptionText : stNameText;
            return static_cast<State>(transition.to);
        }
    }
    return top == stExtensions ? stExtensionColumn : stIgnored;
}

CXmlObject* CGPXFileParser::TopRow() const
{
    return static_cast<CXmlObject*>(m_stack.TopObject());
}

CXmlObject* CGPXFileParser::NewFeatureRow(CXmlObjectCollection& collection, int type)
{
    CXmlObject* row = collection.AddRow();
    row->SetString("Grid", kWgs84);
    row->SetString("Type", UserFeatureTypeName(type));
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

std::string_view CGPXFileParser::ReaderName(std::string_view qualified) const
{
    const tarnwick::XmlNamespaceScope::Name name = m_namespaces.Resolve(qualified);
    return IsGpxNamespace(name.uri) ? name.local : qualified;
}

void CGPXFileParser::StartElement(const char*)
{
    m_namespaces.OpenElement();
    m_tagCoordinates.clear();
}

void CGPXFileParser::StartTagDone(const char* name, bool*)
{
    if (!m_inRoot) {
        OpenDocument(name);
        return;
    }
    PushChild(static_cast<State>(m_stack.TopKind()), ReaderName(name));
    for (const auto& [latitude, value] : m_tagCoordinates)
        TakeCoordinate(latitude, value.c_str());
    m_tagCoordinates.clear();
}

// The document element must be GPX's: "gpx" in no namespace (as older files
// have it) or in the namespace of GPX 1.0 or 1.1.
void CGPXFileParser::OpenDocument(std::string_view qualified)
{
    const tarnwick::XmlNamespaceScope::Name name = m_namespaces.Resolve(qualified);
    const bool plain = name.prefix.empty() && name.uri.empty();
    if (name.local != "gpx" || !(plain || IsGpxNamespace(name.uri)))
        throw std::invalid_argument("not a GPX file");
    m_document->SetRootName("Quillon");
    auto* collection = new CXmlObjectCollection();
    collection->SetTagName("UserFeatures");
    collection->SetRowName("UserFeature");
    CUserFeature::AddXmlColumns(*collection);
    m_collection = m_document->AddCollection(collection);
    m_inRoot = true;
    m_stack.Push(nullptr, stDocument);
}

void CGPXFileParser::PushChild(State top, std::string_view element)
{
    const State state = ChildState(top, element);
    CXmlObject* row = TopRow();
    switch (state) {
    case stWaypoint:
        // A position comes from the element's own pair of attributes.
        m_pendingLatitude.reset();
        m_pendingLongitude.reset();
        if (top == stRoute) {
            CXmlObjectCollection* points = row ? NavigationPointsOf(*row) : nullptr;
            row = points ? NewFeatureRow(*points, uftPlace) : nullptr;
        } else {
            row = NewFeatureRow(*m_collection, uftPlace);
        }
        break;
    case stTrack:
        row = NewFeatureRow(*m_collection, uftRoute);
        break;
    case stRoute:
        row = NewFeatureRow(*m_collection, uftNavigationRoute);
        break;
    case stTrackPoint:
    case stExtensionRoot:
        m_pendingLatitude.reset();
        m_pendingLongitude.reset();
        m_trackPointAdded = false;
        break;
    case stExtensionColumn:
        m_extensionColumn = element;
        break;
    case stIgnored:
        row = nullptr;
        break;
    default:
        break;
    }
    if (IsTextState(state))
        m_text.clear();
    m_stack.Push(row, state);
}

void CGPXFileParser::Attribute(const char* name, const char* value, bool)
{
    if (m_namespaces.Declare(name, value))
        return;
    if (std::strcmp(name, "lat") == 0)
        m_tagCoordinates.emplace_back(true, value);
    else if (std::strcmp(name, "lon") == 0)
        m_tagCoordinates.emplace_back(false, value);
}

void CGPXFileParser::TakeCoordinate(bool latitude, const char* value)
{
    const int top = m_stack.TopKind();
    if (top != stWaypoint && top != stTrackPoint && top != stExtensionRoot)
        return;
    const double degrees = CStringX(value).ToDouble();
    // A value off the globe is no position at all, as if the attribute were missing.
    if (!std::isfinite(degrees) || std::fabs(degrees) > (latitude ? 90.0 : 180.0))
        return;
    std::optional<double>& own = latitude ? m_pendingLatitude : m_pendingLongitude;
    const std::optional<double>& other = latitude ? m_pendingLongitude : m_pendingLatitude;
    if (!other) {
        own = degrees;
        return;
    }
    const double otherDegrees = *other;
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
    CXmlObjectCollection* path = m_stack.TopKind() == stTrackPoint ? row->FindCollection("Path") : nullptr;
    const bool addsRoot = root && root->GetCount() == 0 && (!path || path->GetCount() == 0);
    if (!path && !addsRoot)
        return;
    if (++m_pointCount > m_maxPoints)
        throw std::invalid_argument("more than " + GroupedThousands(m_maxPoints) + " points");
    if (addsRoot)
        AddPointRow(*root, latitude, longitude);
    if (path) {
        AddPointRow(*path, latitude, longitude);
        m_trackPointAdded = true;
    }
}

void CGPXFileParser::CData(const char* text)
{
    Characters(text);
}

void CGPXFileParser::Whitespace(const char* text)
{
    Characters(text);
}

void CGPXFileParser::Characters(const char* text)
{
    if (m_inRoot && IsTextState(m_stack.TopKind()))
        m_text += text;
}

void CGPXFileParser::EndElement(const char*)
{
    m_namespaces.CloseElement();
    if (!m_inRoot)
        return;
    const State state = static_cast<State>(m_stack.TopKind());
    CXmlObject* row = TopRow();
    if (row && IsTextState(state))
        ApplyText(state, *row, TrimXmlSpace(m_text));
    else if (row && state == stRoute)
        FinishRoute(*row);
    m_stack.Pop();
}

void CGPXFileParser::ApplyText(State state, CXmlObject& row, std::string_view text)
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
        const int code = GarminSymbolCodeFromText(text);
        if (code >= 0)
            row.SetInt("Symbol", code);
        else
            row.SetString("Symbol", text);
        break;
    }
    case stColourText:
        if (const int index = GarminColourIndexFromGpxName(text); index >= 0)
            row.SetInt("GPSColor", index);
        break;
    case stProximityText: {
        const double metres = CStringX(text).ToDouble();
        if (std::isfinite(metres) && metres >= 0.0 && metres <= 2147483647.0)
            row.SetInt("GPSProximity", static_cast<int>(std::min(metres + 0.5, 2147483647.0)));
        break;
    }
    case stExtensionColumn:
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
    if (!root || root->GetCount() > 0 || !points || points->GetCount() == 0)
        return;
    const CXmlObjectCollection* firstRoot = points->GetAt(0)->FindCollection("Root");
    if (!firstRoot || firstRoot->GetCount() == 0)
        throw std::invalid_argument("a route whose first point has no position");
    const CXmlObject& first = *firstRoot->GetAt(0);
    CXmlObject& point = *root->AddRow();
    point.SetString("LA", first.GetString("LA"));
    point.SetString("LO", first.GetString("LO"));
    point.SetInt("A", first.GetString("A").ToInt());
    point.SetString("T", first.GetString("T"));
}
