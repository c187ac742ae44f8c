/*
 * Runs the FIT and TCX readers and the outside readers (Garmin's FIT SDK under node, and gpsbabel)
 * and turns what each gives into plain values for the tests. FIT bytes or a FIT path go through
 * CFitFileParser into a collection, and ResultOf copies the first feature's fields. The SDK's JSON
 * becomes SdkReading values, and ExpectedPointOf maps each of its records to the point our reader
 * should give, which ExpectPointsAsSdk then checks one by one. gpsbabel writes a CSV beside the
 * input, which is read back by column, and TCX text is parsed into a document the result owns.
 */
#include "ActivityReading.h"

#include "../GpsbabelReadings.h"

#include "foundation/DatabaseObjectCollection.h"
#include "foundation/UserException.h"
#include "foundation/XmlObjectCollection.h"
#include "geodata/features/UserFeature.h"
#include "gps/GarminRecordValues.h"
#include "gps/TCXFileParser.h"
#include "gps/fit/FitFileParser.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace tarnwick::test {
namespace {

// The error and the feature count are always filled; the other fields come only from the first
// feature, and only when it is a CUserFeature, so with no features they keep their defaults.
FitReadResult ResultOf(const std::string& error, CDatabaseObjectCollection& features)
{
    FitReadResult result;
    result.error = error;
    result.featureCount = features.GetCount();
    if (auto* feature = features.GetCount() > 0 ? dynamic_cast<CUserFeature*>(features.GetAt(0)) : nullptr) {
        result.name = feature->GetName();
        result.shortName = feature->GetShortName();
        result.type = feature->GetType();
        result.trackColor = feature->GetTrackColor();
        result.fontColor = feature->GetFontColor();
        result.fontSize = feature->GetFontSize();
        result.dontShowName = feature->GetDontShowName();
        result.root = feature->GetRoot();
        result.points = feature->GetPath().GetPoints();
    }
    return result;
}

// A JSON null, a missing cell or any non-number gives none rather than 0, so an absent altitude
// stays distinct from an altitude of zero.
std::optional<double> NumberOrNone(const QJsonValue& value)
{
    return value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

} // namespace

FitReadResult ReadFitBytes(const std::string& bytes, const CQuillonOptions& options)
{
    CDatabaseObjectCollection features(&CUserFeature::ClassInfo, nullptr);
    CFitFileParser parser;
    // "memory.fit" is the name the parser puts into its messages, which the tests match as
    // "Corrupt file memory.fit - ..." and "Could not parse file memory.fit - at byte N: ...".
    const std::string error = parser.ParseBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                                "memory.fit", features, options);
    return ResultOf(error, features);
}

FitReadResult ReadFitFile(const std::string& path, const CQuillonOptions& options)
{
    CDatabaseObjectCollection features(&CUserFeature::ClassInfo, nullptr);
    CFitFileParser parser;
    const std::string error = parser.Parse(path, features, options);
    return ResultOf(error, features);
}

// Rounds to the nearest whole second, so a time a little off a second still matches; the epoch
// plus 1.5 days gives 129600.
int64_t FitSeconds(double oleDate)
{
    return std::llround((oleDate - garmin::kTimeEpoch) * 86400.0);
}

double OleDateOfFitSeconds(uint32_t seconds)
{
    return garmin::kTimeEpoch + seconds / 86400.0;
}

std::vector<SdkReading> ReadWithFitSdk(const std::vector<std::string>& files)
{
#if defined(TARNWICK_NODE) && defined(TARNWICK_FITSDK_SCRIPT)
    QStringList arguments{QStringLiteral(TARNWICK_FITSDK_SCRIPT)};
    for (const std::string& file : files)
        arguments << QString::fromStdString(file);
    QProcess node;
    node.start(QStringLiteral(TARNWICK_NODE), arguments);
    // A run that takes over 60 seconds, crashes or exits non-zero fails the calling test and gives
    // an empty list.
    if (!node.waitForFinished(60000) || node.exitStatus() != QProcess::NormalExit || node.exitCode() != 0) {
        ADD_FAILURE() << "the FIT SDK did not run: " << node.readAllStandardError().toStdString();
        return {};
    }
    // An output that is not a JSON array reads as an empty array, and the size check below then
    // fails the test.
    const QJsonArray readings = QJsonDocument::fromJson(node.readAllStandardOutput()).array();
    std::vector<SdkReading> result;
    for (const QJsonValue& value : readings) {
        const QJsonObject object = value.toObject();
        SdkReading reading;
        reading.integrity = object.value("integrity").toBool();
        for (const QJsonValue& error : object.value("errors").toArray())
            reading.errors.push_back(error.toString().toStdString());
        for (const QJsonValue& row : object.value("records").toArray()) {
            const QJsonArray cells = row.toArray();
            SdkRecord record;
            // Each record row holds, in order: latitude, longitude, altitude, enhanced altitude,
            // timestamp.
            record.latitude = static_cast<int32_t>(cells.at(0).toDouble());
            record.longitude = static_cast<int32_t>(cells.at(1).toDouble());
            record.altitude = NumberOrNone(cells.at(2));
            record.enhancedAltitude = NumberOrNone(cells.at(3));
            if (const std::optional<double> seconds = NumberOrNone(cells.at(4)))
                record.timestamp = static_cast<int64_t>(*seconds);
            reading.records.push_back(record);
        }
        const QJsonArray correlation = object.value("correlation").toArray();
        // Only a pair counts: UTC seconds minus the unit's clock. Any other size leaves the offset
        // as none.
        if (correlation.size() == 2)
            reading.systemTimeOffset = static_cast<int64_t>(correlation.at(0).toDouble()) -
                                       static_cast<int64_t>(correlation.at(1).toDouble());
        result.push_back(std::move(reading));
    }
    EXPECT_EQ(result.size(), files.size());
    return result;
#else
    (void)files;
    ADD_FAILURE() << "node and npm were not found when the tests were configured: Garmin's FIT SDK is not installed";
    return {};
#endif
}

