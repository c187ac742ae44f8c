// A press's progress: a long list of features goes to the step in slices, in
// order, each feature under the id the step gave it, the share told after
// each slice; a refused slice ends the list.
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
    void Report(double fraction) override { told.push_back(fraction); }
    std::vector<double> told;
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

} // namespace import_progress_test
