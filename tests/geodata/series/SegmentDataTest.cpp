// Reading a segment's stored bytes from a folder or a packed file, and
// unpacking vector blocks, damaged ones to empty data.
#include "geodata/series/SegmentData.h"
#include "SeriesTestHelpers.h"
#include "support/PackedSeriesWriter.h"
#include "support/SeriesFolderWriter.h"

#include <gtest/gtest.h>

namespace segment_data_test {

using series_test::Bytes;

namespace {

// Gives the bytes that CByteStream::Compress makes of body, the stored form the unpack test feeds
// back in.
std::string Packed(const std::string& body)
{
    CByteStream plain;
    plain.Write(body.data(), static_cast<int32_t>(body.size()));
    CByteStream packed;
    plain.Compress(packed);
    return Bytes(packed);
}

} // namespace

TEST(SegmentData, BytesComeFromTheFileOrThePackedRow)
{
    TempFolder temp;
    const std::string path = SeriesFolderWriter(temp.Path() / "Topo", ".dig").Add(400, 400, "folder bytes");
    // The same offsets stored as a row of a packed file beside the folder.
    PackedSeriesWriter(temp.File("Topo.sqlite")).Add(400, 400, "packed bytes");
    SeriesRow row;
    row.bDigital = true;
    auto folder = series_test::LoadSeries(temp, row, temp.Path().string());
    // The same row with a packed file as series path: this series reads by key, the folder one by
    // file path.
    row.sSeriesPath = "Topo.sqlite";
    auto packed = series_test::LoadSeries(temp, row, temp.Path().string());

    CByteStream bytes;
    EXPECT_TRUE(tarnwick::ReadSegmentFile(*folder, path, bytes));
    EXPECT_EQ(Bytes(bytes), "folder bytes");
    EXPECT_TRUE(tarnwick::ReadSegmentFile(*packed, "000400 000400", bytes));
    EXPECT_EQ(Bytes(bytes), "packed bytes");
    // A key with no row fails and leaves the bytes empty, although the last read filled them.
    EXPECT_FALSE(tarnwick::ReadSegmentFile(*packed, "000000 000400", bytes));
    EXPECT_EQ(bytes.GetSize(), 0);
    EXPECT_FALSE(tarnwick::ReadSegmentFile(*folder, temp.File("absent.dig"), bytes));
    // An empty path names no file.
    EXPECT_FALSE(tarnwick::ReadSegmentFile(*folder, "", bytes));
}

TEST(SegmentData, DamagedBlocksUnpackToNothing)
{
    const std::string body(3000, 'b');
    const std::string good = Packed(body);
    std::string badData = good;
    // Keeps the first eight bytes and overwrites every later one with a pattern, so only the data
    // after them is damaged.
    for (size_t i = 8; i < badData.size(); ++i)
        badData[i] = static_cast<char>(0xF0 ^ i);
    std::string longer = good;
    longer[0] = static_cast<char>(longer[0] + 1); // claims a byte more than it unpacks to
    const std::pair<std::string, const char*> cases[] = {
        {good, "sound"},
        {good.substr(0, good.size() / 2), "cut in half"},
        {badData, "garbled data"},
        {longer, "wrong length"},
        {"ab", "shorter than its length"},
        {"", "empty"},
    };
    for (const auto& [bytes, what] : cases) {
        CByteStream packed;
        packed.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
        CByteStream unpacked;
        // Stale content that every case must replace, the damaged ones by empty data.
        unpacked.Write("stale", 5);
        // The log's length before the call, so only what this call logs is searched.
        const size_t logged = series_test::ReadLog().size();
        // The third argument is the label that appears in the log when the block is damaged.
        tarnwick::UnpackSegment(packed, unpacked, what);
        const bool sound = std::string(what) == "sound";
        EXPECT_EQ(Bytes(unpacked), sound ? body : "") << what;
        // Output is left at position 0 in every case.
        EXPECT_EQ(unpacked.GetPosition(), 0);
        // Each damaged block logs its label; a sound or empty block logs nothing.
        const bool logs = !sound && std::string(what) != "empty";
        EXPECT_EQ(series_test::ReadLog().find(what, logged) != std::string::npos, logs) << what;
    }
}

} // namespace segment_data_test
