// The map-sheet check list on its own: which sheets it lists (their tiles in
// the primary or secondary folder, names in any case), the tile names, and
// ticking by space, double click and a click on the check box, by name and
// by rectangle, each change announced.
#include "app/windows/MapListCtrl.h"

#include "geodata/series/SourceMap.h"
#include "geodata/tables/MemoryTable.h"
#include "support/SheetsTableWriter.h"
#include "support/TempFolder.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace map_list_ctrl_test {

namespace fs = std::filesystem;

namespace {

SheetRow Sheet(const std::string& name, double x0, double y1, const std::string& series = "NZTopo50")
{
    SheetRow row;
    row.fX0 = x0;
    row.fX1 = x0 + 24000;
    row.fY1 = y1;
    row.fY0 = y1 - 36000;
    row.sSeries = series;
    row.sSheet = name;
    return row;
}

class MapListCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(folder.File("primary"));
        fs::create_directories(folder.File("secondary"));
        series.sPrimaryPath = folder.File("primary");
        series.sSecondaryPath = folder.File("secondary");
    }
    void Touch(const std::string& path) { std::ofstream(path) << "tile"; }
    // The three tiles of a sheet, in the folder, named as given.
    void AddTiles(const std::string& where, int x0Km, int y1Km, bool upper = false)
    {
        for (int j = 0; j < 3; ++j) {
            char name[32];
            std::snprintf(name, sizeof name, upper ? "%04d%04d.IMG" : "%04d%04d.img", x0Km, y1Km - 12 * j);
            Touch(folder.File(where) + "/" + name);
        }
    }
    void Load(const std::vector<SheetRow>& rows)
    {
        const std::string path = folder.File("Sheets.dat");
        std::ofstream(path, std::ios::binary) << SheetsTableBytes(rows);
        table.Clear();
        ASSERT_TRUE(table.LoadFromFile(path, nullptr));
        list.LoadSheets(table, series);
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int row = 0; row < list.count(); ++row)
            names.push_back(list.GetSheet(row).name);
        return names;
    }
    std::vector<std::string> Checked()
    {
        std::vector<std::string> names;
        list.GetCheckedNames(names);
        return names;
    }

    TempFolder folder;
    CSourceMap series;
    CMemoryTable table{"Sheets"};
    CMapListCtrl list;
};

TEST_F(MapListCtrlTest, TileNamesArePaddedKilometres)
{
    MapSheetItem sheet;
    sheet.X0 = 1744000;
    sheet.Y1 = 5460000;
    EXPECT_EQ(std::string(CMapListCtrl::GetTileFileName(sheet, 0)), "17445460.img");
    EXPECT_EQ(std::string(CMapListCtrl::GetTileFileName(sheet, 1)), "17445448.img");
    EXPECT_EQ(std::string(CMapListCtrl::GetTileFileName(sheet, 2)), "17445436.img");
    sheet.X0 = 744999;
    sheet.Y1 = 24000;
    EXPECT_EQ(std::string(CMapListCtrl::GetTileFileName(sheet, 0)), "07440024.img");
    EXPECT_EQ(std::string(CMapListCtrl::GetTileFileName(sheet, 2)), "07440000.img");
}

TEST_F(MapListCtrlTest, ListsTheTopo50SheetsWhoseTilesAreHereInTableOrder)
{
    AddTiles("primary", 1744, 5460);                 // BP31: all in the primary folder
    AddTiles("secondary", 1768, 5460, true);         // BP32: in the secondary folder, upper case
    AddTiles("primary", 1792, 5460);                 // BP33: one tile missing
    fs::remove(folder.File("primary") + "/17925436.img");
    AddTiles("primary", 1816, 5460);                 // a sheet of another series
    AddTiles("primary", 1840, 5460);                 // BP35: split over both folders
    fs::rename(folder.File("primary") + "/18405448.img", folder.File("secondary") + "/18405448.img");
    Load({Sheet("BP32 Second", 1768000, 5460000), Sheet("BP31 First", 1744000, 5460000),
          Sheet("BP33 Gap", 1792000, 5460000), Sheet("BP34", 1816000, 5460000, "NZTopo250"),
          Sheet("BP35", 1840000, 5460000), Sheet("BP36", 1840000, 5460000, "nztopo50")});
    EXPECT_EQ(Names(), (std::vector<std::string>{"BP32 Second", "BP31 First", "BP35"}));
    EXPECT_EQ(list.currentRow(), 0);
    EXPECT_TRUE(Checked().empty());
    const MapSheetItem first = list.GetSheet(1);
    EXPECT_EQ(first.X0, 1744000);
    EXPECT_EQ(first.X1, 1768000);
    EXPECT_EQ(first.Y1, 5460000);
    EXPECT_EQ(first.Y0, 5424000);
    // Loading again starts afresh.
    Load({Sheet("BP31 First", 1744000, 5460000)});
    EXPECT_EQ(Names(), (std::vector<std::string>{"BP31 First"}));
}

