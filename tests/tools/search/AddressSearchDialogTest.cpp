// The street-address dialog on the offscreen platform: typing key by key,
// its buttons, its settings, and the Search menu's command running it.
#include "app/view/SearchCommands.h"
#include "foundation/ByteStream.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/WinAppX.h"
#include "geodata/tables/MemoryTable.h"
#include "support/MessageBoxRecorder.h"
#include "support/HeadingClick.h"
#include "support/ModalDialogAnswerer.h"
#include "support/SearchFixtures.h"
#include "support/TempFolder.h"
#include "tools/search/AddressSearch.h"
#include "tools/search/AddressSearchDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>

namespace address_search_dialog_test {

using namespace searchtest;

namespace {

// Reads one cell's display text through the model attached to the dialog's result view, so rows
// come back in the order the view presents them after any heading sort.
std::string Cell(CPlaceSearchDialog& dialog, int row, int column)
{
    QAbstractItemModel* model = dialog.GetResultList()->model();
    return model->data(model->index(row, column)).toString().toStdString();
}

// Gathers one column from every row, top to bottom, so a whole listing can be compared in one
// expectation; an empty result gives an empty vector.
std::vector<std::string> Column(CPlaceSearchDialog& dialog, int column)
{
    std::vector<std::string> cells;
    for (int row = 0; row < dialog.GetResultList()->model()->rowCount(); ++row)
        cells.push_back(Cell(dialog, row, column));
    return cells;
}

// "12 Main" matches four rows here: 12, 3/12 and the 10-20 range on Main Street, and 12 on Main
// Road. The 14 and Marine Parade rows do not match, and adding ", Towns" drops Otherton's row to
// leave three.
const std::vector<Street> kStreets = {
    {"Main Street, Townsville", {{"12", -41.2865, 174.7762}, {"3/12", -41.2866, 174.7762}, {"14", -41.2867, 174.7762},
                                 {"10-20", -41.2870, 174.7762}}},
    {"Main Road, Otherton", {{"12", -41.50, 174.90}, {"5", -41.51, 174.90}}},
    {"Marine Parade, Townsville", {{"1", -41.30, 174.80}}},
};

class AddressSearchDialogTest : public ::testing::Test {
protected:
    // Each test gets its own Addresses.dat built from kStreets in a fresh folder named by
    // TARNWICK_DATA_DIR. ASSERT here stops the test before its body if the file cannot be written
    // or loaded.
    void SetUp() override
    {
        // The old value is kept so TearDown can put it back after each test.
        m_savedDataDir = qgetenv("TARNWICK_DATA_DIR");
        qputenv("TARNWICK_DATA_DIR", QByteArray::fromStdString(m_data.Path().string()));
        ASSERT_TRUE(AddressesTable(kStreets).Save(m_data.File("Addresses.dat")));
        ASSERT_TRUE(m_table.LoadFromFile(m_data.File("Addresses.dat"), "Name"));
        // Settings outlive a test's data folder: each test starts without a history.
        CWinAppX::WriteSettingsBlob("AddressSearchData", CByteStream());
    }
    void TearDown() override { qputenv("TARNWICK_DATA_DIR", m_savedDataDir); }

    // The dialog is shown and pending events are processed before it is returned, so its columns
    // and first status text are already in place when a test reads them. The table and fake map
    // are fixture members, so they outlive the returned dialog.
    std::unique_ptr<CAddressSearchDialog> Open()
    {
        auto dialog = std::make_unique<CAddressSearchDialog>();
        dialog->SetTitle("Search for street address");
        dialog->SetTable(&m_table);
        dialog->SetView(&m_map);
        dialog->show();
        QCoreApplication::processEvents();
        return dialog;
    }

