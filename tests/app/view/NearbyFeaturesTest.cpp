// The user features near a place: the shown rows the range selection keeps.
#include "app/view/NearbyFeatures.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/UserFeature.h"
#include "geodata/tables/MemoryTable.h"
#include "geodata/tables/Query.h"
#include "support/SearchFixtures.h"
#include "support/TempFolder.h"
#include "app/shell/QuillonDoc.h"

#include <gtest/gtest.h>

namespace nearby_features_test {

using namespace searchtest;

namespace {

// Id, HideOnScreen and a position per row.
std::unique_ptr<CMemoryTable> FeatureTable(const std::vector<std::pair<int, bool>>& rows)
{
    // Each row writes its cells in this header's column order, so the chained calls below must
    // match these six columns one for one; every row gets the same name stem and position, so only
    // Id and HideOnScreen tell rows apart.
    TableFileWriter writer({{3, "Id"}, {1, "Type"}, {1, "Name"}, {3, "East"}, {3, "North"}, {5, "HideOnScreen"}});
    for (const auto& [id, hidden] : rows)
        writer.Int(id).Text("Hut").Text("Hut " + std::to_string(id)).Int(Units(175.0)).Int(Units(-41.0)).Bool(hidden);
    // The file is loaded before the folder goes out of scope at return, so later use of the table
    // rests on what LoadFromFile kept in memory.
    TempFolder folder;
    auto table = std::make_unique<CMemoryTable>("User features");
    EXPECT_TRUE(writer.Save(folder.File("features.dat")));
    EXPECT_TRUE(table->LoadFromFile(folder.File("features.dat"), "Type,Name,East,North"));
    return table;
}

// Ids in the collection's own order, so a comparison also checks ordering.
std::vector<uint32_t> Ids(const CDatabaseObjectCollection& collection)
{
    std::vector<uint32_t> ids;
    for (int i = 0; i < collection.GetCount(); ++i)
        ids.push_back(collection.GetIdAt(i));
    return ids;
}

} // namespace

TEST(NearbyFeatures, ShownFeaturesTheRangeSelectionKeeps)
{
    // Rows 0 to 4 hold ids 11, 12, 13, 14 and 16; rows 1 and 4 are hidden, so rows 0, 2 and 3 (ids
    // 11, 13, 14) are offered and the even-id filter leaves only 14.
    auto table = FeatureTable({{11, false}, {12, true}, {13, false}, {14, false}, {16, true}});
    CQuillonDoc document;
    CGeoPoint centre = GridPoint(-41.0, 175.0);
    CGeoPoint seenCentre;
    // Starts at -1 so that seeing 5 later proves the callback ran with the range passed in.
    int seenRange = -1;
    std::vector<int> offered;
    auto nearby = tarnwick::CollectNearbyFeatures(*table, &document, centre, 5,
                                                  [&](CQuery& query, const CGeoPoint& at, int range) {
                                                      seenCentre = at;
                                                      seenRange = range;
                                                      // Copied before the erase below, since the callback
                                                      // edits the same row vector it reads.
                                                      offered.assign(query.GetRows().begin(), query.GetRows().end());
                                                      // Keep the even ids.
                                                      std::vector<int32_t>& rows = query.Rows();
                                                      // A query row is a table row index, so the Id is
                                                      // read back from the table itself.
                                                      std::erase_if(rows, [&](int32_t row) {
                                                          return table->GetIntByName(row, "Id") % 2 != 0;
                                                      });
                                                  });
    EXPECT_EQ(offered, (std::vector<int>{0, 2, 3})) << "hidden rows are never offered";
    EXPECT_EQ(seenRange, 5);
    EXPECT_EQ(seenCentre.latitude, centre.latitude);
    EXPECT_EQ(seenCentre.north, centre.north);
    EXPECT_EQ(Ids(*nearby), (std::vector<uint32_t>{14}));
    EXPECT_EQ(nearby->GetManager(), &document);
    EXPECT_EQ(nearby->GetElementClass(), &CUserFeature::ClassInfo);
    // The table is as it was: every row in its all-rows query, nothing registered.
    EXPECT_EQ(table->GetAllRows()->GetCount(), 5);
    EXPECT_EQ(table->GetRegisteredCount(), 0);
}

TEST(NearbyFeatures, NothingShownGivesAnEmptyCollection)
{
    CQuillonDoc document;
    auto hidden = FeatureTable({{1, true}});
    bool asked = false;
    auto none = tarnwick::CollectNearbyFeatures(*hidden, &document, CGeoPoint(), 1,
                                                [&](CQuery& query, const CGeoPoint&, int) { asked = query.GetCount() == 0; });
    EXPECT_TRUE(asked);
    EXPECT_TRUE(none->IsEmpty());
    CMemoryTable empty("User features");
    // With no rows and an empty callback, the result is still a collection that IsEmpty can be
    // asked of.
    EXPECT_TRUE(tarnwick::CollectNearbyFeatures(empty, &document, CGeoPoint(), 1, {})->IsEmpty());
}

} // namespace nearby_features_test
