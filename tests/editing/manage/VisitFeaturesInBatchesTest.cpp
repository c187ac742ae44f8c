// Visiting user features a batch at a time over a real feature file: every
// position once and in order across the batch boundary, ids with no feature
// visited as null, each batch let go before the next is loaded, and no
// document or no ids at all.
#include "editing/manage/VisitFeaturesInBatches.h"

#include "foundation/DatabaseObjectCollection.h"
#include "foundation/ObjectManager.h"
#include "geodata/features/QuillonDatabaseManager.h"
#include "geodata/features/UserFeature.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace visit_features_in_batches_test {

using tarnwick::VisitFeaturesInBatches;

namespace {

constexpr int kBatch = 5000;

// Loads straight from the file, with no cache between, so that a loaded
// feature lives only while a collection holds it; notes each range asked for.
class FileDocument : public CObjectManager {
public:
    explicit FileDocument(const std::string& path) : database(path) {}

    void LoadRange(CDatabaseObjectCollection* collection, int first, int last) override
    {
        loads.emplace_back(first, last);
        database.LoadRange(collection, first, last);
    }

    CQuillonDatabaseManager database;
    std::vector<std::pair<int, int>> loads;
};

class VisitInBatches : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(document.database.Open(), CDatabaseManager::CreatedNew) << document.database.GetLastError();
    }

    // Stores features named after their ids and returns the ids.
    std::vector<uint32_t> StoreFeatures(int count)
    {
        const uint32_t first = document.database.NextId(count);
        EXPECT_NE(first, 0u);
        CDatabaseObjectCollection features(&CUserFeature::ClassInfo, nullptr);
        std::vector<uint32_t> ids;
        for (int n = 0; n < count; ++n) {
            auto* feature = new CUserFeature;
            feature->SetId(first + static_cast<uint32_t>(n));
            feature->SetName("F" + std::to_string(feature->GetId()));
            ids.push_back(feature->GetId());
            features.Add(feature); // the collection's reference frees it
        }
        EXPECT_TRUE(document.database.SaveCollection(&features)) << document.database.GetLastError();
        return ids;
    }

    TempFolder folder;
    FileDocument document{folder.File("UserFeatures.mdb")};
};

} // namespace

TEST_F(VisitInBatches, EveryPositionOnceInOrderWithMissingIdsAsNull)
{
    std::vector<uint32_t> ids = StoreFeatures(kBatch + 2);
    // Ids no feature has, one in each batch, and one stored feature twice.
    const uint32_t missing = ids.back() + 100;
    ids.insert(ids.begin() + 10, missing);
    ids.push_back(missing + 1);
    ids.push_back(ids.front());

    std::vector<std::string> names;
    VisitFeaturesInBatches(&document, ids, [&](size_t position, CUserFeature* feature) {
        EXPECT_EQ(position, names.size());
        names.push_back(feature ? std::string(feature->GetName()) : "-");
    });

    ASSERT_EQ(names.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        const bool stored = ids[i] != missing && ids[i] != missing + 1;
        EXPECT_EQ(names[i], stored ? "F" + std::to_string(ids[i]) : "-") << "position " << i;
    }
    const int count = static_cast<int>(ids.size());
    EXPECT_EQ(document.loads, (std::vector<std::pair<int, int>>{{0, kBatch - 1}, {kBatch, count - 1}}));
}

TEST_F(VisitInBatches, ABatchIsLetGoBeforeTheNextIsLoaded)
{
    const std::vector<uint32_t> ids = StoreFeatures(kBatch + 1);
    CUserFeature* kept = nullptr;
    int heldByBatch = 0;
    int heldAfterBatch = 0;
    VisitFeaturesInBatches(&document, ids, [&](size_t position, CUserFeature* feature) {
        ASSERT_NE(feature, nullptr);
        if (position == 0) {
            kept = feature;
            kept->AddRef();
            heldByBatch = kept->GetRefCount();
        } else if (position == kBatch) {
            heldAfterBatch = kept->GetRefCount();
        }
    });
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(heldByBatch, 2); // the collection's reference and ours
    EXPECT_EQ(heldAfterBatch, 1);
    kept->Release();
}

TEST_F(VisitInBatches, WithoutADocumentEveryFeatureIsNullAndNoIdsVisitNothing)
{
    const std::vector<uint32_t> ids = StoreFeatures(3);
    std::vector<size_t> positions;
    VisitFeaturesInBatches(nullptr, ids, [&](size_t position, CUserFeature* feature) {
        EXPECT_EQ(feature, nullptr);
        positions.push_back(position);
    });
    EXPECT_EQ(positions, (std::vector<size_t>{0, 1, 2}));

    VisitFeaturesInBatches(&document, {}, [&](size_t, CUserFeature*) { ADD_FAILURE() << "nothing to visit"; });
    EXPECT_TRUE(document.loads.empty());
}

} // namespace visit_features_in_batches_test
