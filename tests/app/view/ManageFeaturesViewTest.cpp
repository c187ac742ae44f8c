// The user-feature management window on a running view over stored features:
// opened by "Manage in bulk" (a cancelled selection leaves nothing) and for an
// area; grid positions and distances against PROJ; a point off the grid;
// the summary at the timer's next turn; refills on undo; rows deleted
// elsewhere; photo paths with one undo step, and none when the store refuses
// the write; the link rules; busy; the join's end choice; the view's actions
// on the selected rows; "Manage nearby features"; and a cleared table closing
// the window. Commands are chosen from the window's menu bar as a click
// chooses them.
#include "DialogDriving.h"
#include "FeatureEditFixture.h"
#include "MenuWalk.h"

#include "app/commands/CommandRouter.h"
#include "app/commands/CommandTable.h"
#include "app/shell/MainFrame.h"
#include "app/shell/QuillonDoc.h"
#include "editing/manage/FeatureListRefresh.h"
#include "editing/manage/ManageUserFeaturesDialog.h"
#include "editing/manage/ManagedFeatureModel.h"
#include "editing/manage/SelectUserFeaturesDialog.h"
#include "editing/UndoItem.h"
#include "editing/photos/ChangePhotoPathsDialog.h"
#include "foundation/CommandUpdate.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/tables/Query.h"
#include "platform/FileChooser.h"
#include "platform/OpenUrl.h"
#include "support/ChildTestRun.h"
#include "support/HeadingClick.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"
#include "tools/graphs/TrackProfileDialog.h"
#include "tools/search/ProximityDialog.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTreeView>
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace manage_features_view_test {

using namespace featuretest;
using Window = CManageUserFeaturesDialog;

namespace {

// Ground places (north, east) of NZTM and their latitude and longitude:
//   echo "5459500 1748500" | cs2cs -f "%.9f" EPSG:2193 EPSG:4167  -> -41.002174573 174.765741490
//   echo "5446500 1734500" | cs2cs ...                               -> -41.121664119 174.602178633
//   echo "5476500 1764500" | cs2cs ...                               -> -40.846051124 174.951380409
// and their distances (m) from kSavedPlace, the map centre of the tests:
//   echo "-41.029905680 174.718902379 <lat> <lon>" | geod -I +ellps=GRS80 +units=m
struct Place {
    // The grid place as north then east, in the same order as the pairs fed to cs2cs above.
    CGroundPoint ground;
    // The distance from kSavedPlace found by geod. The tests divide it by 1000 to compare it with
    // the window's Dist(km) column.
    double metres;
};
// About 5 km from the map centre, so it falls inside the 10 km range that the range tests use;
// kFar, at about 28 km, falls outside it.
constexpr Place kNear{{5459500, 1748500}, 5000.679};
constexpr Place kMiddle{{5446500, 1734500}, 14144.404};
constexpr Place kFar{{5476500, 1764500}, 28287.264};

// Turns degrees into the integer units that CGeoPoint takes here, where 180 degrees maps to 2^31.
// For example, -21.23 degrees times 2147483648/180 is about -253,283,766, and llround rounds it to
// the nearest whole unit before the cast to int.
int Units(double degrees)
{
    return static_cast<int>(std::llround(degrees * 2147483648.0 / 180.0));
}

// An environment variable that carries the database path to the child process. The child test
// skips itself when the variable is unset, so in a normal run of the suite it does nothing.
constexpr const char* kChildDatabase = "TARNWICK_MANAGE_PHOTOS_DATABASE";
// The command id of "Manage in bulk". It is chosen through world.Choose and also searched for
// among the User features menu's items.
constexpr int kManageInBulk = 31823;

// Every stored feature's photo paths as another process reads them from the file.
std::string PhotoPathsReadByAnotherProcess(const std::string& path)
{
    // Runs only the child test, in a separate process with the variable set, so the file is read
    // by another process through a document of its own.
    ChildTestResult child = RunTestInChild("ManageWindowChild.PrintsThePhotoPaths", {{kChildDatabase, path}});
    EXPECT_EQ(child.exitCode, 0) << child.output;
    // The child prints its lines between "[photos]\n" and "[end]". 9 is the length of
    // "[photos]\n", so the substring starts just after that marker and stops just before "[end]".
    const size_t begin = child.output.find("[photos]\n");
    const size_t end = child.output.find("[end]");
    // If either marker is missing, the whole output is returned, so the comparison that follows
    // fails and shows what the child printed.
    if (begin == std::string::npos || end == std::string::npos)
        return child.output;
    return child.output.substr(begin + 9, end - begin - 9);
}

class ManageWindow : public FeatureEditTest {
protected:
    // Clears busy before closing, because a busy window ignores close (the busy test shows it
    // staying visible). It then flushes deferred deletes so that no window outlives the test.
    void TearDown() override
    {
        if (QWidget* window = View().GetManageFeaturesWindow()) {
            static_cast<Window*>(window)->SetBusy(false);
            window->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // "Manage in bulk" chosen from its menu, with the selection dialog
    // answered by the script (OK after it).
    Window* OpenAll(const std::function<void(CSelectUserFeaturesDialog*)>& set = {}, bool ok = true)
    {
        // Centres the map on kSavedPlace first, so the list's distances are measured from the same
        // centre that the Place metres were computed from.
        View().GoToPosition(kSavedPlace.north, kSavedPlace.east, false);
        // WithDialog runs the first lambda and hands the selection dialog it opens to the second.
        // There the optional set callback fills in the criteria before OK or Cancel is clicked.
        WithDialog<CSelectUserFeaturesDialog>(
            [&] { world.Choose(kManageInBulk); },
            [&](CSelectUserFeaturesDialog* dialog) {
                if (set)
                    set(dialog);
                // Cancel opens no window, so the value returned below is null, as the first test
                // checks.
                ClickStandardButton(dialog, ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
            });
        // The view holds the open window; this is null when nothing was opened.
        return static_cast<Window*>(View().GetManageFeaturesWindow());
    }

    // Returns the first row whose column 1, the Name column, equals the name, or -1 when there is
    // none. With -1, model->index gives an invalid index, which Select then ignores.
    static int RowOf(Window* window, const QString& name)
    {
        auto* model = window->Model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->data(model->index(row, 1)).toString() == name)
                return row;
        return -1;
    }
    // Returns the text of one cell of the named row. A missing row gives "(none)", so it fails a
    // comparison visibly instead of passing for an empty cell. The columns read here are 5 (East),
    // 6 (north) and 7 (Dist(km)).
    static QString Cell(Window* window, const QString& name, int column)
    {
        const int row = RowOf(window, name);
        return row < 0 ? QString("(none)") : window->Model()->data(window->Model()->index(row, column)).toString();
    }
    // Replaces the selection with the named rows, selecting whole rows at a time. It goes through
    // the list's own selection model, as a user's clicks would.
    static void Select(Window* window, const std::vector<QString>& names)
    {
        QItemSelectionModel* selection = window->List()->selectionModel();
        selection->clear();
        for (const QString& name : names)
            selection->select(window->Model()->index(RowOf(window, name), 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Runs UpdateMenu on the action menu first, so that the enabled states reflect the current
    // selection and busy flag. A command that is not on the menu counts as disabled.
    static bool Enabled(Window* window, int command)
    {
        window->UpdateMenu(window->ActionMenu());
        for (QAction* action : window->ActionMenu()->actions())
            if (CDialogF::CommandIdOf(action) == command)
                return action->isEnabled();
        return false;
    }
    // Chooses the item from the window's menu bar, as a click does.
    static void Choose(Window* window, int command)
    {
        EXPECT_TRUE(menuwalk::ChooseFromMenuBar(*window->GetDialogMenu(), command))
            << command << " was not offered enabled";
    }
    // Returns the names in display order from column 1, so callers can check the sorting.
    static std::vector<QString> Names(Window* window)
    {
        std::vector<QString> names;
        for (int row = 0; row < window->Model()->rowCount(); ++row)
            names.push_back(window->Model()->data(window->Model()->index(row, 1)).toString());
        return names;
    }
    // The listed names in any order.
    static std::vector<std::string> SortedNames(Window* window)
    {
        std::vector<std::string> names;
        for (const QString& name : Names(window))
            names.push_back(name.toStdString());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Features › Add more or Exclude more, with the name chosen and OK clicked.
    static void ChooseMore(Window* window, int command, const char* name)
    {
        WithDialog<CSelectUserFeaturesDialog>([&] { Choose(window, command); },
                                              [&](CSelectUserFeaturesDialog* dialog) {
                                                  dialog->NameEdit()->setText(name);
                                                  ClickStandardButton(dialog, QDialogButtonBox::Ok);
                                              });
    }
    // Edit › Undo or Redo in the map view, then the list as the window fills it again.
    std::vector<std::string> AfterStep(Window* window, int command)
    {
        world.Choose(command);
        QCoreApplication::sendPostedEvents(window, tarnwick::kFeatureListRefreshEvent);
        return SortedNames(window);
    }

    // Records every message box and answers Yes unless a test sets another answer. Tests read the
    // text and caption of each recorded request.
    MessageBoxRecorder boxes{tarnwick::MessageAnswer::Yes};
};

// A point made at kSavedPlace and then moved by setting its root to a latitude and longitude far
// outside the NZTM grid. Its bounds are invalidated after the root changes.
CUserFeature* CookIslandsPoint()
{
    auto* point = MakePoint("Rarotonga", kSavedPlace);
    CGeoPoint root(Units(-21.23), Units(-159.78), 0, 0);
    point->SetRoot(root);
    point->InvalidateBounds();
    return point;
}

} // namespace

// Cancelling the selection dialog must leave neither the view's window pointer nor any top-level
// manage window.
TEST_F(ManageWindow, ACancelledSelectionLeavesNoWindow)
{
    FeatureRef a(MakePoint("Kime Hut", kNear.ground, uftHut));
    Start({a.get()});
    EXPECT_EQ(OpenAll({}, false), nullptr);
    EXPECT_EQ(View().GetManageFeaturesWindow(), nullptr);
    // Scans every top-level widget, which catches a window that exists but is not registered with
    // the view.
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<Window*>(widget), nullptr);
}

TEST_F(ManageWindow, GridPositionsAndDistancesAgreeWithProj)
{
    FeatureRef near(MakePoint("Near", kNear.ground, uftHut));
    FeatureRef middle(MakePoint("Middle", kMiddle.ground));
    FeatureRef far(MakePoint("Far", kFar.ground, uftBridge));
    FeatureRef cook(CookIslandsPoint());
    // One kilometre north and one kilometre east of the centre, so it lies on the shown map and Go
    // to can move the marker there without moving the map.
    const CGroundPoint onMap{kSavedPlace.north + 1000, kSavedPlace.east + 1000};
    FeatureRef close(MakePoint("Close", onMap));
    Start({near.get(), middle.get(), far.get(), cook.get(), close.get()});
    Window* window = OpenAll();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(View().GetManageFeaturesWindow(), window);
    // The grid columns allow 1 m. The distance allows 0.5% plus 0.1 km; for Far at 28.287 km that
    // is about ±0.241 km.
    for (const auto& [name, place] : {std::pair{"Near", kNear}, {"Middle", kMiddle}, {"Far", kFar}}) {
        SCOPED_TRACE(name);
        EXPECT_NEAR(Cell(window, name, 5).toDouble(), place.ground.east, 1.0);
        EXPECT_NEAR(Cell(window, name, 6).toDouble(), place.ground.north, 1.0);
        const double km = place.metres / 1000.0;
        EXPECT_NEAR(Cell(window, name, 7).toDouble(), km, km * 0.005 + 0.1);
    }
    // Off the NZTM grid: no position, sorted as 0, and Go to refuses it.
    EXPECT_EQ(Cell(window, "Rarotonga", 5), "");
    EXPECT_EQ(Cell(window, "Rarotonga", 6), "");
    // The eastings here are all above 1.7 million, so an off-grid row sorting as 0 must come first
    // once the list is sorted by East.
    ClickHeading(window->List()->header(), 5);
    EXPECT_EQ(Names(window).front(), "Rarotonga");
    Select(window, {"Rarotonga"});
    // Go to stays enabled for an off-grid row. The refusal comes only when the command runs, as
    // the one error box.
    ASSERT_TRUE(Enabled(window, Window::kGoTo));
    Choose(window, Window::kGoTo);
    // Exactly one box so far: nothing earlier in this test asked anything.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests().back().text, "Feature not in current map");
    EXPECT_EQ(boxes.Requests().back().caption, "Error");
    Select(window, {"Close"});
    Choose(window, Window::kGoTo);
    // In view already: the map stays and the marker moves there.
    EXPECT_TRUE(NearGround(View().GetMarker(), onMap, 1)) << DescribeGround(View().GetMarker());
    // The opening commands wait while the window is open.
    EXPECT_EQ(View().OnManageInBulk(), nullptr);
}

// Names in either case, with and without macrons, as a reader orders them: a
// letter with a macron beside its plain letter (the order of
// `LC_ALL=de_DE.UTF-8 sort`, glibc's table); their bytes put ē and ō after z.
TEST_F(ManageWindow, AClickOnAHeadingSortsNamesWithMacronsBesideTheirPlainLettersAndASecondReverses)
{
    // Places due north of the centre at the given number of metres. Their distances of 1 to 4 km
    // sort ahead of kNear's 5 km.
    auto north = [](int metres) { return CGroundPoint{kSavedPlace.north + metres, kSavedPlace.east}; };
    FeatureRef otaki(MakePoint("ōtaki", kFar.ground));
    FeatureRef zulu(MakePoint("Zulu", kNear.ground));
    FeatureRef pa(MakePoint("Ōtaki Pā", kMiddle.ground));
    FeatureRef echo(MakePoint("Echo", north(1000)));
    FeatureRef enzo(MakePoint("enzo", north(2000)));
    FeatureRef oscar(MakePoint("Oscar", north(3000)));
    FeatureRef eketahuna(MakePoint("Ēketahuna", north(4000)));
    Start({otaki.get(), zulu.get(), pa.get(), echo.get(), enzo.get(), oscar.get(), eketahuna.get()});
    Window* window = OpenAll();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    // Case is ignored and letters with macrons sit beside their plain letters. So Ē falls between
    // "Echo" and "enzo", and both ōtaki names come after "Oscar" and before "Zulu".
    const std::vector<QString> byName{"Echo", "Ēketahuna", "enzo", "Oscar", "ōtaki", "Ōtaki Pā", "Zulu"};
    EXPECT_EQ(Names(window), byName) << "the window opens in Name order";
    struct Case {
        int column;
        std::vector<QString> ascending;
    };
    // Column 1 is Name and column 7 is Dist(km).
    const Case cases[] = {
        {1, byName},
        // Dist(km): 1 to 4 km north of the centre, then 5.0, 14.1 and 28.3 km (geod, above).
        {7, {"Echo", "enzo", "Oscar", "Ēketahuna", "Zulu", "Ōtaki Pā", "ōtaki"}},
    };
    QHeaderView* header = window->List()->header();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        ClickHeading(header, c.column);
        // GetSortColumn is one-based and signed: column c ascending is c+1, and descending is
        // -(c+1), so Dist gives 8 and then -8. When the first click reverses an order the list
        // already had, one more click brings it back to ascending.
        if (window->Model()->GetSortColumn() != c.column + 1)
            ClickHeading(header, c.column); // the order it had already
        EXPECT_EQ(window->Model()->GetSortColumn(), c.column + 1);
        EXPECT_EQ(Names(window), c.ascending);
        // A further click on the same heading reverses the order, so the names must come back in
        // exact reverse.
        ClickHeading(header, c.column);
        EXPECT_EQ(window->Model()->GetSortColumn(), -(c.column + 1));
        EXPECT_EQ(Names(window), std::vector<QString>(c.ascending.rbegin(), c.ascending.rend()));
    }
}

// Criteria of "Manage in bulk" over names and descriptions that differ in
// the case of letters with macrons: folded by hand, "ŌTAKI PĀ" is "ōtaki pā"
// and "MĀORI" is "māori", while "Otaki Pa" stays another name.
TEST_F(ManageWindow, DuplicatesAndDescriptionWordsFoldTheCaseOfEveryLetter)
{
    FeatureRef pa(MakePoint("Ōtaki Pā", kNear.ground));
    pa->SetDescription("Ōtaki Māori Pā");
    // At the same place as pa and differing from it only in case, so it pairs with pa as a
    // duplicate.
    FeatureRef twin(MakePoint("ŌTAKI PĀ", kNear.ground));
    FeatureRef plain(MakePoint("Otaki Pa", kMiddle.ground));
    plain->SetDescription("Otaki Maori Pa");
    // Pairs with plain at kMiddle; this is the pair without macrons.
    FeatureRef plainTwin(MakePoint("OTAKI PA", kMiddle.ground));
    // Has the same name as pa but lies far away, so it is no duplicate. Its description lacks the
    // word MĀORI, so the description case leaves it out too.
    FeatureRef alone(MakePoint("Ōtaki Pā", kFar.ground));
    alone->SetDescription("Ōtaki");
    Start({pa.get(), twin.get(), plain.get(), plainTwin.get(), alone.get()});
    struct Case {
        const char* what;
        std::function<void(CSelectUserFeaturesDialog*)> set;
        // The names listed, folded (by Qt) and sorted.
        std::vector<QString> folded;
    };
    // Each case expects one name from each pair, so folding leaves one plain name and one name
    // with macrons. The point at kFar stays out.
    const Case cases[] = {
        {"Duplicates only: one of each pair at one place",
         [](CSelectUserFeaturesDialog* dialog) { Toggle(dialog->DuplicatesCheck()); },
         {"otaki pa", "ōtaki pā"}},
        {"Description words in other cases",
         [](CSelectUserFeaturesDialog* dialog) {
             // Toggle flips the check, so it is flipped only while set, which leaves duplicates
             // off for this case.
             if (dialog->DuplicatesCheck()->isChecked()) // remembered from the case before
                 Toggle(dialog->DuplicatesCheck());
             Retype(dialog->DescriptionEdit(), "ōtaki MĀORI");
         },
         {"ōtaki pā"}},
    };
    // Each case opens its own window and closes it with deferred deletes flushed, because the view
    // opens no second window while one is open.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window* window = OpenAll(c.set);
        ASSERT_NE(window, nullptr);
        std::vector<QString> folded;
        for (const QString& name : Names(window))
            folded.push_back(name.toCaseFolded());
        std::sort(folded.begin(), folded.end());
        EXPECT_EQ(folded, c.folded);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ManageWindow, TheSummaryFollowsTheSelectionAtTheTimersNextTurn)
{
    FeatureRef a(MakePoint("A", kNear.ground));
    FeatureRef t1(MakeTrack("T1", Line(kNear.ground, 3, 100)));
    FeatureRef t2(MakeTrack("T2", Line(kMiddle.ground, 3, 100), uftRoute));
    Start({a.get(), t1.get(), t2.get()});
    Window* window = OpenAll();
    ASSERT_NE(window, nullptr);
    struct Case {
        std::vector<QString> selected;
        const char* text;
    };
    // The texts must match exactly, spacing included. T2 is a route, yet it is counted under
    // Tracks along with T1.
    const Case cases[] = {
        {{"A"}, "2 Tracks 1 Point (1 selected)  0 Nav routes"},
        {{"T1", "T2"}, "2 Tracks (2 selected) 1 Point 0 Nav routes"},
        {{}, "2 Tracks 1 Point 0 Nav routes"},
    };
    for (const Case& c : cases) {
        Select(window, c.selected);
        // The status line follows the selection only at the timer's next turn, so the check polls
        // until the text matches.
        ASSERT_TRUE(WaitUntil([&] { return window->StatusLine()->text() == c.text; }))
            << window->StatusLine()->text().toStdString();
    }
}

TEST_F(ManageWindow, UndoRefillsAndARowDeletedElsewhereLeavesEveryNameRight)
{
    FeatureRef a(MakePoint("Alpha", kNear.ground));
    FeatureRef b(MakePoint("Bravo", kMiddle.ground));
    FeatureRef c(MakePoint("Charlie", kFar.ground));
    Start({a.get(), b.get(), c.get()});
    Window* window = OpenAll();
    ASSERT_NE(window, nullptr);
    // A collection holding only Alpha's id, deleted through the view rather than through the
    // window.
    CDatabaseObjectCollection one(&CUserFeature::ClassInfo, &Document());
    one.AddId(a->GetId());
    ASSERT_TRUE(View().DeleteFeatures(&one));
    // At once, before the posted refill.
    EXPECT_EQ(Names(window), (std::vector<QString>{"Bravo", "Charlie"}));
    // Undo brings Alpha back through the posted refill. The wait polls until three rows are there,
    // then each name is checked in its row.
    View().OnUndo();
    ASSERT_TRUE(WaitUntil([&] { return Names(window).size() == 3; }));
    EXPECT_EQ(Names(window), (std::vector<QString>{"Alpha", "Bravo", "Charlie"}));
}

// Every stored row is judged by the whole choice of the list, not by its
// last step alone (which takes every feature shown): deleting HUB stores the
// route CLOVER that visits it, Undo and Redo store both again, and an Add
// more or Exclude more choice joins the first; none brings in a row that the
// choices do not take.
TEST_F(ManageWindow, AfterDeletesUndoRedoAndMoreChoicesTheListHoldsOnlyWhatItsChoicesTake)
{
    FeatureRef hub(MakePoint("HUB", kNear.ground));
    FeatureRef creek(MakePoint("Hub Creek", kMiddle.ground));
    FeatureRef tarn(MakePoint("TARN", kFar.ground));
    Start({hub.get(), creek.get(), tarn.get()});
    // A navigation route through HUB and TARN, saved through the view after Start.
    FeatureRef clover(MakeNavRoute("CLOVER", {Hold(hub->GetId()), Hold(tarn->GetId())}));
    ASSERT_TRUE(View().SaveFeature(clover.get()));
    using Names = std::vector<std::string>;
    // The name criterion "HUB" matches HUB and Hub Creek without regard to case, but not TARN or
    // CLOVER.
    Window* window = OpenAll([](CSelectUserFeaturesDialog* dialog) { dialog->NameEdit()->setText("HUB"); });
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(SortedNames(window), (Names{"HUB", "Hub Creek"}));

    Select(window, {"HUB"});
    Choose(window, Window::kDelete);
    // The record is gone from the file, not just from the list.
    EXPECT_EQ(StoredRecords(path).count(hub->GetId()), 0u);
    EXPECT_EQ(SortedNames(window), (Names{"Hub Creek"}));
    // Each undo or redo puts HUB back or takes it out. CLOVER is stored again each time, but it
    // stays out because its name fails the first choice.
    EXPECT_EQ(AfterStep(window, tarnwick::ID_EDIT_UNDO), (Names{"HUB", "Hub Creek"}));
    EXPECT_EQ(AfterStep(window, tarnwick::ID_EDIT_REDO), (Names{"Hub Creek"}));
    EXPECT_EQ(AfterStep(window, tarnwick::ID_EDIT_UNDO), (Names{"HUB", "Hub Creek"}));

    // Add more TARN; its delete stores CLOVER again.
    ChooseMore(window, Window::kAddMore, "TARN");
    EXPECT_EQ(SortedNames(window), (Names{"HUB", "Hub Creek", "TARN"}));
    Select(window, {"TARN"});
    Choose(window, Window::kDelete);
    EXPECT_EQ(SortedNames(window), (Names{"HUB", "Hub Creek"}));
    EXPECT_EQ(AfterStep(window, tarnwick::ID_EDIT_UNDO), (Names{"HUB", "Hub Creek", "TARN"}));

    // Exclude more "Creek": stored again, Hub Creek stays out; HUB still follows its choice.
    ChooseMore(window, Window::kExcludeMore, "Creek");
    EXPECT_EQ(SortedNames(window), (Names{"HUB", "TARN"}));
    // Saving Hub Creek again stores it once more, and the Exclude more choice must still keep it
    // off the list.
    FeatureRef liveCreek(Live(creek->GetId()));
    ASSERT_TRUE(View().SaveFeature(liveCreek.get()));
    // Deleting HUB must still take it out, and undoing that must bring back only HUB beside TARN.
    Select(window, {"HUB"});
    Choose(window, Window::kDelete);
    EXPECT_EQ(SortedNames(window), (Names{"TARN"}));
    EXPECT_EQ(AfterStep(window, tarnwick::ID_EDIT_UNDO), (Names{"HUB", "TARN"}));
}

// A choice within a distance holds a test the table cannot make: a HUB out
// of range stored again (here brought back by Undo of its delete) stays out
// of the list, one in range comes back; the same for "Manage nearby
// features". HUB is 5 km from the map centre, the far HUB 28 km.
TEST_F(ManageWindow, AListWithinARangeTakesBackOnlyTheFeaturesInRange)
{
    // Two points named HUB, at 5 km and 28 km from the centre; only the first lies within 10 km.
    FeatureRef near(MakePoint("HUB", kNear.ground));
    FeatureRef far(MakePoint("HUB", kFar.ground));
    Start({near.get(), far.get()});
    struct Case {
        const char* how;
        std::function<Window*()> open;
    };
    const Case cases[] = {
        {"Manage in bulk, HUB within 10 km",
         [&] {
             return OpenAll([](CSelectUserFeaturesDialog* dialog) {
                 dialog->NameEdit()->setText("HUB");
                 dialog->ProximityEdit()->setText("10");
             });
         }},
        {"Manage nearby features, 10 km",
         [&] {
             // Takes the clicked place for "Manage nearby features" to be the map centre, so both
             // cases measure from the same point.
             View().SetContextPoint(kSavedPlace);
             // Runs the command and answers the proximity dialog it opens with 10 km.
             RunCommandDialog<CProximityDialog>(View(), 32003, [](CProximityDialog* dialog) {
                 dialog->GetEdit()->setText("10");
                 ClickStandardButton(dialog, QDialogButtonBox::Ok);
             });
             return static_cast<Window*>(View().GetManageFeaturesWindow());
         }},
    };
    const std::vector<std::string> one{"HUB"};
    // The near one, by its grid easting in the "East" column.
    const QString nearEast = QString::number(kNear.ground.east);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Window* window = c.open();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(SortedNames(window), one);
        EXPECT_EQ(Cell(window, "HUB", 5), nearEast);
        // The far HUB is deleted from outside the window, then brought back by undo. It is stored
        // again but out of range, so the list still holds a single HUB.
        CDatabaseObjectCollection elsewhere(&CUserFeature::ClassInfo, &Document());
        elsewhere.AddId(far->GetId());
        ASSERT_TRUE(View().DeleteFeatures(&elsewhere));
        EXPECT_EQ(AfterStep(window, tarnwick::ID_EDIT_UNDO), one);
        // Confirms that the far one is back in the file, so its absence from the list comes from
        // the range.
        EXPECT_EQ(StoredRecords(path).count(far->GetId()), 1u);
        Select(window, {"HUB"});
        // Deleting the near one empties the list. Its undo must bring it back, and the East cell
        // must show the near place again.
        Choose(window, Window::kDelete);
        EXPECT_TRUE(SortedNames(window).empty());
        EXPECT_EQ(AfterStep(window, tarnwick::ID_EDIT_UNDO), one);
        EXPECT_EQ(Cell(window, "HUB", 5), nearEast);
        // Closed and deleted before the next case, which opens a window of its own.
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ManageWindow, DeleteAsksAndRemovesTheSelectedFeatures)
{
    FeatureRef a(MakePoint("Alpha", kNear.ground));
    FeatureRef b(MakePoint("Bravo", kMiddle.ground));
    Start({a.get(), b.get()});
    Window* window = OpenAll();
    ASSERT_NE(window, nullptr);
    Select(window, {"Alpha"});
    // With No answered, both rows stay, and the box text gives the count of selected features.
    boxes.SetAnswer(tarnwick::MessageAnswer::No);
    Choose(window, Window::kDelete);
    EXPECT_EQ(boxes.Requests().back().text, "Are you sure you want to delete 1 user features?");
    EXPECT_EQ(boxes.Requests().back().caption, "Verify");
    EXPECT_EQ(Names(window).size(), 2u);
    boxes.SetAnswer(tarnwick::MessageAnswer::Yes);
    // The selection is set again before the second delete.
    Select(window, {"Alpha"});
    Choose(window, Window::kDelete);
    EXPECT_EQ(Names(window), (std::vector<QString>{"Bravo"}));
    EXPECT_EQ(StoredRecords(path).count(a->GetId()), 0u);
}

TEST_F(ManageWindow, PhotoPathsChangeInOneStepThatOneUndoTakesBack)
{
    FeatureRef a(MakePoint("Alpha", kNear.ground));
    FeatureRef b(MakePoint("Bravo", kMiddle.ground));
    FeatureRef c(MakePoint("No photos", kFar.ground));
    // The old path typed later, "/photos/trip", differs in case from both of Alpha's paths. The
    // expected result needs both to match, so the prefix match must ignore case.
    a->SetPhotoPaths({"/Photos/Trip/a.jpg", "/PHOTOS/trip/b.jpg"});
    b->SetPhotoPaths({"/other/c.jpg"});
    Start({a.get(), b.get(), c.get()});
    // A snapshot of every stored record, which undo must restore exactly.
    const auto before = StoredRecords(path);
    Window* window = OpenAll();
    ASSERT_NE(window, nullptr);
    // The selection includes a feature with no photos, which must count for nothing.
    Select(window, {"Alpha", "Bravo", "No photos"});
    ASSERT_TRUE(Enabled(window, Window::kChangePhotoPath));
    // The view's question: the photo-paths dialog.
    WithDialog<CChangePhotoPathsDialog>([&] { Choose(window, Window::kChangePhotoPath); },
                                        [](CChangePhotoPathsDialog* dialog) {
                                            dialog->GetOldPathEdit()->setText("/photos/trip");
                                            dialog->GetNewPathEdit()->setText("/media/pics");
                                            ClickStandardButton(dialog, QDialogButtonBox::Ok);
                                        });
    // Two paths changed, both of them Alpha's, because Bravo's path does not start with the old
    // path.
    EXPECT_EQ(boxes.Requests().back().text, "2 photo path(s) changed");
    EXPECT_EQ(boxes.Requests().back().caption, "Change photo paths");
    FeatureRef liveA(Live(a->GetId()));
    EXPECT_EQ(liveA->GetPhotoPaths(), (CStringXVector{"/media/pics/a.jpg", "/media/pics/b.jpg"}));
    // The child prints one line per feature, ordered by name: the name, then each photo path after
    // a space. A feature without photos prints its name alone.
    const std::string changed = "Alpha /media/pics/a.jpg /media/pics/b.jpg\nBravo /other/c.jpg\nNo photos\n";
    EXPECT_EQ(PhotoPathsReadByAnotherProcess(path), changed);
    FeatureRef liveB(Live(b->GetId()));
    EXPECT_EQ(liveB->GetPhotoPaths(), (CStringXVector{"/other/c.jpg"}));
    ExpectCacheMatchesFile();
    // The whole change is a single undo step, so one OnUndo returns every record to the snapshot.
    ASSERT_EQ(StepNames(View().GetUndoStack()).size(), 1u);
    View().OnUndo();
    EXPECT_EQ(StoredRecords(path), before);
    EXPECT_EQ(PhotoPathsReadByAnotherProcess(path),
              "Alpha /Photos/Trip/a.jpg /PHOTOS/trip/b.jpg\nBravo /other/c.jpg\nNo photos\n");

    // An empty old path puts the new one in front of every path.
    Select(window, {"Bravo"});
    // Replaces the dialog with a chooser that fills in both paths and returns true, as OK would.
    window->SetPhotoPathChooser([](QWidget*, CStringX& oldPath, CStringX& newPath) {
        // With an empty old path, "/other/c.jpg" becomes "/mnt/other/c.jpg".
        oldPath = "";
        newPath = "/mnt";
        return true;
    });
    Choose(window, Window::kChangePhotoPath);
    FeatureRef bravo(Live(b->GetId()));
    EXPECT_EQ(bravo->GetPhotoPaths(), (CStringXVector{"/mnt/other/c.jpg"}));
}

// "Change photo path" is offered when a selected feature has photos, known
// from the table's index as features are saved: opening the menu loads none.
TEST_F(ManageWindow, PhotosAreKnownWithoutLoadingTheSelectedFeatures)
{
    FeatureRef a(MakePoint("Alpha", kNear.ground));
    FeatureRef b(MakePoint("Bravo", kMiddle.ground));
    FeatureRef c(MakePoint("Charlie", kFar.ground));
    a->SetPhotoPaths({"/Photos/a.jpg"});
    Start({a.get(), b.get(), c.get()});
    Window* window = OpenAll();
    ASSERT_NE(window, nullptr);
    // Loads the live feature, sets its photos and saves it through the view, so the table's index
    // records the change.
    auto setPhotos = [&](uint32_t id, const CStringXVector& photos) {
        FeatureRef live(Live(id));
        live->SetPhotoPaths(photos);
        ASSERT_TRUE(View().SaveFeature(live.get()));
    };
    struct Case {
        const char* state;
        std::function<void()> change;
        std::vector<QString> selected;
        bool offered;
    };
    // The cases run in order. The third and fourth cases change Bravo's photos, which the
    // following cases then see.
    const Case cases[] = {
        {"none of them with photos", [] {}, {"Bravo", "Charlie"}, false},
        {"one of them with photos", [] {}, {"Alpha", "Bravo"}, true},
        {"a photo saved on one", [&] { setPhotos(b->GetId(), {"/Photos/b.jpg"}); }, {"Bravo", "Charlie"}, true},
        {"its photo taken off again", [&] { setPhotos(b->GetId(), {}); }, {"Bravo", "Charlie"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        c.change();
        Select(window, c.selected);
        // The features the map holds (those on screen) stay cached; the others go.
        Document().PurgeCache(0);
        // Any object found is released at once, so the probe itself keeps nothing loaded; the
        // result says only whether the feature was cached.
        auto cached = [&](uint32_t id) {
            CDatabaseObject* object = Document().FindCached(id);
            if (object)
                object->Release();
            return object != nullptr;
        };
        std::vector<uint32_t> unloaded;
        for (const QString& name : c.selected) {
            // The id comes from the table row behind the model row, read by column name, without
            // loading the feature.
            const uint32_t id = static_cast<uint32_t>(
                View().GetUserFeaturesTable().GetIntByName(window->Model()->Record(RowOf(window, name)).row, "Id"));
            if (!cached(id))
                unloaded.push_back(id);
        }
        // At least one selected feature must be out of the cache, or the load check below would
        // prove nothing.
        ASSERT_FALSE(unloaded.empty());
        EXPECT_EQ(Enabled(window, Window::kChangePhotoPath), c.offered);
        // Once Enabled has run UpdateMenu, those features must still be out of the cache.
        for (uint32_t id : unloaded)
            EXPECT_FALSE(cached(id)) << "feature " << id << " was loaded to open the menu";
    }
}

// "Manage in bulk" lists the table's features: it is offered only while the
// table has rows (and no management window is open).
TEST_F(ManageWindow, ManageInBulkIsOfferedOnlyWithFeaturesInTheTable)
{
    // Starts with no stored features at all.
    Start();
    QMenu* menu = world.Frame().GetRouter()->FindMenu("&User features");
    ASSERT_NE(menu, nullptr);
    auto offered = [&] {
        bool enabled = false;
        // Opens the menu as it is shown from the bar and reads the enabled state of the Manage in
        // bulk item while the menu is shown.
        menuwalk::MenuOfBar(menu)([&](QMenu& shown) {
            for (const menuwalk::Item& item : menuwalk::CommandItems(shown))
                if (item.command == kManageInBulk)
                    enabled = item.action->isEnabled();
        });
        return enabled;
    };
    // The id of the point the second case stores, which the last case deletes.
    uint32_t stored = 0;
    struct Case {
        const char* state;
        std::function<void()> change;
        bool offered;
    };
    // The cases build on one another in order, each starting from the state the one before left.
    const Case cases[] = {
        {"no features", [] {}, false},
        {"a point stored",
         [&] {
             FeatureRef point(MakePoint("Kime Hut", kNear.ground));
             ASSERT_TRUE(View().SaveFeature(point.get()));
             stored = point->GetId();
         },
         true},
        {"the window open", [&] { ASSERT_NE(OpenAll(), nullptr); }, false},
        {"the window closed and the point deleted",
         [&] {
             View().GetManageFeaturesWindow()->close();
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
             CDatabaseObjectCollection one(&CUserFeature::ClassInfo, &Document());
             one.AddId(stored);
             ASSERT_TRUE(View().DeleteFeatures(&one));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        c.change();
        EXPECT_EQ(offered(), c.offered);
    }
}

TEST_F(ManageWindow, ARefusedPhotoPathWriteLeavesNoStepAndReportsOnlyTheFailure)
{
    // A change that rewrites paths and one that matches none (which still
    // saves the features) both meet a store that refuses every write.
    const struct {
        const char* oldPath;
    } cases[] = {{"/photos/trip"}, {"/nowhere"}};
    FeatureRef a(MakePoint("Alpha", kNear.ground));
    a->SetPhotoPaths({"/Photos/Trip/a.jpg", "/other/b.jpg"});
    Start({a.get()});
    const auto before = StoredRecords(path);
    // A step pushed and then undone leaves one item on the redo stack. That lets the test see a
    // failed change add no undo step and keep the redo step.
    View().PushUndoItem("redone", ukEdit);
    View().OnUndo();
    Sql("PRAGMA query_only = 1;");
    Window* window = OpenAll();
    ASSERT_NE(window, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.oldPath);
        // The box count before this case, so each case checks only the box it adds.
        const size_t shown = boxes.Count();
        Select(window, {"Alpha"});
        window->SetPhotoPathChooser([&c](QWidget*, CStringX& oldPath, CStringX& newPath) {
            oldPath = c.oldPath;
            newPath = "/media/pics";
            return true;
        });
        Choose(window, Window::kChangePhotoPath);
        ASSERT_EQ(boxes.Count(), shown + 1);
        EXPECT_EQ(boxes.Requests()[shown].caption, "Error");
        // rfind from position 0 checks that the text starts with the prefix.
        EXPECT_EQ(boxes.Requests()[shown].text.rfind("The change could not be saved:\n", 0), 0u)
            << boxes.Requests()[shown].text;
        // No undo step is added, the redo step survives, and neither the live feature nor the file
        // changes.
        EXPECT_EQ(View().GetUndoStack().GetCount(), 0);
        ASSERT_EQ(View().GetRedoStack().GetCount(), 1);
        EXPECT_EQ(View().GetRedoStack().GetTop()->GetDescription(), "redone");
        FeatureRef live(Live(a->GetId()));
        EXPECT_EQ(live->GetPhotoPaths(), (CStringXVector{"/Photos/Trip/a.jpg", "/other/b.jpg"}));
        EXPECT_EQ(StoredRecords(path), before);
    }
}

TEST_F(ManageWindow, LinksOpenSafelyAndOnlyForOneFeatureWithALink)
{
    FeatureRef web(MakePoint("Web", kNear.ground));
    FeatureRef file(MakePoint("File", kMiddle.ground));
    FeatureRef none(MakePoint("None", kFar.ground));
    web->SetLink("www.doc.govt.nz");
    file->SetLink("/usr/bin/xterm");
    Start({web.get(), file.get(), none.get()});
    Window* window = OpenAll();
    ASSERT_NE(window, nullptr);
    std::vector<std::string> opened;
    // Records every URL the window asks to open and reports success, so nothing outside the test
    // is opened. The previous hook is restored at the end.
    tarnwick::OpenUrlHook previous = tarnwick::SetOpenUrlHook([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    struct Case {
        std::vector<QString> selected;
        bool enabled;
        tarnwick::MessageAnswer answer;
        std::vector<std::string> opens;
    };
    const Case cases[] = {
        {{"Web"}, true, tarnwick::MessageAnswer::Yes, {"http://www.doc.govt.nz"}},
        {{"File"}, true, tarnwick::MessageAnswer::No, {}},
        {{"File"}, true, tarnwick::MessageAnswer::Yes, {"/usr/bin/xterm"}},
        {{"None"}, false, tarnwick::MessageAnswer::Yes, {}},
        {{"Web", "File"}, false, tarnwick::MessageAnswer::Yes, {}},
    };
    for (const Case& c : cases) {
        opened.clear();
        Select(window, c.selected);
        boxes.SetAnswer(c.answer);
        EXPECT_EQ(Enabled(window, Window::kUrl), c.enabled);
        if (c.enabled)
            Choose(window, Window::kUrl);
        EXPECT_EQ(opened.size(), c.opens.size());
        if (!opened.empty() && !c.opens.empty()) {
            // The opened URL need only contain the expected text.
            EXPECT_NE(opened.front().find(c.opens.front()), std::string::npos) << opened.front();
        }
    }
    tarnwick::SetOpenUrlHook(previous);
}

TEST_F(ManageWindow, WhileBusyClosingIsIgnoredAndOnlyTheSafeCommandsWork)
{
    FeatureRef a(MakeTrack("A", Line(kNear.ground, 3, 100)));
    FeatureRef b(MakeTrack("B", Line(kMiddle.ground, 3, 100)));
    Start({a.get(), b.get()});
    Window* window = OpenAll();
    ASSERT_NE(window, nullptr);
    Select(window, {"A", "B"});
    // The view's actions, which are enabled for two selected tracks until the window turns busy.
    const int viewActions[] = {Window::kExportToFile, Window::kExportToCsv, Window::kEmailFile,
                               Window::kPrintReport, Window::kTrackProfiles};
    EXPECT_TRUE(Enabled(window, Window::kJoin));
    EXPECT_TRUE(Enabled(window, Window::kProperties));
    for (int command : viewActions)
        EXPECT_TRUE(Enabled(window, command)) << command;
    // While busy, join, properties, GPS export and the view's actions are off, while delete and
    // select all stay on.
    window->SetBusy(true);
    EXPECT_FALSE(Enabled(window, Window::kJoin));
    EXPECT_FALSE(Enabled(window, Window::kProperties));
    EXPECT_FALSE(Enabled(window, Window::kExportToGps));
    EXPECT_TRUE(Enabled(window, Window::kDelete));
    EXPECT_TRUE(Enabled(window, Window::kSelectAll));
    for (int command : viewActions)
        EXPECT_FALSE(Enabled(window, command)) << command;
    // A busy window ignores close and stays visible; once busy is cleared, close hides it.
    window->close();
    EXPECT_TRUE(window->isVisible());
    window->SetBusy(false);
    window->close();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ManageWindow, JoinTakesTheSecondTracksNearerEndOfAClosedLoop)
{
    // The second track is a closed loop: its first and last points lie at the
    // same place, so it joins at its last point and is taken reversed.
    std::vector<CGroundPoint> loop = Line({5456000, 1744000}, 4, 100);
    loop.push_back(loop.front());
    // Five points 200 m apart from east 1743000, so First's fifth point lies at east 1743800, as
    // the check of grid[4] expects.
    FeatureRef first(MakeTrack("First", Line({5456000, 1743000}, 5, 200)));
    FeatureRef second(MakeTrack("Second", loop));
    Start({first.get(), second.get()});
    Window* window = OpenAll();
    ASSERT_NE(window, nullptr);
    Select(window, {"First", "Second"});
    ASSERT_TRUE(Enabled(window, Window::kJoin));
    Choose(window, Window::kJoin);
    FeatureRef joined(Live(first->GetId()));
    const std::vector<CGroundPoint> grid = GridOf(*joined.get());
    // Ten points: First's five, then the loop's five reversed, from its last point on through
    // loop[3].
    ASSERT_EQ(grid.size(), 10u);
    EXPECT_TRUE(NearGround(grid[4], {5456000, 1743800}, 1));
    EXPECT_TRUE(NearGround(grid[5], loop.back(), 1));
    EXPECT_TRUE(NearGround(grid[6], loop[3], 1));
    // Second is gone after the join, and only First stays listed.
    EXPECT_EQ(Names(window), (std::vector<QString>{"First"}));
}

TEST_F(ManageWindow, ForAnAreaListsTheShownFeaturesInRange)
{
    FeatureRef near(MakePoint("Near", kNear.ground));
    FeatureRef far(MakePoint("Far", kFar.ground));
    FeatureRef hidden(MakePoint("Hidden", kNear.ground));
    hidden->SetHideOnScreen(true);
    Start({near.get(), far.get(), hidden.get()});
    CGeoPoint centre;
    // The area's centre is built from the map centre's grid place, given east before north.
    centre.SetFromGrid(kSavedPlace.east, kSavedPlace.north, 0, 0, 2);
    // A 10 km area. Near at 5 km is in and Far at 28 km is out. Hidden, at Near's place, is left
    // out because it is hidden on screen.
    Window* window = View().OpenManageFeaturesForArea(centre, 10);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Names(window), (std::vector<QString>{"Near"}));
    // The window opened for an area holds a query that is in use.
    EXPECT_TRUE(window->GetQuery()->IsInUse());
}

TEST_F(ManageWindow, TheViewsActionsTakeOnlyTheSelectedRows)
{
    FeatureRef alpha(MakePoint("Alpha", kNear.ground));
    FeatureRef bravo(MakePoint("Bravo", kMiddle.ground));
    FeatureRef track(MakeTrack("Ridge", Line(kFar.ground, 3, 100)));
    Start({alpha.get(), bravo.get(), track.get()});
    Window* window = OpenAll();
    ASSERT_NE(window, nullptr);

    TempFolder out;
    const std::string points = (out.Path() / "points.csv").string();
    // The save-file hook answers the file chooser with a path in the temp folder, and it is set
    // back right after the export.
    tarnwick::SaveFileHook previous = tarnwick::SetSaveFileHook(
        [&](const tarnwick::SaveFileRequest&) -> std::optional<std::string> { return points; });
    Select(window, {"Bravo"});
    Choose(window, Window::kExportToCsv);
    tarnwick::SetSaveFileHook(previous);
    std::ostringstream written;
    // Reads the whole exported file into one string.
    written << std::ifstream(points).rdbuf();
    // Only the selected Bravo is written, as a quoted CSV field; Alpha is not.
    EXPECT_NE(written.str().find("\"Bravo\""), std::string::npos) << written.str();
    EXPECT_EQ(written.str().find("\"Alpha\""), std::string::npos) << written.str();

    Select(window, {"Ridge"});
    ASSERT_TRUE(Enabled(window, Window::kTrackProfiles));
    Choose(window, Window::kTrackProfiles);
    // Counts the visible profile windows: one selected track must give exactly one.
    int profileWindows = 0;
    for (QWidget* shown : QApplication::topLevelWidgets())
        if (qobject_cast<CTrackProfileDialog*>(shown) && shown->isVisible())
            ++profileWindows;
    EXPECT_EQ(profileWindows, 1);
}

TEST_F(ManageWindow, ManageNearbyFeaturesAsksTheDistanceAroundTheClickedPlace)
{
    FeatureRef near(MakePoint("Near", kNear.ground));
    FeatureRef far(MakePoint("Far", kFar.ground));
    Start({near.get(), far.get()});
    View().SetContextPoint(kSavedPlace);
    RunCommandDialog<CProximityDialog>(View(), 32003, [](CProximityDialog* dialog) {
        dialog->GetEdit()->setText("10");
        ClickStandardButton(dialog, QDialogButtonBox::Ok);
    });
    auto* window = static_cast<Window*>(View().GetManageFeaturesWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Names(window), (std::vector<QString>{"Near"}));
    Select(window, {"Near"});
    // The window opened by Manage nearby features offers the view's actions for its selected rows.
    EXPECT_TRUE(Enabled(window, Window::kExportToFile)) << "the view's actions come with the window";
}

TEST_F(ManageWindow, AClearedTableClosesTheWindow)
{
    FeatureRef a(MakePoint("Alpha", kNear.ground));
    Start({a.get()});
    // QPointer turns null when the window is deleted, so the checks can tell a deleted window from
    // a hidden one.
    QPointer<Window> window = OpenAll();
    ASSERT_NE(window, nullptr);
    View().GetUserFeaturesTable().Clear();
    ASSERT_TRUE(WaitUntil([&] { return window.isNull() || !window->isVisible(); }));
    // Delivers the pending deferred delete so that the pointer can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(View().GetManageFeaturesWindow(), nullptr);
}

// Run by the photo-path test in a process of its own: the stored features'
// names and photo paths, by name.
TEST(ManageWindowChild, PrintsThePhotoPaths)
{
    const char* path = std::getenv(kChildDatabase);
    // The variable is unset when the suite runs normally, so the child test is skipped then.
    if (!path)
        GTEST_SKIP() << "run by ManageWindow.PhotoPathsChangeInOneStepThatOneUndoTakesBack";
    // A document of its own opens the file, so it reads what was written there, not what the
    // parent process holds in memory.
    CQuillonDoc document;
    ASSERT_TRUE(document.OpenDatabase(path)) << document.GetOpenError();
    CDatabaseObjectCollection all(&CUserFeature::ClassInfo, nullptr);
    document.AttachCollection(&all);
    document.LoadCollection(&all);
    // A map keyed by name gives the lines in name order; for two features of one name, the later
    // line replaces the earlier.
    std::map<std::string, std::string> lines;
    for (int i = 0; i < all.GetCount(); ++i) {
        auto* feature = dynamic_cast<CUserFeature*>(all.GetAt(i));
        ASSERT_NE(feature, nullptr);
        std::string line = feature->GetName();
        for (const CStringX& photo : feature->GetPhotoPaths())
            line += " " + std::string(photo);
        lines[feature->GetName()] = line;
    }
    std::string text = "[photos]\n";
    for (const auto& [name, line] : lines)
        text += line + "\n";
    // The text between the markers is what PhotoPathsReadByAnotherProcess cuts out and compares.
    std::printf("%s[end]\n", text.c_str());
}

} // namespace manage_features_view_test
