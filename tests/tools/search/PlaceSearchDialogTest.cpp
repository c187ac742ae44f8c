// The search dialog on the offscreen platform: typing, the list, the locator,
// the buttons and the settings kept between runs.
#include "foundation/ParameterStreamer.h"
#include "foundation/WinAppX.h"
#include "geodata/tables/MemoryTable.h"
#include "support/HeadingClick.h"
#include "support/SearchFixtures.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"
#include "tools/search/AddressSearchDialog.h"
#include "tools/search/PlaceSearchDialog.h"
#include "tools/search/SearchList.h"
#include "tools/search/SearchLocator.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace place_search_dialog_test {

using namespace searchtest;

namespace {

// Types text into a widget as a person does, one key at a time, macrons too
// (QTest::keyClicks would turn them into nothing through Latin-1).
void Type(QWidget* widget, const QString& text)
{
    // Each character goes as its own key event that carries that text and no key code, so a
    // combining mark reaches the edit as a separate event after its base letter.
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Presses Backspace the given number of times, removing that many characters before the cursor; a
// count of zero or less presses nothing.
void Erase(QWidget* widget, int keys)
{
    for (int i = 0; i < keys; ++i)
        QTest::keyClick(widget, Qt::Key_Backspace);
}

// Reads the display text of one result-list cell through the view's model, so it sees what the
// list shows rather than the search's own items.
std::string Cell(CPlaceSearchDialog& dialog, int row, int column)
{
    QAbstractItemModel* model = dialog.GetResultList()->model();
    return model->data(model->index(row, column)).toString().toStdString();
}

// Loads the settings record of that name into the caller's stream and returns a reader on it. The
// caller owns the reader and must keep the stream alive while using it, which is why the tests
// declare the stream first and hold the reader in a unique_ptr.
CParameterStreamer* ReadRecord(const CStringX& name, CByteStream& stream)
{
    CWinAppX::ReadSettingsBlob(name, stream);
    return new CParameterStreamer(stream, CParameterStreamer::modeRead);
}

// Each test gets a fresh application object, a temporary data folder the dialog reads its files
// from, an in-memory places table and a fake map that records what the dialog asks of it.
class PlaceSearchDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The data-folder variable is saved here and restored in TearDown, so later tests in the
        // process see the value they started with.
        m_savedDataDir = qgetenv("TARNWICK_DATA_DIR");
        qputenv("TARNWICK_DATA_DIR", QByteArray::fromStdString(m_data.Path().string()));
        // The counter lasts for the whole process, so each test gets its own settings section,
        // e.g. PlaceSearchTest1 and then PlaceSearchTest2. History or columns saved by one test
        // therefore never reach another.
        static int section = 0;
        m_section = "PlaceSearchTest" + std::to_string(++section);
    }
    void TearDown() override { qputenv("TARNWICK_DATA_DIR", m_savedDataDir); }

    // Writes the places to Places.dat in the temporary folder and loads them with the four columns
    // the place form uses; a failed save or load stops the test.
    void LoadPlaces(const std::vector<Place>& places)
    {
        ASSERT_TRUE(PlacesTable(places).Save(m_data.File("Places.dat")));
        // Clearing first makes a second call replace the rows rather than add to them.
        m_table.Clear();
        ASSERT_TRUE(m_table.LoadFromFile(m_data.File("Places.dat"), "Category,Name,East,North"));
    }

    // Builds a dialog wired to this test's section, table and fake map, all set before show().
    std::unique_ptr<CPlaceSearchDialog> Open(uint32_t templateId = CPlaceSearchDialog::kPlaceTemplate)
    {
        auto dialog = std::make_unique<CPlaceSearchDialog>(templateId);
        dialog->SetSection(m_section);
        dialog->SetTitle("Search for place");
        dialog->SetTable(&m_table);
        dialog->SetView(&m_map);
        dialog->show();
        // Running the event queue lets work the dialog queued while opening finish before the test
        // reads its status and list.
        QCoreApplication::processEvents();
        return dialog;
    }

    CWinAppX m_app;
    TempFolder m_data;
    CMemoryTable m_table{"Places"};
    FakeSearchMap m_map;
    // The section name made in SetUp; tests append a suffix to it for extra dialogs so their
    // settings stay apart.
    CStringX m_section;
    QByteArray m_savedDataDir;
};

// A thousand places: too many to list for less than two characters.
std::vector<Place> ThousandPlaces(std::vector<Place> extra = {})
{
    std::vector<Place> places;
    // The rows form a grid of 40 latitudes by 25 longitudes, 0.01 degree apart; e.g. i = 41 gives
    // -41.27, 174.71. With a thousand rows, one character is too little text and the dialog says
    // it needs more.
    for (int i = 0; i < 1000; ++i)
        places.push_back({"Locality", "Karori " + std::to_string(i), -41.28 + (i % 40) * 0.01, 174.7 + (i / 40) * 0.01});
    // Extra rows go after the thousand, so the table holds 1000 plus their count.
    places.insert(places.end(), extra.begin(), extra.end());
    return places;
}

