// The common properties dialog run by the map view on a real database:
// typed through its widgets, the feature stored after Save in one operation
// with the dialog's edit step, as a second connection reads the file; Undo
// and Redo of that step; Cancel, refused input and a failed save leaving the
// file, the cache, the table and both stacks as they were.
#include "DialogDriving.h"
#include "FeatureEditFixture.h"

#include "app/shell/QuillonDoc.h"
#include "editing/UndoItem.h"
#include "editing/BaseUserFeaturePropertiesDialog.h"
#include "editing/ColourSwatchButton.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/SQLiteDatabase.h"
#include "foundation/SQLiteDatabaseManager.h"
#include "foundation/WinAppX.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDialogAnswerer.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

namespace feature_properties_view_test {

using namespace featuretest;

namespace {

using Dialog = CBaseUserFeaturePropertiesDialog;

// Save and Cancel are both this one left click on the dialog's push button found by its object
// name.
void Click(Dialog* dialog, const char* name)
{
    QTest::mouseClick(dialog->findChild<QPushButton*>(name), Qt::LeftButton);
}
void Save(Dialog* dialog)
{
    Click(dialog, "saveButton");
}
void Cancel(Dialog* dialog)
{
    Click(dialog, "cancelButton");
}

// Reads the settings record kept under the dialog's new-feature key and returns its two group
// texts and its GPS symbol, in that order, so a test can see what a dialog run left there.
std::vector<std::string> NewFeatureData()
{
    CByteStream stream;
    CWinAppX::ReadSettingsBlob(Dialog::kNewFeatureRecord, stream);
    CParameterStreamer block(stream, CParameterStreamer::modeRead);
    return {block.GetString("Group1"), block.GetString("Group2"), block.GetString("GPSSymbol")};
}

// Each test starts the program through Start, opens the properties dialog with RunDialog, and
// checks the feature, the table row, the file and the undo and redo stacks afterwards.
class FeatureProperties : public FeatureEditTest {
protected:
    // Stores the features, starts the program and sets the name limits.
    void Start(const std::vector<CUserFeature*>& stored)
    {
        FeatureEditTest::Start(stored);
        // These limits drive the expected short names: a point or navigation route name is cut to
        // 6 characters, a track name to 10.
        View().GetOptions().MaxPointName = 6;
        View().GetOptions().MaxTrackName = 10;
    }
    // Runs the dialog over the feature through the view; the answer drives
    // its widgets once it is up.
    bool RunDialog(CUserFeature* feature, const std::function<void(Dialog*)>& answer,
              uint32_t templateId = Dialog::kPointTemplate)
    {
        // The dialog lives on the stack with the view as parent. The answerer must exist before
        // EditFeatureProperties runs the dialog modally, because it calls the answer once the
        // dialog is shown. The tests expect true after a completed save, and false after Cancel or
        // a failed save.
        Dialog dialog(templateId, &View());
        ModalDialogAnswerer<Dialog> answerer([&](Dialog* shown) {
            // Typed keys and the focus checks need the dialog to be the active window.
            QApplication::setActiveWindow(shown);
            EXPECT_TRUE(QTest::qWaitForWindowActive(shown));
            answer(shown);
        });
        return View().EditFeatureProperties(dialog, feature);
    }
    std::vector<std::string> Row(uint32_t id) { return RowTexts(View().GetUserFeaturesTable(), id); }
    std::string Cell(uint32_t id, const char* column)
    {
        const CMemoryTable& table = View().GetUserFeaturesTable();
        // The feature id is mapped to its row, and the column is found by its header text, such as
        // "Short name".
        return table.FormatCell(View().FindFeatureRow(id), table.GetColumnIndex(column));
    }

