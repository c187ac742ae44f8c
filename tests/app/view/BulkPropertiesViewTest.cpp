// The bulk properties dialog on a running view over stored features, as the
// feature lists will open it (the view's dialog host and a collection of the
// document's features): Save is one "features" step in which only the chosen
// fields change, that Undo and Redo take back and apply byte for byte; a
// refused field changes nothing and records nothing; a write refused midway
// leaves the file, the cache, the table and the stacks as they were; a
// feature without an id is changed in place and never stored.
#include "DialogDriving.h"
#include "FeatureEditFixture.h"

#include "app/shell/QuillonDoc.h"
#include "app/view/ViewFeatureDialogHost.h"
#include "editing/BulkUserFeaturesPropertiesDialog.h"
#include "editing/FlyParametersGroup.h"
#include "editing/GpsColourCombo.h"
#include "editing/UndoItem.h"
#include "foundation/DatabaseObjectCollection.h"
#include "support/MessageBoxRecorder.h"

#include <QCheckBox>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace bulk_properties_view_test {

using namespace featuretest;

namespace {

using Dialog = CBulkUserFeaturesPropertiesDialog;

// The record the feature stored before would have with the change made.
std::string Expected(const std::string& before, const std::function<void(CUserFeature&)>& change)
{
    CUserFeature feature;
    CByteStream stream;
    // The stored bytes are written into a stream and the stream is rewound, so LoadFromStream
    // reads them from their start. The rebuilt feature then goes through the change and back
    // through RecordOf, so the result can be compared byte for byte.
    stream.Write(before.data(), static_cast<int32_t>(before.size()));
    stream.SetPosition(0);
    feature.LoadFromStream(stream);
    change(feature);
    return RecordOf(feature);
}

// Adds the dialog helper and a recorder of message boxes to the feature-edit fixture. The tests
// read the recorder's count to tell a silent Save from a refused one.
class BulkProperties : public FeatureEditTest {
protected:
    // The dialog on the stored features (and any in memory), as a feature list opens it.
    void Bulk(const std::vector<uint32_t>& ids, const std::function<void(Dialog*)>& answer,
              const std::vector<CUserFeature*>& inMemory = {})
    {
        // Stored features go in by id and in-memory ones by pointer, all into one collection. The
        // dialog therefore sees both kinds together, as the test of a feature without an id needs.
        CDatabaseObjectCollection features(&CUserFeature::ClassInfo, &Document());
        for (uint32_t id : ids)
            features.AddId(id);
        for (CUserFeature* feature : inMemory)
            features.Add(feature);
        // exec() runs the dialog modally and returns only once it closes. The host and the
        // collection, on this function's stack, therefore outlive everything the answer does with
        // the dialog.
        tarnwick::ViewFeatureDialogHost host(View());
        Dialog dialog(&View());
        dialog.SetHost(&host);
        dialog.SetFeatures(&features);
        WithDialog<Dialog>([&] { dialog.exec(); }, answer);
    }

    // Counts every message box raised during a test and keeps each request's caption and text for
    // the checks.
    MessageBoxRecorder boxes;
};

} // namespace