ExpectedFitPoint ExpectedPointOf(const SdkRecord& record, std::optional<int64_t> systemTimeOffset)
{
    const std::optional<double> metres = record.altitude ? record.altitude : record.enhancedAltitude;
    int32_t altitude = 0;
    if (metres) {
        // Goes through a 32-bit float and then truncates toward zero, with zero or below giving 0:
        // 12.9 gives 12, and -3.5 gives 0.
        const float single = static_cast<float>(*metres);
        altitude = single > 0.0f ? static_cast<int32_t>(single) : 0;
    }
    std::optional<int64_t> seconds = record.timestamp;
    // Seconds below 0x10000000 are the unit's own clock. For example, 1000 with an offset of
    // 1074213800 gives 1074214800. Without an offset the time becomes none.
    if (seconds && *seconds < 0x10000000)
        seconds = systemTimeOffset ? std::optional<int64_t>(*seconds + *systemTimeOffset) : std::nullopt;
    return {record.latitude, record.longitude, altitude, seconds};
}

void ExpectPointsAsSdk(const std::vector<CGeoPoint>& points, const SdkReading& reading)
{
    ASSERT_EQ(points.size(), reading.records.size());
    for (size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE("point " + std::to_string(i));
        const ExpectedFitPoint expected = ExpectedPointOf(reading.records[i], reading.systemTimeOffset);
        EXPECT_EQ(points[i].latitude, expected.latitude);
        EXPECT_EQ(points[i].longitude, expected.longitude);
        EXPECT_EQ(points[i].altitude, expected.altitude);
        // No time, or the all-ones invalid value, means our point must carry time 0.0.
        if (expected.seconds && *expected.seconds != 0xFFFFFFFF)
            EXPECT_EQ(FitSeconds(points[i].time), *expected.seconds);
        else
            EXPECT_EQ(points[i].time, 0.0);
    }
}

std::vector<std::map<std::string, std::string>> GpsbabelTrackPoints(const std::string& format,
                                                                     const std::string& file)
{
    const std::string output = file + ".gpsbabel.csv";
    QProcess gpsbabel;
    gpsbabel.start(QStringLiteral("gpsbabel"), {"-t", "-i", QString::fromStdString(format), "-f",
                                                QString::fromStdString(file), "-o", "unicsv,utc=0", "-F",
                                                QString::fromStdString(output)});
    // Only the exit code is checked, so a crash that happens to report 0 would still read the CSV.
    if (!gpsbabel.waitForFinished(60000) || gpsbabel.exitCode() != 0) {
        ADD_FAILURE() << "gpsbabel failed on " << file << ": " << gpsbabel.readAllStandardError().toStdString();
        return {};
    }
    return PointTable(output).points;
}

const CXmlObjectCollection* TcxReadResult::Features() const
{
    // The rows are in the document's first collection; a parse that made none gives nullptr.
    return document->GetCollections().GetSize() > 0 ? document->GetCollections().GetAt(0) : nullptr;
}

TcxReadResult ReadTcxText(const std::string& text)
{
    TcxReadResult result;
    // The parser writes into the result's document, so the rows outlive the parser.
    CTCXFileParser parser(result.document.get());
    // A throw leaves parsed false with the message in error; a plain false return leaves error
    // empty.
    try {
        result.parsed = parser.Parse(text.data(), text.size());
    } catch (const CUserException& error) {
        result.error = error.what();
    } catch (const std::exception& error) {
        result.error = error.what();
    }
    return result;
}

} // namespace tarnwick::test
