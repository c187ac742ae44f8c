// The track properties dialog opened by Properties (31830) on a running view
// and a real file: the 3D fly parameters' bounds, message and focus, Reverse
// pressed once, twice, on a closed loop and on one point, the GPS colour and
// line style outside their lists, and Save as one step that Undo and Redo
// take back and apply byte for byte.
#include "DialogDriving.h"
#include "FeatureEditFixture.h"

#include "editing/FlyParametersGroup.h"
#include "editing/GpsColourCombo.h"
#include "editing/TrackPropertiesDialog.h"
#include "geodata/coords/Projections.h"
#include "support/MessageBoxRecorder.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace track_properties_view_test {

using namespace featuretest;

namespace {

using Dialog = CTrackPropertiesDialog;

// Fixture for the properties tests: a running view from FeatureEditTest plus a recorder that
// captures every message box raised during a test, so the tests can count them and read their
// text, caption and icon instead of blocking on them.
class TrackProperties : public FeatureEditTest {
protected:
    // Opens the properties dialog for the feature with this id on the running view through
    // RunProperties and lets answer drive it; answer has to press Save or Cancel on each path it
    // takes.
    void Properties(uint32_t id, const std::function<void(Dialog*)>& answer) { RunProperties<Dialog>(View(), id, answer); }

    MessageBoxRecorder boxes;
};

// Three ground points given north first, then east, the way CGroundPoint is initialised throughout
// these tests.
const std::vector<CGroundPoint> kWalk = {{5456000, 1743000}, {5456100, 1743200}, {5456300, 1743300}};

} // namespace

// Each case types one text into one fly field and saves. A refused text leaves the dialog open
// with focus on that field, raises one plain "Error" box naming the bounds and leaves the view as
// captured. An accepted one closes the dialog, stores the number and writes it to the file. "25.5"
// is refused although it lies within 25 and 90, and an empty field and "0" both store 0.
TEST_F(TrackProperties, FlyParametersAreEmptyZeroOrWithinTheirBounds)
{
    FeatureRef track(MakeTrack("Ridge", kWalk));
    Start({track.get()});
    const uint32_t id = track->GetId();
    View().SetContextFeature(id);
    struct Case {
        const char* field;
        const char* text;
        // -1 marks a refused text; bounds is then the tail of the expected message, and it is
        // empty for accepted texts.
        int stored; // -1: refused
        const char* bounds;
    };
    const Case cases[] = {
        {"clearanceEdit", "699", -1, "700 and 10000"},   {"clearanceEdit", "700", 700, ""},
        {"clearanceEdit", "10000", 10000, ""},           {"clearanceEdit", "10001", -1, "700 and 10000"},
        {"pitchEdit", "24", -1, "25 and 90"},            {"pitchEdit", "25", 25, ""},
        {"pitchEdit", "90", 90, ""},                     {"pitchEdit", "91", -1, "25 and 90"},
        {"pitchEdit", "25.5", -1, "25 and 90"},          {"pitchEdit", "-30", -1, "25 and 90"},
        {"speedEdit", "99", -1, "100 and 10000"},        {"speedEdit", "100", 100, ""},
        {"speedEdit", "10000", 10000, ""},               {"speedEdit", "10001", -1, "100 and 10000"},
        {"speedEdit", "0", 0, ""},                       {"speedEdit", "", 0, ""},
        {"pitchEdit", "", 0, ""},                        {"clearanceEdit", "0", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " \"" + c.text + "\"");
        // Taken before the dialog opens, so a refused save can be shown to change nothing in the
        // view.
        const ViewState before = Capture();
        const size_t boxesBefore = boxes.Count();
        bool open = false;
        bool focused = false;
        Properties(id, [&](Dialog* dialog) {
            Retype(Edit(dialog, c.field), c.text);
            ClickButton(dialog, "saveButton");
            open = dialog->isVisible();
            focused = dialog->focusWidget() == Edit(dialog, c.field);
            // A refused save leaves the dialog open, so it is cancelled here to let Properties
            // return.
            if (open)
                ClickButton(dialog, "cancelButton");
        });
        FeatureRef live(Live(id));
        if (c.stored < 0) {
            ASSERT_EQ(boxes.Count(), boxesBefore + 1);
            EXPECT_EQ(boxes.Requests().back().text, std::string("Value must be between ") + c.bounds);
            EXPECT_EQ(boxes.Requests().back().caption, "Error");
            EXPECT_EQ(boxes.Requests().back().icon, tarnwick::MessageIcon::None);
            EXPECT_TRUE(open);
            EXPECT_TRUE(focused);
            EXPECT_EQ(Capture(), before);
            continue;
        }
        EXPECT_EQ(boxes.Count(), boxesBefore);
        EXPECT_FALSE(open);
        const std::string field = c.field;
        // The getter matching the edited field; any field other than pitch or speed falls through
        // to the clearance.
        const int value = field == "pitchEdit"   ? live->GetFlyPitchAngle()
                          : field == "speedEdit" ? live->GetFlySpeed()
                                                 : live->GetFlyClearance();
        EXPECT_EQ(value, c.stored);
        // The file's record for the id must equal the live feature serialised, which shows the
        // save reached the file.
        EXPECT_EQ(StoredRecords(path).at(id), RecordOf(*live.get()));
        // Shown again as stored, 0 as an empty field.
        Properties(id, [&](Dialog* dialog) {
            // A stored 0 comes back as an empty field, so "0" typed into speedEdit reads "" when
            // the dialog opens again.
            EXPECT_EQ(Edit(dialog, c.field)->text(), c.stored == 0 ? QString() : QString::number(c.stored));
            ClickButton(dialog, "cancelButton");
        });
    }
}

