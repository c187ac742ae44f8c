#include "gps/fit/FitFileParser.h"

#include "foundation/DatabaseObjectCollection.h"
#include "foundation/FileMapper.h"
#include "foundation/QuillonOptions.h"
#include "geodata/features/UserFeature.h"
#include "gps/ActivityName.h"
#include "gps/GarminRecordValues.h"
#include "gps/fit/FitDecoder.h"
#include "gps/UtcClock.h"
#include "gps/fit/FitError.h"
#include "platform/LargePages.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>

using tarnwick::fit::FitField;
using tarnwick::fit::FitMessage;

namespace {

// The profile's scale and offset of both altitude fields: metres = raw / 5 - 500.
constexpr double kAltitudeScale = 5.0;
constexpr double kAltitudeOffset = 500.0;
// A record with a position takes at least its header and two 4-byte fields.
constexpr size_t kSmallestPositionRecord = 9;

// The fields of a record the reader takes, found in one pass.
struct RecordFields {
    const FitField* latitude = nullptr;
    const FitField* longitude = nullptr;
    const FitField* altitude = nullptr;
    const FitField* enhancedAltitude = nullptr;
    const FitField* timestamp = nullptr;

    explicit RecordFields(const FitMessage& message)
    {
        for (const FitField& field : message.GetFields()) {
            switch (field.number) {
            case CFitFileParser::kLatitudeField:
                latitude = latitude ? latitude : &field;
                break;
            case CFitFileParser::kLongitudeField:
                longitude = longitude ? longitude : &field;
                break;
            case CFitFileParser::kAltitudeField:
                altitude = altitude ? altitude : &field;
                break;
            case CFitFileParser::kEnhancedAltitudeField:
                enhancedAltitude = enhancedAltitude ? enhancedAltitude : &field;
                break;
            case tarnwick::fit::kTimestampField:
                timestamp = timestamp ? timestamp : &field;
                break;
            default:
                break;
            }
        }
    }
};

// A signed 32-bit value of semicircles; none when absent, invalid or beyond 32 bits.
std::optional<int32_t> Semicircles(const FitField* field)
{
    const std::optional<int64_t> value = field ? field->AsInteger() : std::nullopt;
    if (!value || *value < std::numeric_limits<int32_t>::min() || *value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(*value);
}

// Whole metres as the unit gave them, below sea level as 0; units that write
// only the enhanced altitude (field 78) have it read in the same way.
int32_t Altitude(const RecordFields& fields)
{
    std::optional<double> raw = fields.altitude ? fields.altitude->AsDouble() : std::nullopt;
    if (!raw && fields.enhancedAltitude)
        raw = fields.enhancedAltitude->AsDouble();
    if (!raw)
        return 0;
    // Through a 32-bit float, as the unit's own value: 12.8 m stays 12 rather
    // than whatever its double form rounds to.
    const float metres = static_cast<float>(*raw / kAltitudeScale - kAltitudeOffset);
    return metres > 0.0f && metres < 2147483520.0f ? static_cast<int32_t>(metres) : 0;
}

// A date_time field's seconds; none when absent or invalid.
std::optional<uint32_t> Seconds(const FitField* field)
{
    const std::optional<int64_t> seconds = field ? field->AsInteger() : std::nullopt;
    if (!seconds || *seconds < 0 || *seconds > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    return static_cast<uint32_t>(*seconds);
}

double OleDateOf(int64_t seconds)
{
    return tarnwick::garmin::kTimeEpoch + static_cast<double>(seconds) / tarnwick::kSecondsPerDay;
}

} // namespace

CFitFileParser::CFitFileParser() = default;

CFitFileParser::~CFitFileParser() = default;

std::string CFitFileParser::Parse(const CStringX& path, CDatabaseObjectCollection& collection,
                                  const CQuillonOptions& options)
{
    // An empty file is a corrupt one, not one that cannot be opened.
    if (CFileMapper::IsEmptyFile(path))
        return ParseBytes(nullptr, 0, path, collection, options);
    // The caller says why the file was not read, once.
    CFileMapper file(path, CFileMapper::Unreadable::Quiet);
    if (!file.IsOpen())
        return "Could not open " + path;
    return ParseBytes(file.GetCurrentPointer(), static_cast<size_t>(file.GetSize()), path, collection, options);
}

std::string CFitFileParser::ParseBytes(const uint8_t* bytes, size_t size, const CStringX& path,
                                       CDatabaseObjectCollection& collection, const CQuillonOptions& options)
{
    tarnwick::fit::FitDecoder decoder(bytes, size);
    if (std::string reason = decoder.CheckIntegrity(); !reason.empty())
        return "Corrupt file " + path + " - " + reason;
    m_pCollection = &collection;
    m_pOptions = &options;
    m_pointBound = std::min<size_t>(size / kSmallestPositionRecord, static_cast<size_t>(kMaxPoints));
    std::string error;
    try {
        decoder.Read(*this);
    } catch (const std::exception& failure) {
        error = "Could not parse file " + path + " - " + failure.what();
    }
    ResolveSystemTimes();
    return error;
}

void CFitFileParser::OnMessage(const FitMessage& message)
{
    if (message.GetNumber() == kTimestampCorrelationMessage)
        TakeCorrelation(message);
    if (message.GetNumber() == kLocationMessage)
        ++m_locations;
    if (message.GetNumber() != kRecordMessage)
        return;
    const RecordFields fields(message);
    const std::optional<int32_t> latitude = Semicircles(fields.latitude);
    const std::optional<int32_t> longitude = Semicircles(fields.longitude);
    if (!latitude || !longitude) {
        ++m_leftOutPoints;
        return;
    }
    try {
        m_points.Take();
    } catch (const std::invalid_argument& tooMany) {
        throw tarnwick::fit::FitError(message.GetOffset(), tooMany.what());
    }
    const std::optional<uint32_t> seconds = Seconds(fields.timestamp);
    const bool systemTime = seconds && *seconds < kSystemTimeLimit;
    CGeoPoint point(*latitude, *longitude, Altitude(fields), seconds && !systemTime ? OleDateOf(*seconds) : 0.0);
    if (!m_pFeature)
        StartFeature(point);
    // Room for every point was set aside at the start (see StartFeature).
    if (!point.EnsureGrid(m_pPath->GetGridKind())) {
        ++m_leftOutPoints;
        return;
    }
    m_pPath->GetPoints().push_back(point);
    if (systemTime)
        m_systemTimes.emplace_back(m_pPath->GetCount() - 1, *seconds);
}

void CFitFileParser::TakeCorrelation(const FitMessage& message)
{
    const std::optional<uint32_t> utc = Seconds(message.Find(tarnwick::fit::kTimestampField));
    const std::optional<uint32_t> system = Seconds(message.Find(kSystemTimestampField));
    if (!m_systemTimeOffset && utc && system && *utc >= kSystemTimeLimit)
        m_systemTimeOffset = static_cast<int64_t>(*utc) - *system;
}

void CFitFileParser::ResolveSystemTimes()
{
    if (!m_systemTimeOffset || !m_pFeature)
        return;
    std::vector<CGeoPoint>& points = m_pPath->GetPoints();
    for (const auto& [index, seconds] : m_systemTimes)
        points[static_cast<size_t>(index)].time = OleDateOf(seconds + *m_systemTimeOffset);
    if (!m_systemTimes.empty() && m_systemTimes.front().first == 0) {
        CGeoPoint root = m_pFeature->GetRoot();
        root.time = points.front().time;
        m_pFeature->SetRoot(root);
        tarnwick::NameActivity(*m_pFeature, root.time, *m_pOptions);
    }
}

void CFitFileParser::StartFeature(const CGeoPoint& first)
{
    const CQuillonOptions& options = *m_pOptions;
    auto* feature = new CUserFeature;
    feature->SetType(uftRoute);
    feature->SetRoot(first);
    tarnwick::NameActivity(*feature, first.time, options);
    feature->SetFontColor(options.FeatureFontColor);
    feature->SetFontSize(options.FeatureFontHeight);
    feature->SetTrackColor(options.TrackColor);
    feature->SetGpsColor(options.GPSColor);
    feature->SetLineStyle(options.LineStyle);
    feature->SetFlyPitchAngle(options.FlyPitchAngle);
    feature->SetFlySpeed(options.FlySpeed);
    feature->SetFlyClearance(options.FlyClearance);
    feature->SetDontShowName(true);
    m_pCollection->Add(feature);
    m_pFeature = feature;
    m_pPath = &feature->GetPath();
    // Room for as many points as the file can hold, in large pages: room set
    // aside but never written costs no memory, while growing a path of a
    // million points step by step copies it and faults its pages in again
    // and again.
    std::vector<CGeoPoint>& points = m_pPath->GetPoints();
    points.reserve(m_pointBound);
    tarnwick::PreferLargePages(points.data(), points.capacity() * sizeof(CGeoPoint));
}
