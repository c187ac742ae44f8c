// The place search on the sample data the build made: its gazetteer and its
// small map of New Zealand. Skipped where the build makes no sample data (the
// sanitizer trees).
#include "foundation/WinAppX.h"
#include "geodata/tables/MemoryTable.h"
#include "support/SearchFixtures.h"
#include "tools/search/PlaceSearchDialog.h"
#include "tools/search/SearchLocator.h"
#include "tools/search/SearchTables.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <filesystem>

namespace sample_data_search_test {

using namespace searchtest;

TEST(SampleDataSearch, WelListsWellingtonAndGoesToItsPosition)
{
#ifndef TARNWICK_SAMPLE_DATA_FOLDER
    GTEST_SKIP() << "this build makes no sample data";
#else
    const std::string folder = TARNWICK_SAMPLE_DATA_FOLDER;
    // Skipped when the data folder exists but has no Places.dat.
    if (!std::filesystem::exists(folder + "/Places.dat"))
        GTEST_SKIP() << "no sample data in " << folder;
    QByteArray saved = qgetenv("TARNWICK_DATA_DIR");
    qputenv("TARNWICK_DATA_DIR", QByteArray::fromStdString(folder));
    CWinAppX app;
    CMemoryTable places("Places");
    // The places table must load from the sample folder before the dialog can search it.
    ASSERT_TRUE(tarnwick::EnsureSearchTableLoaded(places, folder));
    FakeSearchMap map;
    CPlaceSearchDialog dialog(CPlaceSearchDialog::kPlaceTemplate);
    dialog.SetSection("SampleDataPlaceSearch");
    dialog.SetTable(&places);
    dialog.SetView(&map);
    dialog.show();
    EXPECT_FALSE(dialog.GetLocator()->GetMap().isNull()) << "the sample data's small map";

    // The edit box is cleared, then "wel" is typed key by key, so the search runs per keystroke as
    // it does for a user.
    dialog.GetSearchCombo()->lineEdit()->selectAll();
    QTest::keyClick(dialog.GetSearchCombo()->lineEdit(), Qt::Key_Delete);
    QTest::keyClicks(dialog.GetSearchCombo()->lineEdit(), "wel");
    QAbstractItemModel* model = dialog.GetResultList()->model();
    int wellington = -1;
    // Scans the listed rows for the name in column 1; if several match, the last one is kept.
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->data(model->index(row, 1)).toString() == "Wellington")
            wellington = row;
    }
    ASSERT_GE(wellington, 0);
    // The town's GeoNames position: cs2cs EPSG:4167 EPSG:2193 <<< "-41.28664 174.77557" gives
    // 5427902 1748682 (north, east).
    EXPECT_NEAR(model->data(model->index(wellington, 2)).toInt(), 1748682, 1);
    EXPECT_NEAR(model->data(model->index(wellington, 3)).toInt(), 5427902, 1);
    // Selects the whole row so the dialog has a current choice when its button is clicked.
    dialog.GetResultList()->selectionModel()->setCurrentIndex(
        model->index(wellington, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The click on button 1 is expected to accept the dialog with the chosen row's position.
    QTest::mouseClick(dialog.GetButton(1), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    int north = 0, east = 0;
    // GetPosition returns north first, then east: the same figures as the list's North and East
    // cells.
    dialog.GetPosition(north, east);
    EXPECT_NEAR(north, 5427902, 1);
    EXPECT_NEAR(east, 1748682, 1);
    qputenv("TARNWICK_DATA_DIR", saved);
#endif
}

} // namespace sample_data_search_test
