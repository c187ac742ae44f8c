// The map-image manager over a read-only "DVD": copies equal to the disc's
// files with their times and a write bit, "MapPath" taken when it was empty,
// the warning for another folder, the Map menu after the reload, copying over
// the packed series shown, failures reported with the old files whole,
// refused deletions, and closing in the middle of a copy.
#include "MapImageFixture.h"

#include "../view/ViewFixture.h"

#include "app/commands/CommandTable.h"
#include "app/mapimages/ManageMapImagesDialog.h"
#include "app/mapimages/MapFileCopy.h"
#include "foundation/Utilities.h"
#include "geodata/series/SourceMap.h"
#include "platform/SettingsStore.h"
#include "platform/UserFolders.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDialogAnswerer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace manage_map_images_test {

using namespace mapimagetest;
using namespace tarnwick;
namespace fs = std::filesystem;

namespace {

// The id the router runs the manager under.
constexpr int kManageMapImagesCommand = 232;

// The kTopo1k row renamed into a packed series: its path is a single .sqlite file under "Packed",
// and its class is "Vector".
SeriesRow PackedRow()
{
    SeriesRow row = FixtureSeriesRows()[kTopo1k];
    row.sSeriesName = "Vector";
    row.sSeriesID = "VECTOR";
    row.sSeriesPath = "Packed/Vector.sqlite";
    row.sClass = "Vector";
    return row;
}

// The kTopo1k row renamed, with a relative path that climbs out of the folder it is resolved
// against. The delete test uses it to check that a deletion stays inside the hard-drive folder.
SeriesRow OutsideRow()
{
    SeriesRow row = FixtureSeriesRows()[kTopo1k];
    row.sSeriesName = "Outside";
    row.sSeriesID = "OUT";
    row.sSeriesPath = "../outside";
    return row;
}

// The program's series tables with the packed row and the outside row added.
ViewWorld::Tables ManagerTables()
{
    ViewWorld::Tables tables;
    tables.series.push_back(PackedRow());
    tables.series.push_back(OutsideRow());
    return tables;
}

// A disc with "Topo 1km" (2 × 3 segments), "Aerial" (2 × 2) and the packed "Vector".
void WriteDisc(const fs::path& disc)
{
    WriteFolderSeries(disc / "Topo1k", 2, 3, 1);
    WriteFolderSeries(disc / "Aerial", 2, 2, 2);
    WritePackedSeries((disc / "Packed" / "Vector.sqlite").string(), 2, 2, 3);
    // The disc is made read-only only after every series is written, since the writes before it
    // would fail otherwise.
    SetReadOnly(disc, true);
}

// Each top-level item whose column-0 text is named is selected, and every other item is
// deselected, so a selection left from an earlier call does not carry over.
void Select(QTreeWidget* list, const QStringList& names)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setSelected(names.contains(list->topLevelItem(i)->text(0)));
}

// The column-0 texts of the top-level items, in list order; tests compare the whole ordered list.
QStringList Names(QTreeWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names << list->topLevelItem(i)->text(0);
    return names;
}

// The manager over the disc and the hard-drive folder, shown beside the view.
class Manager {
public:
    // Both folders are set before RefreshLists, which fills the two lists from them.
    Manager(CQuillonView& view, const std::string& disc, const std::string& hard) : dialog(&view)
    {
        dialog.show();
        dialog.SetDvdFolder(disc);
        dialog.SetHardDriveFolder(hard);
        dialog.RefreshLists();
    }
    // Copies or deletes the series named and waits for the end and the reload.
    void Copy(const QStringList& names, CQuillonView& view)
    {
        Select(dialog.GetDvdList(), names);
        dialog.OnCopy();
        WaitForEnd(view);
    }
    void Delete(const QStringList& names, CQuillonView& view)
    {
        Select(dialog.GetHardDriveList(), names);
        dialog.OnDelete();
        WaitForEnd(view);
    }
    // A copy or deletion runs while IsBusy is true, with up to 20 s allowed for it to end. The
    // wait for the maps to load has its result ignored, so a map that never loads does not stop
    // the helper. The lists are then refreshed by hand.
    void WaitForEnd(CQuillonView& view)
    {
        ASSERT_TRUE(WaitUntil([&] { return !dialog.IsBusy(); }, 20000));
        // The maps reload from the event loop; the lists follow them, as the window's timer has them.
        WaitUntil([&] { return view.IsMapLoaded(); }, 3000);
        dialog.RefreshLists();
    }
    CManageMapImagesDialog dialog;
};

