// What the bulk properties dialog works on, without widgets: the values the
// features share (each case of the dialog's description in a table), and
// the changes applied to one feature.
#include "editing/BulkFeatureValues.h"

#include "foundation/DatabaseObjectCollection.h"
#include "foundation/QuillonOptions.h"
#include "geodata/features/UserFeature.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace bulk_feature_values_test {

namespace {

using tarnwick::BulkChanges;
using tarnwick::BulkCommonValues;
using tarnwick::kDontChangeText;
using tarnwick::kDontChangeValue;
using tarnwick::kFlagMixed;
using tarnwick::kFlagOff;
using tarnwick::kFlagOn;

CUserFeature* Feature(int type, const std::string& name, const CQuillonOptions& options)
{
    auto* feature = new CUserFeature;
    feature->SetType(type);
    feature->SetName(name);
    // The short name is made from the name with the limit for its type, so every feature starts
    // with an automatic short name; the size 120 is shared by all features the helper builds.
    feature->SetShortName(CUserFeature::MakeGpsName(name, tarnwick::BulkGpsNameLimit(type, options), false));
    feature->SetFontSize(120);
    return feature;
}

// One row of the table: a label for failures, the type of each feature in order, an optional
// change, and the check run on the values collected over all of them.
struct CommonCase {
    const char* what;
    std::vector<int> types;
    // Changes each feature i before the values are collected.
    std::function<void(CUserFeature&, int)> change;
    // Receives the values collected after every feature was built and changed.
    std::function<void(const BulkCommonValues&)> expect;
};

} // namespace

