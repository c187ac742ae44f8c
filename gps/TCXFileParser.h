// CTCXFileParser: reads the activities of a Garmin Training Center (TCX) file
// into the feature files' document, as the GPX reader reads tracks: each
// Track of each Lap of each Activity becomes a row of type "Route" whose
// "Path" holds its track points. The file's courses are counted, not read.
#pragma once

#include "gps/ExchangeFileReader.h"

#include <cstdint>
#include <optional>
#include <string_view>

class CTCXFileParser : public tarnwick::ExchangeFileReader {
public:
    // The document stays the caller's; the reader adds its collection to it.
    explicit CTCXFileParser(CXmlObjectDocument* document);
    ~CTCXFileParser() override;

    // The file's Course elements: planned routes, which the reader passes over.
    int64_t GetCourseCount() const { return m_courses; }

    // What an open element is to the reader.
    enum State : int {
        stIgnored = kIgnoredState,
        stDocument = kDocumentState,
        stActivities,
        stActivity,
        stLap,
        stTrack,
        stTrackpoint,
        stPosition,
        // Courses are counted, not read.
        stCourses,
        stCourse,
        // Elements whose text the reader takes; what they hold is ignored.
        stTime,
        stAltitude,
        stLatitude,
        stLongitude,
    };

protected:
    void OpenElement(int top, std::string_view element) override;
    bool IsTextState(int state) const override { return state >= stTime; }
    void ApplyText(int state, CXmlObject& point, std::string_view text) override;
    // A Position ends: the point takes it when both its coordinates were good.
    void CloseElement(int state, CXmlObject& point) override;

private:
    // The open Position's coordinates, each kept only when on the globe.
    std::optional<double> m_latitude;
    std::optional<double> m_longitude;
    int64_t m_courses = 0;
};