// A read-only disc, an empty hard-drive folder, every question answered Yes
// and the program over the fixture's series, the packed one and the one
// outside, not started yet.
class ManageMapImages : public ::testing::Test {
protected:
    // The disc is written before each test, but the program is not started. Tests can therefore
    // write settings before calling Start.
    ManageMapImages() { WriteDisc(disc.Path()); }
    DiscFolder disc;
    DiscFolder hard;
    // Every message box is answered Yes and recorded with its caption and text; a test may change
    // the answer.
    MessageBoxRecorder boxes{MessageAnswer::Yes};
    ViewWorld world{ManagerTables()};
};

} // namespace

TEST_F(ManageMapImages, CopiesFromAReadOnlyDiscAndTheMapsFolderTakesTheCopies)
{
    // No maps folder anywhere: no map.
    WriteSettingsText("AutoLoadPath", "", "Machine");
    world.Start();
    CQuillonView& view = world.View();
    ASSERT_FALSE(view.IsMapLoaded());
    ASSERT_TRUE(view.GetOptions().MapPath.IsEmpty());
    Manager manager(view, disc.Path().string(), hard.Path().string());
    // The DVD list shows series names, not folder names, in this order.
    EXPECT_EQ(Names(manager.dialog.GetDvdList()), (QStringList{"Topo 1km", "Aerial", "Vector"}));
    EXPECT_TRUE(Names(manager.dialog.GetHardDriveList()).isEmpty());

    manager.Copy({"Topo 1km", "Vector"}, view);
    // The question listed both.
    ASSERT_GE(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].caption, "Verify");
    EXPECT_EQ(boxes.Requests()[0].text,
              "Do you really want to copy the following map(s) from DVD to your hard drive:\n Topo 1km; Vector");
    // Exactly one box means only the question was asked: nothing failed and no folder warning came
    // up.
    EXPECT_EQ(boxes.Count(), 1u) << "no failure, no warning: " << boxes.Requests().back().text;
    std::string differences;
    EXPECT_TRUE(SameTrees(disc.File("Topo1k"), hard.File("Topo1k"), differences)) << differences;
    EXPECT_TRUE(SameTrees(disc.File("Packed"), hard.File("Packed"), differences)) << differences;
    EXPECT_FALSE(fs::exists(hard.File("Aerial")));
    // One packed file and one segment file are checked. Each copy keeps the disc file's
    // modification time, and the copy is writable while the disc file is not.
    for (const std::string& file : {std::string("Packed/Vector.sqlite"), std::string("Topo1k/000100/000200.jpg")}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(ModificationTime(hard.File(file)), ModificationTime(disc.File(file)));
        EXPECT_FALSE(Mode(disc.File(file)) & S_IWUSR);
        EXPECT_TRUE(Mode(hard.File(file)) & S_IWUSR);
    }
    // The hard-drive folder became the maps folder; the maps reloaded from it.
    EXPECT_EQ(view.GetOptions().MapPath, hard.Path().string());
    ASSERT_TRUE(view.IsMapLoaded());
    const QStringList menu = MapMenuItems(world.Frame());
    EXPECT_TRUE(menu.contains("Topo 1km"));
    EXPECT_TRUE(menu.contains("Vector"));
    // Aerial was not copied, so the reloaded Map menu lacks it.
    EXPECT_FALSE(menu.contains("Aerial"));
    EXPECT_EQ(manager.dialog.GetStatus()->text(), "Finished copying maps");
    EXPECT_EQ(Names(manager.dialog.GetHardDriveList()), (QStringList{"Topo 1km", "Vector"}));
}

