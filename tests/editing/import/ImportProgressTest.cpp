// A press's progress: a long list of features goes to the step in slices, in
// order, each feature under the id the step gave it, the share told after
// each slice; a refused slice ends the list, and so does the user's asking to
// stop, wherever it comes.
#include "editing/ImportProgress.h"

#include "editing/ImportStep.h"
#include "editing/ImportWait.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/UserFeature.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace import_progress_test {

namespace {

// Gives each feature it stores the next id; refuses the slice numbered refuse (from 1).
class CountingStep : public tarnwick::IImportStep {
public:
    void AddChangedCopy(CUserFeature&) override {}
    void AddCreatedCopy(CUserFeature& created) override { createdCopies.push_back(created.GetId()); }
    bool SaveFeatures(CDatabaseObjectCollection& features) override
    {
        slices.push_back(features.GetCount());
        if (static_cast<int>(slices.size()) == refuse)
            return false;
        for (int i = 0; i < features.GetCount(); ++i) {
            features.SetIdAt(i, nextId++);
            stored.push_back(features.GetAt(i)->GetName());
        }
        return true;
    }
    bool SaveFeature(CUserFeature&) override { return false; }
    bool Commit() override { return true; }

    int refuse = 0;
    uint32_t nextId = 1;
    std::vector<int> slices;
    std::vector<std::string> stored;
    std::vector<uint32_t> createdCopies;
};

class Shares : public tarnwick::IImportWait {
public:
    bool Report(double fraction) override
    {
        told.push_back(fraction);
        return static_cast<int>(told.size()) == stopAt;
    }
    std::vector<double> told;
    // The share told (from 1) at which the user asks to stop; none by default.
    int stopAt = 0;
};

struct Features {
    explicit Features(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto* feature = new CUserFeature;
            feature->SetName("F" + std::to_string(i));
            names.push_back(feature->GetName());
            list.Add(feature);
        }
    }
    CDatabaseObjectCollection list{&CUserFeature::ClassInfo, nullptr};
    std::vector<std::string> names;
};

} // namespace

TEST(ImportProgress, ALongListGoesInOrderedSlicesUnderTheIdsTheStepGave)
{
    Features features(2500);
    CountingStep step;
    Shares shares;
    tarnwick::ImportProgress progress;
    progress.Begin(&shares, 5000);
    ASSERT_TRUE(progress.SaveFeatures(step, features.list, true));

    EXPECT_EQ(step.slices, (std::vector<int>{1000, 1000, 500}));
    EXPECT_EQ(step.stored, features.names);
    EXPECT_EQ(step.createdCopies.size(), 2500u);
    for (int i = 0; i < features.list.GetCount(); ++i) {
        ASSERT_EQ(features.list.GetIdAt(i), static_cast<uint32_t>(i + 1));
        ASSERT_EQ(features.list.GetAt(i)->GetId(), static_cast<uint32_t>(i + 1));
    }
    EXPECT_EQ(features.list.FindIndex(2001), 2000);
    EXPECT_EQ(shares.told, (std::vector<double>{0, 0.2, 0.4, 0.5}));
}

TEST(ImportProgress, ARefusedSliceEndsTheListAndAShortListGoesWhole)
{
    Features features(2500);
    CountingStep step;
    step.refuse = 2;
    tarnwick::ImportProgress progress;
    progress.Begin(nullptr, 2500);
    EXPECT_FALSE(progress.SaveFeatures(step, features.list, false));
    EXPECT_EQ(step.slices, (std::vector<int>{1000, 1000}));
    EXPECT_EQ(step.stored.size(), 1000u);

    Features few(3);
    CountingStep whole;
    EXPECT_TRUE(progress.SaveFeatures(whole, few.list, false));
    EXPECT_EQ(whole.slices, std::vector<int>{3});
    EXPECT_TRUE(whole.createdCopies.empty());
}

// Asked to stop at the first share (before anything is stored), after a
// slice of a long list, at its last slice or after a short list: nothing
// more goes to the step, no share is told after, and every later list is
// refused whole.
TEST(ImportProgress, AskedToStopItStoresNothingMore)
{
    struct Case {
        int stopAt;
        std::vector<int> slices;
    };
    // Shares told: 0 at the start, then one per slice of 2,500 and one for the 3 after.
    const std::vector<Case> cases = {{1, {}}, {2, {1000}}, {4, {1000, 1000, 500}}, {5, {1000, 1000, 500, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAt);
        Features features(2500);
        Features few(3);
        CountingStep step;
        Shares shares;
        shares.stopAt = c.stopAt;
        tarnwick::ImportProgress progress;
        progress.Begin(&shares, 2503);
        const bool longStored = progress.SaveFeatures(step, features.list, true);
        const bool fewStored = progress.SaveFeatures(step, few.list, false);
        EXPECT_EQ(longStored, c.stopAt > 4);
        EXPECT_FALSE(fewStored);
        EXPECT_FALSE(progress.Stored(1));
        EXPECT_TRUE(progress.IsCancelled());
        EXPECT_EQ(step.slices, c.slices);
        EXPECT_EQ(shares.told.size(), static_cast<size_t>(c.stopAt));
    }
}

} // namespace import_progress_test
