// Damaged activity files: every prefix of a small FIT and TCX file, real FIT
// files with bytes changed and their file check made right again, and sizes
// that reach past the end. Each gives a message (a FIT's saying where) and no
// crash or hang; a cut FIT offers nothing, a FIT that fails while decoding
// the points before the failure.
#include "ActivityReading.h"

#include "gps/fit/FitCrc.h"
#include "gps/fit/FitDecoder.h"
#include "support/FitFileWriter.h"
#include "support/TcxFileWriter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>

namespace activity_hostile_test {

namespace {

using namespace tarnwick::test;
namespace fs = std::filesystem;

std::string SmallFit()
{
    std::vector<FitRecord> records;
    for (int i = 0; i < 4; ++i) {
        FitRecord record;
        record.latitude = -492571000 - i * 100;
        record.longitude = 2085470000 + i * 100;
        record.altitude = 10.0 + i;
        record.timestamp = 1074214800u + static_cast<uint32_t>(i);
        record.compressedTime = i == 2;
        records.push_back(record);
    }
    return MakeActivityFit(records);
}

void FixFileCrc(std::string& file, size_t start, size_t end)
{
    const uint16_t crc = tarnwick::fit::Crc16(0, reinterpret_cast<const uint8_t*>(file.data() + start), end - start - 2);
    file[end - 2] = static_cast<char>(crc & 0xFF);
    file[end - 1] = static_cast<char>(crc >> 8);
}

// How many positioned records lie wholly before the byte: those a change
// there leaves as they were.
size_t PointsBefore(const std::string& file, size_t firstChange)
{
    struct Messages : tarnwick::fit::IFitMessageListener {
        std::vector<std::pair<size_t, bool>> offsets; // start, a record with a position
        void OnMessage(const tarnwick::fit::FitMessage& message) override
        {
            const auto valid = [&](uint8_t number) {
                const tarnwick::fit::FitField* field = message.Find(number);
                return field && field->AsInteger();
            };
            offsets.emplace_back(message.GetOffset(), message.GetNumber() == 20 && valid(0) && valid(1));
        }
    } messages;
    tarnwick::fit::FitDecoder(reinterpret_cast<const uint8_t*>(file.data()), file.size()).Read(messages);
    size_t count = 0;
    for (size_t i = 0; i + 1 < messages.offsets.size() && messages.offsets[i + 1].first <= firstChange; ++i)
        count += messages.offsets[i].second ? 1 : 0;
    return count;
}

// The byte a decoding failure names; npos when the message names none.
size_t FailureOffset(const std::string& error)
{
    static const std::regex at(R"(^Could not parse file memory\.fit - at byte (\d+): .+)");
    std::smatch match;
    return std::regex_match(error, match, at) ? std::stoul(match[1]) : std::string::npos;
}

TEST(ActivityHostile, EveryPrefixOfAFitFileIsCorruptAndOffersNothing)
{
    const std::string file = SmallFit();
    ASSERT_EQ(ReadFitBytes(file).points.size(), 4u);
    for (size_t length = 0; length < file.size(); ++length) {
        const FitReadResult result = ReadFitBytes(file.substr(0, length));
        EXPECT_EQ(result.error.rfind("Corrupt file memory.fit - ", 0), 0u) << length << ": " << result.error;
        EXPECT_EQ(result.featureCount, 0) << length;
    }
    // A cut file says how long it is and how long its header says it is.
    EXPECT_EQ(ReadFitBytes(file.substr(0, 40)).error, "Corrupt file memory.fit - the file has 40 bytes where its header gives " +
                                                          std::to_string(file.size()));
}

TEST(ActivityHostile, EveryPrefixOfATcxFileFailsAsXml)
{
    const std::string file = MakeTcx({TcxActivity{{TcxLap{{TcxTrack{{TcxPoint{"2024-01-15T01:00:00Z", "-41", "174"}}}}}}}});
    const size_t end = file.rfind("</TrainingCenterDatabase>");
    for (size_t length = 0; length < end; ++length) {
        const TcxReadResult result = ReadTcxText(file.substr(0, length));
        EXPECT_FALSE(result.parsed && result.error.empty()) << length;
    }
    EXPECT_TRUE(ReadTcxText(file).parsed);
}

TEST(ActivityHostile, ASizePastTheEndIsToldWithTheSizes)
{
    std::string file = SmallFit();
    // The header's data size one more than the data.
    const uint32_t dataSize = static_cast<uint32_t>(file.size() - 16);
    for (int i = 0; i < 4; ++i)
        file[4 + i] = static_cast<char>((dataSize + 1) >> (8 * i));
    const uint16_t headerCrc = tarnwick::fit::Crc16(0, reinterpret_cast<const uint8_t*>(file.data()), 12);
    file[12] = static_cast<char>(headerCrc & 0xFF);
    file[13] = static_cast<char>(headerCrc >> 8);
    EXPECT_EQ(ReadFitBytes(file).error, "Corrupt file memory.fit - the file has " + std::to_string(file.size()) +
                                            " bytes where its header gives " + std::to_string(file.size() + 1));

    // A field whose size reaches past the end of the data, with every check sound.
    FitFileWriter writer;
    writer.Define(0, 20, {{0, 4, 0x85}, {1, 4, 0x85}});
    writer.Data(0, {1, 2});
    writer.Raw(std::string("\x41\x00\x00\x14\x00\x01\x03\xFF\x0D\x01", 10));
    const FitReadResult result = ReadFitBytes(writer.Finish());
    EXPECT_NE(FailureOffset(result.error), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("runs past the end of the data"), std::string::npos);
    EXPECT_EQ(result.points.size(), 1u);
}

TEST(ActivityHostile, RealFitFilesWithBytesChangedGiveAMessageOrTheirPoints)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(ExternalTestData() / "gpsbabel-reference"))
        if (entry.is_regular_file() && entry.path().extension() == ".fit")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::mt19937 random(52);
    int failures = 0;
    for (const fs::path& path : files) {
        std::ifstream in(path, std::ios::binary);
        const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const FitReadResult sound = ReadFitBytes(original);
        if (!sound.error.empty())
            continue; // the sample whose own check fails
        const size_t headerSize = static_cast<uint8_t>(original[0]);
        for (int trial = 0; trial < 60; ++trial) {
            std::string damaged = original;
            const int changes = 1 + static_cast<int>(random() % 4);
            size_t firstChange = damaged.size();
            for (int c = 0; c < changes; ++c) {
                const size_t at = headerSize + random() % (damaged.size() - headerSize - 2);
                damaged[at] = static_cast<char>(random());
                firstChange = std::min(firstChange, at);
            }
            FixFileCrc(damaged, 0, damaged.size());
            const FitReadResult result = ReadFitBytes(damaged);
            if (result.error.empty())
                continue;
            ++failures;
            const size_t offset = FailureOffset(result.error);
            ASSERT_NE(offset, std::string::npos) << path << ": " << result.error;
            EXPECT_LT(offset, damaged.size());
            // The points before the damage are offered as they were.
            const size_t unaffected = PointsBefore(original, firstChange);
            ASSERT_GE(result.points.size(), unaffected);
            for (size_t i = 0; i < unaffected; ++i) {
                EXPECT_EQ(result.points[i].latitude, sound.points[i].latitude);
                EXPECT_EQ(result.points[i].time, sound.points[i].time);
            }
        }
    }
    EXPECT_GT(failures, 0);
}

} // namespace

} // namespace activity_hostile_test