// Two cities and two suburbs: a table small enough that the dialog lists every row with no text
// typed.
const std::vector<Place> kWellingtonRegion = {
    {"City", "Wellington", kWellingtonLatitude, kWellingtonLongitude},
    {"Suburb", "Wellington Central", -41.29, 174.775},
    {"Suburb", "Wadestown", -41.265, 174.77},
    {"City", "Lower Hutt", -41.21, 174.9},
};

} // namespace

TEST_F(PlaceSearchDialogTest, TypingListsTheMatchesAndChoosesTheFirst)
{
    LoadPlaces(kWellingtonRegion);
    auto dialog = Open();
    EXPECT_EQ(dialog->windowTitle(), "Search for place");
    // A small table lists every row before anything is typed.
    EXPECT_EQ(dialog->GetStatusText()->text(), "Found 4 place(s)");
    // The place form is expected to show five columns, the last headed Dist, with the first 100
    // pixels wide and Dist 50.
    QHeaderView* header = dialog->GetResultList()->header();
    ASSERT_EQ(header->count(), 5);
    EXPECT_EQ(dialog->GetResultList()->model()->headerData(4, Qt::Horizontal).toString(), "Dist");
    EXPECT_EQ(header->sectionSize(0), 100);
    EXPECT_EQ(header->sectionSize(4), 50);

    QLineEdit* edit = dialog->GetSearchCombo()->lineEdit();
    // "we" starts a word only in Wellington and Wellington Central, so two are found. Adding "l
    // ce" makes "wel ce", whose second word starts only "Central".
    Type(edit, "we");
    EXPECT_EQ(dialog->GetStatusText()->text(), "Found 2 place(s)");
    Type(edit, "l ce");
    EXPECT_EQ(dialog->GetStatusText()->text(), "Found 1 place(s)");
    EXPECT_EQ(Cell(*dialog, 0, 1), "Wellington Central");
    // Three backspaces take "wel ce" back to "wel", which lists both Wellingtons again.
    Erase(edit, 3);
    ASSERT_EQ(dialog->GetResultList()->model()->rowCount(), 2);
    // City before Suburb; the first row is chosen and marked.
    EXPECT_EQ(Cell(*dialog, 0, 1), "Wellington");
    // Column 4 is the distance; the test expects 0 for Wellington from the fake map's centre.
    EXPECT_EQ(Cell(*dialog, 0, 4), "0");
    EXPECT_EQ(dialog->GetResultList()->selectionModel()->selectedRows().front().row(), 0);
    EXPECT_TRUE(dialog->GetSearch().IsSelectionValid());
    EXPECT_EQ(dialog->GetSelectedName(), "Wellington");
    EXPECT_TRUE(dialog->GetLocator()->GetDot().has_value());

    // Choosing another row with the keyboard moves the choice once the queue runs.
    QTest::keyClick(dialog->GetResultList(), Qt::Key_Down);
    // The new choice shows only after the queued events run, so the name is read after
    // processEvents.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->GetSelectedName(), "Wellington Central");

    // The proximity box searches at once.
    edit->selectAll();
    // Deleting the whole search text leaves no words, so only the proximity limits the list in the
    // steps below.
    QTest::keyClick(edit, Qt::Key_Delete);
    dialog->GetProximityEdit()->clear();
    // Proximity 1 keeps 2 of the 4 places. Typing "0" after it makes the box read 10, which keeps
    // 3.
    Type(dialog->GetProximityEdit(), "1");
    EXPECT_EQ(dialog->GetSearch().GetProximity(), 1u);
    EXPECT_EQ(dialog->GetStatusText()->text(), "Found 2 place(s)");
    Type(dialog->GetProximityEdit(), "0");
    EXPECT_EQ(dialog->GetStatusText()->text(), "Found 3 place(s)");
}

