// Loading the gazetteer tables on first use.
#include "geodata/tables/MemoryTable.h"
#include "support/SearchFixtures.h"
#include "support/TempFolder.h"
#include "tools/search/SearchTables.h"

#include <gtest/gtest.h>

namespace search_tables_test {

using namespace searchtest;

// EnsureSearchTableLoaded returns false and adds no columns while the file is absent. The same
// table loads once the file appears.
TEST(SearchTables, AMissingFileIsTriedAgainUntilItLoads)
{
    TempFolder folder;
    CMemoryTable places("Places");
    EXPECT_FALSE(tarnwick::EnsureSearchTableLoaded(places, folder.Path().string()));
    EXPECT_EQ(places.GetColumnCount(), 0);

    ASSERT_TRUE(PlacesTable({{"Town", "Wellington", kWellingtonLatitude, kWellingtonLongitude}})
                    .Save(folder.File("Places.dat")));
    EXPECT_TRUE(tarnwick::EnsureSearchTableLoaded(places, folder.Path().string()));
    EXPECT_EQ(places.GetRowCount(), 1);
    // Every one of the four named columns is marked for display after the load.
    for (const char* column : {"Category", "Name", "East", "North"})
        EXPECT_TRUE(places.GetColumn(places.GetColumnIndex(column)).display) << column;

    // Loaded once: a changed file is not read again until the table is emptied.
    ASSERT_TRUE(PlacesTable({}).Save(folder.File("Places.dat")));
    EXPECT_TRUE(tarnwick::EnsureSearchTableLoaded(places, folder.Path().string()));
    EXPECT_EQ(places.GetRowCount(), 1);
    // Clearing the table makes the next call read the file again, this time picking up the empty
    // table.
    places.Clear();
    EXPECT_TRUE(tarnwick::EnsureSearchTableLoaded(places, folder.Path().string()));
    EXPECT_EQ(places.GetRowCount(), 0) << "a header alone is a loaded table without rows";
}

TEST(SearchTables, AMalformedFileLeavesTheTableEmpty)
{
    TempFolder folder;
    TableFileWriter cut = RoadsTable({{"Queen Street", "", -36.85, 174.76}});
    // The file is cut three bytes short of the complete bytes.
    folder.Write("Roads.dat", cut.Bytes().substr(0, cut.Bytes().size() - 3));
    CMemoryTable roads("Roads");
    // A truncated file fails to load and leaves neither columns nor rows behind. A complete file
    // written afterwards then loads.
    EXPECT_FALSE(tarnwick::EnsureSearchTableLoaded(roads, folder.Path().string()));
    EXPECT_EQ(roads.GetColumnCount(), 0);
    EXPECT_EQ(roads.GetRowCount(), 0);

    ASSERT_TRUE(RoadsTable({{"Queen Street", "", -36.85, 174.76}}).Save(folder.File("Roads.dat")));
    EXPECT_TRUE(tarnwick::EnsureSearchTableLoaded(roads, folder.Path().string()));
    EXPECT_EQ(roads.GetRowCount(), 1);
    EXPECT_TRUE(roads.GetColumn(roads.GetColumnIndex("Crossroad")).display);
}

TEST(SearchTables, OnlyTheGazetteerTablesHaveFiles)
{
    EXPECT_STREQ(tarnwick::FindSearchTableFile("Roads")->displayColumns, "Name,Crossroad,East,North");
    EXPECT_STREQ(tarnwick::FindSearchTableFile("Addresses")->file, "Addresses.dat");
    EXPECT_EQ(tarnwick::FindSearchTableFile("User features"), nullptr);
    // The name lookup is case-sensitive, so "places" finds no entry.
    EXPECT_EQ(tarnwick::FindSearchTableFile("places"), nullptr);
    CMemoryTable features("User features");
    // A table with no file entry fails to load, whatever the folder.
    EXPECT_FALSE(tarnwick::EnsureSearchTableLoaded(features, "/nonexistent"));
}

} // namespace search_tables_test
