// The small dialogs in front of the view's operations, and the new features
// made through the point and track dialogs, on a running view and a real
// file: Convert to nav route (31864) with its unsigned fields and the route
// it makes, Split at time gaps (31912) with the gap kept across a restart,
// New/Point feature (31825) and the new route drawn at once (31824), each
// stored with its one step or, cancelled, leaving nothing.
#include "DialogDriving.h"
#include "FeatureEditFixture.h"

#include "editing/ConvertTrackToNavRouteDialog.h"
#include "editing/EnterTimeGapDialog.h"
#include "editing/TrackPropertiesDialog.h"
#include "editing/UndoItem.h"
#include "editing/UserFeaturePropertiesDialog.h"
#include "foundation/ByteStream.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/WinAppX.h"
#include "geodata/coords/Projections.h"
#include "support/MessageBoxRecorder.h"

#include <QCheckBox>
#include <gtest/gtest.h>

namespace small_dialogs_view_test {

using namespace featuretest;

namespace {

constexpr int kConvertCommand = 31864;
constexpr int kSplitAtTimeGapsCommand = 31912;
constexpr int kNewPointCommand = 31825;
constexpr int kNewRouteDrawnCommand = 31824;

double KeptGap()
{
    CByteStream stream;
    CWinAppX::ReadSettingsBlob(CEnterTimeGapDialog::kGapRecord, stream);
    const CParameterStreamer block(stream, CParameterStreamer::modeRead);
    return block.GetDouble("TimeGap");
}

class SmallDialogs : public FeatureEditTest {
protected:
    template <typename Dialog> void Command(int id, const std::function<void(Dialog*)>& answer)
    {
        RunCommandDialog<Dialog>(View(), id, answer);
    }

    MessageBoxRecorder boxes{tarnwick::MessageAnswer::Yes};
};

} // namespace

TEST_F(SmallDialogs, ConvertTakesUnsignedNumbersAndMakesTheRoute)
{
    FeatureRef track(TimedTrack("Day"));
    Start({track.get()});
    View().GetOptions().TrackConvertMaxPoints = 50;
    View().GetOptions().TrackConvertTargetDeviation = 20;
    View().SetContextFeature(track->GetId());
    struct Case {
        const char* field;
        const char* text;
        const char* prompt; // null: accepted
    };
    const Case refused[] = {
        {"maxPointsEdit", "1", "Enter an integer between 2 and 1000."},
        {"maxPointsEdit", "1001", "Enter an integer between 2 and 1000."},
        {"maxPointsEdit", "4294967295", "Enter an integer between 2 and 1000."},
        {"maxPointsEdit", "-1", "Enter a positive integer."},
        {"maxPointsEdit", "4294967296", "Enter a positive integer."},
        {"maxPointsEdit", "x", "Enter a positive integer."},
        {"deviationEdit", "4294967296", "Enter a positive integer."},
        {"deviationEdit", "-1", "Enter a positive integer."},
        {"deviationEdit", "x", "Enter a positive integer."},
    };
    const ViewState before = Capture();
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        const size_t boxesBefore = boxes.Count();
        Command<CConvertTrackToNavRouteDialog>(kConvertCommand, [&](CConvertTrackToNavRouteDialog* dialog) {
            EXPECT_EQ(Edit(dialog, "maxPointsEdit")->text(), "50") << "the options' numbers";
            EXPECT_EQ(Edit(dialog, "deviationEdit")->text(), "20");
            Retype(Edit(dialog, c.field), c.text);
            ClickButton(dialog, "okButton");
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(dialog->focusWidget(), Edit(dialog, c.field));
            ClickButton(dialog, "cancelButton");
        });
        ASSERT_EQ(boxes.Count(), boxesBefore + 1);
        EXPECT_EQ(boxes.Requests().back().text, c.prompt);
        EXPECT_EQ(Capture(), before);
    }
    // The limits themselves are accepted: 2 and 1000 points, 4294967295 m.
    for (const char* points : {"1000", "2"}) {
        Command<CConvertTrackToNavRouteDialog>(kConvertCommand, [&](CConvertTrackToNavRouteDialog* dialog) {
            Retype(Edit(dialog, "maxPointsEdit"), points);
            Retype(Edit(dialog, "deviationEdit"), "4294967295");
            dialog->findChild<QCheckBox*>("showNamesCheck")->setChecked(true);
            ClickButton(dialog, "okButton");
        });
    }
    EXPECT_EQ(boxes.Count(), std::size(refused));
    EXPECT_EQ(StepNames(View().GetUndoStack()),
              (std::vector<std::string>{"8:", "8:"}));
    // The last route: the two ends of the track, their names shown.
    const std::map<uint32_t, std::string> records = StoredRecords(path);
    uint32_t routeId = 0;
    for (const auto& [id, bytes] : records) {
        FeatureRef feature(Live(id));
        if (feature->GetType() == uftNavigationRoute)
            routeId = std::max(routeId, id);
    }
    FeatureRef route(Live(routeId));
    ASSERT_NE(route.get(), nullptr);
    EXPECT_EQ(route->GetName(), "Nav route generated from Day");
    ASSERT_EQ(route->GetChildren()->GetCount(), 2);
    auto* first = dynamic_cast<CUserFeature*>(route->GetChildren()->GetAt(0));
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->GetDontShowName());
    CGeoPoint start = first->GetRoot();
    ASSERT_TRUE(start.EnsureGrid(csNZTM));
    EXPECT_EQ((CGroundPoint{start.north, start.east}), (CGroundPoint{5456000, 1743000}));
    ExpectCacheMatchesFile();
}