TEST_F(BulkProperties, SaveChangesOnlyTheChosenFieldsInOneStepThatUndoAndRedoTakeBackAndApply)
{
    // The three chosen features differ in group, type and hide flag, so the dialog opens on mixed
    // values.
    FeatureRef a(MakePoint("Kime Hut", kSavedPlace, uftHut));
    FeatureRef b(MakePoint("Field Hut", {kSavedPlace.north + 300, kSavedPlace.east}, uftHut));
    FeatureRef c(MakePoint("Bivvy", {kSavedPlace.north + 600, kSavedPlace.east}, uftBivvyRock));
    a->SetGroup1("Huts");
    b->SetGroup1("Old huts");
    c->SetHideOnScreen(true);
    // This feature is stored but left out of the ids, to show that Save touches only the
    // collection it was given.
    FeatureRef other(MakePoint("Not chosen", {kSavedPlace.north - 300, kSavedPlace.east}));
    Start({a.get(), b.get(), c.get(), other.get()});
    const std::vector<uint32_t> ids = {a->GetId(), b->GetId(), c->GetId()};
    const ViewState before = Capture();

    // The answer changes five fields. Every other field is left as it opened, so each feature must
    // keep its own value there.
    Bulk(ids, [](Dialog* dialog) {
        Retype(dialog->findChild<QComboBox*>("group1Combo")->lineEdit(), "Alpine");
        Retype(Edit(dialog, "textHeightEdit"), "200");
        Retype(Edit(dialog, "proximityEdit"), "65635");
        dialog->findChild<QCheckBox*>("hideOnScreenCheck")->setCheckState(Qt::Unchecked);
        ASSERT_TRUE(ChooseEntry(dialog->findChild<QComboBox*>("typeCombo"), "Bivvy rock"));
        ClickButton(dialog, "saveButton");
    });
    EXPECT_EQ(boxes.Count(), 0u);
    const ViewState after = Capture();
    // Each record must equal its earlier bytes with exactly the five setters applied. A Save that
    // altered any other field of any chosen feature fails here.
    for (uint32_t id : ids) {
        SCOPED_TRACE(id);
        EXPECT_EQ(after.records.at(id), Expected(before.records.at(id), [](CUserFeature& f) {
                      f.SetGroup1("Alpine");
                      f.SetFontSize(200);
                      f.SetGpsProximity(65635);
                      f.SetHideOnScreen(false);
                      f.SetType(uftBivvyRock);
                  }));
    }
    EXPECT_EQ(after.records.at(other->GetId()), before.records.at(other->GetId()));
    // A single entry shows that the writes for all three features were grouped as one step rather
    // than one step per feature.
    EXPECT_EQ(StepNames(View().GetUndoStack()), (std::vector<std::string>{"4:features"}));
    ExpectCacheMatchesFile();
    ExpectUndoRedo(before);
}

TEST_F(BulkProperties, TracksTakeTheFlyParametersLineStyleAndColour)
{
    FeatureRef ridge(MakeTrack("Ridge", {{5456000, 1743000}, {5456100, 1743100}}));
    FeatureRef valley(MakeTrack("Valley", {{5455000, 1743000}, {5455100, 1743100}}, uftRoute));
    // The clearances differ, so the clearance edit opens blank. It is left blank, so each track
    // must keep its own clearance, which the loop reads back from the live feature.
    ridge->SetFlyClearance(800);
    valley->SetFlyClearance(900);
    Start({ridge.get(), valley.get()});
    const ViewState before = Capture();
    Bulk({ridge->GetId(), valley->GetId()}, [](Dialog* dialog) {
        auto* fly = dialog->findChild<tarnwick::FlyParametersGroup*>("flyGroup");
        EXPECT_EQ(fly->ClearanceEdit()->text(), "") << "the clearances differ";
        Retype(fly->PitchEdit(), "45");
        ASSERT_TRUE(ChooseEntry(dialog->findChild<QComboBox*>("lineStyleCombo"), "Thick dashed"));
        ASSERT_TRUE(ChooseEntry(dialog->findChild<tarnwick::GpsColourCombo*>("gpsColourCombo"), "Dark blue"));
        ClickButton(dialog, "saveButton");
    });
    const ViewState after = Capture();
    // Each id is paired with the clearance it was given before Save.
    for (const auto& [id, clearance] : {std::pair{ridge->GetId(), 800}, std::pair{valley->GetId(), 900}}) {
        EXPECT_EQ(after.records.at(id), Expected(before.records.at(id), [&](CUserFeature& f) {
                      f.SetFlyPitchAngle(45);
                      f.SetLineStyle(6);
                      f.SetGpsColor(4);
                  }));
        FeatureRef live(Live(id));
        EXPECT_EQ(live->GetFlyClearance(), clearance);
    }
    ExpectUndoRedo(before);
}