    // Counts and keeps the text of each message box request, so a test can check that no box, or
    // exactly one box, came up.
    MessageBoxRecorder boxes;
};

} // namespace

TEST_F(FeatureProperties, EachFieldIsStoredAsTypedAndUndoAndRedoTheEdit)
{
    // Nothing is stored at first. The hut is saved through the view before the dialog runs, so it
    // has an id and a record to undo back to.
    Start({});
    FeatureRef hut(MakePoint("Hut on the hill", kSavedPlace, uftHut));
    hut->SetGroup1("Huts");
    // Font blue and track green. Only the font colour is picked anew, so the track colour must
    // still read 0x00FF00 afterwards.
    hut->SetFontColor(0x0000FF);
    hut->SetTrackColor(0x00FF00);
    ASSERT_TRUE(View().SaveFeature(hut.get()));
    const uint32_t id = hut->GetId();
    // The record and row from before the dialog are the baseline that Undo must restore exactly.
    const std::string recordBefore = StoredRecords(path).at(id);
    const std::vector<std::string> rowBefore = Row(id);

    ASSERT_TRUE(RunDialog(hut.get(), [](Dialog* dialog) {
        // Built from UTF-8 so the macron reaches the name as typed.
        Retype(Edit(dialog, "nameEdit"), QString::fromUtf8("Ōhau Hut"));
        Retype(Combo(dialog, "group1Combo")->lineEdit(), "Alpine");
        Retype(Combo(dialog, "group2Combo")->lineEdit(), "Old huts");
        // The description is a plain text edit rather than a line edit, so it is focused first and
        // typed into key by key.
        auto* description = dialog->findChild<QPlainTextEdit*>("descriptionEdit");
        description->setFocus();
        QTest::keyClicks(description, "Four bunks");
        Retype(Edit(dialog, "urlEdit"), "https://example.org/ohau");
        // Each click toggles its box, and the checks after Save expect all three flags set.
        dialog->findChild<QCheckBox*>("dontShowNameCheck")->click();
        dialog->findChild<QCheckBox*>("hideOnScreenCheck")->click();
        Retype(Edit(dialog, "textHeightEdit"), "240");
        Retype(Edit(dialog, "alphaEdit"), "128");
        Retype(Edit(dialog, "printOrderEdit"), "-7");
        dialog->findChild<QCheckBox*>("hideOnPrintoutCheck")->click();
        // "Left up" is expected to be stored as layout 6.
        Combo(dialog, "namePositionCombo")->setCurrentText("Left up");
        {
            // Each answerer is scoped to its block, so this one accepts only the colour dialog
            // opened by the text colour button.
            ModalDialogAnswerer<QColorDialog> picked([](QColorDialog* colours) {
                // Stored as 0x1E140A: red 10 (0x0A) goes in the low byte, green 20 (0x14) next,
                // and blue 30 (0x1E) in the high byte.
                colours->setCurrentColor(QColor(10, 20, 30));
                colours->accept();
            });
            QTest::mouseClick(dialog->findChild<tarnwick::ColourSwatchButton*>("textColourButton"), Qt::LeftButton);
        }
        {
            // Rejected, so the colour set inside the picker must not reach the feature.
            ModalDialogAnswerer<QColorDialog> cancelled([](QColorDialog* colours) {
                colours->setCurrentColor(QColor(200, 100, 50));
                colours->reject();
            });
            QTest::mouseClick(dialog->findChild<tarnwick::ColourSwatchButton*>("trackColourButton"), Qt::LeftButton);
        }
        Save(dialog);
    }));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(hut->GetName(), "Ōhau Hut");
    // The short name is derived from the new name with the point limit of 6 set in Start, which
    // gives "OHA HT".
    EXPECT_EQ(hut->GetShortName(), CUserFeature::MakeGpsName("Ōhau Hut", 6, false));
    EXPECT_EQ(hut->GetShortName(), "OHA HT");
    EXPECT_EQ(hut->GetGroup1(), "Alpine");
    EXPECT_EQ(hut->GetGroup2(), "Old huts");
    EXPECT_EQ(hut->GetDescription(), "Four bunks");
    EXPECT_EQ(hut->GetLink(), "https://example.org/ohau");
    EXPECT_TRUE(hut->GetDontShowName());
    EXPECT_TRUE(hut->GetHideOnScreen());
    EXPECT_EQ(hut->GetFontSize(), 240);
    EXPECT_EQ(hut->GetAlpha(), 128);
    EXPECT_EQ(hut->GetReportPrintOrder(), -7);
    EXPECT_TRUE(hut->GetHideOnPrintout());
    EXPECT_EQ(hut->GetLayout(), 6);
    EXPECT_EQ(hut->GetFontColor(), 0x1E140A) << "the picked colour";
    EXPECT_EQ(hut->GetTrackColor(), 0x00FF00) << "the cancelled pick";
    // The file as another connection reads it, and the table's row.
    const std::string recordAfter = StoredRecords(path).at(id);
    EXPECT_EQ(recordAfter, RecordOf(*hut.get()));
    EXPECT_EQ(Cell(id, "Name"), "Ōhau Hut");
    EXPECT_EQ(Cell(id, "Short name"), "OHA HT");
    EXPECT_EQ(Cell(id, "Group 1"), "Alpine");
    EXPECT_EQ(Cell(id, "Group 2"), "Old huts");
    const std::vector<std::string> rowAfter = Row(id);
    // Save leaves exactly one edit step. The earlier SaveFeature of the hut left none.
    ASSERT_EQ(View().GetUndoStack().GetCount(), 1);
    EXPECT_EQ(View().GetUndoStack().GetTop()->GetKind(), ukEdit);
    EXPECT_EQ(View().GetRedoStack().GetCount(), 0);

    // Undo must bring back the old record byte for byte and the old row, and move the step to the
    // redo stack.
    View().OnUndo();
    EXPECT_EQ(StoredRecords(path).at(id), recordBefore) << "byte for byte";
    EXPECT_EQ(Row(id), rowBefore);
    EXPECT_EQ(View().GetUndoStack().GetCount(), 0);
    EXPECT_EQ(View().GetRedoStack().GetCount(), 1);

    // Redo writes the edited record again and moves the step back to the undo stack.
    View().OnRedo();
    EXPECT_EQ(StoredRecords(path).at(id), recordAfter);
    EXPECT_EQ(Row(id), rowAfter);
    EXPECT_EQ(View().GetUndoStack().GetCount(), 1);
    EXPECT_EQ(View().GetRedoStack().GetCount(), 0);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(FeatureProperties, CancelAfterEditsAndAFailedOKLeavesFileCacheRowAndStacks)
{
    FeatureRef stored(MakePoint("Hut on the hill", kSavedPlace, uftHut));
    stored->SetGroup1("Huts");
    stored->SetGroup2("Tramping");
    // Stored at start, so the feature is already in the file. The test treats what Live returns
    // for its id as the cached copy.
    Start({stored.get()});
    const uint32_t id = stored->GetId();
    FeatureRef hut(Live(id));
    ASSERT_NE(hut.get(), nullptr);
    // One step on each stack beforehand.
    View().PushUndoItem("earlier", ukEdit);
    // Pushing two steps and undoing one leaves "earlier" on the undo stack and "redone" on the
    // redo stack, and neither may change.
    View().PushUndoItem("redone", ukEdit);
    View().OnUndo();
    const auto recordsBefore = StoredRecords(path);
    const std::string cachedBefore = RecordOf(*hut.get());
    const std::vector<std::string> rowBefore = Row(id);

    bool openAfterFailedOK = false;
    EXPECT_FALSE(RunDialog(hut.get(), [&](Dialog* dialog) {
        Retype(Edit(dialog, "nameEdit"), "Changed");
        Retype(Combo(dialog, "group1Combo")->lineEdit(), "Changed group");
        // 29 is below the 30 to 500 range, so Save is refused with a box and the dialog stays open
        // until Cancel.
        Retype(Edit(dialog, "textHeightEdit"), "29");
        Save(dialog);
        // Read between Save and Cancel, so it shows that the refused Save did not close the
        // dialog.
        openAfterFailedOK = dialog->isVisible();
        Cancel(dialog);
    }));
    EXPECT_TRUE(openAfterFailedOK);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "Enter an integer between 30 and 500.");
    EXPECT_EQ(StoredRecords(path), recordsBefore);
    EXPECT_EQ(RecordOf(*hut.get()), cachedBefore);
    EXPECT_EQ(Row(id), rowBefore);
    ASSERT_EQ(View().GetUndoStack().GetCount(), 1);
    EXPECT_EQ(View().GetUndoStack().GetTop()->GetDescription(), "earlier");
    ASSERT_EQ(View().GetRedoStack().GetCount(), 1);
    EXPECT_EQ(View().GetRedoStack().GetTop()->GetDescription(), "redone");
    // The groups are expected to be the ones the feature was loaded with, not "Changed group",
    // with an empty symbol.
    EXPECT_EQ(NewFeatureData(), (std::vector<std::string>{"Huts", "Tramping", ""})) << "the groups as loaded";
}

TEST_F(FeatureProperties, RefusedInputSaysWhyAtItsFieldAndLeavesEverything)
{
    FeatureRef stored(MakePoint("Hut", kSavedPlace, uftHut));
    // A stored 60-character name, over the 49-character limit. It is placed 200 further north so
    // the two points differ in position.
    FeatureRef longName(MakePoint(std::string(60, 'L'), {kSavedPlace.north + 200, kSavedPlace.east}, uftHut));
    Start({stored.get(), longName.get()});
    struct Case {
        uint32_t id;
        const char* field;
        QString text; // empty: the field keeps what it shows
        const char* prompt;
    };
    const uint32_t hutId = stored->GetId();
    // Each case gives a value the dialog refuses and the prompt it must show. Text height must lie
    // in 30 to 500 and alpha in 0 to 255. 99999999999 is more than a 32-bit integer holds, so it
    // counts as not an integer.
    const Case cases[] = {
        {hutId, "textHeightEdit", "29", "Enter an integer between 30 and 500."},
        {hutId, "textHeightEdit", "501", "Enter an integer between 30 and 500."},
        {hutId, "textHeightEdit", "abc", "Enter an integer."},
        {hutId, "textHeightEdit", "", "Enter an integer."},
        {hutId, "alphaEdit", "-1", "Enter an integer between 0 and 255."},
        {hutId, "alphaEdit", "256", "Enter an integer between 0 and 255."},
        {hutId, "printOrderEdit", "1.5", "Enter an integer."},
        {hutId, "printOrderEdit", "99999999999", "Enter an integer."},
        {longName->GetId(), "nameEdit", {}, "Enter no more than 49 characters."},
    };
    const auto recordsBefore = StoredRecords(path);
    // Each case runs a fresh dialog on the live feature and must add exactly one box.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " \"" + c.text.toStdString() + "\"");
        FeatureRef feature(Live(c.id));
        const std::string cachedBefore = RecordOf(*feature.get());
        const size_t boxesBefore = boxes.Count();
        bool open = false;
        bool focused = false;
        EXPECT_FALSE(RunDialog(feature.get(), [&](Dialog* dialog) {
            // The name case types nothing, so the refused value is the long stored name the dialog
            // shows.
            if (c.field != std::string("nameEdit"))
                Retype(Edit(dialog, c.field), c.text);
            Save(dialog);
            open = dialog->isVisible();
            // After the box, the focus must sit on the field that was refused.
            focused = dialog->focusWidget() == Edit(dialog, c.field);
            Cancel(dialog);
        }));
        ASSERT_EQ(boxes.Count(), boxesBefore + 1);
        EXPECT_EQ(boxes.Requests().back().text, c.prompt);
        EXPECT_TRUE(open);
        EXPECT_TRUE(focused);
        // Start pushed no step, and refused input must not add one.
        EXPECT_EQ(View().GetUndoStack().GetCount(), 0);
        EXPECT_EQ(RecordOf(*feature.get()), cachedBefore);
        EXPECT_EQ(StoredRecords(path), recordsBefore);
    }
}

