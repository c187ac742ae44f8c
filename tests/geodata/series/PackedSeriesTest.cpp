// Packed series: segment files stored as rows of table "Maps" in one SQLite
// file, read one by one or in one batch, and broken files that must read as
// missing segments without a message and without being changed.
#include "geodata/series/MapSegment.h"
#include "geodata/series/SourceMap.h"
#include "SeriesTestHelpers.h"
#include "support/MessageBoxRecorder.h"
#include "support/PackedSeriesWriter.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace packed_series_test {

namespace fs = std::filesystem;
using series_test::Bytes;
using series_test::LoadSeries;
using series_test::ReadFile;

namespace {

using series_test::kEast;
using series_test::kNorth;

// Builds a series row whose series path is the given file name, looked for in the fixture's two
// maps folders.
SeriesRow Row(const char* path = "Topo.sqlite")
{
    return series_test::RowWithPath(path);
}

// Gives each segment distinct bytes: its offsets as text, then 200 copies of a letter picked by
// row modulo 26, so Blob(400, 800) ends in 200 'k' characters.
std::string Blob(int row, int column)
{
    return "segment " + std::to_string(row) + "/" + std::to_string(column) + std::string(200, char('a' + row % 26));
}

class PackedSeries : public series_test::TwoMapsFolders {
protected:
    using TwoMapsFolders::Load;
    // Loads the default row, so each test finds Topo.sqlite in whichever folder it was written to.
    std::unique_ptr<CSourceMap> Load() { return Load(Row()); }

    // The segments (0, 0), (0, 400), (400, 800) and (800, 400).
    std::string WriteSeries(const fs::path& folder, const char* name = "Topo.sqlite")
    {
        const std::string path = (folder / name).string();
        PackedSeriesWriter writer(path);
        // Writes the four rows in one call; each blob names its own offsets, so reading the wrong
        // row fails the byte comparison.
        writer.AddAll({{0, 0, Blob(0, 0)}, {0, 400, Blob(0, 400)}, {400, 800, Blob(400, 800)},
                       {800, 400, Blob(800, 400)}});
        return path;
    }
};

} // namespace

TEST_F(PackedSeries, SegmentsAreReadByKeyWithOrWithoutTheBlank)
{
    const std::string path = WriteSeries(primary);
    auto series = Load();
    // Loading the series does not open the packed file; the path stays empty until a read needs
    // it.
    EXPECT_EQ(series->GetPackedDatabasePath(), "");
    // The same segment in three spellings: with the blank, without it, and with short numbers that
    // are padded to six digits.
    for (const char* key : {"000400 000800", "000400000800", "400 800"}) {
        CByteStream stream;
        // The file opens on the first read.
        EXPECT_TRUE(series->ReadPackedSegment(key, stream)) << key;
        EXPECT_EQ(Bytes(stream), Blob(400, 800)) << key;
        // A successful read leaves the stream at position 0, so the caller reads the segment from
        // its start.
        EXPECT_EQ(stream.GetPosition(), 0);
    }
    EXPECT_EQ(series->GetPackedDatabasePath(), path);

    CByteStream stream;
    // Keys that must match no row: a well-formed key with no row, a negative offset, a key
    // carrying quote marks and SQL text, and an empty key.
    for (const char* key : {"000400 000400", "-00400 000800", "000400' OR '1'='1", ""})
        EXPECT_FALSE(series->ReadPackedSegment(key, stream)) << key;
    // Failed reads write nothing into the stream.
    EXPECT_EQ(stream.GetSize(), 0);

    EXPECT_TRUE(series->HasPackedSegment("000800 000400"));
    EXPECT_TRUE(series->HasPackedSegment("000800000400"));
    EXPECT_FALSE(series->HasPackedSegment("000400 000400"));
    EXPECT_FALSE(series->HasPackedSegment("-00400 000400"));
    // 1.5 km south and 2.5 km east of the origin is row 400, column 800, which has a row; 1.5 km
    // east instead gives column 400, which has none.
    EXPECT_TRUE(series->SegmentExists(kNorth - 1500, kEast + 2500));
    EXPECT_FALSE(series->SegmentExists(kNorth - 1500, kEast + 1500));
    // The name of the row written first, stored without the blank.
    EXPECT_EQ(series->GetFirstPackedSegmentName(), "000000000000");

    // A segment with no row still gets its key as name and the packed file as path.
    const CSegmentFile file = series->GetSegmentFile({kNorth - 1500, kEast + 1500});
    EXPECT_EQ(file.GetName(), "000400 000400");
    EXPECT_EQ(file.GetPath(), path);

    // After closing, the next read opens the file again by itself.
    series->ClosePackedDatabase();
    EXPECT_EQ(series->GetPackedDatabasePath(), "");
    EXPECT_TRUE(series->ReadPackedSegment("000000 000400", stream));
    EXPECT_EQ(Bytes(stream), Blob(0, 400));
}

