// A GPX track for live-capture tests: 40 points walking east from Wellington
// with steps of 12 to 70 m, a second apart, each with <fix>3d</fix> (without
// it gpsbabel writes its NMEA sentences as void fixes).
#pragma once

#include <cstdio>
#include <string>

inline std::string LiveTrackGpx()
{
    std::string gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<gpx version=\"1.1\" creator=\"tarnwick tests\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                      "<trk><name>Live walk</name><trkseg>\n";
    // From each point kept the distances run 12, 29, 84 or 21, 54 or 70 m: none near 40.
    const int steps[] = {12, 17, 55, 21, 33, 70};
    double east = 0;
    for (int i = 0; i < 40; ++i) {
        // A metre east at this latitude is 1 / 83,800 of a degree, near enough.
        const double longitude = 174.7800 + east / 83800.0;
        const double latitude = -41.2900 + (i % 3) * 0.00001;
        char point[256];
        std::snprintf(point, sizeof point,
                      "<trkpt lat=\"%.6f\" lon=\"%.6f\"><ele>%d</ele><time>2024-03-10T01:00:%02dZ</time>"
                      "<fix>3d</fix></trkpt>\n",
                      latitude, longitude, 10 + i, i);
        gpx += point;
        east += steps[i % 6];
    }
    return gpx + "</trkseg></trk>\n</gpx>\n";
}
