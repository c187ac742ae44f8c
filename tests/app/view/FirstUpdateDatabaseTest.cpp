// The first update's user-feature database: in use elsewhere, damaged, cut
// short beside an older copy, or out of reach. Each gives its message once
// (the first update, or with a map shown the housekeeping timer, tries it
// again), keeps the window and its map running and loses no file; what
// would store a point waits for it.
#include "DialogDriving.h"
#include "ViewFixture.h"

#include "app/commands/CommandRouter.h"
#include "app/commands/CommandTable.h"
#include "app/shell/MainFrame.h"
#include "app/shell/QuillonDoc.h"
#include "app/view/QuillonView.h"
#include "app/view/SearchCommands.h"
#include "app/windows/GettingStartedDialog.h"
#include "editing/FullImportDialog.h"
#include "foundation/ByteStream.h"
#include "foundation/DebugLog.h"
#include "geodata/features/UserFeature.h"
#include "platform/SettingsStore.h"
#include "render/BaseQuillonViewPort.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDialogAnswerer.h"
#include "support/SearchFixtures.h"
#include "support/SqliteCommandLine.h"
#include "support/TempFolder.h"
#include "tools/search/PlaceSearchDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <sstream>

namespace first_update_database_test {

using namespace tarnwick;
namespace fs = std::filesystem;

namespace {

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::set<std::string> Listing(const std::string& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A database of the program with features whose descriptions fill many pages.
void MakeDatabase(const std::string& path, int features)
{
    CQuillonDoc document;
    ASSERT_TRUE(document.OpenDatabase(path)) << document.GetOpenError();
    for (int i = 0; i < features; ++i) {
        auto* feature = new CUserFeature;
        feature->SetName("Hut " + std::to_string(i));
        feature->SetDescription(std::string(2000, static_cast<char>('a' + i % 26)));
        feature->SetId(document.GetDatabaseManager()->NextId(1));
        feature->AddRef();
        ASSERT_TRUE(document.OnObjectEvent(feature, ObjectInserted));
        feature->Release();
    }
}

// A folder that exists and that nobody can write into, root included: the
// kernel makes no file in /proc for anyone. (Taking write permission away does
// not stop root, and a path below a regular file is no folder at all, which
// the first update answers by taking the default folder instead.)
constexpr const char* kUnwritableFolder = "/proc";

// The maps of the fixture in the program folder itself, with no maps folder
// named anywhere, as a program installed with its maps beside it runs.
void MapsInTheProgramFolder(ViewWorld& world)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(FixtureMapsFolder()))
        fs::create_directory_symlink(entry.path(), fs::path(world.ProgramFolder()) / entry.path().filename());
    WriteSettingsText("AutoLoadPath", "", "Machine");
}

void StoreDatabaseFolder(const std::string& folder)
{
    CQuillonOptions options;
    options.DatabasePath = folder;
    CByteStream record;
    options.Save(record);
    StoreRecords({{"Options", std::vector<uint8_t>(record.GetData(), record.GetData() + record.GetSize())}});
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The colour at the middle of the view against the 1 km series' segment there.
void ExpectTheMapPainted(CQuillonView& view)
{
    const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    const QPoint middle(image.width() / 2, image.height() / 2);
    const CGroundPoint ground = view.GetViewPort()->ScreenToGround(middle.x(), middle.y());
    const QColor expected =
        SegmentColour(kTopo1k, (kViewNorthOrigin - ground.north) / 1000, (ground.east - kViewEastOrigin) / 1000);
    const QColor shown = image.pixelColor(middle);
    EXPECT_LE(std::abs(shown.red() - expected.red()) + std::abs(shown.green() - expected.green()) +
                  std::abs(shown.blue() - expected.blue()),
              12)
        << shown.name().toStdString() << " not " << expected.name().toStdString();
}

// Enabled or not, as a menu would show them: what stores user features waits
// for the database, the map's own commands do not.
std::vector<bool> CommandStates(CMainFrame& frame, const std::vector<int>& ids)
{
    std::vector<bool> states;
    for (int id : ids) {
        QAction* action = frame.GetRouter()->GetAction(id);
        EXPECT_NE(action, nullptr) << id;
        if (!action)
            continue;
        frame.GetRouter()->UpdateAction(action);
        states.push_back(action->isEnabled());
    }
    return states;
}

// Zoom in, the series "Topo 500m" of the Map menu, Search/Coords, Print map,
// then Import from file, New point feature, Measure distance and Capture track.
const std::vector<int> kMapCommands = {ID_ZOOM_IN, kFirstMapCommand + kTopo500, 31777, 31785};
const std::vector<int> kStoringCommands = {31845, 31825, 31866, 31881};

} // namespace

TEST(FirstUpdateDatabase, InUseElsewhereIsLeftAloneAndOpenedOnceFree)
{
    ShellEnvironment world;
    const std::string folder = world.Documents() + "/Tarnwick";
    const std::string path = folder + "/UserFeatures.mdb";
    fs::create_directories(folder);
    MakeDatabase(path, 3);
    const std::string before = Read(path);

    MessageBoxRecorder boxes;
    auto holder = std::make_unique<SqliteLockHolder>(path);
    ASSERT_TRUE(holder->IsHolding());
    bool started = false;
    auto app = StartShell({"tarnwick"}, &started);
    ASSERT_TRUE(started);
    EXPECT_TRUE(app->GetMainFrame()->isVisible());
    EXPECT_EQ(app->GetDocument()->GetDatabaseManager(), nullptr);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].caption, "Tarnwick");
    EXPECT_NE(boxes.Requests()[0].text.find(path + " is in use by another program"), std::string::npos)
        << boxes.Requests()[0].text;

    // The retries say nothing more.
    app->GetView()->OnInitialUpdate();
    app->GetView()->OnInitialUpdate();
    EXPECT_EQ(boxes.Count(), 1u);
    holder.reset();
    EXPECT_EQ(Read(path), before);
    EXPECT_EQ(Listing(folder), (std::set<std::string>{"UserFeatures.mdb"}));

    // Once the other program lets go, the next try opens it, silently.
    app->GetView()->OnInitialUpdate();
    ASSERT_NE(app->GetDocument()->GetDatabaseManager(), nullptr);
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(RunSqlite3(path, "SELECT COUNT(*) FROM UserFeatures;"), "3\n");
    EXPECT_TRUE(StopShell(*app));
}