TEST_F(PackedSeries, ThePrimaryFileIsOpenedBeforeTheSecondary)
{
    // Only the secondary folder holds the file, so that is the one opened.
    const std::string onlySecondary = WriteSeries(secondary);
    {
        auto series = Load();
        series->OpenPackedDatabase();
        EXPECT_EQ(series->GetPackedDatabasePath(), onlySecondary);
    }
    // Named in capitals on disk.
    const std::string inPrimary = WriteSeries(primary, "TOPO.SQLITE");
    auto series = Load();
    series->OpenPackedDatabase();
    // Once the primary folder has the file, its path wins, although the row asks for "Topo.sqlite"
    // and the disk holds the name in capitals.
    EXPECT_EQ(series->GetPackedDatabasePath(), inPrimary);
    EXPECT_TRUE(series->IsAvailable());

    // No file anywhere: nothing opens and every read finds nothing.
    auto absent = Load(Row("Absent.sqlite"));
    absent->OpenPackedDatabase();
    EXPECT_EQ(absent->GetPackedDatabasePath(), "");
    CByteStream stream;
    EXPECT_FALSE(absent->ReadPackedSegment("000000 000000", stream));
    EXPECT_FALSE(absent->HasPackedSegment("000000 000000"));
    EXPECT_EQ(absent->GetFirstPackedSegmentName(), "");
    // With no file the sample centre is the default point.
    EXPECT_EQ(absent->GetSampleSegmentCentre(), CGroundPoint());
    EXPECT_EQ(absent->GetSegmentFile({kNorth - 500, kEast + 500}).GetPath(), "");
}

TEST_F(PackedSeries, BatchedReadHandsEachSegmentItsFile)
{
    WriteSeries(primary);
    auto series = Load();
    std::vector<std::unique_ptr<CMapSegment>> segments;
    // The first and last keys are the same and the second has no row, so the batch has to cope
    // with both duplicates and absent rows.
    for (const char* key : {"000400 000800", "000400 000400", "000000 000000", "000400 000800"})
        segments.push_back(series->CreateSegmentFromKey(key, 400, 400, false, false, false, 2));
    std::vector<CMapSegment*> list;
    for (auto& segment : segments)
        list.push_back(segment.get());
    // One batched read fills each listed segment's packed data where its row exists.
    series->PrefetchPackedSegments(list);

    ASSERT_TRUE(segments[0]->GetPackedData());
    EXPECT_EQ(Bytes(*segments[0]->GetPackedData()), Blob(400, 800));
    EXPECT_FALSE(segments[1]->GetPackedData()); // no row: read later, one by one
    ASSERT_TRUE(segments[2]->GetPackedData());
    EXPECT_EQ(Bytes(*segments[2]->GetPackedData()), Blob(0, 0));
    // The same key twice: each segment has its own copy.
    ASSERT_TRUE(segments[3]->GetPackedData());
    EXPECT_EQ(Bytes(*segments[3]->GetPackedData()), Blob(400, 800));
    EXPECT_NE(segments[3]->GetPackedData(), segments[0]->GetPackedData());

    // An empty list must be accepted.
    series->PrefetchPackedSegments({});
    // A segment made from a point has the same key as one made from the key.
    auto fromPoint = series->CreateSegment(kNorth - 500, kEast + 500, 400, 400, false, false, false, 2);
    series->PrefetchPackedSegments({fromPoint.get()});
    ASSERT_TRUE(fromPoint->GetPackedData());
    EXPECT_EQ(Bytes(*fromPoint->GetPackedData()), Blob(0, 0));
}

TEST_F(PackedSeries, BatchedReadOfManyKeys)
{
    const std::string path = (primary / "Topo.sqlite").string();
    {
        PackedSeriesWriter writer(path);
        writer.Begin();
        // 1200 rows down column 0, at rows 0, 400, and so on up to 479600.
        for (int i = 0; i < 1200; ++i)
            writer.Add(i * 400, 0, Blob(i, 0));
        writer.Commit();
    }
    auto series = Load();
    std::vector<std::unique_ptr<CMapSegment>> segments;
    std::vector<CMapSegment*> list;
    // 1300 keys in one batched read, of which the last 100 (row 480000 and on) have no row.
    for (int i = 0; i < 1300; ++i) {
        // For i = 3 the key is "001200 000000".
        segments.push_back(series->CreateSegmentFromKey(FormatSegmentKey(i * 400, 0), 400, 400, false, false, false, 2));
        list.push_back(segments.back().get());
    }
    series->PrefetchPackedSegments(list);
    for (int i = 0; i < 1300; ++i) {
        if (i < 1200) {
            ASSERT_TRUE(segments[i]->GetPackedData()) << i;
            EXPECT_EQ(Bytes(*segments[i]->GetPackedData()), Blob(i, 0)) << i;
        } else {
            EXPECT_FALSE(segments[i]->GetPackedData()) << i;
        }
    }
}

