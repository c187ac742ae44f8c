// The point properties dialog opened by Properties (31830) on a running view
// and a real file, driven through its widgets: altitudes in feet both ways,
// the proximity's range, the symbol check, a new position typed in degrees
// (and the route holding the point following it), Save as one undo step that
// Undo and Redo take back and apply byte for byte, and Cancel, also after
// edits or a refused Save, leaving everything.
#include "DialogDriving.h"
#include "FeatureEditFixture.h"

#include "app/shell/QuillonDoc.h"
#include "editing/CoordSearchDialog.h"
#include "editing/GarminSymbolComboBox.h"
#include "editing/UndoItem.h"
#include "editing/UserFeaturePropertiesDialog.h"
#include "geodata/coords/Projections.h"
#include "support/MessageBoxRecorder.h"

#include <QCheckBox>
#include <QLabel>
#include <gtest/gtest.h>

#include <deque>

namespace point_properties_view_test {

using namespace featuretest;

namespace {

using Dialog = CUserFeaturePropertiesDialog;

class PointProperties : public FeatureEditTest {
protected:
    // Opens the properties dialog for the feature with this id and hands it to answer while it is
    // shown. Each test's answer ends by clicking Save or Cancel.
    void Properties(uint32_t id, const std::function<void(Dialog*)>& answer) { RunProperties<Dialog>(View(), id, answer); }
    // Reads the altitude from the feature that Live returns for the id, not from the pointer a
    // test built, so it shows what a Save wrote.
    int32_t StoredAltitude(uint32_t id)
    {
        FeatureRef feature(Live(id));
        return feature->RootRef().altitude;
    }
    // Builds a hut at kSavedPlace whose root carries the given altitude. The root is taken as a
    // copy, changed and set back. Tests wrap the result in a FeatureRef.
    CUserFeature* PointWithAltitude(const std::string& name, int altitude)
    {
        CUserFeature* point = MakePoint(name, kSavedPlace, uftHut);
        CGeoPoint root = point->GetRoot();
        root.altitude = altitude;
        point->SetRoot(root);
        return point;
    }

    // Collects every message box the view shows during a test. Tests compare Count() with zero or
    // with a running total, and read the text, caption and icon of each request.
    MessageBoxRecorder boxes;
};

} // namespace

// With its flag true, AltitudeShown turns stored metres into shown feet and AltitudeStored turns
// typed feet back into metres. With the flag false, both pass the value through.
TEST(PointAltitude, FeetRoundHalfAwayFromZeroAndEveryMetreComesBackUntouched)
{
    struct Case {
        int metres;
        int feet;
    };
    // x 3.281, to the nearest foot: 328.1, -32.81, 0, 29030.288, -1371.458.
    for (const Case c : {Case{100, 328}, Case{-10, -33}, Case{0, 0}, Case{8848, 29030}, Case{-418, -1371}}) {
        EXPECT_EQ(Dialog::AltitudeShown(c.metres, true), c.feet) << c.metres;
        EXPECT_EQ(Dialog::AltitudeStored(c.feet, true), c.metres) << c.feet;
    }
    // Feet typed: -32 ft is -9.75 m, 328 ft 99.97 m.
    EXPECT_EQ(Dialog::AltitudeStored(-32, true), -10);
    EXPECT_EQ(Dialog::AltitudeStored(328, true), 100);
    // Every whole metre from -500 to 9000 must survive the round trip. ASSERT stops at the first
    // metre that fails, so one bad value does not flood the output.
    for (int metres = -500; metres <= 9000; ++metres)
        ASSERT_EQ(Dialog::AltitudeStored(Dialog::AltitudeShown(metres, true), true), metres);
    // In metres both directions are the identity, negative values included.
    EXPECT_EQ(Dialog::AltitudeShown(-10, false), -10);
    EXPECT_EQ(Dialog::AltitudeStored(-10, false), -10);
}

// With AltitudeUnits set to 1 the dialog shows feet. A Save with no edit must leave the stored
// record byte for byte as it was, so the round trip through feet never rewrites a metre value.
TEST_F(PointProperties, AltitudesShowInFeetAndAnUntouchedSaveKeepsTheMetres)
{
    const std::vector<std::pair<int, int>> table = {{100, 328}, {-10, -33}, {0, 0}, {8848, 29030}, {-418, -1371}};
    // points owns the features, and stored holds the same pointers in the same order for Start.
    std::deque<FeatureRef> points;
    std::vector<CUserFeature*> stored;
    for (const auto& [metres, feet] : table) {
        points.emplace_back(PointWithAltitude("P" + std::to_string(metres), metres));
        stored.push_back(points.back().get());
    }
    Start(stored);
    // 1 selects feet, as the "Altitude(ft)" label check shows. 0 selects metres further down.
    View().GetOptions().AltitudeUnits = 1;
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].first);
        const uint32_t id = points[i]->GetId();
        // Snapshot of the point's stored record taken before the dialog opens, compared after the
        // Save.
        const std::string before = StoredRecords(path).at(id);
        Properties(id, [&](Dialog* dialog) {
            EXPECT_EQ(Edit(dialog, "altitudeEdit")->text(), QString::number(table[i].second));
            EXPECT_EQ(dialog->findChild<QLabel*>("altitudeLabel")->text(), "Altitude(ft)");
            ClickButton(dialog, "saveButton");
        });
        EXPECT_EQ(StoredAltitude(id), table[i].first);
        EXPECT_EQ(StoredRecords(path).at(id), before) << "nothing changed";
    }
    // Typed in feet.
    const uint32_t id = points[0]->GetId();
    // Typed feet go through AltitudeStored: -32 ft gives -10 m, 328 ft gives 100 m, and 29030 ft
    // divided by 3.281 is 8847.9, which gives 8848 m.
    for (const auto& [typed, metres] : {std::pair{"-32", -10}, std::pair{"328", 100}, std::pair{"29030", 8848}}) {
        Properties(id, [&](Dialog* dialog) {
            Retype(Edit(dialog, "altitudeEdit"), typed);
            ClickButton(dialog, "saveButton");
        });
        EXPECT_EQ(StoredAltitude(id), metres) << typed;
    }
    // In metres the field is the stored value itself.
    View().GetOptions().AltitudeUnits = 0;
    Properties(points[1]->GetId(), [&](Dialog* dialog) {
        EXPECT_EQ(Edit(dialog, "altitudeEdit")->text(), "-10");
        EXPECT_EQ(dialog->findChild<QLabel*>("altitudeLabel")->text(), "Altitude(m)");
        ClickButton(dialog, "cancelButton");
    });
    // No entry made in this test raises a message box.
    EXPECT_EQ(boxes.Count(), 0u);
}