TEST_F(TrackProperties, ReverseTurnsThePathOnSaveAndTwiceDoesNothing)
{
    FeatureRef walk(MakeTrack("Walk", kWalk));
    // The first point repeated at the end makes a closed loop.
    const std::vector<CGroundPoint> loopPoints = {kWalk[0], kWalk[1], kWalk[2], kWalk[0]};
    FeatureRef loop(MakeTrack("Loop", loopPoints));
    FeatureRef single(MakeTrack("Single", {kWalk[0]}));
    Start({walk.get(), loop.get(), single.get()});
    // Presses Reverse the given number of times, checks that the dialog reports reversed only for
    // an odd count and that two presses leave the coordinates label as first shown, then saves.
    auto reverse = [&](uint32_t id, int presses) {
        Properties(id, [&](Dialog* dialog) {
            const QString shown = dialog->findChild<QLabel*>("coordinatesLabel")->text();
            for (int i = 0; i < presses; ++i)
                ClickButton(dialog, "reverseButton");
            EXPECT_EQ(dialog->IsReversed(), presses % 2 == 1);
            if (presses == 2) {
                EXPECT_EQ(dialog->findChild<QLabel*>("coordinatesLabel")->text(), shown);
            }
            ClickButton(dialog, "saveButton");
        });
    };
    // Twice: the file is as it was.
    const std::string walkBefore = StoredRecords(path).at(walk->GetId());
    // Two presses cancel out, so the file's record stays byte for byte as it was.
    reverse(walk->GetId(), 2);
    EXPECT_EQ(StoredRecords(path).at(walk->GetId()), walkBefore);
    // Once: the order turns round.
    View().SetContextFeature(walk->GetId());
    // Captured after the context feature is set, so ExpectUndoRedo can compare the undone view
    // against it.
    const ViewState before = Capture();
    reverse(walk->GetId(), 1);
    FeatureRef liveWalk(Live(walk->GetId()));
    EXPECT_EQ(GridOf(*liveWalk.get()), (std::vector<CGroundPoint>{kWalk[2], kWalk[1], kWalk[0]}));
    EXPECT_EQ(StoredRecords(path).at(walk->GetId()), RecordOf(*liveWalk.get()));
    ExpectUndoRedo(before);
    // A closed loop, whose ends are one place, turns round too.
    reverse(loop->GetId(), 1);
    FeatureRef liveLoop(Live(loop->GetId()));
    // The closing point stays at both ends while the inner points swap, 0,1,2,0 becoming 0,2,1,0.
    EXPECT_EQ(GridOf(*liveLoop.get()), (std::vector<CGroundPoint>{kWalk[0], kWalk[2], kWalk[1], kWalk[0]}));
    // One point: nothing to turn.
    const std::string singleBefore = StoredRecords(path).at(single->GetId());
    // A single point reverses to itself, so its record must not change.
    reverse(single->GetId(), 1);
    EXPECT_EQ(StoredRecords(path).at(single->GetId()), singleBefore);
    // None of the reversals, including the loop and the single point, may raise a message box.
    EXPECT_EQ(boxes.Count(), 0u);
}

// A GPS colour of 20 and a line style of 9, values the dialog's lists do not hold, are shown as
// "Black" and "Extra thick dashed"; saving stores 0 and 7 together with the new type.
TEST_F(TrackProperties, TypeColourAndStyleOutsideTheirListsAreShownAndSavedAsTheFirst)
{
    FeatureRef track(MakeTrack("Odd", kWalk));
    track->SetGpsColor(20);
    track->SetLineStyle(9);
    Start({track.get()});
    const uint32_t id = track->GetId();
    Properties(id, [](Dialog* dialog) {
        auto* colours = dialog->findChild<tarnwick::GpsColourCombo*>("gpsColourCombo");
        EXPECT_EQ(colours->currentText(), "Black");
        // 17 colours sorted by name, so Black comes before Blue.
        EXPECT_EQ(colours->count(), 17);
        EXPECT_EQ(colours->itemText(0), "Black");
        EXPECT_EQ(colours->itemText(1), "Blue") << "sorted by name";
        EXPECT_EQ(dialog->findChild<QComboBox*>("lineStyleCombo")->currentText(), "Extra thick dashed");
        auto* types = dialog->findChild<QComboBox*>("typeCombo");
        // Only Track and Route are offered for a track.
        EXPECT_EQ(types->count(), 2);
        EXPECT_EQ(types->currentText(), "Track");
        ASSERT_TRUE(ChooseEntry(types, "Route"));
        ClickButton(dialog, "saveButton");
    });
    FeatureRef live(Live(id));
    EXPECT_EQ(live->GetGpsColor(), 0);
    EXPECT_EQ(live->GetLineStyle(), 7);
    EXPECT_EQ(live->GetType(), uftRoute);
    // Type, colour and style saved together make one undo step.
    EXPECT_EQ(View().GetUndoStack().GetCount(), 1);
    EXPECT_EQ(StoredRecords(path).at(id), RecordOf(*live.get()));
    Properties(id, [](Dialog* dialog) {
        ASSERT_TRUE(ChooseEntry(dialog->findChild<tarnwick::GpsColourCombo*>("gpsColourCombo"), "Dark magenta"));
        ASSERT_TRUE(ChooseEntry(dialog->findChild<QComboBox*>("lineStyleCombo"), "Thin dashed"));
        ClickButton(dialog, "saveButton");
    });
    // "Dark magenta" is stored as 5 and "Thin dashed" as 5.
    EXPECT_EQ(live->GetGpsColor(), 5);
    EXPECT_EQ(live->GetLineStyle(), 5);
    EXPECT_EQ(boxes.Count(), 0u);
}

} // namespace track_properties_view_test
