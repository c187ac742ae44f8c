/*
 * Builds TCX text for tests in two ways. MakeTcx nests the caller's activities, laps, tracks and
 * points, writing each optional element of a point only when it is set, and inserts every value as
 * given, without escaping. MakeLargeTcx instead generates one activity whose laps each hold up to
 * 1,000 formatted points, stopping once the text reaches the requested size. Each generated point
 * takes its values from LargeTcxPointAt, so a reader's results can be checked against the same
 * formula. Both builders share the same head and closing tag.
 */
#include "support/TcxFileWriter.h"

#include <cstdio>

namespace tarnwick::test {
namespace {

constexpr const char* kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
    "<TrainingCenterDatabase xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
constexpr const char* kTail = "</TrainingCenterDatabase>\n";

void WritePoint(std::string& out, const TcxPoint& point)
{
    out += "          <Trackpoint>\n";
    if (point.time)
        out += "            <Time>" + *point.time + "</Time>\n";
    // The position flag alone decides whether a Position element is written, so a point with
    // neither latitude nor longitude still gets an empty Position element.
    if (point.position) {
        out += "            <Position>\n";
        if (point.latitude)
            out += "              <LatitudeDegrees>" + *point.latitude + "</LatitudeDegrees>\n";
        if (point.longitude)
            out += "              <LongitudeDegrees>" + *point.longitude + "</LongitudeDegrees>\n";
        out += "            </Position>\n";
    }
    if (point.altitude)
        out += "            <AltitudeMeters>" + *point.altitude + "</AltitudeMeters>\n";
    // Extra text is pasted verbatim after the altitude, inside the Trackpoint.
    out += point.extra;
    out += "          </Trackpoint>\n";
}

} // namespace

std::string MakeTcx(const std::vector<TcxActivity>& activities, const std::string& courses)
{
    std::string out = kHead;
    out += "  <Activities>\n";
    for (const TcxActivity& activity : activities) {
        // Every activity and lap carries the same fixed Id and StartTime, so only the points
        // differ between documents.
        out += "    <Activity Sport=\"Other\">\n      <Id>2024-01-01T00:00:00Z</Id>\n";
        for (const TcxLap& lap : activity.laps) {
            out += "      <Lap StartTime=\"2024-01-01T00:00:00Z\">\n        <TotalTimeSeconds>1</TotalTimeSeconds>\n";
            for (const TcxTrack& track : lap.tracks) {
                out += "        <Track>\n";
                for (const TcxPoint& point : track.points)
                    WritePoint(out, point);
                out += "        </Track>\n";
            }
            out += "      </Lap>\n";
        }
        out += "    </Activity>\n";
    }
    out += "  </Activities>\n";
    // Course text sits after Activities and before the closing root tag, copied exactly.
    out += courses;
    out += kTail;
    return out;
}

LargeTcxPoint LargeTcxPointAt(int index)
{
    // Positions move linearly with the index, and altitude repeats every 700 points. For example,
    // index 3 gives latitude -41.30003, longitude 174.800036, altitude 101.5 and second 3, while
    // index 700 is back at altitude 100.
    return {-41.3 - index * 1e-5, 174.8 + index * 1.2e-5, 100.0 + (index % 700) * 0.5, index};
}

std::string MakeLargeTcx(size_t bytes, int* points)
{
    std::string out = kHead;
    // The slack covers overshoot: the size is checked only before each point and lap, so the text
    // can pass bytes by one point plus the closing tags.
    out.reserve(bytes + 4096);
    out += "  <Activities>\n    <Activity Sport=\"Running\">\n      <Id>2024-01-01T00:00:00Z</Id>\n";
    int index = 0;
    char buffer[512];
    // When bytes is no larger than the head, no lap is written and the point count is 0.
    while (out.size() < bytes) {
        out += "      <Lap StartTime=\"2024-01-01T00:00:00Z\">\n        <TotalTimeSeconds>1000</TotalTimeSeconds>\n"
               "        <Track>\n";
        // The index carries on across laps, so points are numbered over the whole document and
        // match LargeTcxPointAt.
        for (int i = 0; i < 1000 && out.size() < bytes; ++i, ++index) {
            const LargeTcxPoint point = LargeTcxPointAt(index);
            const long long second = point.second;
            // The time is derived from the second count. For example, second 90061 gives day 02 at
            // 01:01:01. Distance equals the index in metres, and heart rate cycles through 100 to
            // 159.
            std::snprintf(buffer, sizeof buffer,
                          "          <Trackpoint>\n"
                          "            <Time>2024-01-%02lldT%02lld:%02lld:%02lldZ</Time>\n"
                          "            <Position>\n"
                          "              <LatitudeDegrees>%.7f</LatitudeDegrees>\n"
                          "              <LongitudeDegrees>%.7f</LongitudeDegrees>\n"
                          "            </Position>\n"
                          "            <AltitudeMeters>%.1f</AltitudeMeters>\n"
                          "            <DistanceMeters>%d.0</DistanceMeters>\n"
                          "            <HeartRateBpm><Value>%d</Value></HeartRateBpm>\n"
                          "          </Trackpoint>\n",
                          1 + second / 86400, second / 3600 % 24, second / 60 % 60, second % 60, point.latitude,
                          point.longitude, point.altitude, index, 100 + index % 60);
            out += buffer;
        }
        out += "        </Track>\n      </Lap>\n";
    }
    out += "    </Activity>\n  </Activities>\n";
    out += kTail;
    // Reports how many points were written, which is the final index.
    if (points)
        *points = index;
    return out;
}

} // namespace tarnwick::test