TEST_F(BulkProperties, ARefusedFieldChangesNothingAndRecordsNoStep)
{
    FeatureRef ridge(MakeTrack("Ridge", {{5456000, 1743000}, {5456100, 1743100}}));
    FeatureRef hut(MakePoint("Hut", kSavedPlace, uftHut));
    Start({ridge.get(), hut.get()});
    // An existing step lets the equal Capture below show that a refused Save neither adds a step
    // nor disturbs one already there.
    View().PushUndoItem("earlier", ukEdit);
    const ViewState before = Capture();
    struct Case {
        const char* field;
        const char* text;
        const char* prompt;
    };
    const Case cases[] = {
        {"pitchEdit", "95", "Value must be between 25 and 90"},
        {"textHeightEdit", "abc", "Enter an integer."},
        {"alphaEdit", "300", "Enter an integer between 0 and 255."},
    };
    // Each case types a valid group and one invalid field. The refusal must also drop the group
    // change, though that change is valid on its own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const size_t boxesBefore = boxes.Count();
        Bulk({ridge->GetId(), hut->GetId()}, [&](Dialog* dialog) {
            Retype(dialog->findChild<QComboBox*>("group1Combo")->lineEdit(), "Changed");
            Retype(Edit(dialog, c.field), c.text);
            ClickButton(dialog, "saveButton");
            // A refused Save leaves the dialog open, so Cancel is clicked to close it and let
            // exec() return.
            EXPECT_TRUE(dialog->isVisible());
            ClickButton(dialog, "cancelButton");
        });
        // Exactly one box per case, carrying the prompt for the refused field.
        ASSERT_EQ(boxes.Count(), boxesBefore + 1);
        EXPECT_EQ(boxes.Requests().back().text, c.prompt);
        EXPECT_EQ(Capture(), before);
        ExpectCacheMatchesFile();
    }
}

TEST_F(BulkProperties, AWriteRefusedMidwayLeavesEverythingAsItWas)
{
    std::deque<FeatureRef> points;
    std::vector<CUserFeature*> stored;
    std::vector<uint32_t> ids;
    for (int i = 0; i < 12; ++i) {
        points.emplace_back(MakePoint("P" + std::to_string(i), {kSavedPlace.north + 100 * i, kSavedPlace.east}));
        stored.push_back(points.back().get());
    }
    Start(stored);
    for (CUserFeature* point : stored)
        ids.push_back(point->GetId());
    // Pushing two steps and undoing one leaves a step on each stack. The failed write is then
    // checked against both stacks.
    View().PushUndoItem("earlier", ukEdit);
    View().PushUndoItem("redone", ukEdit);
    View().OnUndo();
    const ViewState before = Capture();
    // Room for a few grown records only: each gains a long description... of its group.
    const int64_t pages = SqlNumber("PRAGMA page_count;");
    // The limit is set relative to the current size, so twelve records each gaining 3000
    // characters outgrow it. The write fails after some features of the batch have already been
    // written.
    Sql("PRAGMA max_page_count = " + std::to_string(pages + 3) + ";");
    Bulk(ids, [](Dialog* dialog) {
        Retype(dialog->findChild<QComboBox*>("group1Combo")->lineEdit(), QString(3000, 'g'));
        ClickButton(dialog, "saveButton");
    });
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].caption, "Error");
    // Equal to before means the features written ahead of the failure were taken back as well, in
    // the file and in the view.
    EXPECT_EQ(Capture(), before);
    ExpectCacheMatchesFile();
    // Lifts the limit again so later writes to this database are not refused.
    Sql("PRAGMA max_page_count = 1000000;");
}