TEST_F(FeatureProperties, AFailedSaveDropsTheDialogsStepAndReadsTheFeatureBack)
{
    FeatureRef stored(MakePoint("Hut", kSavedPlace, uftHut));
    Start({stored.get()});
    const uint32_t id = stored->GetId();
    FeatureRef hut(Live(id));
    // Pushing a step and undoing it leaves one step on the redo stack only.
    View().PushUndoItem("redone", ukEdit);
    View().OnUndo();
    const auto recordsBefore = StoredRecords(path);
    const std::vector<std::string> rowBefore = Row(id);
    // query_only makes writes on the connection it runs on fail. The save below is expected to
    // fail with an error box.
    Sql("PRAGMA query_only = 1;");

    EXPECT_FALSE(RunDialog(hut.get(), [](Dialog* dialog) {
        Retype(Edit(dialog, "nameEdit"), "Renamed");
        Save(dialog);
    }));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].caption, "Error");
    // An rfind from position 0 that returns 0 means the text starts with this prefix; the
    // database's own reason follows it.
    EXPECT_EQ(boxes.Requests()[0].text.rfind("The change could not be saved:\n", 0), 0u) << boxes.Requests()[0].text;
    // "Renamed" was typed, but after the failed save the live feature holds the stored name again.
    EXPECT_EQ(hut->GetName(), "Hut") << "the live feature is read back from the file";
    EXPECT_EQ(StoredRecords(path), recordsBefore);
    EXPECT_EQ(Row(id), rowBefore);
    // The failed save removes the dialog's step and keeps the redo stack.
    EXPECT_EQ(View().GetUndoStack().GetCount(), 0) << "the dialog's step went with the save";
    ASSERT_EQ(View().GetRedoStack().GetCount(), 1);
    EXPECT_EQ(View().GetRedoStack().GetTop()->GetDescription(), "redone");
}

