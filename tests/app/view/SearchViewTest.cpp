// The Search menu's table searches on a running program: when each is
// offered, the gazetteers read from the program folder on first use and
// emptied with the map, the chosen place as the map's new centre or refused
// with the map unmoved, a point made at a search result, and the user
// features near a place.
#include "DialogDriving.h"
#include "FeatureEditFixture.h"

#include "app/shell/QuillonDoc.h"
#include "app/view/SearchCommands.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/CommandUpdate.h"
#include "render/BaseQuillonViewPort.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDialogAnswerer.h"
#include "support/SearchFixtures.h"
#include "tools/search/AddressSearchDialog.h"
#include "tools/search/MapObjectInfoDialog.h"
#include "tools/search/PlaceSearchDialog.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <set>

namespace search_view_test {

using namespace featuretest;
using namespace searchtest;
using namespace tarnwick;

namespace {

// The list's cells of a row, as shown.
std::vector<std::string> ListRow(CPlaceSearchDialog* dialog, int row)
{
    const QAbstractItemModel* model = dialog->GetResultList()->model();
    std::vector<std::string> cells;
    for (int column = 0; column < model->columnCount(); ++column)
        cells.push_back(model->index(row, column).data().toString().toStdString());
    return cells;
}

// Clicks the button with the mouse rather than calling its slot, so its clicked signal fires as a
// user's click would; the tests pass kGoThere to take the chosen row to the map and kCancel to
// leave it where it is.
void Click(CPlaceSearchDialog* dialog, int button)
{
    QTest::mouseClick(dialog->GetButton(button), Qt::LeftButton);
}

// Button ids handed to GetButton; the plain numbers used further down are passed to the dialog and
// the view unnamed.
constexpr int kGoThere = 1;
constexpr int kCancel = 2;
constexpr int kNewPoint = 1191;

// Each test starts its own view; the fields hold what must outlive the modal dialog, so the
// assertions can run after the dialog has closed.
class SearchView : public ::testing::Test {
protected:
    // The stored features go into the database before the program starts, so the view's table
    // holds them from its first read; path is handed to the helper and read back later by
    // StoredRecords.
    void Start(const std::vector<CUserFeature*>& stored = {})
    {
        ASSERT_TRUE(StartWithStoredFeatures(world, stored, path));
    }
    CQuillonView& View() { return world.View(); }
    // Gazetteer files are saved here before Start, so the view finds them in its program folder on
    // first use.
    std::string ProgramFile(const char* name) { return world.ProgramFolder() + "/" + name; }