TEST(BulkFeatureValues, CommonValuesOfTheFeaturesOrTheirDifferForms)
{
    CQuillonOptions options;
    // Each type has its own short-name limit, so whether a short name counts as automatic depends
    // on the limit for that feature's type.
    options.MaxPointName = 6;
    options.MaxTrackName = 10;
    options.MaxRouteName = 8;
    const CommonCase cases[] = {
        {"groups differing only in case differ", {uftHut, uftHut},
         [](CUserFeature& f, int i) { f.SetGroup1(i == 0 ? "Huts" : "huts"); f.SetGroup2("Same"); },
         [](const BulkCommonValues& c) {
             // "Huts" and "huts" compare as different, so group1 falls back to the don't-change
             // text, while the identical group2 keeps its value.
             EXPECT_EQ(c.group1, kDontChangeText);
             EXPECT_EQ(c.group2, "Same");
         }},
        {"a track and a point are neither all tracks nor all points", {uftTrack, uftHut}, {},
         [](const BulkCommonValues& c) {
             // One track and one point is neither all tracks nor all points, and with two types
             // there is no shared type.
             EXPECT_FALSE(c.allTracks);
             EXPECT_FALSE(c.allPoints);
             EXPECT_EQ(c.type, kDontChangeValue);
         }},
        {"a navigation route and points", {uftNavigationRoute, uftHut, uftPlace}, {},
         [](const BulkCommonValues& c) { EXPECT_FALSE(c.allTracks || c.allPoints); }},
        {"tracks and routes are all tracks", {uftTrack, uftRoute}, {},
         [](const BulkCommonValues& c) {
             // A route counts as a track, so a track and a route are all tracks.
             EXPECT_TRUE(c.allTracks);
             EXPECT_FALSE(c.allPoints);
         }},
        {"points of one type", {uftHut, uftHut}, {},
         [](const BulkCommonValues& c) {
             EXPECT_TRUE(c.allPoints);
             EXPECT_EQ(c.type, uftHut);
         }},
        {"one text height, one alpha, differing proximities", {uftHut, uftHut, uftHut},
         [](CUserFeature& f, int i) { f.SetAlpha(40); f.SetGpsProximity(i * 10); },
         [](const BulkCommonValues& c) {
             // Both features get their size 120 from the helper and the alpha 40 from the change,
             // but proximities 0, 10 and 20 differ.
             EXPECT_EQ(c.fontSize, 120);
             EXPECT_EQ(c.alpha, 40);
             EXPECT_EQ(c.gpsProximity, kDontChangeValue);
         }},
        {"flags off, on and mixed", {uftHut, uftHut},
         [](CUserFeature& f, int i) {
             f.SetHideOnScreen(true);
             // The first feature gets false and the second true, so the flag is mixed;
             // hideOnPrintout and dontShowName are never set and so are off for both.
             f.SetPresentPoint(i == 1);
         },
         [](const BulkCommonValues& c) {
             EXPECT_EQ(c.hideOnScreen, kFlagOn);
             EXPECT_EQ(c.hideOnPrintout, kFlagOff);
             EXPECT_EQ(c.presentPoint, kFlagMixed);
             EXPECT_EQ(c.dontShowName, kFlagOff);
         }},
        {"automatic short names leave the remake clear", {uftHut, uftTrack, uftNavigationRoute}, {},
         [](const BulkCommonValues& c) { EXPECT_EQ(c.remakeShortName, kFlagOff); }},
        {"one short name of its own sets the third state", {uftHut, uftHut},
         [](CUserFeature& f, int i) {
             // Only the second feature gets a short name of its own while the first keeps its
             // automatic one, giving the mixed state.
             if (i == 1)
                 f.SetShortName("MINE");
         },
         [](const BulkCommonValues& c) { EXPECT_EQ(c.remakeShortName, kFlagMixed); }},
        {"colours shared and differing", {uftTrack, uftTrack},
         [](CUserFeature& f, int i) {
             f.SetTrackColor(0x0000FF);
             // Font colours 0 and 1 differ, and line styles 2 and 3 differ; the other three values
             // are the same for both features.
             f.SetFontColor(i);
             f.SetGpsColor(15);
             f.SetSymbol(8255);
             f.SetLineStyle(i + 2);
         },
         [](const BulkCommonValues& c) {
             EXPECT_EQ(c.trackColour, 0x0000FF);
             EXPECT_EQ(c.textColour, kDontChangeValue);
             EXPECT_EQ(c.gpsColour, 15);
             EXPECT_EQ(c.symbol, 8255);
             EXPECT_EQ(c.lineStyle, kDontChangeValue);
         }},
        {"fly parameters: shared, zero and differing", {uftTrack, uftRoute},
         [](CUserFeature& f, int i) {
             f.SetFlyPitchAngle(45);
             f.SetFlySpeed(0);
             // A shared pitch of 45 shows as "45", a shared speed of 0 shows as empty text, and
             // clearances 800 and 900 differ, so they also show as empty.
             f.SetFlyClearance(i == 0 ? 800 : 900);
         },
         [](const BulkCommonValues& c) {
             EXPECT_EQ(c.pitchText, "45");
             EXPECT_EQ(c.speedText, "");
             EXPECT_EQ(c.clearanceText, "");
         }},
        {"a differing fly value ends the text for good", {uftTrack, uftTrack, uftTrack},
         [](CUserFeature& f, int i) { f.SetFlyPitchAngle(i == 1 ? 30 : 0); },
         [](const BulkCommonValues& c) { EXPECT_EQ(c.pitchText, ""); }},
    };
    for (const CommonCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh collection for each case, so features from one row never reach the next.
        CDatabaseObjectCollection features(&CUserFeature::ClassInfo, nullptr);
        for (size_t i = 0; i < c.types.size(); ++i) {
            CUserFeature* feature = Feature(c.types[i], "Feature number " + std::to_string(i), options);
            // The change runs before Add, so the collected values reflect it.
            if (c.change)
                c.change(*feature, static_cast<int>(i));
            features.Add(feature);
        }
        // Names differ for each feature ("Feature number 0", "Feature number 1", and so on), so
        // the short names differ too, but each one is still automatic.
        c.expect(tarnwick::CollectCommonValues(features, options));
    }
}

