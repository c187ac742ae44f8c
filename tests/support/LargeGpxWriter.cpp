#include "support/LargeGpxWriter.h"

#include <cstdio>

namespace tarnwick::test {

LargeGpxTrackPoint LargeGpxTrackPointAt(int index)
{
    return LargeGpxTrackPoint{-41.2 - index * 1e-6,       174.7 + index * 1.3e-6,
                              10 + (index % 5000) * 0.1,  1 + index / 86400 % 28,
                              index / 3600 % 24,          index / 60 % 60,
                              index % 60};
}

LargeGpx MakeLargeGpx(size_t bytes)
{
    LargeGpx large;
    std::string& gpx = large.text;
    gpx.reserve(bytes + (4 << 20));
    gpx += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx version=\"1.1\" creator=\"Tarnwick bench\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
           "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v1\">\n"
           "  <metadata><name>Generated</name><link href=\"http://example.org/a?x=1&amp;y=2\"/></metadata>\n";
    char line[512];
    for (int i = 0; i < 2000; ++i) {
        std::snprintf(line, sizeof line,
                      "  <wpt lat=\"%.9f\" lon=\"%.9f\">\n    <ele>%d</ele>\n"
                      "    <name>Hut %d &amp; P\xC5\x8Dneke &lt;camp&gt;</name>\n"
                      "    <desc><![CDATA[Shelter <%d>]]></desc>\n    <sym>Lodge</sym>\n  </wpt>\n",
                      -41.0 - i * 1e-4, 174.0 + i * 1e-4, 100 + i % 900, i, i);
        gpx += line;
        ++large.waypoints;
    }
    gpx += "  <trk>\n    <name>Long track</name>\n    <trkseg>\n";
    for (int i = 0; gpx.size() < bytes; ++i) {
        const LargeGpxTrackPoint point = LargeGpxTrackPointAt(i);
        std::snprintf(line, sizeof line,
                      "      <trkpt lat=\"%.9f\" lon=\"%.9f\">\n        <ele>%.1f</ele>\n"
                      "        <time>2024-01-%02dT%02d:%02d:%02dZ</time>\n"
                      "        <extensions><gpxtpx:TrackPointExtension><gpxtpx:hr>%d</gpxtpx:hr>"
                      "</gpxtpx:TrackPointExtension></extensions>\n      </trkpt>\n",
                      point.latitude, point.longitude, point.elevation, point.day, point.hour, point.minute,
                      point.second, 90 + i % 90);
        gpx += line;
        ++large.trackPoints;
    }
    gpx += "    </trkseg>\n  </trk>\n</gpx>\n";
    return large;
}

} // namespace tarnwick::test