TEST_F(SmallDialogs, TheTimeGapIsAskedKeptAcrossARestartAndCancelWritesBackTheGapShown)
{
    FeatureRef track(TimedTrack("Day"));
    Start({track.get()});
    View().SetContextFeature(track->GetId());
    for (const char* text : {"abc", "nan", "inf", ""}) {
        Command<CEnterTimeGapDialog>(kSplitAtTimeGapsCommand, [&](CEnterTimeGapDialog* dialog) {
            Retype(Edit(dialog, "gapEdit"), text);
            ClickButton(dialog, "okButton");
            EXPECT_TRUE(dialog->isVisible()) << text;
            ClickButton(dialog, "cancelButton");
        });
        EXPECT_EQ(boxes.Requests().back().text, "Enter a number.");
    }
    const size_t boxesBefore = boxes.Count();
    Command<CEnterTimeGapDialog>(kSplitAtTimeGapsCommand, [&](CEnterTimeGapDialog* dialog) {
        EXPECT_EQ(Edit(dialog, "gapEdit")->text(), "0");
        Retype(Edit(dialog, "gapEdit"), "2.5");
        ClickButton(dialog, "okButton");
    });
    ASSERT_EQ(boxes.Count(), boxesBefore + 1);
    EXPECT_EQ(boxes.Requests().back().text, "Split track Day into 3 sections");
    EXPECT_EQ(StepNames(View().GetUndoStack()), (std::vector<std::string>{"6:track"}));
    EXPECT_EQ(StoredRecords(path).size(), 3u);
    EXPECT_EQ(KeptGap(), 2.5);

    world.Stop();
    world.Start();
    ASSERT_TRUE(WaitUntil([&] { return View().GetUserFeaturesTable().GetColumnCount() == 18; }));
    const std::map<uint32_t, std::string> pieces = StoredRecords(path);
    View().SetContextFeature(pieces.begin()->first);
    Command<CEnterTimeGapDialog>(kSplitAtTimeGapsCommand, [&](CEnterTimeGapDialog* dialog) {
        EXPECT_EQ(Edit(dialog, "gapEdit")->text(), "2.5") << "kept across the restart";
        Retype(Edit(dialog, "gapEdit"), "5");
        ClickButton(dialog, "cancelButton");
    });
    EXPECT_EQ(KeptGap(), 2.5) << "Cancel writes back the gap shown at opening";
    Command<CEnterTimeGapDialog>(kSplitAtTimeGapsCommand, [&](CEnterTimeGapDialog* dialog) {
        EXPECT_EQ(Edit(dialog, "gapEdit")->text(), "2.5");
        ClickButton(dialog, "cancelButton");
    });
    EXPECT_EQ(StoredRecords(path), pieces);
}

TEST_F(SmallDialogs, ANewPointIsStoredWithItsStepAndCancelLeavesNoRowStepOrNumber)
{
    Start();
    world.Access().Context() = kSavedPlace;
    const ViewState before = Capture();
    Command<CUserFeaturePropertiesDialog>(kNewPointCommand, [](CUserFeaturePropertiesDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Place");
        EXPECT_EQ(Edit(dialog, "nameEdit")->text(), "Z1");
        ClickButton(dialog, "cancelButton");
    });
    EXPECT_EQ(Capture(), before);
    EXPECT_EQ(View().GetMarker().east, 0) << "the marker goes with the dialog";

    Command<CUserFeaturePropertiesDialog>(kNewPointCommand, [](CUserFeaturePropertiesDialog* dialog) {
        EXPECT_EQ(Edit(dialog, "nameEdit")->text(), "Z1") << "the cancelled one took no number";
        Retype(Edit(dialog, "proximityEdit"), "30");
        ClickButton(dialog, "saveButton");
    });
    const std::map<uint32_t, std::string> records = StoredRecords(path);
    ASSERT_EQ(records.size(), 1u);
    FeatureRef made(Live(records.begin()->first));
    EXPECT_EQ(made->GetName(), "Z1");
    EXPECT_EQ(made->GetGpsProximity(), 30);
    CGeoPoint root = made->GetRoot();
    ASSERT_TRUE(root.EnsureGrid(csNZTM));
    EXPECT_TRUE(NearGround({root.north, root.east}, kSavedPlace, 0));
    EXPECT_EQ(View().GetUsedNumbers(), std::vector<uint32_t>{1});
    EXPECT_EQ(StepNames(View().GetUndoStack()), (std::vector<std::string>{"5:place"})) << "one step, not an edit too";
    ExpectUndoRedo(before);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(SmallDialogs, ANewRouteIsStoredWithItsStepBeforeItIsDrawn)
{
    Start();
    world.Access().Context() = kSavedPlace;
    const ViewState before = Capture();
    Command<CTrackPropertiesDialog>(kNewRouteDrawnCommand, [](CTrackPropertiesDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Route");
        ClickButton(dialog, "cancelButton");
    });
    EXPECT_EQ(Capture(), before);
    EXPECT_FALSE(View().IsDrawing());

    Command<CTrackPropertiesDialog>(kNewRouteDrawnCommand,
                                    [](CTrackPropertiesDialog* dialog) { ClickButton(dialog, "saveButton"); });
    ASSERT_TRUE(View().IsDrawing());
    ASSERT_NE(View().GetContextFeature(), nullptr);
    const uint32_t id = View().GetContextFeature()->GetId();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(View().GetContextFeature()->GetType(), uftRoute);
    EXPECT_EQ(StepNames(View().GetUndoStack()), (std::vector<std::string>{"5:route"}));
    EXPECT_EQ(StoredRecords(path).count(id), 1u);
    View().StopDrawing();
    View().OnUndo();
    EXPECT_EQ(StoredRecords(path).count(id), 0u);
}

} // namespace small_dialogs_view_test
