/*
 * Reads TCX elements through a transition table. Each element opened is looked up under the state
 * of the element that holds it, and the parser pushes the new state with the row that text below
 * it goes to. A Track adds a route row, and each Trackpoint adds a row to that route's Path. The
 * text of Time, AltitudeMeters and the two degree elements lands on the current point. A
 * Position's coordinates are held until it closes and set together.
 */
#include "gps/TCXFileParser.h"

#include "foundation/StringX.h"
#include "foundation/XmlObject.h"
#include "foundation/XmlObjectCollection.h"
#include "geodata/features/UserFeatureTypes.h"
#include "geodata/geometry/GeoPoint.h"
#include "gps/FeatureRows.h"
#include "gps/GarminRecordValues.h"
#include "gps/XmlDateTime.h"

using namespace tarnwick;

namespace {

// What each element opens inside the one that holds it; anything else is
// ignored with all it holds.
constexpr ElementTransition kTcxTransitions[] = {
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
    {CTCXFileParser::stDocument, "Courses", CTCXFileParser::stCourses},
    {CTCXFileParser::stCourses, "Course", CTCXFileParser::stCourse},
};

int ChildState(int top, std::string_view element)
{
    // Any element not in the table under its parent's state is ignored, along with everything it
    // holds.
    return FindTransition(kTcxTransitions, top, element).value_or(CTCXFileParser::stIgnored);
}

} // namespace

CTCXFileParser::CTCXFileParser(CXmlObjectDocument* document) : ExchangeFileReader(document) {}

CTCXFileParser::~CTCXFileParser() = default;

void CTCXFileParser::OpenElement(int top, std::string_view element)
{
    const int state = ChildState(top, element);
    // Elements that add no row push the row that holds them, so text below a Position still
    // reaches its track point.
    CXmlObject* row = TopRow();
    switch (state) {
    case stTrack:
        row = AddFeatureRow(Features(), uftRoute);
        AddPointCollection(*row, "Path");
        break;
    case stTrackpoint:
        TakePoint();
        // Every Trackpoint is found under a Track, and only a Track row is given a Path, so the
        // collection is there.
        row = row->FindCollection("Path")->AddRow();
        break;
    case stPosition:
        // Cleared, so a Position missing a coordinate does not take the last Position's value for
        // it.
        m_latitude.reset();
        m_longitude.reset();
        break;
    case stCourse:
        ++m_courses;
        break;
    default:
        break;
    }
    Push(row, state);
}

void CTCXFileParser::ApplyText(int state, CXmlObject& point, std::string_view text)
{
    switch (state) {
    case stTime: {
        double time = 0.0;
        if (ParseXmlDateTime(text, time))
            CGeoPoint::SetXmlTime(point, time);
        break;
    }
    case stAltitude:
        // An altitude for which Truncated gives no value leaves the point without "A".
        if (const std::optional<int> metres = garmin::Truncated(CStringX(text).ToDouble()))
            point.SetInt("A", *metres);
        break;
    case stLatitude:
    case stLongitude: {
        const bool latitude = state == stLatitude;
        const double degrees = CStringX(text).ToDouble();
        // A degree off the globe leaves that coordinate empty, so the whole Position is dropped
        // when it closes.
        if (IsOnGlobe(degrees, latitude))
            (latitude ? m_latitude : m_longitude) = degrees;
        break;
    }
    default:
        break;
    }
}

void CTCXFileParser::CloseElement(int state, CXmlObject& point)
{
    if (state != stPosition)
        return;
    // Both coordinates are needed; with only one, the point keeps no position from this element.
    if (m_latitude && m_longitude) {
        SetPointDegrees(point, *m_latitude, *m_longitude);
    }
    m_latitude.reset();
    m_longitude.reset();
}