// Each refused entry must raise exactly one box and keep the dialog open with focus back on the
// field. It must also leave the view state and the cache as they were. Cancel then closes the
// dialog.
TEST_F(PointProperties, ProximityAndSymbolChecksKeepTheDialogOpenAndChangeNothing)
{
    FeatureRef hut(MakePoint("Hut", kSavedPlace, uftHut));
    hut->SetSymbol(8255);
    Start({hut.get()});
    const uint32_t id = hut->GetId();
    View().SetContextFeature(id);
    struct Case {
        const char* field;
        const char* text;
        const char* prompt;
        const char* caption;
    };
    // A negative or too-large proximity gets the range prompt, and text that is not a whole number
    // gets the integer prompt. The symbol combo refuses anything that is not a non-negative whole
    // number, using its own text and the caption Error.
    const Case refused[] = {
        {"proximityEdit", "65636", "Enter an integer between 0 and 65635.", "Tarnwick"},
        {"proximityEdit", "-1", "Enter an integer between 0 and 65635.", "Tarnwick"},
        {"proximityEdit", "x", "Enter an integer.", "Tarnwick"},
        {"altitudeEdit", "12.5", "Enter an integer.", "Tarnwick"},
        {"symbolCombo", "abc", "Numeric value required", "Error"},
        {"symbolCombo", "1.5", "Numeric value required", "Error"},
        {"symbolCombo", "-3", "Numeric value required", "Error"},
    };
    // Captured once: every refused case must come back to this same state.
    const ViewState before = Capture();
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        const size_t boxesBefore = boxes.Count();
        bool open = false;
        bool focused = true;
        Properties(id, [&](Dialog* dialog) {
            // The symbol field is the line edit inside the combo, so it is reached through the
            // combo rather than by its own name.
            QLineEdit* edit = std::string(c.field) == "symbolCombo"
                                  ? dialog->findChild<CGarminSymbolComboBox*>("symbolCombo")->lineEdit()
                                  : Edit(dialog, c.field);
            Retype(edit, c.text);
            ClickButton(dialog, "saveButton");
            open = dialog->isVisible();
            // Focus is checked only for the plain edits, not for the combo's line edit.
            if (std::string(c.field) != "symbolCombo")
                focused = dialog->focusWidget() == edit;
            ClickButton(dialog, "cancelButton");
        });
        // Exactly one new box for each refused Save, however many came before it.
        ASSERT_EQ(boxes.Count(), boxesBefore + 1);
        EXPECT_EQ(boxes.Requests().back().text, c.prompt);
        EXPECT_EQ(boxes.Requests().back().caption, c.caption);
        EXPECT_TRUE(open);
        EXPECT_TRUE(focused);
        EXPECT_EQ(Capture(), before);
        ExpectCacheMatchesFile();
    }
    // Only the last request's icon is checked, and it comes from the symbol combo's last case.
    EXPECT_EQ(boxes.Requests().back().icon, tarnwick::MessageIcon::Error);

    // 65635 (not 65535) is the largest; an empty symbol is code 0.
    Properties(id, [&](Dialog* dialog) {
        Retype(Edit(dialog, "proximityEdit"), "65635");
        Retype(dialog->findChild<CGarminSymbolComboBox*>("symbolCombo")->lineEdit(), "");
        ClickButton(dialog, "saveButton");
    });
    FeatureRef live(Live(id));
    EXPECT_EQ(live->GetGpsProximity(), 65635);
    EXPECT_EQ(live->GetSymbol(), 0);
    // The stored record must equal the record of the live feature, so the Save reached the file.
    EXPECT_EQ(StoredRecords(path).at(id), RecordOf(*live.get()));
}

