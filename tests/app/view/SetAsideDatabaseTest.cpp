// An unusable database is moved, with its journal files, to the first free
// "~" name; nothing is deleted or overwritten.
#include "app/view/SetAsideDatabase.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <cerrno>
#include <cstring>

namespace set_aside_database_test {

using namespace tarnwick;
namespace fs = std::filesystem;

namespace {

std::set<std::string> Listing(const TempFolder& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.Path()))
        names.insert(entry.path().filename().string());
    return names;
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(SetAsideDatabase, FirstFreeNameWithItsCompanions)
{
    struct Case {
        const char* name;
        std::vector<std::string> present; // besides the database, which holds "db"
        std::string expected;
        std::set<std::string> after;
    } cases[] = {
        {"nothing set aside before", {}, "UserFeatures~.mdb", {"UserFeatures~.mdb"}},
        {"an older copy is kept", {"UserFeatures~.mdb"}, "UserFeatures~1.mdb", {"UserFeatures~.mdb", "UserFeatures~1.mdb"}},
        {"two older copies", {"UserFeatures~.mdb", "UserFeatures~1.mdb"}, "UserFeatures~2.mdb",
         {"UserFeatures~.mdb", "UserFeatures~1.mdb", "UserFeatures~2.mdb"}},
        {"a journal left of an older copy takes its name", {"UserFeatures~.mdb-journal"}, "UserFeatures~1.mdb",
         {"UserFeatures~.mdb-journal", "UserFeatures~1.mdb"}},
        {"the database's own journal and wal files follow it",
         {"UserFeatures.mdb-journal", "UserFeatures.mdb-wal", "UserFeatures.mdb-shm"}, "UserFeatures~.mdb",
         {"UserFeatures~.mdb", "UserFeatures~.mdb-journal", "UserFeatures~.mdb-wal", "UserFeatures~.mdb-shm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        std::string database = folder.Write("UserFeatures.mdb", "db");
        for (const std::string& name : c.present)
            folder.Write(name, name);
        SetAsideResult result = SetDatabaseAside(database);
        ASSERT_TRUE(result.moved) << result.error;
        EXPECT_EQ(result.name, c.expected);
        EXPECT_EQ(Listing(folder), c.after);
        EXPECT_EQ(Read(folder.File(c.expected)), "db");
        // What was there before is untouched.
        for (const std::string& name : c.present)
            if (name.rfind("UserFeatures.mdb", 0) != 0) {
                EXPECT_EQ(Read(folder.File(name)), name);
            }
    }
}

TEST(SetAsideDatabase, FailedMoveChangesNothing)
{
    struct Case {
        const char* name;
        const char* failing; // the file whose move fails
    } cases[] = {{"the database cannot move", "UserFeatures.mdb"},
                 {"its journal cannot follow", "UserFeatures.mdb-journal"},
                 {"its wal file cannot follow", "UserFeatures.mdb-wal"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        std::string database = folder.Write("UserFeatures.mdb", "db");
        folder.Write("UserFeatures.mdb-journal", "journal");
        folder.Write("UserFeatures.mdb-wal", "wal");
        folder.Write("UserFeatures~.mdb", "older");
        std::set<std::string> before = Listing(folder);
        SetAsideResult result = SetDatabaseAside(database, [&](const std::string& from, const std::string& to) {
            if (fs::path(from).filename() == c.failing) {
                errno = EACCES;
                return false;
            }
            return ::rename(from.c_str(), to.c_str()) == 0;
        });
        EXPECT_FALSE(result.moved);
        EXPECT_EQ(result.error, std::strerror(EACCES));
        EXPECT_EQ(Listing(folder), before);
        EXPECT_EQ(Read(database), "db");
        EXPECT_EQ(Read(database + "-journal"), "journal");
        EXPECT_EQ(Read(folder.File("UserFeatures~.mdb")), "older");
    }
}

TEST(SetAsideDatabase, NameWhoseCompanionsAreTakenIsPassedOver)
{
    TempFolder folder;
    std::string database = folder.Write("UserFeatures.mdb", "db");
    folder.Write("UserFeatures.mdb-journal", "journal");
    fs::create_directories(folder.File("UserFeatures~.mdb-wal"));
    fs::create_directories(folder.File("UserFeatures~1.mdb-shm"));
    SetAsideResult result = SetDatabaseAside(database);
    ASSERT_TRUE(result.moved) << result.error;
    EXPECT_EQ(result.name, "UserFeatures~2.mdb");
    EXPECT_EQ(Read(folder.File("UserFeatures~2.mdb")), "db");
    EXPECT_EQ(Read(folder.File("UserFeatures~2.mdb-journal")), "journal");
    EXPECT_TRUE(fs::is_directory(folder.File("UserFeatures~.mdb-wal")));
    EXPECT_FALSE(fs::exists(database));
}

} // namespace set_aside_database_test