    // Members are built in declaration order, so the application object exists before the folder,
    // table, map and recorder, and it is destroyed after them.
    CWinAppX m_app;
    TempFolder m_data;
    CMemoryTable m_table{"Addresses"};
    FakeSearchMap m_map;
    QByteArray m_savedDataDir;
    // Collects the message boxes raised during a test so they can be counted and read back instead
    // of being waited on.
    MessageBoxRecorder m_boxes;
};

} // namespace

// Typing must re-run the search on every key. After each key, the dialog's status and first column
// are compared with a windowless AddressSearch run on the same prefix, proximity "0" and map
// centre.
TEST_F(AddressSearchDialogTest, KeyByKeyTypingListsWhatTheSearchFinds)
{
    auto dialog = Open();
    EXPECT_EQ(dialog->windowTitle(), "Search for street address");
    QHeaderView* header = dialog->GetResultList()->header();
    ASSERT_EQ(header->count(), 4);
    EXPECT_EQ(header->sectionSize(0), 100);
    EXPECT_EQ(header->sectionSize(3), 50);
    EXPECT_EQ(dialog->GetStatusText()->text(), "More text needed");

    tarnwick::AddressSearch reference(&m_table);
    QLineEdit* edit = dialog->GetSearchCombo()->lineEdit();
    std::string typed;
    // For example, "12" and "12 M" still leave "More text needed", as the windowless tests show.
    // The listings only fill once enough street text follows the number.
    for (char key : std::string("12 Main, Towns")) {
        typed.push_back(key);
        QTest::keyClick(edit, key);
        reference.Run(typed, "0", m_map.centre);
        // ASSERT stops at the first prefix whose status differs, and the streamed text names that
        // prefix.
        ASSERT_EQ(dialog->GetStatusText()->text().toStdString(), reference.GetStatus()) << typed;
        std::vector<std::string> expected;
        for (int i = 0; i < reference.GetItemCount(); ++i)
            expected.push_back(reference.GetCellText(i, 0));
        EXPECT_EQ(Column(*dialog, 0), expected) << typed;
    }
    EXPECT_EQ(dialog->GetStatusText()->text(), "Found 3 matching addresses");
    // Main Street's rows sort by padded number: 00000010 for the 10-20 range comes before
    // 00000012, so the range leads.
    EXPECT_EQ(Cell(*dialog, 0, 0), "10-20 Main Street, Townsville");
    // The distance column (3) must carry right alignment in its alignment role.
    EXPECT_EQ(dialog->GetResultList()->model()->data(dialog->GetResultList()->model()->index(0, 3),
                                                    Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
              Qt::AlignRight);
    // The first row is chosen.
    EXPECT_EQ(dialog->GetSelectedName(), "10-20 Main Street, Townsville");
}

TEST_F(AddressSearchDialogTest, PanMapLeavesForceClearAndMeasuresAgainUnsorted)
{
    auto dialog = Open();
    QTest::keyClicks(dialog->GetSearchCombo()->lineEdit(), "12 Main");
    ASSERT_EQ(dialog->GetStatusText()->text(), "Found 4 matching addresses");
    // Sorted by distance: Townsville's three, then Otherton.
    QHeaderView* header = dialog->GetResultList()->header();
    // The click lands 10 pixels inside section 3, halfway down the header, so it hits the Dist
    // heading rather than a section edge.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(3) + 10, header->height() / 2));
    std::vector<std::string> order = Column(*dialog, 0);
    EXPECT_EQ(order.back(), "12 Main Road, Otherton");
    // Row 3 is Otherton's, 26 whole kilometres from the map's starting centre.
    EXPECT_EQ(Cell(*dialog, 3, 3), "26");

    // The first row listed (by street: Otherton's) stays chosen through the
    // sort; the map's centre moves there before the panning asks for it.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->GetSelectedName(), "12 Main Road, Otherton");
    m_map.centre = GridPoint(-41.50, 174.90);
    // Button 1079 must make exactly one goTo, without force, to the chosen address's grid
    // position.
    QTest::mouseClick(dialog->GetButton(1079), Qt::LeftButton);
    ASSERT_EQ(m_map.goTos.size(), 1u);
    EXPECT_FALSE(m_map.goTos[0].force);
    CGeoPoint chosen = GridPoint(-41.50, 174.90);
    EXPECT_EQ(m_map.goTos[0].north, chosen.north);
    EXPECT_EQ(m_map.goTos[0].east, chosen.east);
    // Distances are measured again from the new centre, but the rows keep the last sort.
    // Otherton's row stays at index 3 and now reads 0, while the first Townsville row reads 26.
    EXPECT_EQ(Column(*dialog, 0), order) << "not sorted again";
    EXPECT_EQ(Cell(*dialog, 3, 3), "0");
    EXPECT_EQ(Cell(*dialog, 0, 3), "26");
}

// Selecting row 1 and clicking button 1191 must make one new point at that address and then move
// the map to it without force.
TEST_F(AddressSearchDialogTest, NewPointFeatureNamesTheAddressAndDescribesTheLocality)
{
    auto dialog = Open();
    QTest::keyClicks(dialog->GetSearchCombo()->lineEdit(), "12 Main Street");
    ASSERT_EQ(dialog->GetStatusText()->text(), "Found 3 matching addresses");
    // The current index is set through the selection model, as a user click would, and
    // processEvents lets the dialog's selection handling run before the button is pressed.
    dialog->GetResultList()->selectionModel()->setCurrentIndex(
        dialog->GetResultList()->model()->index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCoreApplication::processEvents();
    ASSERT_EQ(Cell(*dialog, 1, 0), "12 Main Street, Townsville");
    QTest::mouseClick(dialog->GetButton(1191), Qt::LeftButton);
    ASSERT_EQ(m_map.newPoints.size(), 1u);
    EXPECT_EQ(m_map.newPoints[0].name, "12 Main Street");
    // The name keeps the number and street. The description puts the text after the comma on its
    // own line after a CRLF.
    EXPECT_EQ(m_map.newPoints[0].description, "12 Main Street\r\nTownsville");
    CGeoPoint at = GridPoint(-41.2865, 174.7762);
    EXPECT_EQ(m_map.newPoints[0].north, at.north);
    EXPECT_EQ(m_map.newPoints[0].east, at.east);
    // The recorded call order shows the point is made before the map moves.
    EXPECT_EQ(m_map.calls, (std::vector<std::string>{"new", "go"}));
    EXPECT_FALSE(m_map.goTos[0].force);
}

// With nothing found, all three buttons must raise the same error box and leave the map untouched.
// Even button 1 leaves the dialog open.
TEST_F(AddressSearchDialogTest, ButtonsWithoutAnAddressAskForOne)
{
    auto dialog = Open();
    for (int button : {1079, 1191, 1})
        QTest::mouseClick(dialog->GetButton(button), Qt::LeftButton);
    ASSERT_EQ(m_boxes.Count(), 3u);
    for (const tarnwick::MessageBoxRequest& box : m_boxes.Requests()) {
        EXPECT_EQ(box.text, "Select a place first");
        EXPECT_EQ(box.caption, "Error");
    }
    EXPECT_TRUE(m_map.calls.empty());
    EXPECT_TRUE(dialog->isVisible());
}

// Streets with macrons beside their plain letters, case ignored: the order of
// `LC_ALL=de_DE.UTF-8 sort` (glibc's table); their bytes put ē and ō after z.
TEST_F(AddressSearchDialogTest, StreetsSortWithMacronsBesideTheirPlainLettersAndAClickOnTheHeadingReverses)
{
    const std::vector<Street> streets = {
        {"Ōtaki Pā Road, Levin", {{"1", -40.62, 175.28}}}, {"Zulu Road, Levin", {{"1", -40.66, 175.25}}},
        {"enzo Road, Levin", {{"1", -40.64, 175.27}}},     {"ōtaki Road, Levin", {{"1", -40.63, 175.26}}},
        {"Echo Road, Levin", {{"1", -40.65, 175.29}}},     {"Oscar Road, Levin", {{"1", -40.61, 175.24}}},
        {"Ēketahuna Road, Levin", {{"1", -40.67, 175.23}}},
    };
    ASSERT_TRUE(AddressesTable(streets).Save(m_data.File("Addresses.dat")));
    // The SetUp rows are cleared first, so only the seven Levin streets are loaded from the
    // rewritten file.
    m_table.Clear();
    ASSERT_TRUE(m_table.LoadFromFile(m_data.File("Addresses.dat"), "Name"));
    auto dialog = Open();
    // Case is ignored, so "road" matches every "Road". Each street holds only number 1, so all
    // seven are listed.
    QTest::keyClicks(dialog->GetSearchCombo()->lineEdit(), "1 road");
    // Sorted by the Address column from the start.
    const std::vector<std::string> byStreet{"1 Echo Road, Levin",  "1 Ēketahuna Road, Levin", "1 enzo Road, Levin",
                                            "1 Oscar Road, Levin", "1 Ōtaki Pā Road, Levin",  "1 ōtaki Road, Levin",
                                            "1 Zulu Road, Levin"};
    EXPECT_EQ(Column(*dialog, 0), byStreet);
    // The first click on the already-sorted Address heading reverses the order, and a second click
    // restores it.
    ClickHeading(dialog->GetResultList()->header(), 0);
    EXPECT_EQ(Column(*dialog, 0), std::vector<std::string>(byStreet.rbegin(), byStreet.rend()));
    ClickHeading(dialog->GetResultList()->header(), 0);
    EXPECT_EQ(Column(*dialog, 0), byStreet);
}

// The first dialog lives only inside the inner block. Its settings are read back from the settings
// blob after it is destroyed, and then a second dialog must restore them.
TEST_F(AddressSearchDialogTest, SettingsRoundTripUnderAddressSearch)
{
    {
        auto dialog = Open();
        QTest::keyClicks(dialog->GetSearchCombo()->lineEdit(), "12 Main");
        QTest::keyClicks(dialog->GetProximityEdit(), "5");
        QHeaderView* header = dialog->GetResultList()->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(3) + 10, header->height() / 2));
        // Button 2 is clicked before the block ends and destroys the dialog; the blob read below
        // must then hold what was typed and chosen.
        QTest::mouseClick(dialog->GetButton(2), Qt::LeftButton);
    }
    CByteStream stream;
    CWinAppX::ReadSettingsBlob("AddressSearchData", stream);
    CParameterStreamer block(stream, CParameterStreamer::modeRead);
    // Sort types follow the windowless tests: 4 for the Dist column and negative when reversed.
    // The value is read unsigned and cast so a negative type would still compare.
    EXPECT_EQ(static_cast<int32_t>(block.GetUInt("SortType")), 4);
    EXPECT_EQ(block.GetUInt("Distance"), 5u);
    CStringXVector history;
    block.GetStringList("SearchList", history);
    // The latest search text is the first history entry.
    ASSERT_GE(history.GetCount(), 1);
    EXPECT_EQ(history[0], "12 Main");

    auto dialog = Open();
    EXPECT_EQ(dialog->GetSearchCombo()->currentText(), "12 Main");
    EXPECT_EQ(dialog->GetList().GetSortType(), 4);
    EXPECT_EQ(dialog->GetProximityEdit()->text(), "5");
    EXPECT_EQ(dialog->GetList().GetProximity(), 5u);
}

// The command is looked up by its ID and run as a modal dialog. The answerer plays the user once
// the dialog opens, and the command's result is checked after the dialog closes.
TEST_F(AddressSearchDialogTest, TheSearchCommandGoesToTheAddressWithForceSet)
{
    TempFolder program;
    CMemoryTable addresses("Addresses");
    // The command reads the table from the program folder itself.
    const tarnwick::SearchCommand* command = tarnwick::FindSearchCommand(tarnwick::ID_SEARCH_ADDRESS);
    ASSERT_NE(command, nullptr);
    std::string title;
    std::string status;
    ModalDialogAnswerer<CAddressSearchDialog> answerer([&](CAddressSearchDialog* dialog) {
        title = dialog->windowTitle().toStdString();
        // The dialog is handed the fixture's loaded table so the typed text has addresses to
        // match.
        dialog->SetTable(&m_table);
        // Over whatever the history put there.
        QLineEdit* edit = dialog->GetSearchCombo()->lineEdit();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, "3/12 Main");
        status = dialog->GetStatusText()->text().toStdString();
        // Button 1 ends the modal run with the chosen address; RunTableSearch then moves the map
        // to it with force set.
        QTest::mouseClick(dialog->GetButton(1), Qt::LeftButton);
    });
    EXPECT_TRUE(tarnwick::RunTableSearch(*command, addresses, m_map, nullptr));
    EXPECT_EQ(title, "Search for street address");
    // "3/12 Main" keeps the unit, so only Main Street's unit-3 address matches.
    EXPECT_EQ(status, "Found 1 matching addresses");
    ASSERT_EQ(m_map.goTos.size(), 1u);
    EXPECT_TRUE(m_map.goTos[0].force);
    CGeoPoint at = GridPoint(-41.2866, 174.7762);
    EXPECT_EQ(m_map.goTos[0].north, at.north);
    EXPECT_EQ(m_map.goTos[0].east, at.east);
}

} // namespace address_search_dialog_test
