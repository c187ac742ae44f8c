// CFitFileParser: one track user feature from the record messages of a FIT
// activity file, decoded by our own FIT decoder.
#pragma once

#include "foundation/StringX.h"
#include "gps/FeatureRows.h"
#include "gps/fit/FitMessage.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CDatabaseObjectCollection;
class CGeoPath;
class CGeoPoint;
class CQuillonOptions;
class CUserFeature;

class CFitFileParser : public tarnwick::fit::IFitMessageListener {
public:
    // The record message and the fields the reader takes from it.
    static constexpr uint16_t kRecordMessage = 20;
    static constexpr uint8_t kLatitudeField = 0;
    static constexpr uint8_t kLongitudeField = 1;
    static constexpr uint8_t kAltitudeField = 2;
    static constexpr uint8_t kEnhancedAltitudeField = 78;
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

    // Record messages; every other message is passed over.
    void OnMessage(const tarnwick::fit::FitMessage& message) override;

private:
    void StartFeature(const CGeoPoint& first);

    CDatabaseObjectCollection* m_pCollection = nullptr;
    CUserFeature* m_pFeature = nullptr;
    const CQuillonOptions* m_pOptions = nullptr;
    // The feature's path, once it exists.
    CGeoPath* m_pPath = nullptr;
    tarnwick::PointBudget m_points;
};
