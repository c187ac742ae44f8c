// Garmin Training Center (TCX) text of our own making: activities of laps of
// tracks of track points, each part written only when given, for the TCX
// reader's tests and benchmarks.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::test {

struct TcxPoint {
    std::optional<std::string> time;      // the Time element's text
    std::optional<std::string> latitude;  // LatitudeDegrees
    std::optional<std::string> longitude; // LongitudeDegrees
    bool position = true;                 // a Position element (with what is given)
    std::optional<std::string> altitude;  // AltitudeMeters
    std::string extra;                    // other elements inside the Trackpoint, as written
};

struct TcxTrack {
    std::vector<TcxPoint> points;
};

struct TcxLap {
    std::vector<TcxTrack> tracks;
};

struct TcxActivity {
    std::vector<TcxLap> laps;
};

// The document with the activities; courses (outside "Activities") are
// written as given in courses.
std::string MakeTcx(const std::vector<TcxActivity>& activities, const std::string& courses = {});

// A TCX text of about the size: one activity, laps of 1,000 track points with
// time, position, altitude, heart rate and distance. Point index i lies at
// LargeTcxPointAt(i).
std::string MakeLargeTcx(size_t bytes, int* points = nullptr);
struct LargeTcxPoint {
    double latitude;
    double longitude;
    double altitude;
    long long second; // seconds after 2024-01-01T00:00:00Z
};
LargeTcxPoint LargeTcxPointAt(int index);

} // namespace tarnwick::test