TEST_F(FeatureProperties, GroupListsComeFromTheTableAndTheStoredTextIsKeptExactly)
{
    // Group texts that differ only in case, plus one unrelated text, for building the drop-down
    // lists.
    FeatureRef valley(MakePoint("A", {kSavedPlace.north + 100, kSavedPlace.east}));
    valley->SetGroup1("Hutt Valley");
    FeatureRef lower(MakePoint("B", {kSavedPlace.north + 200, kSavedPlace.east}));
    lower->SetGroup1("hut");
    lower->SetGroup2("x");
    FeatureRef upper(MakePoint("C", {kSavedPlace.north + 300, kSavedPlace.east}));
    upper->SetGroup1("HUT");
    upper->SetGroup2("X");
    FeatureRef hutStored(MakePoint("D", kSavedPlace));
    hutStored->SetGroup1("Hut");
    Start({valley.get(), lower.get(), upper.get(), hutStored.get()});
    const uint32_t id = hutStored->GetId();
    FeatureRef hut(Live(id));

    QStringList group1Items;
    QStringList group2Items;
    ASSERT_TRUE(RunDialog(hut.get(), [&](Dialog* dialog) {
        for (int i = 0; i < Combo(dialog, "group1Combo")->count(); ++i)
            group1Items << Combo(dialog, "group1Combo")->itemText(i);
        for (int i = 0; i < Combo(dialog, "group2Combo")->count(); ++i)
            group2Items << Combo(dialog, "group2Combo")->itemText(i);
        // The combo shows the feature's own "Hut" even though the list spells that group "hut".
        EXPECT_EQ(Combo(dialog, "group1Combo")->currentText(), "Hut");
        EXPECT_EQ(Combo(dialog, "group2Combo")->currentText(), "");
        Save(dialog);
    }));
    // "hut", "HUT" and the feature's "Hut" give one entry, "hut", which sorts before "Hutt
    // Valley". For the second group, "x" and "X" give "x", and the empty texts give no entry.
    EXPECT_EQ(group1Items, (QStringList{"hut", "Hutt Valley"})) << "one entry per text ignoring case";
    EXPECT_EQ(group2Items, (QStringList{"x"}));
    // Saving keeps the stored text exactly as it was, not the list's spelling.
    EXPECT_EQ(Cell(id, "Group 1"), "Hut");
    EXPECT_EQ(Cell(id, "Group 2"), "");
    EXPECT_EQ(StoredRecords(path).at(id), RecordOf(*hut.get()));
}