TEST(BulkFeatureValues, AnEmptyCollectionIsAllTracksAndAllPoints)
{
    CDatabaseObjectCollection none(&CUserFeature::ClassInfo, nullptr);
    const BulkCommonValues common = tarnwick::CollectCommonValues(none, CQuillonOptions());
    // With no features to contradict either flag, both stay true.
    EXPECT_TRUE(common.allTracks);
    EXPECT_TRUE(common.allPoints);
}

TEST(BulkFeatureValues, ChangesApplyOnlyWhatWasChosen)
{
    CQuillonOptions options;
    options.MaxPointName = 6;
    options.MaxTrackName = 10;
    CUserFeature hut;
    hut.SetType(uftHut);
    hut.SetName("Upper Kaiwhata Hut");
    // An own short name, alpha 40 and pitch 30 are set, so the test can see which ones the changes
    // touch.
    hut.SetShortName("MINE");
    hut.SetGroup1("Huts");
    hut.SetDescription("Four bunks");
    hut.SetAlpha(40);
    hut.SetFlyPitchAngle(30);
    CUserFeature untouched;
    // A snapshot of the starting state, compared with IsSame.
    untouched.CopyFrom(&hut);

    // Nothing chosen: nothing changes.
    tarnwick::ApplyBulkChanges(hut, BulkChanges(), options);
    EXPECT_TRUE(hut.IsSame(untouched));

    struct AlphaCase {
        int typed;
        int stored;
    };
    // Alphas of 0 and 255 are stored as typed; -1 and 300 leave the feature's 40.
    for (const AlphaCase c : {AlphaCase{0, 0}, AlphaCase{255, 255}, AlphaCase{-1, 40}, AlphaCase{300, 40}}) {
        CUserFeature copy;
        copy.CopyFrom(&hut);
        BulkChanges alpha;
        alpha.alpha = c.typed;
        tarnwick::ApplyBulkChanges(copy, alpha, options);
        EXPECT_EQ(copy.GetAlpha(), c.stored) << c.typed;
    }

    BulkChanges changes;
    // An empty string is a real change that clears the group. It is not the don't-change text.
    changes.group1 = "";
    changes.type = uftTrack;
    changes.pitch = 60;
    changes.clearDescriptions = true;
    changes.remakeShortNames = true;
    changes.hideOnScreen = tarnwick::kFlagOn;
    // The mixed state leaves the flag as it was, and it was never set.
    changes.presentPoint = tarnwick::kFlagMixed;
    // The first apply runs while the hut is still a point.
    tarnwick::ApplyBulkChanges(hut, changes, options);
    EXPECT_EQ(hut.GetGroup1(), "") << "an empty group empties it";
    EXPECT_EQ(hut.GetType(), uftTrack);
    // The type becomes a track in this same apply, but the pitch stays at 30.
    EXPECT_EQ(hut.GetFlyPitchAngle(), 30) << "a point when the fly values were applied";
    EXPECT_EQ(hut.GetDescription(), "");
    // "MINE" is replaced by a name remade with limit 10, MaxTrackName, because the feature is now
    // a track.
    EXPECT_EQ(hut.GetShortName(), CUserFeature::MakeGpsName("Upper Kaiwhata Hut", 10, false))
        << "the limit of the type it now has";
    EXPECT_TRUE(hut.GetHideOnScreen());
    EXPECT_FALSE(hut.GetPresentPoint());
    // Alpha was not chosen in these changes, so it keeps its 40.
    EXPECT_EQ(hut.GetAlpha(), 40);
    // Now a track: the fly values apply.
    tarnwick::ApplyBulkChanges(hut, changes, options);
    // On the second apply the feature is already a track, so pitch 60 is stored.
    EXPECT_EQ(hut.GetFlyPitchAngle(), 60);
}

} // namespace bulk_feature_values_test
