// The Search menu's table searches: tables loaded on first use, the dialog's
// form and settings per command, when each is offered, and going to the place.
#include "app/view/SearchCommands.h"
#include "foundation/WinAppX.h"
#include "geodata/tables/MemoryTable.h"
#include "support/ModalDialogAnswerer.h"
#include "support/SearchFixtures.h"
#include "support/TempFolder.h"
#include "tools/search/PlaceSearchDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace search_commands_test {

using namespace searchtest;

namespace {

class SearchCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved so TearDown can restore it; pointing TARNWICK_DATA_DIR at the temporary folder
        // makes the searches load their .dat files from there.
        m_savedDataDir = qgetenv("TARNWICK_DATA_DIR");
        qputenv("TARNWICK_DATA_DIR", QByteArray::fromStdString(m_data.Path().string()));
    }
    void TearDown() override { qputenv("TARNWICK_DATA_DIR", m_savedDataDir); }

    // Runs the command's search; the dialog is answered by the given action.
    bool Run(int id, CMemoryTable& table, std::function<void(CPlaceSearchDialog*)> answer)
    {
        // The answerer takes the modal dialog when it opens, records what it shows and then runs
        // the test's answer, which closes it.
        ModalDialogAnswerer<CPlaceSearchDialog> answerer([&](CPlaceSearchDialog* dialog) {
            m_seen.title = dialog->windowTitle().toStdString();
            m_seen.status = dialog->GetStatusText()->text().toStdString();
            m_seen.section = dialog->DataRecordName();
            // newPoint records whether button 1191 is visible.
            m_seen.newPoint = dialog->GetButton(1191)->isVisible();
            answer(dialog);
        });
        // Returns RunTableSearch's result; the tests below expect true after GoThere and false
        // after Cancel.
        return tarnwick::RunTableSearch(*tarnwick::FindSearchCommand(id), table, m_map, nullptr);
    }

    struct Seen {
        std::string title;
        std::string status;
        std::string section;
        bool newPoint = false;
    } m_seen;
    CWinAppX m_app;
    TempFolder m_data;
    FakeSearchMap m_map;
    QByteArray m_savedDataDir;
};

// The tests expect a click on button 1 to go to the chosen place and add one go-to, and a click on
// button 2 in Cancel to add none.
void GoThere(CPlaceSearchDialog* dialog)
{
    QTest::mouseClick(dialog->GetButton(1), Qt::LeftButton);
}

void Cancel(CPlaceSearchDialog* dialog)
{
    QTest::mouseClick(dialog->GetButton(2), Qt::LeftButton);
}

} // namespace

TEST_F(SearchCommandsTest, APlaceChosenIsWhereTheMapGoes)
{
    ASSERT_TRUE(PlacesTable({{"City", "Wellington", kWellingtonLatitude, kWellingtonLongitude}})
                    .Save(m_data.File("Places.dat")));
    CMemoryTable places("Places");
    EXPECT_TRUE(Run(tarnwick::ID_SEARCH_PLACE, places, GoThere));
    EXPECT_EQ(m_seen.title, "Search for place");
    EXPECT_EQ(m_seen.section, "PlaceSearchData");
    EXPECT_TRUE(m_seen.newPoint);
    ASSERT_EQ(m_map.goTos.size(), 1u);
    // cs2cs EPSG:4167 EPSG:2193 <<< "-41.2865 174.7762": 5427916.479 1748735.553
    EXPECT_EQ(m_map.goTos[0].north, 5427916);
    EXPECT_EQ(m_map.goTos[0].east, 1748736);
    EXPECT_TRUE(m_map.goTos[0].force);

    // Cancel returns false and adds no go-to.
    EXPECT_FALSE(Run(tarnwick::ID_SEARCH_PLACE, places, Cancel));
    EXPECT_EQ(m_map.goTos.size(), 1u);
}