TEST_F(PlaceSearchDialogTest, EveryButtonNeedsAChosenPlace)
{
    // With a thousand rows and no text, nothing is listed and no row is chosen.
    LoadPlaces(ThousandPlaces());
    auto dialog = Open();
    EXPECT_EQ(dialog->GetStatusText()->text(), "More text needed");
    MessageBoxRecorder boxes;
    // Each of buttons 1, 1079 and 1191 is expected to raise exactly one error box and leave the
    // dialog open.
    for (int id : {1, 1079, 1191}) {
        SCOPED_TRACE(id);
        size_t before = boxes.Count();
        QTest::mouseClick(dialog->GetButton(id), Qt::LeftButton);
        ASSERT_EQ(boxes.Count(), before + 1);
        EXPECT_EQ(boxes.Requests().back().text, "Select a place first");
        EXPECT_EQ(boxes.Requests().back().caption, "Error");
        EXPECT_TRUE(dialog->isVisible());
    }
    // Enter in the search box is "Go there" too.
    QTest::keyClick(dialog->GetSearchCombo()->lineEdit(), Qt::Key_Return);
    // Three boxes from the buttons plus one from Enter make four. The map's empty call log shows
    // that none of them reached the map.
    EXPECT_EQ(boxes.Count(), 4u);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(m_map.calls.empty());
}

// Every search on this form: once a text lists no row, nothing is chosen, the
// dot goes, and no button nor Enter acts on the row the last text listed.
TEST_F(PlaceSearchDialogTest, ATextThatListsNothingLeavesNothingToGoTo)
{
    LoadPlaces(kWellingtonRegion);
    // One row for each other table kind (a road, a user feature and an address), all at
    // Wellington's position, each in its own file loaded with the columns its form uses.
    ASSERT_TRUE(RoadsTable({{"Lambton Quay", "Willis Street", kWellingtonLatitude, kWellingtonLongitude}})
                    .Save(m_data.File("Roads.dat")));
    CMemoryTable roads("Roads");
    ASSERT_TRUE(roads.LoadFromFile(m_data.File("Roads.dat"), "Name,Crossroad,East,North"));
    TableFileWriter writer({{3, "Id"}, {1, "Type"}, {1, "Name"}, {1, "Short name"}, {1, "Group 1"}, {1, "Group 2"},
                            {3, "East"}, {3, "North"}});
    writer.Int(1).Text("Track").Text("Tararua crossing").Text("Z1").Text("").Text("")
        .Int(Units(kWellingtonLongitude)).Int(Units(kWellingtonLatitude));
    ASSERT_TRUE(writer.Save(m_data.File("features.dat")));
    CMemoryTable features("User features");
    ASSERT_TRUE(features.LoadFromFile(m_data.File("features.dat"), "Type,Name,Short name,Group 1,Group 2,East,North"));
    ASSERT_TRUE(AddressesTable({{"Main Street, Townsville", {{"12", kWellingtonLatitude, kWellingtonLongitude}}}})
                    .Save(m_data.File("Addresses.dat")));
    CMemoryTable addresses("Addresses");
    ASSERT_TRUE(addresses.LoadFromFile(m_data.File("Addresses.dat"), "Name"));

    // One case per search form: its table, its template, whether it is the address dialog, a text
    // that lists exactly one row, and the status expected when nothing is listed.
    struct Case {
        const char* search;
        CMemoryTable* table;
        uint32_t templateId;
        bool address;
        const char* listsOne;
        const char* listsNone;
    };
    const Case cases[] = {
        {"place", &m_table, CPlaceSearchDialog::kPlaceTemplate, false, "wel ce", "Found 0 place(s)"},
        {"road", &roads, CPlaceSearchDialog::kPlaceTemplate, false, "lam", "Found 0 place(s)"},
        {"feature", &features, CPlaceSearchDialog::kFeatureTemplate, false, "tar", "Found 0 place(s)"},
        {"address", &addresses, CPlaceSearchDialog::kPlaceTemplate, true, "12 main", "Found 0 matching addresses"},
    };
    MessageBoxRecorder boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        std::unique_ptr<CPlaceSearchDialog> dialog;
        // The address dialog gets no section here. The other forms each get the test's section
        // plus their own suffix, so their saved history stays apart.
        if (c.address) {
            dialog = std::make_unique<CAddressSearchDialog>();
        } else {
            dialog = std::make_unique<CPlaceSearchDialog>(c.templateId);
            dialog->SetSection(m_section + c.search);
        }
        dialog->SetTable(c.table);
        dialog->SetView(&m_map);
        dialog->show();
        QCoreApplication::processEvents();
        QLineEdit* edit = dialog->GetSearchCombo()->lineEdit();
        edit->setFocus();
        // Selecting all first makes the typed text replace whatever the form restored.
        edit->selectAll();
        Type(edit, c.listsOne);
        ASSERT_EQ(dialog->GetResultList()->model()->rowCount(), 1);
        ASSERT_TRUE(dialog->GetList().IsSelectionValid());
        ASSERT_TRUE(dialog->GetLocator()->GetDot().has_value());

        edit->selectAll();
        // "zz" starts no word in any of these tables. After the queue runs, the list must be
        // empty, nothing chosen and the locator's dot gone.
        Type(edit, "zz");
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog->GetStatusText()->text().toStdString(), c.listsNone);
        EXPECT_EQ(dialog->GetResultList()->model()->rowCount(), 0);
        EXPECT_FALSE(dialog->GetList().IsSelectionValid());
        EXPECT_FALSE(dialog->GetLocator()->GetDot().has_value()) << "the dot goes with the row";

        const size_t before = boxes.Count();
        size_t asked = 0;
        // The feature form hides one of these buttons, so only visible ones are clicked and
        // counted. Enter is always counted, making asked the exact number of error boxes expected.
        for (int id : {1, 1079, 1191}) {
            if (!dialog->GetButton(id)->isVisible())
                continue;
            QTest::mouseClick(dialog->GetButton(id), Qt::LeftButton);
            ++asked;
        }
        QTest::keyClick(edit, Qt::Key_Return);
        ++asked;
        ASSERT_EQ(boxes.Count(), before + asked);
        for (size_t i = before; i < boxes.Count(); ++i)
            EXPECT_EQ(boxes.Requests()[i].text, "Select a place first");
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        EXPECT_TRUE(m_map.calls.empty()) << "the map neither moved nor got a point";
        // Button 2 closes this dialog before the next case builds its own.
        QTest::mouseClick(dialog->GetButton(2), Qt::LeftButton);
    }
}