// A Save that changes several fields makes a single undo step. The step is named as the feature
// was before the Save ("4:unassigned"), even though the Save turned it into a Place.
TEST_F(PointProperties, SaveIsOneStepThatUndoAndRedoTakeBackAndApplyBytewise)
{
    FeatureRef hut(MakePoint("Hut", kSavedPlace, uftUnassigned));
    Start({hut.get()});
    const uint32_t id = hut->GetId();
    View().SetContextFeature(id);
    const ViewState before = Capture();
    Properties(id, [](Dialog* dialog) {
        // Unassigned is not in the list: nothing is selected, and Save makes a Place...
        EXPECT_EQ(dialog->findChild<QComboBox*>("typeCombo")->currentIndex(), -1);
        Retype(Edit(dialog, "proximityEdit"), "250");
        Retype(dialog->findChild<CGarminSymbolComboBox*>("symbolCombo")->lineEdit(), "8255");
        // click() toggles the check, and the point is expected to end up a present point
        // afterwards.
        dialog->findChild<QCheckBox*>("presentPointCheck")->click();
        ClickButton(dialog, "saveButton");
    });
    FeatureRef live(Live(id));
    EXPECT_EQ(live->GetType(), uftPlace);
    EXPECT_EQ(live->GetGpsProximity(), 250);
    EXPECT_EQ(live->GetSymbol(), 8255);
    EXPECT_TRUE(live->GetPresentPoint());
    EXPECT_EQ(StoredRecords(path).at(id), RecordOf(*live.get())) << "another connection reads the row";
    EXPECT_EQ(StepNames(View().GetUndoStack()), (std::vector<std::string>{"4:unassigned"})) << "named as it was";
    ExpectUndoRedo(before);

    // ...unless a type is picked.
    Properties(id, [](Dialog* dialog) {
        // ChooseEntry selects an entry by its shown text and reports whether it found one.
        ASSERT_TRUE(ChooseEntry(dialog->findChild<QComboBox*>("typeCombo"), "Bivvy rock"));
        ClickButton(dialog, "saveButton");
    });
    EXPECT_EQ(live->GetType(), uftBivvyRock);
    EXPECT_EQ(boxes.Count(), 0u);
}

// Cancel throws away the typed name, altitude and proximity. The view state and the cache stay as
// captured.
TEST_F(PointProperties, CancelAfterEditsLeavesEverything)
{
    FeatureRef hut(MakePoint("Hut", kSavedPlace, uftHut));
    Start({hut.get()});
    View().SetContextFeature(hut->GetId());
    const ViewState before = Capture();
    Properties(hut->GetId(), [](Dialog* dialog) {
        Retype(Edit(dialog, "nameEdit"), "Renamed");
        Retype(Edit(dialog, "altitudeEdit"), "1234");
        Retype(Edit(dialog, "proximityEdit"), "99");
        ClickButton(dialog, "cancelButton");
    });
    EXPECT_EQ(Capture(), before);
    ExpectCacheMatchesFile();
}