TEST_F(MapListCtrlTest, SpaceDoubleClickAndTheCheckBoxToggleWithTheSignal)
{
    AddTiles("primary", 1744, 5460);
    AddTiles("primary", 1768, 5460);
    Load({Sheet("BP31", 1744000, 5460000), Sheet("BP32", 1768000, 5460000)});
    list.resize(200, 200);
    list.show();
    QSignalSpy changes(&list, &CMapListCtrl::sheetChanged);

    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_EQ(Checked(), (std::vector<std::string>{"BP31"}));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_TRUE(changes.takeFirst().at(0).value<MapSheetItem>().ticked);

    const QRect second = list.visualItemRect(list.item(1));
    // A click on the name selects without ticking.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(second.right() - 5, second.center().y()));
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_EQ(Checked(), (std::vector<std::string>{"BP31"}));
    // A click within the check box's square ticks.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CMapListCtrl::CheckSquare(second).center());
    EXPECT_EQ(Checked(), (std::vector<std::string>{"BP31", "BP32"}));
    // A double click on the name toggles once more.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, QPoint(second.right() - 5, second.center().y()));
    EXPECT_EQ(Checked(), (std::vector<std::string>{"BP31"}));
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.at(1).at(0).value<MapSheetItem>().name, "BP32");
    EXPECT_FALSE(changes.at(1).at(0).value<MapSheetItem>().ticked);
}

TEST_F(MapListCtrlTest, NamesFilesAllNoneAndRectangles)
{
    for (int x : {1744, 1768, 1792})
        AddTiles("primary", x, 5460);
    Load({Sheet("BP31", 1744000, 5460000), Sheet("BP32", 1768000, 5460000), Sheet("BP33", 1792000, 5460000)});
    QSignalSpy changes(&list, &CMapListCtrl::sheetChanged);

    list.SetCheckedNames({"bp33", "Bp31", "XX99"});
    EXPECT_EQ(Checked(), (std::vector<std::string>{"BP31", "BP33"}));
    std::vector<std::string> files{"kept"};
    list.GetCheckedFiles(files);
    EXPECT_EQ(files, (std::vector<std::string>{"kept", "17445460.img", "17445448.img", "17445436.img",
                                               "17925460.img", "17925448.img", "17925436.img"}));
    // Exactly the named ones: BP31 is unticked again.
    list.SetCheckedNames({"BP33"});
    EXPECT_EQ(Checked(), (std::vector<std::string>{"BP33"}));
    list.CheckAll();
    EXPECT_EQ(Checked(), (std::vector<std::string>{"BP31", "BP32", "BP33"}));
    list.UncheckAll();
    EXPECT_TRUE(Checked().empty());
    EXPECT_EQ(changes.count(), 2 + 1 + 2 + 3);

    // Sheets wholly inside the rectangle toggle; the first of them is focused.
    list.setCurrentRow(0);
    list.ToggleInRect(1768000, 5460000, 1816000, 5424000);
    EXPECT_EQ(Checked(), (std::vector<std::string>{"BP32", "BP33"}));
    EXPECT_EQ(list.currentRow(), 1);
    list.ToggleInRect(1760000, 5460000, 1816000, 5424000);
    EXPECT_TRUE(Checked().empty());
    // One that only overlaps stays as it is.
    list.ToggleInRect(1750000, 5460000, 1816000, 5424000);
    EXPECT_EQ(Checked(), (std::vector<std::string>{"BP32", "BP33"}));
}

TEST_F(MapListCtrlTest, AnEmptyTableOrNoFoldersListNothing)
{
    series.sPrimaryPath.clear();
    series.sSecondaryPath.clear();
    Load({Sheet("BP31", 1744000, 5460000)});
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.currentRow(), -1);
    list.ToggleFocused();
    list.ToggleInRect(0, 9999999, 9999999, 0);
    EXPECT_TRUE(Checked().empty());
}

} // namespace

} // namespace map_list_ctrl_test