TEST_F(FeatureProperties, TheGpsNameFollowsTheViewsLimitForTheType)
{
    FeatureRef point(MakePoint("P", kSavedPlace));
    // A route over the point and a two-point track, so that each template has a feature of its own
    // type.
    FeatureRef route(MakeNavRoute("R", {point.get()}));
    FeatureRef track(MakeTrack("T", {kSavedPlace, {kSavedPlace.north + 500, kSavedPlace.east + 500}}));
    Start({point.get(), route.get(), track.get()});
    struct Case {
        uint32_t id;
        uint32_t templateId;
        int limit;
    };
    // A navigation route takes the point limit.
    const Case cases[] = {
        {point->GetId(), Dialog::kPointTemplate, 6},
        {route->GetId(), Dialog::kNavigationRouteTemplate, 6},
        {track->GetId(), Dialog::kTrackTemplate, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templateId);
        FeatureRef feature(Live(c.id));
        ASSERT_TRUE(RunDialog(
            feature.get(), [](Dialog* dialog) { Retype(Edit(dialog, "nameEdit"), "Kaitoke Regional Park walk"); Save(dialog); },
            c.templateId));
        // Expected with the limit for the type: 6 for the point and for the navigation route, 10
        // for the track.
        const std::string expected = CUserFeature::MakeGpsName("Kaitoke Regional Park walk", c.limit, false);
        EXPECT_EQ(feature->GetShortName(), expected);
        EXPECT_LE(static_cast<int>(expected.size()), c.limit);
        EXPECT_EQ(Cell(c.id, "Short name"), expected);

        // Typed into its own field, it is cut at the same limit.
        ASSERT_TRUE(RunDialog(
            feature.get(), [](Dialog* dialog) { Retype(Edit(dialog, "shortNameEdit"), "ABCDEFGHIJKLMNOP"); Save(dialog); },
            c.templateId));
        // A typed short name is cut the same way: "ABCDEF" with a limit of 6, "ABCDEFGHIJ" with a
        // limit of 10.
        EXPECT_EQ(Cell(c.id, "Short name"), std::string("ABCDEFGHIJKLMNOP").substr(0, size_t(c.limit)));
    }
}