// A maps folder exists here, so copying into another folder brings a warning as the second box,
// and MapPath keeps its value.
TEST_F(ManageMapImages, CopyIntoAnotherFolderThanTheMapsFolderWarns)
{
    world.Start();
    CQuillonView& view = world.View();
    const CStringX maps = view.GetOptions().MapPath;
    ASSERT_FALSE(maps.IsEmpty());
    Manager manager(view, disc.Path().string(), hard.Path().string());
    manager.Copy({"Aerial"}, view);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Requests()[1].caption, "Warning");
    EXPECT_EQ(boxes.Requests()[1].text,
              "Destination folder did not match either map path option.\nSelect File/Options to set up map folder.");
    EXPECT_EQ(view.GetOptions().MapPath, maps);
    EXPECT_TRUE(fs::exists(hard.File("Aerial/000100/000100.jpg")));
}

TEST_F(ManageMapImages, NothingSelectedNoAnswerOrOneFolderCopyNothing)
{
    // Every question is now answered No.
    boxes.SetAnswer(MessageAnswer::No);
    world.Start();
    CQuillonView& view = world.View();
    Manager manager(view, disc.Path().string(), hard.Path().string());
    // With nothing selected, OnCopy shows this notice and asks no question.
    manager.dialog.OnCopy();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "No maps selected to copy");
    // The question is asked, answered No, and nothing is copied.
    manager.Copy({"Aerial"}, view);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Requests()[1].caption, "Verify");
    EXPECT_FALSE(fs::exists(hard.File("Aerial")));
    manager.dialog.OnDelete();
    EXPECT_EQ(boxes.Requests().back().text, "No maps selected for deletion");
    // The disc as its own target.
    manager.dialog.SetHardDriveFolder(disc.Path().string() + "/");
    boxes.SetAnswer(MessageAnswer::Yes);
    manager.Copy({"Aerial"}, view);
    EXPECT_EQ(boxes.Requests().back().caption, "Error");
    EXPECT_TRUE(manager.dialog.GetCopyButton()->isEnabled());
}

TEST_F(ManageMapImages, CopyingOverThePackedSeriesShownKeepsItShown)
{
    // The hard drive already holds a packed Vector file, written with arguments other than the
    // disc's, so the two files differ before the copy.
    WritePackedSeries(hard.File("Packed/Vector.sqlite"), 2, 2, 9);
    WriteSettingsText("AutoLoadPath", hard.Path().string(), "Machine");
    // With these settings the program starts with the hard-drive folder as its maps folder and
    // Vector as its current map.
    StoreRecords({{"QuillonView", TextBlock({{"CurrentMap", "Vector"}})}});
    world.Start();
    CQuillonView& view = world.View();
    ASSERT_EQ(view.GetCurrentMap(), "Vector");
    ASSERT_TRUE(view.IsMapLoaded());
    // The packed database is opened, so the file is in use when the copy replaces it.
    view.GetCurrentSourceMap()->OpenPackedDatabase();
    ASSERT_EQ(view.GetCurrentSourceMap()->GetPackedDatabasePath(), hard.File("Packed/Vector.sqlite"));
    Manager manager(view, disc.Path().string(), hard.Path().string());
    manager.Copy({"Vector"}, view);
    EXPECT_TRUE(ReadFile(hard.File("Packed/Vector.sqlite")) == ReadFile(disc.File("Packed/Vector.sqlite")));
    ASSERT_TRUE(view.IsMapLoaded());
    EXPECT_EQ(view.GetCurrentMap(), "Vector");
    EXPECT_TRUE(view.GetCurrentSourceMap()->bPacked);
    // Only the question was shown; replacing the open file raised no error.
    EXPECT_EQ(boxes.Count(), 1u) << boxes.Requests().back().text;
}