TEST_F(SearchCommandsTest, WithoutItsFileASearchRunsOnNoRowsAndTriesAgain)
{
    CMemoryTable roads("Roads");
    // Roads.dat does not exist yet, so the search opens on an empty table with no columns and
    // still completes.
    EXPECT_FALSE(Run(tarnwick::ID_SEARCH_ROAD, roads, Cancel));
    EXPECT_EQ(m_seen.title, "Search for road");
    EXPECT_EQ(m_seen.status, "Found 0 place(s)");
    EXPECT_EQ(roads.GetColumnCount(), 0);

    // The table was left empty, so the next run loads the file that is now present.
    ASSERT_TRUE(RoadsTable({{"Lambton Quay", "Willis Street", -41.284, 174.775}}).Save(m_data.File("Roads.dat")));
    EXPECT_TRUE(Run(tarnwick::ID_SEARCH_ROAD, roads, GoThere));
    EXPECT_EQ(m_seen.status, "Found 1 place(s)");
    EXPECT_EQ(m_seen.section, "RoadSearchData");
    EXPECT_EQ(roads.GetRowCount(), 1);
}

TEST_F(SearchCommandsTest, TheUserFeatureSearchUsesTheViewsTable)
{
    // A file of the table's name is never read: the view builds the table.
    TableFileWriter writer({{3, "Id"}, {1, "Type"}, {1, "Name"}, {1, "Short name"}, {1, "Group 1"}, {1, "Group 2"},
                            {3, "East"}, {3, "North"}});
    writer.Int(7).Text("Hut").Text("Kime hut").Text("Z1").Text("").Text("").Int(Units(175.2)).Int(Units(-40.8));
    // The file is written under the table's name, yet after the run below the table still has no
    // columns.
    ASSERT_TRUE(writer.Save(m_data.File("User features.dat")));
    CMemoryTable features("User features");
    const tarnwick::SearchCommand& command = *tarnwick::FindSearchCommand(tarnwick::ID_SEARCH_USER_FEATURE);
    // With no rows the user-feature search is greyed, even when the second argument is true.
    EXPECT_FALSE(tarnwick::IsSearchEnabled(command, true, features)) << "greyed without user features";
    EXPECT_FALSE(Run(tarnwick::ID_SEARCH_USER_FEATURE, features, Cancel));
    EXPECT_EQ(features.GetColumnCount(), 0);
    EXPECT_EQ(m_seen.title, "Search for user feature");
    EXPECT_EQ(m_seen.section, "FeatureSearchData");
    EXPECT_FALSE(m_seen.newPoint);

    // Once the table is filled directly, the search is enabled only while the second argument is
    // true.
    ASSERT_TRUE(features.LoadFromFile(m_data.File("User features.dat"),
                                      "Type,Name,Short name,Group 1,Group 2,East,North"));
    EXPECT_TRUE(tarnwick::IsSearchEnabled(command, true, features));
    EXPECT_FALSE(tarnwick::IsSearchEnabled(command, false, features));
    EXPECT_TRUE(Run(tarnwick::ID_SEARCH_USER_FEATURE, features, GoThere));
    EXPECT_EQ(m_seen.status, "Found 1 place(s)");
    ASSERT_EQ(m_map.goTos.size(), 1u);
    // A nonzero north shows that the feature's coordinates reached the go-to.
    EXPECT_NE(m_map.goTos[0].north, 0);
}

TEST(SearchCommands, OnlyTheTableSearchesAreHere)
{
    CMemoryTable empty("Places");
    for (int id : {tarnwick::ID_SEARCH_PLACE, tarnwick::ID_SEARCH_ROAD, tarnwick::ID_SEARCH_ADDRESS}) {
        const tarnwick::SearchCommand* command = tarnwick::FindSearchCommand(id);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->templateId, CPlaceSearchDialog::kPlaceTemplate);
        // An empty table still enables these searches while the flag is true.
        EXPECT_TRUE(tarnwick::IsSearchEnabled(*command, true, empty)) << "a gazetteer may still be unread";
        EXPECT_FALSE(tarnwick::IsSearchEnabled(*command, false, empty));
    }
    EXPECT_STREQ(tarnwick::FindSearchCommand(tarnwick::ID_SEARCH_ADDRESS)->settingsName, "AddressSearch");
    EXPECT_STREQ(tarnwick::FindSearchCommand(tarnwick::ID_SEARCH_ADDRESS)->tableName, "Addresses");
    // These ids have no entry among the table searches.
    for (int id : {31777, 31983})
        EXPECT_EQ(tarnwick::FindSearchCommand(id), nullptr);
}

} // namespace search_commands_test