    // Reads the command's update state through a throwaway QAction that the CommandUpdate enables
    // or disables; if RunUpdate reports that no handler took the id, the check fails and the
    // action's own default, enabled, comes back.
    bool Enabled(int id)
    {
        QAction action;
        CommandUpdate update(&action, id);
        EXPECT_TRUE(View().RunUpdate(update));
        return action.isEnabled();
    }
    // Runs the command through the view; the answer drives the dialog once it is up.
    void Search(int id, const std::function<void(CPlaceSearchDialog*)>& answer)
    {
        // The answerer acts when a dialog of this type is shown during RunCommand; the title is
        // caught before the answer runs, so it is recorded even if an assertion inside the answer
        // returns early.
        ModalDialogAnswerer<CPlaceSearchDialog> answerer([&](CPlaceSearchDialog* dialog) {
            title = dialog->windowTitle().toStdString();
            answer(dialog);
        });
        // The answer's last click closes the dialog, which lets the command finish and the
        // answerer go out of scope.
        ASSERT_TRUE(View().RunCommand(id));
    }
    static void Type(CPlaceSearchDialog* dialog, const char* text)
    {
        // Over the text the history put there.
        QLineEdit* edit = dialog->GetSearchCombo()->lineEdit();
        // Select all, then Delete, clears what the history put in the field, so the keys typed
        // next make up the whole search text and the status read straight after reflects that
        // text.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    // The status label's text, such as "Found 1 place(s)" or "Found 1 matching addresses".
    static std::string Status(CPlaceSearchDialog* dialog) { return dialog->GetStatusText()->text().toStdString(); }
    // Chooses the command's item in the Search menu; the answer drives the
    // dialog once it is up and active.
    void SearchFromMenu(int id, const std::function<void(CPlaceSearchDialog*)>& answer)
    {
        // Goes through the frame's Search menu, where Search goes straight to RunCommand, so the
        // item must be reachable there; the tests that type into QApplication::focusWidget rely on
        // the active dialog holding the focus.
        WithDialog<CPlaceSearchDialog>([&] { TriggerMenuCommand(world.Frame(), id); }, answer);
    }

    // The running application, with its frame, view, document and program folder.
    ViewWorld world;
    std::string path;
    // Overwritten by each Search, so it holds the title of the last dialog opened.
    std::string title;
    // Counts the message boxes raised during the test; the tests compare the count before and
    // after a search.
    MessageBoxRecorder boxes;
};

} // namespace

TEST_F(SearchView, TheSearchesAreOfferedWhileTheViewIsFreeAndTheFeatureSearchWithFeatures)
{
    Start();
    EXPECT_TRUE(Enabled(ID_SEARCH_PLACE));
    EXPECT_TRUE(Enabled(ID_SEARCH_ROAD));
    EXPECT_TRUE(Enabled(ID_SEARCH_ADDRESS));
    // The user-feature search needs at least one stored feature; the other three need only a
    // loaded map.
    EXPECT_FALSE(Enabled(ID_SEARCH_USER_FEATURE)) << "greyed without user features";

    FeatureRef hut(MakePoint("Kime hut", kSavedPlace, uftHut));
    ASSERT_TRUE(View().SaveFeature(hut.get()));
    // Saving one feature turns it on without a restart.
    EXPECT_TRUE(Enabled(ID_SEARCH_USER_FEATURE));

    // Once the map is unloaded, all four are greyed, the user-feature search included, though the
    // hut is still stored.
    View().UnloadMap();
    for (int id : {ID_SEARCH_PLACE, ID_SEARCH_ROAD, ID_SEARCH_ADDRESS, ID_SEARCH_USER_FEATURE})
        EXPECT_FALSE(Enabled(id)) << "no map: " << id;
}

TEST_F(SearchView, APlaceChosenIsWhereTheMapGoesWithThePositionCircle)
{
    // Only the first row matches "sav", so the list narrows to exactly one place.
    ASSERT_TRUE(PlacesTable({{"Locality", "Saved place", kSavedLatitude, kSavedLongitude},
                             {"City", "Wellington", kWellingtonLatitude, kWellingtonLongitude},
                             {"Town", "Avarua", -21.2075, -159.7750}})
                    .Save(ProgramFile("Places.dat")));
    Start();
    // Moves 3 km south and 5 km east first, so that reaching kSavedPlace is a real move, which the
    // changed east coordinate confirms.
    View().GoToPosition(kSavedPlace.north - 3000, kSavedPlace.east + 5000, true);
    const CGroundPoint start = View().GetCentre();

    std::string status;
    Search(ID_SEARCH_PLACE, [&](CPlaceSearchDialog* dialog) {
        Type(dialog, "sav");
        status = Status(dialog);
        Click(dialog, kGoThere);
    });
    EXPECT_EQ(title, "Search for place");
    EXPECT_EQ(status, "Found 1 place(s)");
    EXPECT_TRUE(NearGround(View().GetCentre(), kSavedPlace, 1)) << DescribeGround(View().GetCentre());
    // The position circle is drawn at the place as well as the centre moving there.
    EXPECT_TRUE(NearGround(View().GetMarker(), kSavedPlace, 1)) << DescribeGround(View().GetMarker());
    EXPECT_NE(View().GetCentre().east, start.east);
    EXPECT_EQ(boxes.Count(), 0u);
    // The table keeps all three rows: the search filters the list shown, not the table.
    EXPECT_EQ(View().GetPlacesTable().GetRowCount(), 3);
}

TEST_F(SearchView, APlaceOffTheSeriesIsRefusedWithTheMapUnmoved)
{
    ASSERT_TRUE(PlacesTable({{"City", "Wellington", kWellingtonLatitude, kWellingtonLongitude},
                             {"Town", "Avarua", -21.2075, -159.7750}})
                    .Save(ProgramFile("Places.dat")));
    Start();
    struct Case {
        const char* typed;
        bool gridCells; // the row shows grid coordinates
    };
    // Wellington lies in the grid but south of the fixture's series; Avarua
    // (Cook Islands) lies outside the grid.
    for (const Case& c : {Case{"wel", true}, Case{"ava", false}}) {
        SCOPED_TRACE(c.typed);
        const CGroundPoint before = View().GetCentre();
        const size_t boxesBefore = boxes.Count();
        std::vector<std::string> cells;
        Search(ID_SEARCH_PLACE, [&](CPlaceSearchDialog* dialog) {
            Type(dialog, c.typed);
            cells = ListRow(dialog, 0);
            Click(dialog, kGoThere);
        });
        ASSERT_GE(cells.size(), 4u);
        EXPECT_EQ(!cells[2].empty(), c.gridCells) << cells[2];
        EXPECT_EQ(!cells[3].empty(), c.gridCells) << cells[3];
        // Exactly one new box for each try, not one box left over from the earlier case.
        ASSERT_EQ(boxes.Count(), boxesBefore + 1);
        EXPECT_EQ(boxes.Requests().back().text, "Coordinates not in currently selected map");
        // Compared exactly, not within a tolerance: a refused place must leave the centre
        // untouched.
        EXPECT_EQ(View().GetCentre().north, before.north);
        EXPECT_EQ(View().GetCentre().east, before.east);
    }
}

TEST_F(SearchView, GazetteersAreReadOnFirstUseTriedAgainAndEmptiedWithTheMap)
{
    Start();
    std::string status;
    // With no Roads.dat yet, the road search runs over a table with no columns rather than
    // failing.
    Search(ID_SEARCH_ROAD, [&](CPlaceSearchDialog* dialog) {
        Type(dialog, "lam");
        status = Status(dialog);
        Click(dialog, kCancel);
    });
    EXPECT_EQ(title, "Search for road");
    EXPECT_EQ(status, "Found 0 place(s)") << "no Roads.dat: an empty table";
    EXPECT_EQ(View().GetRoadsTable().GetColumnCount(), 0);

    // Written only after the first search: the failed read is not remembered, so the next search
    // reads the file.
    ASSERT_TRUE(RoadsTable({{"Lambton Quay", "Willis Street", kSavedLatitude, kSavedLongitude}})
                    .Save(ProgramFile("Roads.dat")));
    Search(ID_SEARCH_ROAD, [&](CPlaceSearchDialog* dialog) {
        Type(dialog, "lam");
        status = Status(dialog);
        Click(dialog, kGoThere);
    });
    EXPECT_EQ(status, "Found 1 place(s)") << "the file is tried again";
    EXPECT_TRUE(NearGround(View().GetCentre(), kSavedPlace, 1));

    // A reload unloads the map and its gazetteers; the next search reads the file again.
    View().ReloadMaps();
    // The table is emptied as soon as ReloadMaps returns, before the map is back.
    EXPECT_EQ(View().GetRoadsTable().GetColumnCount(), 0);
    // Waits for the reload to finish, then writes a second matching road, so a count of 2 shows
    // that the new file was read rather than the earlier one kept.
    ASSERT_TRUE(WaitUntil([&] { return View().IsMapLoaded(); }));
    ASSERT_TRUE(RoadsTable({{"Lambton Quay", "Willis Street", kSavedLatitude, kSavedLongitude},
                            {"Lambton Road", "", kSavedLatitude, kSavedLongitude}})
                    .Save(ProgramFile("Roads.dat")));
    Search(ID_SEARCH_ROAD, [&](CPlaceSearchDialog* dialog) {
        Type(dialog, "lam");
        status = Status(dialog);
        Click(dialog, kCancel);
    });
    EXPECT_EQ(status, "Found 2 place(s)");
}

TEST_F(SearchView, TheUserFeatureSearchListsTheViewsFeaturesAndGoesThere)
{
    // The hut lies 2 km north and 3 km east of the other hut; only "kim" matches it, so arriving
    // at hutPlace shows that the right row was taken.
    const CGroundPoint hutPlace{kSavedPlace.north + 2000, kSavedPlace.east + 3000};
    FeatureRef hut(MakePoint("Kime hut", hutPlace, uftHut));
    FeatureRef other(MakePoint("Field hut", kSavedPlace, uftHut));
    Start({hut.get(), other.get()});
    EXPECT_TRUE(Enabled(ID_SEARCH_USER_FEATURE));
    bool newPointShown = true;
    std::string status;
    Search(ID_SEARCH_USER_FEATURE, [&](CPlaceSearchDialog* dialog) {
        // Read while the dialog is up; the user-feature search leaves the New point button hidden,
        // while the place search uses it (see the New point test).
        newPointShown = dialog->GetButton(kNewPoint)->isVisible();
        Type(dialog, "kim");
        status = Status(dialog);
        Click(dialog, kGoThere);
    });
    EXPECT_EQ(title, "Search for user feature");
    EXPECT_FALSE(newPointShown);
    EXPECT_EQ(status, "Found 1 place(s)");
    EXPECT_TRUE(NearGround(View().GetCentre(), hutPlace, 1)) << DescribeGround(View().GetCentre());
    EXPECT_EQ(boxes.Count(), 0u);
}

// The Dist column measures a point from its position and a track or route
// from the nearest point of its path, in whole kilometres, rounded half up;
// the name labels that widen the features' extents on the map count for nothing.
TEST_F(SearchView, TheUserFeatureDistanceIsToThePointOrTheNearestPointOfThePath)
{
    const CGroundPoint c = kSavedPlace;
    // Each figure worked by hand on the NZTM grid from the map's centre c:
    // 30 km north and 40 km east is 50 km; the bend's first leg runs east 10 km
    // north of c (its extent's middle lies 49 km away); the route's only leg
    // runs 25 km south of c; the short track passes 1.5 km north of c.
    struct Case {
        const char* name;
        const char* dist;
    };
    // All the names start with "Tar", so one search lists all five; the name keys the shown map,
    // so row order does not matter.
    const Case cases[] = {{"Tar centre", "0"}, {"Tar away", "50"}, {"Tar bend", "10"}, {"Tar route", "25"},
                          {"Tar near", "2"}};
    FeatureRef centre(MakePoint(cases[0].name, c, uftHut));
    FeatureRef away(MakePoint(cases[1].name, {c.north + 30000, c.east + 40000}, uftHut));
    // The bend's first leg runs from 3 km west to 60 km east of c, so the foot of the
    // perpendicular from c lies on it: 10 km.
    FeatureRef bend(MakeTrack(cases[2].name, {{c.north + 10000, c.east - 3000},
                                              {c.north + 10000, c.east + 60000},
                                              {c.north + 70000, c.east + 60000}}));
    FeatureRef route(MakeTrack(cases[3].name, {{c.north - 25000, c.east - 20000}, {c.north - 25000, c.east + 5000}},
                               uftRoute));
    // 1.5 km north of c, which rounds half up to 2.
    FeatureRef near(MakeTrack(cases[4].name, {{c.north + 1500, c.east - 2000}, {c.north + 1500, c.east + 2000}}));
    Start({centre.get(), away.get(), bend.get(), route.get(), near.get()});
    // Distances are measured from the map's centre, so the map is moved to c and then checked to
    // be there.
    View().GoToPosition(c.north, c.east, true);
    ASSERT_TRUE(NearGround(View().GetCentre(), c, 1)) << DescribeGround(View().GetCentre());

    std::map<std::string, std::string> shown;
    Search(ID_SEARCH_USER_FEATURE, [&](CPlaceSearchDialog* dialog) {
        Type(dialog, "tar");
        for (int row = 0; row < dialog->GetResultList()->model()->rowCount(); ++row) {
            const std::vector<std::string> cells = ListRow(dialog, row);
            // The second cell holds the name and the last cell the distance.
            shown[cells[1]] = cells.back();
        }
        Click(dialog, kCancel);
    });
    // Exactly five rows: no other stored feature matches "tar".
    ASSERT_EQ(shown.size(), std::size(cases));
    for (const Case& expected : cases)
        EXPECT_EQ(shown[expected.name], expected.dist) << expected.name;
}

TEST_F(SearchView, NewPointFeatureStoresAPointAtTheResultWithoutAStep)
{
    ASSERT_TRUE(PlacesTable({{"Locality", "Saved place", kSavedLatitude, kSavedLongitude}})
                    .Save(ProgramFile("Places.dat")));
    Start();
    // Limits the short name made for the new point; the expected value is worked out by
    // MakeGpsName with the same 6 rather than written out.
    View().GetOptions().MaxPointName = 6;
    Search(ID_SEARCH_PLACE, [&](CPlaceSearchDialog* dialog) {
        Type(dialog, "sav");
        // New point, then Cancel: the stored point stays although the dialog is cancelled.
        Click(dialog, kNewPoint);
        Click(dialog, kCancel);
    });
    // Read from the database file itself, so the point is shown to be written, not only added to
    // the view's table.
    const auto stored = StoredRecords(path);
    ASSERT_EQ(stored.size(), 1u);
    const uint32_t id = stored.begin()->first;
    const std::vector<std::string> row = RowTexts(View().GetUserFeaturesTable(), id);
    ASSERT_FALSE(row.empty());
    const CMemoryTable& table = View().GetUserFeaturesTable();
    // The row index is looked up by id, so cells can be read by column name whatever the table's
    // order.
    const int index = View().FindFeatureRow(id);
    EXPECT_EQ(table.FormatCell(index, table.GetColumnIndex("Name")), "Saved place");
    EXPECT_EQ(table.FormatCell(index, table.GetColumnIndex("Type")), "Place");
    EXPECT_EQ(table.FormatCell(index, table.GetColumnIndex("Short name")),
              CUserFeature::MakeGpsName("Saved place", 6, false));
    EXPECT_EQ(View().GetUndoStack().GetCount(), 0) << "a search result records no step";
    EXPECT_TRUE(NearGround(View().GetCentre(), kSavedPlace, 1)) << "the map went there too";
    // With a user feature now stored, the feature search is offered.
    EXPECT_TRUE(Enabled(ID_SEARCH_USER_FEATURE));
}

// On the sample data the build made (CTest's view_sample_search names it).
TEST(SampleDataSearchView, WelGoesToWellingtonWithThePositionCircleAndPanMapKeepsTheDialog)
{
    // The variable names the sample-data folder; when it is unset, the test is skipped rather than
    // failed.
    const QByteArray folder = qgetenv("TARNWICK_SAMPLE_DATA_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs on the sample data (CTest's view_sample_search)";
    MessageBoxRecorder boxes;
    // The world is built over that folder, with the table options writeSeries and writeSheets both
    // off.
    ViewWorld world(ChangedTables([](auto& t) { t.writeSeries = t.writeSheets = false; }), folder.toStdString());
    world.Start();
    CQuillonView& view = world.View();
    ASSERT_TRUE(view.IsMapLoaded());
    // The town's GeoNames position: cs2cs EPSG:4167 EPSG:2193 <<< "-41.28664 174.77557" gives
    // 5427902 1748682 (north, east).
    const CGroundPoint wellington{5427902, 1748682};
    bool openAfterPan = false;
    CGroundPoint afterPan;
    {
        ModalDialogAnswerer<CPlaceSearchDialog> answerer([&](CPlaceSearchDialog* dialog) {
            QLineEdit* edit = dialog->GetSearchCombo()->lineEdit();
            edit->setFocus();
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, "wel");
            QAbstractItemModel* model = dialog->GetResultList()->model();
            // "wel" may list several places; the Wellington row is made current with
            // ClearAndSelect and Rows, so exactly one whole row is chosen.
            for (int row = 0; row < model->rowCount(); ++row) {
                if (model->index(row, 1).data().toString() == "Wellington")
                    dialog->GetResultList()->selectionModel()->setCurrentIndex(
                        model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            }
            // This button is clicked before Go there; the dialog must still be visible afterwards
            // and the centre already at Wellington.
            Click(dialog, 1079);
            openAfterPan = dialog->isVisible();
            afterPan = view.GetCentre();
            Click(dialog, kGoThere);
        });
        ASSERT_TRUE(view.RunCommand(ID_SEARCH_PLACE));
    }
    EXPECT_TRUE(openAfterPan);
    EXPECT_TRUE(NearGround(afterPan, wellington, 2)) << DescribeGround(afterPan);
    EXPECT_TRUE(NearGround(view.GetCentre(), wellington, 2)) << DescribeGround(view.GetCentre());
    EXPECT_TRUE(NearGround(view.GetMarker(), wellington, 2)) << DescribeGround(view.GetMarker());
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(SearchView, NearbyFeaturesArePointsByChordAndPathsBySegmentNotHidden)
{
    const CGroundPoint c = kSavedPlace;
    // Near lies 2 km north, Farther 6 km east, Hidden 1 km south but flagged hidden, and Away's
    // path 8 km south.
    FeatureRef near(MakePoint("Near", {c.north + 2000, c.east}));
    FeatureRef farther(MakePoint("Farther", {c.north, c.east + 6000}));
    FeatureRef hidden(MakePoint("Hidden", {c.north - 1000, c.east}));
    hidden->SetHideOnScreen(true);
    // Its ends lie 8.5 km away, its middle 3 km north of the centre.
    FeatureRef passing(MakeTrack("Passing", {{c.north + 3000, c.east - 8000}, {c.north + 3000, c.east + 8000}}));
    FeatureRef away(MakeTrack("Away", {{c.north - 8000, c.east - 8000}, {c.north - 8000, c.east + 8000}}));
    Start({near.get(), farther.get(), hidden.get(), passing.get(), away.get()});

    const auto ids = [&](int range) {
        std::unique_ptr<CDatabaseObjectCollection> nearby = View().GetNearbyFeatures(c.north, c.east, range);
        // The collection is tied to the document as its object manager.
        EXPECT_EQ(nearby->GetManager(), static_cast<CObjectManager*>(world.App().GetDocument()));
        std::set<uint32_t> found;
        for (int i = 0; i < nearby->GetCount(); ++i)
            found.insert(nearby->GetIdAt(i));
        return found;
    };
    // Range 5 takes Near at 2 km and Passing at 3 km by its segment, though its ends lie 8.5 km
    // away; it leaves Farther at 6 km out, and Hidden at 1 km out by its flag.
    EXPECT_EQ(ids(5), (std::set<uint32_t>{near->GetId(), passing->GetId()}));
    // Range 7 adds Farther at 6 km; Away stays out at 8 km by its segment.
    EXPECT_EQ(ids(7), (std::set<uint32_t>{near->GetId(), farther->GetId(), passing->GetId()}));
    // Range 1 takes nothing: Near is 2 km away, and Hidden, at 1 km, is out by its flag.
    EXPECT_EQ(ids(1), (std::set<uint32_t>{}));
    EXPECT_EQ(ids(0), (std::set<uint32_t>{near->GetId(), farther->GetId(), passing->GetId(), away->GetId()}))
        << "range 0 selects by nothing but the hidden flag";
    // Selection leaves the table whole; nearby features come back in a separate collection.
    EXPECT_EQ(View().GetUserFeaturesTable().GetRowCount(), 5) << "the table keeps its rows";
}

TEST_F(SearchView, TheStreetAddressSearchReadsAddressesAndGoesToTheDoor)
{
    // Numbers 12 and 14 on one street, 14 lying 0.01 degree further north, so typing "12" picks
    // one door.
    ASSERT_TRUE(AddressesTable({{"Main Street, Townsville",
                                 {{"12", kSavedLatitude, kSavedLongitude}, {"14", kSavedLatitude + 0.01, kSavedLongitude}}}})
                    .Save(ProgramFile("Addresses.dat")));
    Start();
    View().GoToPosition(kSavedPlace.north - 3000, kSavedPlace.east + 5000, true);
    ASSERT_TRUE(Enabled(ID_SEARCH_ADDRESS));

    std::string status;
    bool addressDialog = false;
    Search(ID_SEARCH_ADDRESS, [&](CPlaceSearchDialog* dialog) {
        // qobject_cast checks the dialog's actual class, so the address command is shown to open
        // the address dialog even though the same helper drives it.
        addressDialog = qobject_cast<CAddressSearchDialog*>(dialog) != nullptr;
        // Abbreviated: "st" still matches Street and "towns" matches Townsville.
        Type(dialog, "12 main st, towns");
        status = Status(dialog);
        Click(dialog, kGoThere);
    });
    EXPECT_TRUE(addressDialog);
    EXPECT_EQ(title, "Search for street address");
    EXPECT_EQ(status, "Found 1 matching addresses");
    // One row: the street with its numbers, not one row for each number.
    EXPECT_EQ(View().GetAddressesTable().GetRowCount(), 1);
    EXPECT_TRUE(NearGround(View().GetCentre(), kSavedPlace, 1)) << DescribeGround(View().GetCentre());
    EXPECT_EQ(boxes.Count(), 0u);
}

// Every search folds the case of every letter, macrons and other accents
// included, as it folds A to Z: a name is found typed in either case.
TEST_F(SearchView, EverySearchFindsANameTypedInEitherCaseMacronsIncluded)
{
    ASSERT_TRUE(PlacesTable({{"Town", "Ōtaki", kSavedLatitude, kSavedLongitude},
                             {"City", "Wellington", kSavedLatitude, kSavedLongitude}})
                    .Save(ProgramFile("Places.dat")));
    ASSERT_TRUE(RoadsTable({{"Māori Road", "Ōtaki Gorge Road", kSavedLatitude, kSavedLongitude},
                            {"Rue Élysée", "", kSavedLatitude, kSavedLongitude}})
                    .Save(ProgramFile("Roads.dat")));
    ASSERT_TRUE(AddressesTable({{"Pūtiki Street, Ōtaki", {{"12", kSavedLatitude, kSavedLongitude}}}})
                    .Save(ProgramFile("Addresses.dat")));
    FeatureRef pa(MakePoint("Pā site", kSavedPlace, uftHut));
    // Every user-feature case below matches only words of this short name, none of the name "Pā
    // site".
    pa->SetShortName("Ōtaki Māori Pā");
    Start({pa.get()});

    struct Case {
        int search;
        const char* typed;
        const char* status;
        const char* name; // shown in the first listed row, as stored
    };
    const Case cases[] = {
        {ID_SEARCH_PLACE, "ōtaki", "Found 1 place(s)", "Ōtaki"},
        {ID_SEARCH_PLACE, "ŌTAKI", "Found 1 place(s)", "Ōtaki"},
        {ID_SEARCH_PLACE, "WEL", "Found 1 place(s)", "Wellington"},
        {ID_SEARCH_ROAD, "MĀORI RO", "Found 1 place(s)", "Māori Road"},
        {ID_SEARCH_ROAD, "māori ōTAKI", "Found 1 place(s)", "Māori Road"},
        {ID_SEARCH_ROAD, "rue élysée", "Found 1 place(s)", "Rue Élysée"},
        {ID_SEARCH_ADDRESS, "12 PŪTIKI ST, ōtaki", "Found 1 matching addresses", "12 Pūtiki Street, Ōtaki"},
        {ID_SEARCH_USER_FEATURE, "Ōtaki", "Found 1 place(s)", "Ōtaki Māori Pā"},
        {ID_SEARCH_USER_FEATURE, "ōtaki", "Found 1 place(s)", "Ōtaki Māori Pā"},
        {ID_SEARCH_USER_FEATURE, "MĀORI", "Found 1 place(s)", "Ōtaki Māori Pā"},
        {ID_SEARCH_USER_FEATURE, "otaki", "Found 0 place(s)", nullptr},
    };
    // Each search opened once, its texts typed one after another.
    for (int search : {ID_SEARCH_PLACE, ID_SEARCH_ROAD, ID_SEARCH_ADDRESS, ID_SEARCH_USER_FEATURE}) {
        // One dialog serves all of a search's cases, so each text replaces the last within the
        // same field.
        SearchFromMenu(search, [&](CPlaceSearchDialog* dialog) {
            for (const Case& c : cases) {
                if (c.search != search)
                    continue;
                SCOPED_TRACE(c.typed);
                // The text is decoded as UTF-8, so each macron reaches the field as one character.
                Retype(dialog->GetSearchCombo()->lineEdit(), QString::fromUtf8(c.typed));
                EXPECT_EQ(Status(dialog), c.status);
                // The count is already checked by the status; the row is looked at only when there
                // is one.
                if (c.name != nullptr && dialog->GetResultList()->model()->rowCount() > 0) {
                    const std::vector<std::string> cells = ListRow(dialog, 0);
                    // Searched across all the cells, since the name sits in a different column in
                    // each search and an address shows number and street in one cell.
                    EXPECT_NE(std::find(cells.begin(), cells.end(), c.name), cells.end());
                }
            }
            Click(dialog, kCancel);
        });
    }
}

// A search opens with its last text selected in its first field: what the
// user types replaces it, and the history keeps it.
TEST_F(SearchView, AReopenedSearchTakesWhatIsTypedInPlaceOfItsLastText)
{
    // Each gazetteer and the features hold one "Lake" and one "Nelson" entry, so the first and
    // second texts list different rows.
    ASSERT_TRUE(PlacesTable({{"Lake", "Lake Rotoiti", kSavedLatitude, kSavedLongitude},
                             {"City", "Nelson", kSavedLatitude, kSavedLongitude}})
                    .Save(ProgramFile("Places.dat")));
    ASSERT_TRUE(RoadsTable({{"Lake Road", "", kSavedLatitude, kSavedLongitude},
                            {"Nelson Street", "", kSavedLatitude, kSavedLongitude}})
                    .Save(ProgramFile("Roads.dat")));
    ASSERT_TRUE(AddressesTable({{"Lake Road, Picton", {{"12", kSavedLatitude, kSavedLongitude}}},
                                {"Nelson Street, Picton", {{"12", kSavedLatitude, kSavedLongitude}}}})
                    .Save(ProgramFile("Addresses.dat")));
    FeatureRef lake(MakePoint("Lake hut", kSavedPlace, uftHut));
    FeatureRef nelson(MakePoint("Nelson hut", kSavedPlace, uftHut));
    Start({lake.get(), nelson.get()});

    struct Case {
        int search;
        const char* first;  // typed into the dialog opened first
        const char* second; // typed into it reopened
        const char* found;  // the one row the second text lists, its first text
    };
    const Case cases[] = {
        {ID_SEARCH_PLACE, "lake", "nelson", "City"},
        {ID_SEARCH_ROAD, "lake", "nelson", "Nelson Street"},
        {ID_SEARCH_ADDRESS, "12 lake", "12 nelson", "12 Nelson Street, Picton"},
        {ID_SEARCH_USER_FEATURE, "lake", "nelson", "Hut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        // Typed where the focus is, as a person types.
        SearchFromMenu(c.search, [&](CPlaceSearchDialog* dialog) {
            // Typed without clearing; on the first opening the field takes the text as it stands.
            QTest::keyClicks(QApplication::focusWidget(), c.first);
            Click(dialog, kCancel);
        });
        std::string shown;
        std::string status;
        std::string found;
        QStringList history;
        SearchFromMenu(c.search, [&](CPlaceSearchDialog* dialog) {
            shown = dialog->GetSearchCombo()->currentText().toStdString();
            // Had the last text not been selected, these keys would be appended and "lakenelson"
            // would find nothing.
            QTest::keyClicks(QApplication::focusWidget(), c.second);
            status = Status(dialog);
            if (dialog->GetResultList()->model()->rowCount() > 0)
                found = ListRow(dialog, 0).front();
            for (int i = 0; i < dialog->GetSearchCombo()->count(); ++i)
                history << dialog->GetSearchCombo()->itemText(i);
            Click(dialog, kCancel);
        });
        EXPECT_EQ(shown, c.first) << "the last text shows";
        EXPECT_EQ(status, c.search == ID_SEARCH_ADDRESS ? "Found 1 matching addresses" : "Found 1 place(s)");
        EXPECT_EQ(found, c.found);
        EXPECT_TRUE(history.contains(QString::fromUtf8(c.first))) << history.join(", ").toStdString();
    }
}

TEST_F(SearchView, MapObjectInfoAddsTheSegmentKeyAndFileAsTwoLines)
{
    Start();
    ASSERT_TRUE(Enabled(31983));
    const CGroundPoint at = View().GetCentre();
    // The context point and the segment lookup use the same point, so the expected text comes from
    // the same segment file.
    View().SetContextPoint(at);
    CSegmentFile segment = View().GetViewPort()->GetSegmentFile(at.north, at.east);
    ASSERT_FALSE(segment.GetPath().IsEmpty());

    ASSERT_TRUE(View().RunCommand(31983));
    QPointer<CMapObjectInfoDialog> window = View().GetMapObjectInfoWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    // The segment's name, then its path, on two lines.
    EXPECT_EQ(window->GetTextBox()->toPlainText().toStdString(), segment.GetName() + "\n" + segment.GetPath());

    // The same window takes the next entry after an empty line.
    ASSERT_TRUE(View().RunCommand(31983));
    EXPECT_EQ(View().GetMapObjectInfoWindow(), window.data());
    // Five blocks: the first two lines, the empty line, then the second two.
    EXPECT_EQ(window->GetTextBox()->document()->blockCount(), 5);

    // Closed, it goes; the next Info makes a new one.
    window->close();
    // Delivers the pending deferred deletions, so the closed window is destroyed now and the
    // QPointer clears.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    ASSERT_TRUE(View().RunCommand(31983));
    EXPECT_NE(View().GetMapObjectInfoWindow(), nullptr);

    View().UnloadMap();
    // With no map loaded, the command is greyed.
    EXPECT_FALSE(Enabled(31983));
}

} // namespace search_view_test