TEST_F(ManageMapImages, FilesThatCannotBeCopiedAreReportedAndTheOldOnesStayWhole)
{
    // An older Aerial already sits on the hard drive, written with arguments other than the
    // disc's.
    WriteFolderSeries(hard.Path() / "Aerial", 2, 2, 7);
    const std::string kept = hard.File("Aerial/000100/000100.jpg");
    const std::string before = ReadFile(kept);
    // A folder the copy cannot write into. The super-user writes through any
    // permission bits: a folder stands in the way of the new file instead.
    if (IsSuperUser())
        fs::create_directories(kept + kPartSuffix);
    else
        SetReadOnly(hard.Path() / "Aerial" / "000100", true);
    world.Start();
    CQuillonView& view = world.View();
    Manager manager(view, disc.Path().string(), hard.Path().string());
    manager.Copy({"Aerial"}, view);
    ASSERT_GE(boxes.Count(), 2u);
    const MessageBoxRequest report = boxes.Requests()[1];
    EXPECT_EQ(report.caption, "Error");
    // rfind with position 0 tests that the report starts with this text. When the super-user runs
    // the test, only one file is blocked, by the folder at its part name. Otherwise the read-only
    // folder blocks the two files expected in it.
    EXPECT_EQ(report.text.rfind(IsSuperUser() ? "1 file could not be copied\n" : "2 files could not be copied\n", 0),
              0u)
        << report.text;
    // The report names the blocked files by their path in the hard-drive folder.
    EXPECT_NE(report.text.find(hard.File("Aerial/000100/")), std::string::npos) << report.text;
    // The blocked file keeps its old contents.
    EXPECT_TRUE(ReadFile(kept) == before);
    EXPECT_TRUE(ReadFile(hard.File("Aerial/000000/000000.jpg")) == ReadFile(disc.File("Aerial/000000/000000.jpg")))
        << "the other row copied";
    EXPECT_TRUE(view.IsMapLoaded()) << "the maps reloaded all the same";
}

TEST_F(ManageMapImages, DeletesSeriesButNeverOutsideTheHardDriveFolder)
{
    // The hard-drive folder is a subfolder of root, so "../outside" resolves to root/outside.
    TempFolder root;
    const std::string hard = root.File("hard");
    WriteFolderSeries(fs::path(hard) / "Aerial", 2, 2, 7);
    WritePackedSeries(hard + "/Packed/Vector.sqlite", 1, 1, 8);
    // "../outside" from the hard-drive folder, with a sentinel in it.
    WriteFolderSeries(root.Path() / "outside", 1, 1, 9);
    std::ofstream(root.File("outside/sentinel")) << "keep";
    world.Start();
    CQuillonView& view = world.View();
    // No DVD folder; only the hard-drive list is used.
    Manager manager(view, "", hard);
    EXPECT_EQ(Names(manager.dialog.GetHardDriveList()), (QStringList{"Aerial", "Vector", "Outside"}));
    manager.Delete({"Aerial", "Vector", "Outside"}, view);
    EXPECT_EQ(boxes.Requests()[0].text,
              "Do you really want to delete the following map(s) from your hard drive:\n Aerial; Vector; Outside");
    // Two boxes: the question, then one error naming Outside.
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Requests()[1].caption, "Error");
    EXPECT_NE(boxes.Requests()[1].text.find("Outside: "), std::string::npos) << boxes.Requests()[1].text;
    EXPECT_FALSE(fs::exists(hard + "/Aerial"));
    EXPECT_FALSE(fs::exists(hard + "/Packed/Vector.sqlite"));
    // Outside is refused, and its files are left as they were.
    EXPECT_EQ(ReadFile(root.File("outside/sentinel")), "keep");
    EXPECT_TRUE(fs::exists(root.File("outside/000000/000000.jpg")));
    EXPECT_EQ(manager.dialog.GetStatus()->text(), "Finished deleting maps");
    // The deleted series leave the list; Outside stays.
    EXPECT_EQ(Names(manager.dialog.GetHardDriveList()), (QStringList{"Outside"}));
}