TEST_F(PackedSeries, SampleCentreComesFromTheFirstRow)
{
    const std::string path = (primary / "Topo.sqlite").string();
    {
        PackedSeriesWriter writer(path);
        // Written in this order, so (800, 1200) is the first row although (0, 0) sorts before it.
        writer.Add(800, 1200, "first");
        writer.Add(0, 0, "second");
    }
    auto series = Load();
    // Row 800 and column 1200: 2 to 3 km south, 3 to 4 km east.
    EXPECT_EQ(series->GetSampleSegmentCentre(), (CGroundPoint{kNorth - 2500, kEast + 3500}));
    // Working out the sample centre opened the file.
    EXPECT_EQ(series->GetPackedDatabasePath(), path);

    // A packed file in the secondary folder to which no row is added; the temporary writer is gone
    // by the end of this line.
    PackedSeriesWriter((secondary / "Empty.sqlite").string());
    // No first row, so no sample centre.
    EXPECT_EQ(Load(Row("Empty.sqlite"))->GetSampleSegmentCentre(), CGroundPoint());
}

// Each broken form reads as missing segments, in the single and in the batched
// read, shows no message and leaves the file's bytes as they were.
TEST_F(PackedSeries, BrokenFilesGiveMissingSegmentsAndStayUnchanged)
{
    enum class Broken { NoMapsTable, NullBlob, EmptyBlob, DuplicateNames, NotSqlite };
    // Each case carries a label for SCOPED_TRACE, so a failure names the broken form.
    const std::pair<Broken, const char*> cases[] = {{Broken::NoMapsTable, "no Maps table"},
                                                    {Broken::NullBlob, "NULL blob"},
                                                    {Broken::EmptyBlob, "empty blob"},
                                                    {Broken::DuplicateNames, "duplicate names"},
                                                    {Broken::NotSqlite, "not SQLite"}};
    for (auto [kind, what] : cases) {
        SCOPED_TRACE(what);
        const std::string path = (primary / "Topo.sqlite").string();
        // Drops the previous case's file so each case starts from a fresh one.
        fs::remove(path);
        if (kind == Broken::NotSqlite) {
            std::ofstream(path, std::ios::binary) << NotSqliteBytes();
        } else {
            // Only the case named for a missing Maps table passes false.
            PackedSeriesWriter writer(path, kind != Broken::NoMapsTable);
            if (kind == Broken::NullBlob)
                writer.AddNull("000000000000");
            if (kind == Broken::EmptyBlob)
                writer.AddNamed("000000000000", "");
            // Two rows under one name, both at (0, 0).
            if (kind == Broken::DuplicateNames) {
                writer.Add(0, 0, "one");
                writer.Add(0, 0, "two");
            }
            // Every case with a Maps table also gets a sound row at (0, 400), to show that the
            // damage reaches only the broken row.
            if (kind != Broken::NoMapsTable)
                writer.Add(0, 400, "sound");
        }
        // The file's bytes before the series touches it, compared once the series is gone.
        const std::string before = ReadFile(path);
        // Counts the message boxes shown while it lives; none are allowed.
        MessageBoxRecorder boxes;
        {
            // Made in an inner block so the series, and any connection it holds, is destroyed
            // before the file is checked.
            auto series = Load();
            CByteStream stream;
            EXPECT_FALSE(series->ReadPackedSegment("000000 000000", stream));
            EXPECT_EQ(stream.GetSize(), 0);
            auto segment = series->CreateSegmentFromKey("000000 000000", 400, 400, false, false, false, 2);
            auto sound = series->CreateSegmentFromKey("000000 000400", 400, 400, false, false, false, 2);
            // The batched read gets the broken and the sound key together.
            series->PrefetchPackedSegments({segment.get(), sound.get()});
            EXPECT_FALSE(segment->GetPackedData());
            // Without a Maps table, or in a file that is not SQLite, even the sound key finds
            // nothing.
            const bool hasSoundRow = kind != Broken::NoMapsTable && kind != Broken::NotSqlite;
            EXPECT_EQ(sound->GetPackedData() != nullptr, hasSoundRow);
            EXPECT_EQ(series->ReadPackedSegment("000000 000400", stream), hasSoundRow);
            // A counting query finds the rows that are there, whatever they hold.
            EXPECT_EQ(series->HasPackedSegment("000000 000000"),
                      kind == Broken::NullBlob || kind == Broken::EmptyBlob || kind == Broken::DuplicateNames);
            if (!hasSoundRow) {
                // In those two forms there is no first row, hence no name and no sample centre.
                EXPECT_EQ(series->GetFirstPackedSegmentName(), "");
                EXPECT_EQ(series->GetSampleSegmentCentre(), CGroundPoint());
            }
        }
        EXPECT_EQ(boxes.Count(), 0u);
        EXPECT_EQ(ReadFile(path), before);
        // No SQLite rollback journal may be left beside the file.
        EXPECT_FALSE(fs::exists(path + "-journal"));
    }
}

} // namespace packed_series_test
