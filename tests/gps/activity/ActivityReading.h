// Reading FIT and TCX files for the activity readers' tests: our FIT reader's
// feature as plain values, the TCX reader's rows, and Garmin's FIT SDK for
// JavaScript run over files as the outside reading they are compared with.
#pragma once

#include "foundation/QuillonOptions.h"
#include "foundation/StringX.h"
#include "foundation/XmlObjectDocument.h"
#include "geodata/geometry/GeoPoint.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::test {

// What CFitFileParser made of a file.
struct FitReadResult {
    std::string error;
    int featureCount = 0;
    CStringX name;
    CStringX shortName;
    int type = 0;
    int32_t trackColor = 0;
    int32_t fontColor = 0;
    int32_t fontSize = 0;
    bool dontShowName = false;
    CGeoPoint root;
    std::vector<CGeoPoint> points;
};
FitReadResult ReadFitBytes(const std::string& bytes, const CQuillonOptions& options = CQuillonOptions());
FitReadResult ReadFitFile(const std::string& path, const CQuillonOptions& options = CQuillonOptions());

// Seconds since 31 December 1989 UTC of an OLE date (rounded), and back.
int64_t FitSeconds(double oleDate);
double OleDateOfFitSeconds(uint32_t seconds);

// The SDK's reading of one file (see data/fitsdk_records.mjs).
struct SdkRecord {
    int32_t latitude = 0;
    int32_t longitude = 0;
    std::optional<double> altitude;
    std::optional<double> enhancedAltitude;
    std::optional<int64_t> timestamp;
};
struct SdkReading {
    bool integrity = false;
    std::vector<std::string> errors;
    std::vector<SdkRecord> records;
    // UTC seconds minus the unit's clock, from the first timestamp_correlation message.
    std::optional<int64_t> systemTimeOffset;
};
// One node run over all the files; a failed run fails the calling test and gives nothing.
std::vector<SdkReading> ReadWithFitSdk(const std::vector<std::string>& files);

// Our point for an SDK record: whole metres through a 32-bit float, below 0
// as 0, the enhanced altitude without an altitude; the time in seconds, one
// of the unit's clock made UTC by the file's correlation (none without it).
struct ExpectedFitPoint {
    int32_t latitude;
    int32_t longitude;
    int32_t altitude;
    std::optional<int64_t> seconds;
};
ExpectedFitPoint ExpectedPointOf(const SdkRecord& record, std::optional<int64_t> systemTimeOffset);
// Compares our points with the SDK's positioned records, one by one.
void ExpectPointsAsSdk(const std::vector<CGeoPoint>& points, const SdkReading& reading);

// gpsbabel's track points of a file ("garmin_fit", "gtrnctr"), run now:
//   gpsbabel -t -i FORMAT -f FILE -o unicsv,utc=0 -F OUTPUT
// as rows by column; a failed run fails the calling test and gives nothing.
std::vector<std::map<std::string, std::string>> GpsbabelTrackPoints(const std::string& format,
                                                                     const std::string& file);

// The TCX reader over text: whether the parse succeeded, what it threw, the rows.
struct TcxReadResult {
    std::unique_ptr<CXmlObjectDocument> document = std::make_unique<CXmlObjectDocument>();
    bool parsed = false;
    std::string error;
    const CXmlObjectCollection* Features() const;
};
TcxReadResult ReadTcxText(const std::string& text);

} // namespace tarnwick::test