TEST_F(ManageMapImages, ClosingDuringACopyStopsAfterTheFileAndReloadsTheMaps)
{
    // Enough files that the copy is still going when the window closes.
    DiscFolder large;
    // 12 × 16 segments, so the copy has many files to get through.
    WriteFolderSeries(large.Path() / "Topo1k", 12, 16, 1);
    SetReadOnly(large.Path(), true);
    world.Start();
    CQuillonView& view = world.View();
    Manager manager(view, large.Path().string(), hard.Path().string());
    Select(manager.dialog.GetDvdList(), {"Topo 1km"});
    manager.dialog.OnCopy();
    // OnCopy returns while the copy is still running.
    ASSERT_TRUE(manager.dialog.IsBusy());
    // Closing waits until the copy has stopped, so the dialog is no longer busy once close
    // returns.
    manager.dialog.close();
    EXPECT_FALSE(manager.dialog.IsBusy());
    EXPECT_FALSE(manager.dialog.isVisible());
    // No file half made.
    CFileList files;
    // A recursive scan for "*.part" finds nothing, so no partly written file was left behind.
    ScanFolder(hard.Path().string(), "*.part", true, files);
    EXPECT_TRUE(files.empty());
    ASSERT_TRUE(WaitUntil([&] { return view.IsMapLoaded(); }));
}

TEST_F(ManageMapImages, CommandRunsItOverTheMapsFolderAndItKeepsItsFolders)
{
    world.Start();
    CQuillonView& view = world.View();
    QString hardShown;
    {
        ModalDialogAnswerer<CManageMapImagesDialog> answer([&](CManageMapImagesDialog* dialog) {
            // The edit named "1117" shows the hard-drive folder and "1114" the DVD folder; the
            // test compares them with MapPath and GetDvdFolder.
            hardShown = dialog->findChild<QLineEdit*>("1117")->text();
            dialog->findChild<QLineEdit*>("1114")->setText("/media/cdrom/maps");
            // UpdateData(true) takes the typed folder into the dialog before it is rejected. The
            // test expects the next run to show that folder even though this dialog was cancelled.
            dialog->UpdateData(true);
            dialog->reject();
        });
        // Execute returns true because the command has a handler, even though its dialog is
        // cancelled.
        ASSERT_TRUE(world.Frame().GetRouter()->Execute(kManageMapImagesCommand));
    }
    EXPECT_EQ(hardShown.toStdString(), std::string(view.GetOptions().MapPath));
    std::string dvdShown;
    ModalDialogAnswerer<CManageMapImagesDialog> again([&](CManageMapImagesDialog* dialog) {
        dvdShown = dialog->GetDvdFolder();
        dialog->reject();
    });
    ASSERT_TRUE(world.Frame().GetRouter()->Execute(kManageMapImagesCommand));
    EXPECT_EQ(dvdShown, "/media/cdrom/maps");
}

TEST_F(ManageMapImages, WithoutAMapsFolderTheHardDriveFolderIsQuillonProUnderTheApplicationData)
{
    WriteSettingsText("AutoLoadPath", "", "Machine");
    world.Start();
    CManageMapImagesDialog dialog(&world.View());
    dialog.show();
    // With no maps folder set, the hard-drive folder is QuillonPro under the application data
    // folder.
    const std::string expected = AppDataFolder() + "/QuillonPro";
    EXPECT_EQ(dialog.GetHardDriveFolder(), expected);
    // The dialog creates that folder when it does not exist yet.
    EXPECT_TRUE(fs::is_directory(expected));
    // The refresh timer runs while the dialog is shown and stops when it is rejected.
    EXPECT_TRUE(dialog.GetRefreshTimer().isActive());
    dialog.reject();
    EXPECT_FALSE(dialog.GetRefreshTimer().isActive());
}

} // namespace manage_map_images_test