TEST(FirstUpdateDatabase, UnusableFileIsSetAsideUnderAFreeName)
{
    std::mt19937 generator(21);
    std::string random(8192, '\0');
    for (char& byte : random)
        byte = static_cast<char>(generator());

    struct Case {
        const char* name;
        bool cutInHalf;                  // else random bytes
        std::map<std::string, std::string> older; // files already in the folder
        std::string setAsideName;
    } cases[] = {
        {"random bytes", false, {}, "UserFeatures~.mdb"},
        {"cut in half beside an older copy", true, {{"UserFeatures~.mdb", "an older copy"}}, "UserFeatures~1.mdb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellEnvironment world;
        const std::string folder = world.Documents() + "/Tarnwick";
        const std::string path = folder + "/UserFeatures.mdb";
        fs::create_directories(folder);
        std::string damaged = random;
        if (c.cutInHalf) {
            MakeDatabase(path, 60);
            std::string whole = Read(path);
            damaged = whole.substr(0, whole.size() / 2);
        }
        Write(path, damaged);
        for (const auto& [name, bytes] : c.older)
            Write(folder + "/" + name, bytes);

        MessageBoxRecorder boxes;
        bool started = false;
        auto app = StartShell({"tarnwick"}, &started);
        ASSERT_TRUE(started);
        EXPECT_TRUE(app->GetMainFrame()->isVisible());
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Requests()[0].text, "User features database is corrupt. A new database has been created and "
                                            "the old one has been renamed to " +
                                                c.setAsideName);
        EXPECT_EQ(boxes.Requests()[0].caption, "Tarnwick");
        // The damaged file is kept whole under its new name; nothing older is touched.
        EXPECT_EQ(Read(folder + "/" + c.setAsideName), damaged);
        for (const auto& [name, bytes] : c.older)
            EXPECT_EQ(Read(folder + "/" + name), bytes);
        ASSERT_NE(app->GetDocument()->GetDatabaseManager(), nullptr);
        EXPECT_TRUE(app->GetDocument()->IsNewDatabaseFile());
        EXPECT_EQ(RunSqlite3(path, "SELECT COUNT(*) FROM UserFeatures;"), "0\n");
        app->GetView()->OnInitialUpdate();
        EXPECT_EQ(boxes.Count(), 1u);
        EXPECT_TRUE(StopShell(*app));
    }
}