TEST_F(PlaceSearchDialogTest, PanMapNewPointAndGoThere)
{
    LoadPlaces(kWellingtonRegion);
    auto dialog = Open();
    // Typing the full name lists Wellington first and chooses it.
    Type(dialog->GetSearchCombo()->lineEdit(), "wellington");
    ASSERT_EQ(dialog->GetSelectedName(), "Wellington");
    // cs2cs EPSG:4167 EPSG:2193 <<< "-41.2865 174.7762": 5427916.479 1748735.553
    const int north = 5427916;
    // The grid figures are the projected values rounded to whole metres: 5427916.479 to 5427916
    // and 1748735.553 to 1748736.
    const int east = 1748736;

    // Button 1079 is expected to move the map once to the chosen place with force set.
    QTest::mouseClick(dialog->GetButton(1079), Qt::LeftButton);
    ASSERT_EQ(m_map.goTos.size(), 1u);
    EXPECT_EQ(m_map.goTos[0].north, north);
    EXPECT_EQ(m_map.goTos[0].east, east);
    EXPECT_TRUE(m_map.goTos[0].force);
    EXPECT_TRUE(dialog->isVisible()) << "Pan map keeps the dialog open";

    QTest::mouseClick(dialog->GetButton(1191), Qt::LeftButton);
    // Button 1191 is expected to add a named point with an empty description and then move the map
    // again, so the log reads go, new, go.
    EXPECT_EQ(m_map.calls, (std::vector<std::string>{"go", "new", "go"}));
    ASSERT_EQ(m_map.newPoints.size(), 1u);
    EXPECT_EQ(m_map.newPoints[0].name, "Wellington");
    EXPECT_EQ(m_map.newPoints[0].description, "");
    EXPECT_EQ(m_map.newPoints[0].north, north);
    EXPECT_EQ(m_map.newPoints[0].east, east);

    // Button 1 accepts. The position is read back from the dialog, and the map gets no third move
    // from it.
    QTest::mouseClick(dialog->GetButton(1), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    int gotNorth = 0, gotEast = 0;
    dialog->GetPosition(gotNorth, gotEast);
    EXPECT_EQ(gotNorth, north);
    EXPECT_EQ(gotEast, east);
    EXPECT_EQ(m_map.goTos.size(), 2u) << "going there is the caller's";
    EXPECT_EQ(dialog->GetResultList()->model()->rowCount(), 0) << "the list is emptied with the settings saved";
}

TEST_F(PlaceSearchDialogTest, DoubleClickGoesThereWithTheClickedRow)
{
    LoadPlaces(kWellingtonRegion);
    auto dialog = Open();
    QTreeView* list = dialog->GetResultList();
    // Clicking the second row first chooses it, so the double click that follows accepts with that
    // row, Lower Hutt in this table's order.
    QRect second = list->visualRect(list->model()->index(1, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->GetSelectedName(), "Lower Hutt");
}

TEST_F(PlaceSearchDialogTest, SettingsKeepTheHistoryProximityOrderAndColumns)
{
    LoadPlaces(kWellingtonRegion);
    {
        // When button 2 closes this first dialog, "hutt" is expected in the saved history; the
        // unique_ptr destroys the dialog at the end of the block.
        auto dialog = Open();
        Type(dialog->GetSearchCombo()->lineEdit(), "hutt");
        QTest::mouseClick(dialog->GetButton(2), Qt::LeftButton);
    }
    {
        auto dialog = Open();
        EXPECT_EQ(dialog->GetSearchCombo()->currentText(), "hutt");
        // Erasing four characters clears the restored "hutt" before "w" is typed.
        Erase(dialog->GetSearchCombo()->lineEdit(), 4);
        Type(dialog->GetSearchCombo()->lineEdit(), "w");
        Type(dialog->GetProximityEdit(), "25");
        QHeaderView* header = dialog->GetResultList()->header();
        // A changed Name column width is expected to be saved and restored.
        header->resizeSection(1, 140);
        // "Dist" twice: descending distance.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(4) + 10, header->height() / 2));
        // The same point, 10 pixels into the Dist heading, is clicked a second time to reverse the
        // order; -5 is the sort type the test expects after that.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(4) + 10, header->height() / 2));
        EXPECT_EQ(dialog->GetSearch().GetSortType(), -5);
        EXPECT_EQ(Cell(*dialog, 0, 1), "Wadestown");
        QTest::mouseClick(dialog->GetButton(2), Qt::LeftButton);
    }
    CByteStream stream;
    // The settings record is named by the section plus Data.
    std::unique_ptr<CParameterStreamer> block(ReadRecord(m_section + "Data", stream));
    // The sort type is stored unsigned, so it is cast back to signed to compare with -5.
    EXPECT_EQ(static_cast<int32_t>(block->GetUInt("SortType")), -5);
    EXPECT_EQ(block->GetUInt("Distance"), 25u);
    CStringXVector history;
    block->GetStringList("SearchList", history);
    // The stored history holds "w" twice ahead of "hutt", while the reopened combo is expected to
    // hold two entries.
    ASSERT_GE(history.GetCount(), 3);
    EXPECT_EQ(history[0], "w");
    EXPECT_EQ(history[1], "w");
    EXPECT_EQ(history[2], "hutt");

    // A third dialog with the same section restores the sort, proximity, last text and column
    // width from that record.
    auto dialog = Open();
    EXPECT_EQ(dialog->GetSearch().GetSortType(), -5);
    EXPECT_EQ(dialog->GetProximityEdit()->text(), "25");
    EXPECT_EQ(dialog->GetSearchCombo()->currentText(), "w");
    EXPECT_EQ(dialog->GetSearchCombo()->count(), 2);
    EXPECT_EQ(dialog->GetResultList()->header()->sectionSize(1), 140);
    EXPECT_EQ(Cell(*dialog, 0, 1), "Wadestown");
}

TEST_F(PlaceSearchDialogTest, StoredNonsenseCountsAsNone)
{
    LoadPlaces(kWellingtonRegion);
    {
        auto dialog = Open();
        // "-5" in the proximity box is expected to count as none, so all four places are found and
        // 0 is saved.
        Type(dialog->GetProximityEdit(), "-5");
        EXPECT_EQ(dialog->GetStatusText()->text(), "Found 4 place(s)") << "a negative proximity is none";
        QTest::mouseClick(dialog->GetButton(2), Qt::LeftButton);
    }
    CByteStream stream;
    std::unique_ptr<CParameterStreamer> block(ReadRecord(m_section + "Data", stream));
    EXPECT_EQ(block->GetUInt("Distance"), 0u);

    // Each value is written as the record's only entry, so no Distance is stored. INT_MIN, 6, -6
    // and 0 are each expected to count as no sort, leaving sort type 1, proximity 0 and a City row
    // first.
    for (int64_t stored : {int64_t(INT_MIN), int64_t(6), int64_t(-6), int64_t(0)}) {
        CByteStream record;
        {
            CParameterStreamer write(record, CParameterStreamer::modeWrite);
            write.PutUInt("SortType", static_cast<uint32_t>(stored));
        }
        CWinAppX::WriteSettingsBlob(m_section + "Data", record);
        auto dialog = Open();
        EXPECT_EQ(dialog->GetSearch().GetSortType(), 1) << stored;
        EXPECT_EQ(dialog->GetProximityEdit()->text(), "0");
        EXPECT_EQ(Cell(*dialog, 0, 0), "City");
    }
}

TEST_F(PlaceSearchDialogTest, TheLocatorMarksThePlaceOnTheStretchedMap)
{
    // A place at the middle of the locator's NZMG box.
    CGeoPoint middle;
    // The grid point halfway across and halfway down the locator's box becomes a geographic
    // position, the table's one place.
    ASSERT_TRUE(middle.SetFromGrid(static_cast<int>(tarnwick::SearchLocator::kWest + tarnwick::SearchLocator::kWidth / 2),
                                   static_cast<int>(tarnwick::SearchLocator::kNorth - tarnwick::SearchLocator::kHeight / 2),
                                   0, 0.0, csNZMG));
    TableFileWriter writer({{1, "Category"}, {1, "Name"}, {3, "East"}, {3, "North"}});
    writer.Text("Point").Text("Middle").Int(middle.longitude).Int(middle.latitude);
    ASSERT_TRUE(writer.Save(m_data.File("Places.dat")));
    ASSERT_TRUE(m_table.LoadFromFile(m_data.File("Places.dat"), "Category,Name,East,North"));
    // A picture of the box: green, with a blue left half.
    QImage picture(208, 300, QImage::Format_RGB32);
    picture.fill(QColor(0, 160, 0));
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 104; ++x)
            picture.setPixelColor(x, y, QColor(0, 0, 200));
    ASSERT_TRUE(picture.save(QString::fromStdString(m_data.File(tarnwick::SearchLocator::kFileName))));

    // The fake map is centred on that same place.
    m_map.centre = middle;
    m_map.centre.EnsureGrid(csNZMG);
    auto dialog = Open();
    tarnwick::SearchLocator* locator = dialog->GetLocator();
    ASSERT_NE(locator, nullptr);
    QRect list = dialog->GetResultList()->geometry();
    // The locator is expected to match the list's height, sit to its right, and hold its picture
    // scaled to its own size.
    EXPECT_EQ(locator->height(), list.height());
    EXPECT_GT(locator->geometry().left(), list.right());
    ASSERT_EQ(locator->GetMap().size(), locator->size()) << "stretched once to the locator";

    ASSERT_TRUE(locator->GetDot().has_value());
    // The dot's radius is an eighth of the style's large icon size. Its box is 2r + 1 wide, so a
    // centre pixel sits exactly in the middle.
    int r = locator->DotRadius();
    EXPECT_EQ(r, locator->style()->pixelMetric(QStyle::PM_LargeIconSize) / 8);
    EXPECT_EQ(locator->GetDot()->center(), QPoint(locator->width() / 2, locator->height() / 2));
    EXPECT_EQ(locator->GetDot()->width(), 2 * r + 1);

    QImage drawn = locator->grab().toImage();
    // The middle pixel is expected red from the dot, the quarter and three-quarter points the
    // picture's own colours, and the left edge not blue because the frame covers it.
    EXPECT_EQ(drawn.pixelColor(locator->width() / 2, locator->height() / 2), QColor(255, 0, 0));
    EXPECT_EQ(drawn.pixelColor(locator->width() / 4, locator->height() / 2), QColor(0, 0, 200));
    EXPECT_EQ(drawn.pixelColor(3 * locator->width() / 4, locator->height() / 2), QColor(0, 160, 0));
    EXPECT_NE(drawn.pixelColor(0, locator->height() / 2), QColor(0, 0, 200)) << "the etched frame";
}

TEST_F(PlaceSearchDialogTest, WithoutItsPictureTheLocatorStillMarksThePlace)
{
    // No picture is saved in this test, so the locator has none, yet Wellington is still expected
    // first with a dot.
    LoadPlaces({{"Town", "Avarua", -21.2075, -159.7755}, {"City", "Wellington", kWellingtonLatitude, kWellingtonLongitude}});
    auto dialog = Open();
    EXPECT_TRUE(dialog->GetLocator()->GetMap().isNull());
    ASSERT_EQ(dialog->GetSelectedName(), "Wellington");
    EXPECT_TRUE(dialog->GetLocator()->GetDot().has_value());
    // A row outside the map's grid: blank figures, the choice 0, 0 and no dot.
    Type(dialog->GetSearchCombo()->lineEdit(), "av");
    EXPECT_EQ(Cell(*dialog, 0, 2), "");
    EXPECT_EQ(Cell(*dialog, 0, 3), "");
    EXPECT_EQ(dialog->GetSearch().GetSelectedNorth(), 0);
    EXPECT_FALSE(dialog->GetLocator()->GetDot().has_value());
    QTest::mouseClick(dialog->GetButton(1079), Qt::LeftButton);
    ASSERT_EQ(m_map.goTos.size(), 1u);
    EXPECT_EQ(m_map.goTos[0].north, 0);
    EXPECT_EQ(m_map.goTos[0].east, 0);
}

TEST_F(PlaceSearchDialogTest, MacronsAreLettersOfTheirOwn)
{
    // The thousand extra rows make a single character too little text, which the step after the
    // cases relies on.
    LoadPlaces(ThousandPlaces({{"Town", "Taupō", -38.6857, 176.0702},
                               {"Town", "Ōtaki", -40.7573, 175.1497},
                               {"Town", "Whakatāne", -37.9533, 176.9904},
                               {"Town", "Ngāruawāhia", -37.6672, 175.1494}}));
    auto dialog = Open();
    QLineEdit* edit = dialog->GetSearchCombo()->lineEdit();
    struct Case {
        QString typed;
        QString found; // empty: nothing
    };
    // Where found is empty, nothing may be listed. A plain letter never matches its macron letter:
    // "taupo" finds nothing while "taup" and "taupō" find Taupō. Case is ignored for both kinds of
    // letter.
    const Case cases[] = {
        {"taupō", "Taupō"},         {"TAUPō", "Taupō"},     {"taup", "Taupō"},
        {"taupo", ""},              {"TAUPŌ", "Taupō"},     {"Ōtaki", "Ōtaki"},
        {"ŌTAKI", "Ōtaki"},         {"otaki", ""},            {"ōtaki", "Ōtaki"},     {"whakat", "Whakatāne"},
        {"whakata", ""},            {"whakatā", "Whakatāne"}, {"WHAKATĀNE", "Whakatāne"},
        {"ngā", "Ngāruawāhia"},     {"nga", ""},            {"ngāruawā", "Ngāruawāhia"},
        {"ngāruawa", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        Type(edit, c.typed);
        // Checking the edit's text shows that every character, macrons included, arrived before
        // the list is judged.
        ASSERT_EQ(edit->text(), c.typed);
        if (c.found.isEmpty()) {
            EXPECT_EQ(dialog->GetResultList()->model()->rowCount(), 0);
        } else {
            ASSERT_EQ(dialog->GetResultList()->model()->rowCount(), 1);
            EXPECT_EQ(QString::fromStdString(Cell(*dialog, 0, 1)), c.found);
        }
    }
    // One macron letter alone is one character: too little text.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    Type(edit, "Ō");
    EXPECT_EQ(dialog->GetStatusText()->text(), "More text needed");
    // A macron typed as a letter and its combining mark searches as the one letter.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // The o and U+0304 arrive as two separate key events.
    Type(edit, QString("taupo") + QChar(0x0304));
    ASSERT_EQ(dialog->GetResultList()->model()->rowCount(), 1);
    EXPECT_EQ(QString::fromStdString(Cell(*dialog, 0, 1)), "Taupō");
}

// The place, road and user-feature searches list names with macrons beside
// their plain letters, case ignored: the order of `LC_ALL=de_DE.UTF-8 sort`
// (glibc's table); their bytes put ē and ō after z.
TEST_F(PlaceSearchDialogTest, AClickOnTheNameHeadingSortsMacronsBesideTheirPlainLettersAndASecondReverses)
{
    // Seven names mixing case and macrons, each at its own longitude; the same names fill the
    // places, roads and user-features tables.
    const std::vector<std::pair<std::string, double>> named = {
        {"Ōtaki Pā", 175.1497}, {"Zulu", 175.2517}, {"enzo", 175.1152}, {"ōtaki", 175.8037},
        {"Echo", 175.3001},     {"Oscar", 175.4002}, {"Ēketahuna", 175.6003}};
    std::vector<Place> places;
    std::vector<Road> roadList;
    TableFileWriter writer({{3, "Id"}, {1, "Type"}, {1, "Name"}, {1, "Short name"}, {1, "Group 1"}, {1, "Group 2"},
                            {3, "East"}, {3, "North"}});
    int id = 0;
    for (const auto& [name, longitude] : named) {
        places.push_back({"Town", name, -40.7, longitude});
        roadList.push_back({name, "", -40.7, longitude});
        // Feature ids run 1 to 7 and short names Z1 to Z7, so each row differs beyond its name.
        writer.Int(++id).Text("Place").Text(name).Text("Z" + std::to_string(id)).Text("").Text("")
            .Int(Units(longitude)).Int(Units(-40.7));
    }
    LoadPlaces(places);
    ASSERT_TRUE(RoadsTable(roadList).Save(m_data.File("Roads.dat")));
    CMemoryTable roads("Roads");
    ASSERT_TRUE(roads.LoadFromFile(m_data.File("Roads.dat"), "Name,Crossroad,East,North"));
    ASSERT_TRUE(writer.Save(m_data.File("features.dat")));
    CMemoryTable features("User features");
    ASSERT_TRUE(features.LoadFromFile(m_data.File("features.dat"), "Type,Name,Short name,Group 1,Group 2,East,North"));

    struct Case {
        const char* search;
        CMemoryTable* table;
        uint32_t templateId;
        // The name sits in column 1 on the place and feature forms and in column 0 on the road
        // form.
        int nameColumn;
    };
    const Case cases[] = {
        {"place", &m_table, CPlaceSearchDialog::kPlaceTemplate, 1},
        {"road", &roads, CPlaceSearchDialog::kPlaceTemplate, 0},
        {"feature", &features, CPlaceSearchDialog::kFeatureTemplate, 1},
    };
    // Case and macrons are set aside first, so Echo, Ēketahuna and enzo sit together under e, and
    // ōtaki comes before the longer Ōtaki Pā.
    const std::vector<std::string> byName{"Echo", "Ēketahuna", "enzo", "Oscar", "ōtaki", "Ōtaki Pā", "Zulu"};
    const std::vector<std::string> reversed(byName.rbegin(), byName.rend());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        CPlaceSearchDialog dialog(c.templateId);
        dialog.SetSection(m_section + c.search);
        dialog.SetTable(c.table);
        dialog.SetView(&m_map);
        dialog.show();
        QCoreApplication::processEvents();
        auto names = [&] {
            std::vector<std::string> listed;
            for (int row = 0; row < dialog.GetResultList()->model()->rowCount(); ++row)
                listed.push_back(Cell(dialog, row, c.nameColumn));
            return listed;
        };
        // With seven rows, every name is listed before any text is typed.
        ASSERT_EQ(names().size(), named.size()) << "a small table lists every row for no text";
        QHeaderView* header = dialog.GetResultList()->header();
        // The first click may sort either way, depending on the order the list already had; if it
        // gave the reversed order, a second click brings the ascending one.
        ClickHeading(header, c.nameColumn);
        if (names() == reversed)
            ClickHeading(header, c.nameColumn); // the order it had already
        EXPECT_EQ(names(), byName);
        // One more click must reverse the order exactly.
        ClickHeading(header, c.nameColumn);
        EXPECT_EQ(names(), reversed);
    }
}

TEST_F(PlaceSearchDialogTest, TheFeatureFormIsWiderAndMakesNoPoints)
{
    LoadPlaces(kWellingtonRegion);
    // Two dialogs share a section; only the place form is expected to show button 1191.
    auto places = Open();
    auto features = Open(CPlaceSearchDialog::kFeatureTemplate);
    EXPECT_TRUE(places->GetButton(1191)->isVisible());
    EXPECT_FALSE(features->GetButton(1191)->isVisible());

    // The user features' seven display columns widen the list and the dialog.
    TableFileWriter writer({{3, "Id"}, {1, "Type"}, {1, "Name"}, {1, "Short name"}, {1, "Group 1"}, {1, "Group 2"},
                            {3, "East"}, {3, "North"}});
    writer.Int(1).Text("Hut").Text("Kime hut").Text("Z1").Text("").Text("").Int(Units(175.2)).Int(Units(-40.8));
    ASSERT_TRUE(writer.Save(m_data.File("features.dat")));
    CMemoryTable table("User features");
    ASSERT_TRUE(table.LoadFromFile(m_data.File("features.dat"), "Type,Name,Short name,Group 1,Group 2,East,North"));
    // The user-features table is expected to give eight headings and a dialog wider than the
    // five-column place form.
    CPlaceSearchDialog wide(CPlaceSearchDialog::kFeatureTemplate);
    wide.SetSection(m_section + "Features");
    wide.SetTable(&table);
    wide.SetView(&m_map);
    wide.show();
    EXPECT_EQ(wide.GetResultList()->header()->count(), 8);
    EXPECT_GT(wide.width(), places->width());
    EXPECT_EQ(wide.GetStatusText()->text(), "Found 1 place(s)");
}

TEST_F(PlaceSearchDialogTest, AHistoryPickSearchesOnceTheTextIsIn)
{
    LoadPlaces(kWellingtonRegion);
    {
        auto dialog = Open();
        // "lower" is expected in the history once button 2 closes this first dialog.
        Type(dialog->GetSearchCombo()->lineEdit(), "lower");
        QTest::mouseClick(dialog->GetButton(2), Qt::LeftButton);
    }
    auto dialog = Open();
    QComboBox* combo = dialog->GetSearchCombo();
    // Five backspaces clear the restored "lower", so "wade" lists only Wadestown.
    Erase(combo->lineEdit(), 5);
    Type(combo->lineEdit(), "wade");
    EXPECT_EQ(dialog->GetStatusText()->text(), "Found 1 place(s)");
    ASSERT_EQ(combo->itemText(0), "lower");
    combo->setCurrentIndex(0);
    // Emitting activated stands in for a pick from the history list. Its search waits on the event
    // queue, so Wadestown stays listed until processEvents runs.
    emit combo->activated(0);
    EXPECT_EQ(Cell(*dialog, 0, 1), "Wadestown") << "not yet: the pick is queued";
    QCoreApplication::processEvents();
    EXPECT_EQ(Cell(*dialog, 0, 1), "Lower Hutt");
}

} // namespace place_search_dialog_test
