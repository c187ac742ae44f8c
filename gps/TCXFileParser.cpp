#include "gps/TCXFileParser.h"

#include "foundation/StringX.h"
#include "foundation/XmlObject.h"
#include "foundation/XmlObjectCollection.h"
#include "foundation/XmlObjectDocument.h"
#include "geodata/features/UserFeatureTypes.h"
#include "geodata/geometry/GeoPoint.h"
#include "gps/GarminRecordValues.h"
#include "gps/XmlDateTime.h"
#include "gps/XmlTextEncoding.h"

using namespace tarnwick;

namespace {

struct Transition {
    int from;
    const char* element;
    int to;
};

// What each element opens inside the one that holds it; anything else is
// ignored with all it holds.
constexpr Transition kTransitions[] = {
    {CTCXFileParser::stTrackpoint, "Time", CTCXFileParser::stTime},
    {CTCXFileParser::stTrackpoint, "Position", CTCXFileParser::stPosition},
    {CTCXFileParser::stTrackpoint, "AltitudeMeters", CTCXFileParser::stAltitude},
    {CTCXFileParser::stPosition, "LatitudeDegrees", CTCXFileParser::stLatitude},
    {CTCXFileParser::stPosition, "LongitudeDegrees", CTCXFileParser::stLongitude},
    {CTCXFileParser::stTrack, "Trackpoint", CTCXFileParser::stTrackpoint},
    {CTCXFileParser::stLap, "Track", CTCXFileParser::stTrack},
    {CTCXFileParser::stActivity, "Lap", CTCXFileParser::stLap},
    {CTCXFileParser::stActivities, "Activity", CTCXFileParser::stActivity},
    {CTCXFileParser::stDocument, "Activities", CTCXFileParser::stActivities},
};

bool IsTextState(int state)
{
    return state >= CTCXFileParser::stTime;
}

CTCXFileParser::State ChildState(int top, std::string_view element)
{
    for (const Transition& transition : kTransitions)
        if (transition.from == top && element == transition.element)
            return static_cast<CTCXFileParser::State>(transition.to);
    return CTCXFileParser::stIgnored;
}

} // namespace

CTCXFileParser::CTCXFileParser(CXmlObjectDocument* document) : m_document(document) {}

CTCXFileParser::~CTCXFileParser() = default;

bool CTCXFileParser::Parse(const char* text, size_t length)
{
    std::string converted;
    const std::string_view utf8 = XmlTextAsUtf8(text, length, converted);
    m_parser.SetHandler(this);
    return m_parser.ParseBuffer(text ? utf8.data() : nullptr, utf8.size());
}

CXmlObject* CTCXFileParser::TopRow() const
{
    return static_cast<CXmlObject*>(m_stack.TopObject());
}

void CTCXFileParser::StartElement(const char* name)
{
    if (!m_inRoot) {
        m_collection = AddFeatureCollection(*m_document);
        m_inRoot = true;
        m_stack.Push(nullptr, stDocument);
        return;
    }
    const State state = ChildState(m_stack.TopKind(), name);
    CXmlObject* row = TopRow();
    switch (state) {
    case stTrack:
        row = AddFeatureRow(*m_collection, uftRoute);
        AddPointCollection(*row, "Path");
        break;
    case stTrackpoint:
        m_points.Take();
        row = row->FindCollection("Path")->AddRow();
        break;
    case stPosition:
        m_latitude.reset();
        m_longitude.reset();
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

void CTCXFileParser::CData(const char* text)
{
    Characters(text);
}

void CTCXFileParser::Whitespace(const char* text)
{
    Characters(text);
}

void CTCXFileParser::Characters(const char* text)
{
    if (m_inRoot && IsTextState(m_stack.TopKind()))
        m_text += text;
}

void CTCXFileParser::EndElement(const char*)
{
    if (!m_inRoot)
        return;
    const State state = static_cast<State>(m_stack.TopKind());
    CXmlObject* row = TopRow();
    if (row && IsTextState(state))
        ApplyText(state, *row, TrimXmlSpace(m_text));
    else if (row && state == stPosition)
        FinishPosition(*row);
    m_stack.Pop();
}

void CTCXFileParser::ApplyText(State state, CXmlObject& point, std::string_view text)
{
    switch (state) {
    case stTime: {
        double time = 0.0;
        if (ParseXmlDateTime(text, time))
            CGeoPoint::SetXmlTime(point, time);
        break;
    }
    case stAltitude:
        if (const std::optional<int> metres = garmin::Truncated(CStringX(text).ToDouble()))
            point.SetInt("A", *metres);
        break;
    case stLatitude:
    case stLongitude: {
        const bool latitude = state == stLatitude;
        const double degrees = CStringX(text).ToDouble();
        if (IsOnGlobe(degrees, latitude))
            (latitude ? m_latitude : m_longitude) = degrees;
        break;
    }
    default:
        break;
    }
}

// A position needs both of its coordinates; half of one is none.
void CTCXFileParser::FinishPosition(CXmlObject& point)
{
    if (m_latitude && m_longitude) {
        point.SetDouble("LA", *m_latitude);
        point.SetDouble("LO", *m_longitude);
    }
    m_latitude.reset();
    m_longitude.reset();
}