TEST(FirstUpdateDatabase, FileOutOfReachIsSaidOnceAndLeftAlone)
{
    ShellEnvironment world;
    const std::string folder = world.Documents() + "/Tarnwick";
    // A folder where the database file should be: SQLite cannot open it, and it is no damaged database.
    fs::create_directories(folder + "/UserFeatures.mdb/inside");
    MessageBoxRecorder boxes;
    bool started = false;
    auto app = StartShell({"tarnwick"}, &started);
    ASSERT_TRUE(started);
    EXPECT_EQ(app->GetDocument()->GetDatabaseManager(), nullptr);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].caption, "Error");
    EXPECT_NE(boxes.Requests()[0].text.find(folder + "/UserFeatures.mdb cannot be opened: "), std::string::npos)
        << boxes.Requests()[0].text;
    app->GetView()->OnInitialUpdate();
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(Listing(folder), (std::set<std::string>{"UserFeatures.mdb"}));
    EXPECT_TRUE(fs::is_directory(folder + "/UserFeatures.mdb/inside"));
    EXPECT_TRUE(StopShell(*app));
}

TEST(FirstUpdateDatabase, UnwritableFolderKeepsTheMapShownAndSaysSoOnce)
{
    MessageBoxRecorder boxes;
    ViewWorld world;
    MapsInTheProgramFolder(world);
    StoreDatabaseFolder(kUnwritableFolder);
    const std::string path = std::string(kUnwritableFolder) + "/UserFeatures.mdb";
    const size_t loggedBefore = Occurrences(Read(DebugLogPath()), "Cannot use database " + path);
    int offers = 0;
    ModalDialogAnswerer<CGettingStartedDialog> gettingStarted([&](CGettingStartedDialog* dialog) {
        ++offers;
        dialog->reject();
    });

    world.Start();
    CQuillonView& view = world.View();
    ASSERT_TRUE(view.IsMapLoaded());
    EXPECT_EQ(view.GetDocument()->GetDatabaseManager(), nullptr);
    EXPECT_EQ(std::string(view.GetOptions().DatabasePath), kUnwritableFolder);
    ExpectTheMapPainted(view);
    EXPECT_EQ(CommandStates(world.Frame(), kMapCommands), std::vector<bool>(kMapCommands.size(), true));
    EXPECT_EQ(CommandStates(world.Frame(), kStoringCommands), std::vector<bool>(kStoringCommands.size(), false));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].caption, "Error");
    EXPECT_NE(boxes.Requests()[0].text.find(path + " cannot be opened: "), std::string::npos) << boxes.Requests()[0].text;

    // Past the ticks that would offer the getting-started dialog to a program
    // without maps: nothing more is said, offered or logged, and the map stays.
    for (int tick = 0; tick < 6; ++tick)
        view.OnTimer(CQuillonView::kHousekeepingTimer);
    QCoreApplication::processEvents();
    EXPECT_EQ(offers, 0);
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(Occurrences(Read(DebugLogPath()), "Cannot use database " + path), loggedBefore + 1);
    ASSERT_TRUE(view.IsMapLoaded());
    ExpectTheMapPainted(view);
    EXPECT_EQ(CommandStates(world.Frame(), kMapCommands), std::vector<bool>(kMapCommands.size(), true));
}

