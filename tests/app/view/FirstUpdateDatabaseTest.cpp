// The first update's user-feature database: in use elsewhere, damaged, cut
// short beside an older copy, or out of reach. Each gives its message once
// (the first update is tried again while there is no map), keeps the window
// running and loses no file.
#include "ShellFixture.h"

#include "app/shell/MainFrame.h"
#include "app/shell/QuillonDoc.h"
#include "app/view/QuillonView.h"
#include "geodata/features/UserFeature.h"
#include "support/MessageBoxRecorder.h"
#include "support/SqliteCommandLine.h"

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

struct Start {
    std::unique_ptr<CQuillonApp> app;
    std::vector<MessageBoxRequest> boxes;
};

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

} // namespace first_update_database_test