// A position typed in NZGD2000 degrees; PROJ's grid figures for it:
//   echo "-41.06 174.74" | cs2cs -f "%.3f" EPSG:4167 EPSG:2193
//   5453123.848	1746207.008
TEST_F(PointProperties, PositionMovesThePointOnSaveOnlyAndTheRouteHoldingItFollows)
{
    // The root gets a time and an altitude first, so the test can show that a typed position
    // replaces only the latitude and longitude.
    FeatureRef hut(MakePoint("Hut", kSavedPlace, uftHut));
    CGeoPoint timed = hut->GetRoot();
    timed.time = 45123.5;
    timed.altitude = 812;
    hut->SetRoot(timed);
    FeatureRef other(MakePoint("Other", {kSavedPlace.north - 500, kSavedPlace.east - 500}));
    // The series offers its datum too.
    UseTables(ChangedTables([](ViewWorld::Tables& tables) { tables.series[kTopo1k].sDatum1 = "NZGD2000"; }));
    Start({hut.get(), other.get()});
    const uint32_t id = hut->GetId();
    // A route holding the stored points by id.
    FeatureRef route(MakeNavRoute("Route", {Hold(id), Hold(other->GetId())}));
    ASSERT_TRUE(View().SaveFeature(route.get()));
    // Clearing the stack after saving the route leaves the properties Save as the only step, which
    // StepNames checks below as "4:hut".
    View().GetUndoStack().Clear();
    View().SetContextFeature(id);
    const ViewState before = Capture();
    // The route's row texts before any move, kept to show later that the row was recomputed.
    const std::vector<std::string> routeRow = RowTexts(View().GetUserFeaturesTable(), route->GetId());

    // Opens the coordinate dialog with the position button and checks that the series' NZTM grid
    // is offered first. It then switches to NZGD2000 degrees and types the longitude into east and
    // the latitude into north. ok chooses the OK or the Cancel button.
    auto typePosition = [](Dialog* dialog, bool ok) {
        WithDialog<CCoordSearchDialog>([&] { ClickButton(dialog, "positionButton"); },
                                       [&](CCoordSearchDialog* coords) {
                                           auto* systems = coords->findChild<QComboBox*>("systemCombo");
                                           EXPECT_EQ(systems->currentText(), "NZTM") << "the series' own grid first";
                                           ASSERT_TRUE(ChooseEntry(systems, "NZGD2000"));
                                           Retype(Edit(coords, "eastEdit"), "174.74");
                                           Retype(Edit(coords, "northEdit"), "-41.06");
                                           ClickButton(coords, ok ? "okButton" : "cancelButton");
                                       });
    };
    // Cancelled coordinates, then a moved point whose dialog is cancelled: nothing.
    Properties(id, [&](Dialog* dialog) {
        const QString shown = dialog->findChild<QLabel*>("coordinatesLabel")->text();
        typePosition(dialog, false);
        // A cancelled coordinate dialog leaves the shown coordinates unchanged.
        EXPECT_EQ(dialog->findChild<QLabel*>("coordinatesLabel")->text(), shown);
        typePosition(dialog, true);
        // An accepted coordinate dialog updates the label at once, yet Cancel on the properties
        // dialog must still drop the move.
        EXPECT_NE(dialog->findChild<QLabel*>("coordinatesLabel")->text(), shown);
        ClickButton(dialog, "cancelButton");
    });
    EXPECT_EQ(Capture(), before);
    ExpectCacheMatchesFile();

    Properties(id, [&](Dialog* dialog) {
        typePosition(dialog, true);
        ClickButton(dialog, "saveButton");
    });
    FeatureRef live(Live(id));
    const CGeoPoint& root = live->RootRef();
    int latitude = 0;
    int longitude = 0;
    // The expected position in the units the root stores, compared within one unit.
    tarnwick::DegreesToSemicircles(-41.06, 174.74, &latitude, &longitude);
    EXPECT_NEAR(root.latitude, latitude, 1);
    EXPECT_NEAR(root.longitude, longitude, 1);
    CGeoPoint grid = root;
    // EnsureGrid fills NZTM north and east from the stored position. Both must land within a metre
    // of PROJ's figures above.
    ASSERT_TRUE(grid.EnsureGrid(csNZTM));
    EXPECT_NEAR(grid.north, 5453123.848, 1.0);
    EXPECT_NEAR(grid.east, 1746207.008, 1.0);
    EXPECT_EQ(root.time, 45123.5) << "a typed position keeps the point's time";
    EXPECT_EQ(root.altitude, 812);
    EXPECT_EQ(StoredRecords(path).at(id), RecordOf(*live.get()));
    // The route's row now spans the point's new place, 3 km south of the rest.
    EXPECT_NE(RowTexts(View().GetUserFeaturesTable(), route->GetId()), routeRow);
    const CMemoryTable& table = View().GetUserFeaturesTable();
    const int row = View().FindFeatureRow(route->GetId());
    // Bottom is compared in the same units as latitude. The route's southern edge must reach down
    // to the moved point, which now lies south of the other stop.
    EXPECT_LE(table.GetInt(row, table.GetColumnIndex("Bottom")), latitude + 1);
    // Again a single step, named after the hut.
    EXPECT_EQ(StepNames(View().GetUndoStack()), (std::vector<std::string>{"4:hut"}));
    ExpectUndoRedo(before);
    EXPECT_EQ(boxes.Count(), 0u);
}

} // namespace point_properties_view_test