TEST(FirstUpdateDatabase, InUseElsewhereKeepsTheMapAndATickOpensItOnceFree)
{
    MessageBoxRecorder boxes;
    ViewWorld world;
    const std::string path = world.Environment().Documents() + "/Tarnwick/UserFeatures.mdb";
    fs::create_directories(fs::path(path).parent_path());
    MakeDatabase(path, 3);
    auto holder = std::make_unique<SqliteLockHolder>(path);
    ASSERT_TRUE(holder->IsHolding());

    world.Start();
    CQuillonView& view = world.View();
    ASSERT_TRUE(view.IsMapLoaded());
    EXPECT_EQ(view.GetDocument()->GetDatabaseManager(), nullptr);
    EXPECT_EQ(view.GetUserFeaturesTable().GetRowCount(), 0);
    EXPECT_EQ(CommandStates(world.Frame(), kStoringCommands), std::vector<bool>(kStoringCommands.size(), false));
    view.OnTimer(CQuillonView::kHousekeepingTimer);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Requests()[0].text.find(path + " is in use by another program"), std::string::npos);

    // Let go, the next tick opens it silently: its features are on the map
    // and what stores features is offered again.
    holder.reset();
    view.OnTimer(CQuillonView::kHousekeepingTimer);
    ASSERT_NE(view.GetDocument()->GetDatabaseManager(), nullptr);
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(view.GetUserFeaturesTable().GetRowCount(), 3);
    EXPECT_EQ(CommandStates(world.Frame(), kStoringCommands), std::vector<bool>(kStoringCommands.size(), true));
}

// Without the database, what would store a point waits for it as the
// storing commands do: Search › Place offers no "New point feature", and a
// file given at start-up is not offered for import but said to wait for it.
TEST(FirstUpdateDatabase, WithoutItTheSearchMakesNoPointAndTheStartUpFileSaysWhy)
{
    MessageBoxRecorder boxes;
    ViewWorld world;
    MapsInTheProgramFolder(world);
    StoreDatabaseFolder(kUnwritableFolder);
    ASSERT_TRUE(searchtest::PlacesTable({{"Locality", "Saved place", kSavedLatitude, kSavedLongitude}})
                    .Save(world.ProgramFolder() + "/Places.dat"));
    TempFolder folder;
    const std::string file = folder.File("walk.gpx");
    Write(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                "<wpt lat=\"-41.03\" lon=\"174.72\"><name>Start</name></wpt>\n</gpx>\n");
    bool importOffered = false;
    ModalDialogAnswerer<CFullImportDialog> import([&](CFullImportDialog* dialog) {
        importOffered = true;
        featuretest::SelectAllIn(dialog, "candidateList");
        featuretest::ClickButton(dialog, "importButton");
        dialog->reject();
    });

    world.Start({"tarnwick", QString::fromStdString(file)});
    ASSERT_EQ(world.View().GetDocument()->GetDatabaseManager(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return boxes.Count() >= 2; }));
    EXPECT_FALSE(importOffered);
    EXPECT_EQ(boxes.Requests()[1].text, file + " cannot be imported: the user features database is not open.");
    EXPECT_EQ(boxes.Requests()[1].caption, "Error");

    bool searched = false;
    ModalDialogAnswerer<CPlaceSearchDialog> search([&](CPlaceSearchDialog* dialog) {
        QLineEdit* edit = dialog->GetSearchCombo()->lineEdit();
        edit->setFocus();
        QTest::keyClicks(edit, "sav");
        searched = dialog->GetResultList()->model()->rowCount() == 1;
        QPushButton* newPoint = dialog->GetButton(1191);
        EXPECT_TRUE(newPoint->isVisible());
        EXPECT_FALSE(newPoint->isEnabled());
        QTest::mouseClick(newPoint, Qt::LeftButton);
        QTest::mouseClick(dialog->GetButton(2), Qt::LeftButton);
    });
    ASSERT_TRUE(world.Frame().GetRouter()->Execute(ID_SEARCH_PLACE));
    EXPECT_TRUE(searched);
    EXPECT_EQ(boxes.Count(), 2u) << boxes.Requests().back().text;
    world.Stop();
}

} // namespace first_update_database_test
