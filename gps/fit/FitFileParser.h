// CFitFileParser: one track user feature from the record messages of a FIT
// activity file, decoded by our own FIT decoder.
#pragma once

#include "foundation/StringX.h"
#include "gps/FeatureRows.h"
#include "gps/fit/FitMessage.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CDatabaseObjectCollection;
class CGeoPath;
class CGeoPoint;
class CQuillonOptions;
class CUserFeature;

class CFitFileParser : public tarnwick::fit::IFitMessageListener {
public:
    // The record message and the fields the reader takes from it.
    static constexpr uint16_t kRecordMessage = 20;
    // A saved location of a unit (a waypoint): counted, not read.
    static constexpr uint16_t kLocationMessage = 29;
    static constexpr uint8_t kLatitudeField = 0;
    static constexpr uint8_t kLongitudeField = 1;
    static constexpr uint8_t kAltitudeField = 2;
    static constexpr uint8_t kEnhancedAltitudeField = 78;
    // Times below this count seconds since the unit started, not since 1989;
    // a timestamp_correlation message gives the UTC time of one such second.
    static constexpr uint32_t kSystemTimeLimit = 0x10000000;
    static constexpr uint16_t kTimestampCorrelationMessage = 162;
    static constexpr uint8_t kSystemTimestampField = 1;
    static constexpr int64_t kMaxPoints = tarnwick::kMaxFilePoints;

    CFitFileParser();
    ~CFitFileParser() override;
    CFitFileParser(const CFitFileParser&) = delete;
    CFitFileParser& operator=(const CFitFileParser&) = delete;

    void SetMaxPoints(int64_t count) { m_points.SetLimit(count); }

    // Reads the file; empty on success, when the collection holds one new
    // feature if any record had a position. Otherwise the error: "Could not
    // open " + path, "Corrupt file " + path + " - " + why (nothing read), or
    // "Could not parse file " + path + " - " + where and why, the feature
    // keeping the points read before.
    std::string Parse(const CStringX& path, CDatabaseObjectCollection& collection, const CQuillonOptions& options);
    // The same over bytes in memory, named by the path in messages.
    std::string ParseBytes(const uint8_t* bytes, size_t size, const CStringX& path,
                           CDatabaseObjectCollection& collection, const CQuillonOptions& options);

    // Record messages; every other message is passed over, location
    // messages counted.
    void OnMessage(const tarnwick::fit::FitMessage& message) override;
    // Records left out for want of a position (an indoor activity's, or
    // those before the unit had a fix): no latitude or longitude, or one
    // that is invalid.
    int64_t GetLeftOutPointCount() const { return m_leftOutPoints; }
    // Location messages: the saved locations a unit's Locations file holds.
    int64_t GetLocationCount() const { return m_locations; }

private:
    void StartFeature(const CGeoPoint& first);
    void TakeCorrelation(const tarnwick::fit::FitMessage& message);
    // Gives the points timed by the unit's clock their UTC times, once the
    // file has said how the two relate; without that they keep no time.
    void ResolveSystemTimes();

    CDatabaseObjectCollection* m_pCollection = nullptr;
    CUserFeature* m_pFeature = nullptr;
    const CQuillonOptions* m_pOptions = nullptr;
    // The feature's path, once it exists.
    CGeoPath* m_pPath = nullptr;
    tarnwick::PointBudget m_points;
    // The most records with a position the file's bytes can hold.
    size_t m_pointBound = 0;
    // Points whose record gave a time of the unit's clock: index and seconds.
    std::vector<std::pair<int, uint32_t>> m_systemTimes;
    // UTC seconds minus the unit's seconds, from the first correlation message.
    std::optional<int64_t> m_systemTimeOffset;
    int64_t m_leftOutPoints = 0;
    int64_t m_locations = 0;
};