TEST_F(FeatureProperties, ANewFeatureIsStoredWithoutAStepOfTheDialog)
{
    Start({});
    FeatureRef fresh(MakePoint("Z1", kSavedPlace));
    // The fresh point has no id until the dialog's Save stores it.
    ASSERT_TRUE(RunDialog(fresh.get(), [](Dialog* dialog) {
        Retype(Edit(dialog, "nameEdit"), "New hut");
        Save(dialog);
    }));
    const uint32_t id = fresh->GetId();
    ASSERT_NE(id, 0u);
    EXPECT_EQ(StoredRecords(path).at(id), RecordOf(*fresh.get()));
    EXPECT_EQ(Cell(id, "Name"), "New hut");
    // A new feature leaves no dialog step on the undo stack.
    EXPECT_EQ(View().GetUndoStack().GetCount(), 0) << "its creator records the new feature";

    // Cancelled, a new feature stays unstored.
    FeatureRef other(MakePoint("Z2", kSavedPlace));
    EXPECT_FALSE(RunDialog(other.get(), [](Dialog* dialog) { Cancel(dialog); }));
    // An id of 0 means it was never stored.
    EXPECT_EQ(other->GetId(), 0u);
    // Start stored nothing, so the only record in the file is the saved "New hut".
    EXPECT_EQ(StoredRecords(path).size(), 1u);
}

} // namespace feature_properties_view_test