TEST_F(BulkProperties, AFeatureWithoutAnIdChangesInPlaceOutsideTheStep)
{
    FeatureRef hut(MakePoint("Hut", kSavedPlace, uftHut));
    Start({hut.get()});
    // A waypoint a route holds in memory only.
    FeatureRef waypoint(MakePoint("Waypoint", {kSavedPlace.north + 200, kSavedPlace.east}));
    Bulk({hut->GetId()},
         [](Dialog* dialog) {
             Retype(Edit(dialog, "alphaEdit"), "99");
             ClickButton(dialog, "saveButton");
         },
         {waypoint.get()});
    // The waypoint took the new alpha but still has id 0. The file holds one record, the hut's, so
    // Save did not insert the waypoint.
    EXPECT_EQ(waypoint->GetAlpha(), 99);
    EXPECT_EQ(waypoint->GetId(), 0u) << "not stored";
    EXPECT_EQ(StoredRecords(path).size(), 1u);
    FeatureRef live(Live(hut->GetId()));
    EXPECT_EQ(live->GetAlpha(), 99);
    // The one step lists only the hut as changed. The in-memory waypoint has no record for Undo to
    // restore.
    ASSERT_EQ(View().GetUndoStack().GetCount(), 1);
    const CUndoItem* step = View().GetUndoStack().GetTop();
    EXPECT_EQ(step->GetCount(CUndoItem::Changed), 1);
    EXPECT_EQ(step->GetId(CUndoItem::Changed, 0), hut->GetId());
}

TEST_F(BulkProperties, AnUndoWhoseWriteIsRefusedLeavesEverythingAsSaved)
{
    // Records that shrink on Save and grow back on Undo, in a file with no page to spare.
    std::deque<FeatureRef> points;
    std::vector<CUserFeature*> stored;
    for (int i = 0; i < 12; ++i) {
        points.emplace_back(MakePoint("P" + std::to_string(i), {kSavedPlace.north + 100 * i, kSavedPlace.east}));
        // Long groups make the records shrink when Save sets a short group, and grow back when
        // Undo restores the long one.
        points.back()->SetGroup1(std::string(3000, 'g'));
        stored.push_back(points.back().get());
    }
    Start(stored);
    std::vector<uint32_t> ids;
    for (CUserFeature* point : stored)
        ids.push_back(point->GetId());
    Bulk(ids, [](Dialog* dialog) {
        Retype(dialog->findChild<QComboBox*>("group1Combo")->lineEdit(), "Short");
        ClickButton(dialog, "saveButton");
    });
    ASSERT_EQ(boxes.Count(), 0u);
    const ViewState saved = Capture();
    // VACUUM drops the pages freed by the shrink. SQLite will not set max_page_count below the
    // current size, so this pins the file at its vacuumed size, leaving no room for the records to
    // grow back on Undo.
    Sql("VACUUM; PRAGMA max_page_count = 1;");
    View().OnUndo();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].caption, "Error");
    EXPECT_EQ(Capture(), saved) << "the step stays on the undo stack, nothing on the redo stack";
    ExpectCacheMatchesFile();
    Sql("PRAGMA max_page_count = 1000000;");
}

TEST_F(BulkProperties, PointsOffTheSeriesComeBackByUndoAndRedoWithoutAWord)
{
    // On the grid, hundreds of kilometres from the series' sheets: the map has no place to show them.
    FeatureRef near(MakePoint("Near", kSavedPlace, uftHut));
    FeatureRef far(MakePoint("Far", {kSavedPlace.north + 300000, kSavedPlace.east}, uftHut));
    FeatureRef farther(MakePoint("Farther", {kSavedPlace.north + 300000, kSavedPlace.east + 5000}, uftHut));
    Start({near.get(), far.get(), farther.get()});
    const ViewState before = Capture();
    Bulk({near->GetId(), far->GetId(), farther->GetId()}, [](Dialog* dialog) {
        Retype(dialog->findChild<QComboBox*>("group1Combo")->lineEdit(), "Alpine");
        ClickButton(dialog, "saveButton");
    });
    // The box count is checked after Undo and Redo too. Points the map cannot place must come back
    // through all three steps without raising any box.
    ExpectUndoRedo(before);
    EXPECT_EQ(boxes.Count(), 0u);
}

} // namespace bulk_properties_view_test
