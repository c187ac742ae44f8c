// The database manager on real files: opening and verifying a file, storing,
// loading and deleting objects, compacting, failures reported with SQLite's
// reason, and a second process that reads and writes the same file.
#include "foundation/DatabaseManager.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/ObjectManager.h"
#include "support/SqliteCommandLine.h"
#include "support/TempFolder.h"
#include "support/TestRecord.h"

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <iostream>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace database_manager_test {

namespace {

// The one table each test registers, holding CTestRecord objects.
const char* const kTable = "TestRecords";

// The whole file as bytes, to show that a failed open left the file as it was.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Makes a manager for path with kTable registered and opens it, checking Open's result against
// expected with SQLite's reason in the message; the manager is returned even when the result
// differs, so the test goes on.
std::unique_ptr<CDatabaseManager> OpenManager(const std::string& path, int expected)
{
    auto manager = std::make_unique<CDatabaseManager>(path);
    manager->RegisterTable(kTable, &CTestRecord::ClassInfo);
    EXPECT_EQ(manager->Open(), expected) << manager->GetLastError();
    return manager;
}

// Stores a record and drops the caller's object.
void Store(CDatabaseManager& manager, uint32_t id, const std::string& name, const std::string& payload = "")
{
    auto* record = new CTestRecord(id, name, payload);
    // AddRef gives this function the one reference it holds across the save, and Release gives it
    // up afterwards.
    record->AddRef();
    EXPECT_TRUE(manager.SaveObject(record, ObjectChanged)) << manager.GetLastError();
    record->Release();
}

// Stores records first..last in one transaction.
void StoreRange(CDatabaseManager& manager, uint32_t first, uint32_t last, const std::string& payload,
                const std::string& prefix = "r")
{
    CDatabaseObjectCollection batch(&CTestRecord::ClassInfo, nullptr);
    for (uint32_t id = first; id <= last; ++id)
        batch.Add(new CTestRecord(id, prefix + std::to_string(id), payload));
    // The collection is saved through the engine in one call, which the failed-save test shows is
    // all or nothing.
    EXPECT_TRUE(manager.GetEngine()->SaveCollection(&batch, ObjectChanged)) << manager.GetLastError();
}

// The stored name of an id, or "-" when there is none.
std::string LoadedName(CDatabaseManager& manager, uint32_t id)
{
    CDatabaseObject* object = manager.LoadObject(&CTestRecord::ClassInfo, id);
    if (!object)
        return "-";
    // A loaded object comes with one reference, owned by the caller, who releases it after reading
    // the name.
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(object->GetId(), id);
    std::string name = object->GetName();
    object->Release();
    return name;
}

} // namespace

TEST(DatabaseManager, NewFileGetsItsTablesAndOpensAsExistingAfterwards)
{
    TempFolder folder;
    // The manager makes the missing folders of the path.
    std::string path = (folder.Path() / "a" / "b" / "UserFeatures.mdb").string();
    {
        auto manager = OpenManager(path, CDatabaseManager::CreatedNew);
        EXPECT_TRUE(manager->IsOpen());
    }
    // A new file gets one table per registered class, with an integer key and one blob column.
    EXPECT_EQ(RunSqlite3(path, ".schema"), "CREATE TABLE TestRecords (Id INTEGER PRIMARY KEY,Data BLOB);\n");
    // The second open finds the table and reports the file as existing; the temporary manager
    // closes at the end of the statement.
    OpenManager(path, CDatabaseManager::OpenedExisting);
}

TEST(DatabaseManager, EmptyFileOrSqliteFileWithoutTheTablesGetsThem)
{
    TempFolder folder;
    std::string empty = folder.Write("empty.mdb", "");
    // A zero-byte file counts as new and gets its tables.
    OpenManager(empty, CDatabaseManager::CreatedNew);
    EXPECT_EQ(RunSqlite3(empty, ".tables"), "TestRecords\n");

    // None of the registered tables: a new database to its owner.
    std::string other = folder.File("other.mdb");
    // A SQLite file holding only an unregistered table, written by the sqlite3 shell.
    RunSqlite3(other, "CREATE TABLE Notes (Text CHAR); INSERT INTO Notes VALUES ('keep me');");
    {
        auto manager = OpenManager(other, CDatabaseManager::CreatedNew);
        Store(*manager, 3, "three");
    }
    // The unregistered table and its row are kept beside the new one.
    EXPECT_EQ(RunSqlite3(other, "SELECT Text FROM Notes; SELECT Id FROM TestRecords;"), "keep me\n3\n");

    // Some of them: an existing database whose stored records must be kept,
    // so its owner must not start it afresh; the missing table is added.
    auto manager = std::make_unique<CDatabaseManager>(other);
    manager->RegisterTable(kTable, &CTestRecord::ClassInfo);
    // TestRecords is now present and Plain is not, so the open reports an existing file and
    // creates just Plain.
    manager->RegisterTable("Plain", &CDatabaseObject::ClassInfo);
    EXPECT_EQ(manager->Open(), CDatabaseManager::OpenedExisting) << manager->GetLastError();
    manager.reset();
    EXPECT_EQ(RunSqlite3(other, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
              "Notes\nPlain\nTestRecords\n");
}

TEST(DatabaseManager, UnusableFileFailsToOpenAndIsNeverModified)
{
    // The 16-byte header text ends in a NUL, so it is built with an explicit length.
    std::string sqliteHeader("SQLite format 3\0", 16);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"text", "not a database at all\n"},
        {"binary", std::string(4096, '\xA5')},
        {"truncated header", sqliteHeader},
        {"header then garbage", sqliteHeader + std::string("\x10\x00\x01\x01", 4) + std::string(8000, '\x7F')},
    };
    // A fresh folder for each case, so the listing below sees only this case's file.
    for (const Case& c : cases) {
        TempFolder folder;
        std::string path = folder.Write("UserFeatures.mdb", c.bytes);
        CDatabaseManager manager(path);
        manager.RegisterTable(kTable, &CTestRecord::ClassInfo);
        EXPECT_EQ(manager.Open(), CDatabaseManager::OpenFailed) << c.name;
        EXPECT_FALSE(manager.IsOpen()) << c.name;
        EXPECT_FALSE(manager.GetLastError().empty()) << c.name;
        // A damaged file is told apart from a busy one, so the caller knows whether the file
        // itself is at fault.
        EXPECT_FALSE(manager.WasLocked()) << c.name;
        EXPECT_TRUE(manager.WasUnusable()) << c.name;
        // The file keeps its bytes and its name.
        EXPECT_EQ(ReadBytes(path), c.bytes) << c.name;
        EXPECT_EQ(std::filesystem::directory_iterator(folder.Path())->path().filename(), "UserFeatures.mdb");
    }
}

TEST(DatabaseManager, FileHeldByAnotherConnectionFailsAsLockedNotAsDamaged)
{
    TempFolder folder;
    std::string path = folder.File("held.mdb");
    // reset closes this first manager before the next one opens the file.
    OpenManager(path, CDatabaseManager::CreatedNew).reset();
    {
        auto manager = OpenManager(path, CDatabaseManager::OpenedExisting);
        Store(*manager, 4, "four");
    }
    std::string before = ReadBytes(path);

    // A write in progress elsewhere: the file is sound and must not be set aside.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // An exclusive transaction on a second connection keeps every other connection from the file
    // until it rolls back.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        CDatabaseManager manager(path);
        manager.RegisterTable(kTable, &CTestRecord::ClassInfo);
        EXPECT_EQ(manager.Open(), CDatabaseManager::OpenFailed);
        EXPECT_TRUE(manager.WasLocked()) << manager.GetLastError();
        EXPECT_FALSE(manager.WasUnusable());
        // SQLite's own message is passed on, and it speaks of a lock.
        EXPECT_NE(manager.GetLastError().find("locked"), std::string::npos) << manager.GetLastError();
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The failed open wrote nothing.
    EXPECT_EQ(ReadBytes(path), before);

    auto manager = OpenManager(path, CDatabaseManager::OpenedExisting);
    EXPECT_FALSE(manager->WasLocked());
    // Once the lock is gone, the same file opens and the stored record is there.
    EXPECT_EQ(LoadedName(*manager, 4), "four");
}

TEST(DatabaseManager, DamagedOrForeignDatabaseFailsToOpen)
{
    TempFolder folder;
    // A table of the registered name in another layout (as an older program wrote it).
    std::string foreign = folder.File("foreign.mdb");
    // The registered table name with other columns than the manager would make.
    RunSqlite3(foreign, "CREATE TABLE TestRecords (Key INTEGER, Name CHAR);");
    std::string before = ReadBytes(foreign);
    {
        CDatabaseManager manager(foreign);
        manager.RegisterTable(kTable, &CTestRecord::ClassInfo);
        EXPECT_EQ(manager.Open(), CDatabaseManager::OpenFailed);
        EXPECT_TRUE(manager.WasUnusable());
        // The message names the table whose layout did not match.
        EXPECT_NE(manager.GetLastError().find("TestRecords"), std::string::npos) << manager.GetLastError();
    }
    EXPECT_EQ(ReadBytes(foreign), before);

    // A sound database whose pages were later overwritten in the middle.
    std::string damaged = folder.File("damaged.mdb");
    {
        auto manager = OpenManager(damaged, CDatabaseManager::CreatedNew);
        // 40 records of 3000 bytes make about 120000 bytes, so the 16384 bytes overwritten from
        // offset 12288 fall inside the file.
        StoreRange(*manager, 1, 40, std::string(3000, 'p'));
    }
    {
        std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(4096 * 3);
        std::string garbage(4096 * 4, '\xEE');
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    CDatabaseManager manager(damaged);
    manager.RegisterTable(kTable, &CTestRecord::ClassInfo);
    EXPECT_EQ(manager.Open(), CDatabaseManager::OpenFailed);
    EXPECT_FALSE(manager.GetLastError().empty());
    EXPECT_TRUE(manager.WasUnusable());
}

TEST(DatabaseManager, FileThatCannotBeReachedIsNotTakenForUnusable)
{
    TempFolder folder;
    // A folder where the file should be: SQLite cannot open it, which says nothing of a database.
    std::string path = folder.File("UserFeatures.mdb");
    // A directory in place of the file makes the open fail for a reason that is neither damage nor
    // a lock.
    std::filesystem::create_directory(path);
    CDatabaseManager manager(path);
    manager.RegisterTable(kTable, &CTestRecord::ClassInfo);
    EXPECT_EQ(manager.Open(), CDatabaseManager::OpenFailed);
    EXPECT_FALSE(manager.GetLastError().empty());
    EXPECT_FALSE(manager.WasUnusable());
    EXPECT_FALSE(manager.WasLocked());
    // The directory is left as it was.
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(DatabaseManager, StoresReplacesDeletesAndLoadsObjects)
{
    TempFolder folder;
    std::string path = folder.File("store.mdb");
    auto manager = OpenManager(path, CDatabaseManager::CreatedNew);
    Store(*manager, 5, "first", "payload");
    // A second save under id 5 replaces the first row rather than adding one.
    Store(*manager, 5, "second", "payload 2");
    Store(*manager, 9, "nine");
    EXPECT_EQ(RunSqlite3(path, "SELECT Id FROM TestRecords ORDER BY Id"), "5\n9\n");

    CDatabaseObject* loaded = manager->LoadObject(&CTestRecord::ClassInfo, 5);
    ASSERT_NE(loaded, nullptr);
    auto* record = dynamic_cast<CTestRecord*>(loaded);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetName(), "second");
    EXPECT_EQ(record->payload, "payload 2");
    // The loaded object belongs to no manager and is not marked cached.
    EXPECT_EQ(record->GetManager(), nullptr);
    EXPECT_FALSE(record->IsCached());

    // Deleting an id without a row changes nothing; deleting a stored one removes its row.
    CTestRecord ghost(77, "ghost");
    EXPECT_TRUE(manager->SaveObject(&ghost, ObjectDeleted));
    EXPECT_TRUE(manager->SaveObject(loaded, ObjectDeleted));
    loaded->Release();
    EXPECT_EQ(RunSqlite3(path, "SELECT Id FROM TestRecords"), "9\n");
    EXPECT_EQ(LoadedName(*manager, 5), "-");
    // Id 0 never has a row.
    EXPECT_EQ(LoadedName(*manager, 0), "-");
    EXPECT_EQ(LoadedName(*manager, 9), "nine");

    // A class without a table: nothing loads, nothing is stored, and the caller hears of it.
    CDatabaseObject plain;
    plain.SetId(9);
    EXPECT_EQ(manager->LoadObject(&CDatabaseObject::ClassInfo, 9), nullptr);
    EXPECT_FALSE(manager->SaveObject(&plain, ObjectChanged));
    CDatabaseObjectCollection others(&CDatabaseObject::ClassInfo, nullptr);
    EXPECT_FALSE(manager->LoadAllIds(&others));
    EXPECT_EQ(others.GetCount(), 0);
}

TEST(DatabaseManager, ObjectWithoutIdIsRefusedInsteadOfStoredOutOfReach)
{
    TempFolder folder;
    std::string path = folder.File("noid.mdb");
    auto manager = OpenManager(path, CDatabaseManager::CreatedNew);
    CTestRecord unsaved(0, "unsaved");
    for (int kind : {ObjectInserted, ObjectChanged}) {
        // No load reaches id 0, as the store test shows, so inserting or changing it fails with a
        // reason.
        EXPECT_FALSE(manager->SaveObject(&unsaved, kind)) << kind;
        EXPECT_FALSE(manager->GetLastError().empty()) << kind;
    }
    EXPECT_TRUE(manager->SaveObject(&unsaved, ObjectDeleted)); // nothing to delete
    EXPECT_EQ(RunSqlite3(path, "SELECT COUNT(*) FROM TestRecords"), "0\n");
}

TEST(DatabaseManager, ListsIdsAndLoadsThemInBatches)
{
    TempFolder folder;
    auto manager = OpenManager(folder.File("ids.mdb"), CDatabaseManager::CreatedNew);
    CDatabaseObjectCollection none(&CTestRecord::ClassInfo, nullptr);
    // An empty table lists no ids and still succeeds.
    EXPECT_TRUE(manager->LoadAllIds(&none));
    EXPECT_EQ(none.GetCount(), 0);

    Store(*manager, 9, "nine");
    Store(*manager, 5, "five");
    CDatabaseObjectCollection all(&CTestRecord::ClassInfo, nullptr);
    EXPECT_TRUE(manager->LoadAllIds(&all));
    // Ids come back in ascending order, 5 before 9 though 9 was stored first, with no objects
    // loaded.
    EXPECT_EQ(all.GetIdList(), "5,9");
    EXPECT_EQ(all.GetEntry(0).object, nullptr);
    EXPECT_EQ(all.GetEntry(1).object, nullptr);

    // More ids than one query takes, some without rows, in the caller's order.
    StoreRange(*manager, 100, 1299, "");
    // 1200 stored ids from 100 to 1299, plus 5 and 9; 4 and 99999 have no rows.
    std::vector<uint32_t> wanted = {1250, 9, 4, 100, 700, 99999, 5};
    CDatabaseObjectCollection loaded(&CTestRecord::ClassInfo, nullptr);
    manager->LoadIds(&loaded, wanted);
    // Ids without rows are left out, and the rest keep the order asked for.
    EXPECT_EQ(loaded.GetIdList(), "1250,9,100,700,5");
    for (int i = 0; i < loaded.GetCount(); ++i)
        EXPECT_EQ(loaded.GetEntry(i).object->GetRefCount(), 1);
    EXPECT_EQ(loaded.GetAt(0)->GetName(), "r1250");

    CDatabaseObjectCollection range(&CTestRecord::ClassInfo, nullptr);
    for (uint32_t id = 1299; id >= 90; --id)
        range.AddId(id);
    // LoadRange fills in the object of each entry whose id has a row; the 1200 stored ids from 100
    // to 1299 resolve, and 90 to 99 stay null.
    manager->LoadRange(&range, 0, -1);
    int resolved = 0;
    for (int i = 0; i < range.GetCount(); ++i)
        if (CDatabaseObject* object = range.GetEntry(i).object) {
            ++resolved;
            EXPECT_EQ(object->GetName(), "r" + std::to_string(range.GetIdAt(i)));
        }
    EXPECT_EQ(resolved, 1200);
}

TEST(DatabaseManager, CorruptRecordLoadsWithoutCrashing)
{
    TempFolder folder;
    std::string path = folder.File("corrupt.mdb");
    OpenManager(path, CDatabaseManager::CreatedNew);
    // A name claiming two billion bytes, and a record cut short.
    RunSqlite3(path, "INSERT INTO TestRecords VALUES (1, X'01000000FFFFFF7F41'), (2, X'0200'), (3, NULL);");
    // Reopened after the shell wrote the rows directly, without the manager.
    auto manager = OpenManager(path, CDatabaseManager::OpenedExisting);
    for (uint32_t id : {1u, 2u, 3u}) {
        CDatabaseObject* object = manager->LoadObject(&CTestRecord::ClassInfo, id);
        ASSERT_NE(object, nullptr) << id;
        EXPECT_EQ(object->GetId(), id);
        // The loaded name is at most one byte, the one the blob actually holds; the cut and NULL
        // rows still give objects with their ids.
        EXPECT_LE(object->GetName().size(), 1u);
        object->Release();
    }
}

TEST(DatabaseManager, FailedSavesKeepThePreviousRowsAndSayWhy)
{
    TempFolder folder;
    std::string path = folder.File("full.mdb");
    auto manager = OpenManager(path, CDatabaseManager::CreatedNew);
    Store(*manager, 1, "one", "small");
    CSQLiteDatabase* database = manager->GetEngine()->GetDatabase();
    std::string pages = RunSqlite3(path, "PRAGMA page_count");
    // Capping the page count at its present value stops the file from growing; the shell's answer
    // ends in a newline, which is cut off here.
    ASSERT_EQ(database->Exec("PRAGMA max_page_count = " + pages.substr(0, pages.find('\n'))), 0);

    CTestRecord big(1, "one", std::string(64 * 1024, 'b'));
    // A 65536-byte payload needs new pages, so the save fails with SQLite's full-database message
    // and row 1 keeps its name.
    EXPECT_FALSE(manager->SaveObject(&big, ObjectChanged));
    EXPECT_NE(manager->GetLastError().find("full"), std::string::npos) << manager->GetLastError();
    EXPECT_EQ(LoadedName(*manager, 1), "one");

    // A collection goes in one transaction: none of it, or all of it.
    CDatabaseObjectCollection batch(&CTestRecord::ClassInfo, nullptr);
    for (uint32_t id = 10; id < 130; ++id) {
        // Ids 10 to 129 make 120 records; the 30 from 100 on carry 4000 bytes each, more than the
        // capped file holds.
        auto* record = new CTestRecord(id, "batch", std::string(id < 100 ? 10 : 4000, 'c'));
        batch.Add(record);
    }
    // Row 1 is still the only one: none of the 90 small records went in either.
    EXPECT_FALSE(manager->GetEngine()->SaveCollection(&batch, ObjectChanged));
    EXPECT_EQ(RunSqlite3(path, "SELECT COUNT(*) FROM TestRecords"), "1\n");
    ASSERT_EQ(database->Exec("PRAGMA max_page_count = 100000"), 0);
    // With the cap raised, the same collection saves whole: 120 records plus row 1 make 121.
    EXPECT_TRUE(manager->GetEngine()->SaveCollection(&batch, ObjectChanged)) << manager->GetLastError();
    EXPECT_EQ(RunSqlite3(path, "SELECT COUNT(*) FROM TestRecords"), "121\n");
}

TEST(DatabaseManager, CollectionSaveRefusedAtCommitLeavesNoTransactionBehind)
{
    TempFolder folder;
    std::string path = folder.File("busy.mdb");
    auto manager = OpenManager(path, CDatabaseManager::CreatedNew);
    Store(*manager, 1, "one");

    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &reader), SQLITE_OK);
    sqlite3_stmt* reading = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT Id FROM TestRecords", -1, &reading, nullptr), SQLITE_OK);
    // A statement left mid-read on a second connection holds its read lock, so the manager cannot
    // write its batch.
    ASSERT_EQ(sqlite3_step(reading), SQLITE_ROW);
    CDatabaseObjectCollection batch(&CTestRecord::ClassInfo, nullptr);
    for (uint32_t id = 10; id < 70; ++id)
        batch.Add(new CTestRecord(id, "batch"));
    EXPECT_FALSE(manager->GetEngine()->SaveCollection(&batch, ObjectChanged));
    // The failure is reported with SQLite's locked message.
    EXPECT_NE(manager->GetLastError().find("locked"), std::string::npos) << manager->GetLastError();
    sqlite3_finalize(reading);
    sqlite3_close(reader);

    // With the reader gone, a plain store works and no batch row appears, so the failed save left
    // no transaction open.
    Store(*manager, 2, "two");
    EXPECT_EQ(RunSqlite3(path, "SELECT Id FROM TestRecords ORDER BY Id"), "1\n2\n");
}

TEST(DatabaseManager, CompactShrinksTheFile)
{
    TempFolder folder;
    std::string path = folder.File("compact.mdb");
    auto manager = OpenManager(path, CDatabaseManager::CreatedNew);
    // 200 records of 2000 bytes, about 400000 bytes of payload.
    StoreRange(*manager, 1, 200, std::string(2000, 'z'));
    CSQLiteRecordSet* records = manager->GetEngine()->GetRecordSet("CTestRecord");
    ASSERT_NE(records, nullptr);
    // Ids 1 to 190 are marked deleted through the class's record set and saved, leaving 10 rows.
    for (uint32_t id = 1; id <= 190; ++id)
        records->MarkDeleted(id);
    ASSERT_TRUE(manager->GetEngine()->GetDatabase()->Save(records));
    records->Clear();
    auto before = std::filesystem::file_size(path);
    EXPECT_TRUE(manager->Compact()) << manager->GetLastError();
    // Compacting must cut the file to under a quarter of its size, with row 200 still loadable and
    // row 190 gone.
    EXPECT_LT(std::filesystem::file_size(path) * 4, before);
    EXPECT_EQ(LoadedName(*manager, 200), "r200");
    EXPECT_EQ(LoadedName(*manager, 190), "-");
}

// Runs only as the second process of SecondProcessSeesWhatTheFirstStored.
TEST(DatabaseManagerChild, ReadAndWrite)
{
    // The parent sets this variable to the shared file's path; without it the test is skipped.
    const char* path = std::getenv("TARNWICK_STORE_CHILD_DATABASE");
    if (!path)
        GTEST_SKIP() << "runs only as the child of DatabaseManager.SecondProcessSeesWhatTheFirstStored";
    auto manager = OpenManager(path, CDatabaseManager::OpenedExisting);
    CDatabaseObjectCollection all(&CTestRecord::ClassInfo, nullptr);
    ASSERT_TRUE(manager->LoadAllIds(&all));
    manager->LoadRange(&all, 0, -1);
    for (int i = 0; i < all.GetCount(); ++i)
        std::cout << "CHILD-SAW " << all.GetIdAt(i) << " " << all.GetAt(i)->GetName() << "\n";
    // Written while the parent still has the file open.
    Store(*manager, 42, "from the child");
    std::cout.flush();
}

TEST(DatabaseManager, SecondProcessSeesWhatTheFirstStored)
{
    TempFolder folder;
    std::string path = folder.File("shared.mdb");
    auto manager = OpenManager(path, CDatabaseManager::CreatedNew);
    Store(*manager, 7, "seven");
    Store(*manager, 8, "eight");

    // The file stays open here while the other process reads and writes it.
    // posix_spawn rather than QProcess: it keeps the parent clean under ThreadSanitizer.
    std::string program = QCoreApplication::applicationFilePath().toStdString();
    // The child runs this same test program, limited to the child test.
    std::string filter = "--gtest_filter=DatabaseManagerChild.ReadAndWrite";
    std::string outputPath = folder.File("child.txt");
    std::string variable = "TARNWICK_STORE_CHILD_DATABASE=" + path;
    std::vector<char*> environment;
    // The child gets this process's environment plus the path variable, ended by the null that
    // posix_spawn needs.
    for (char** entry = environ; *entry; ++entry)
        environment.push_back(*entry);
    environment.push_back(variable.data());
    environment.push_back(nullptr);
    char* arguments[] = {program.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output goes to child.txt, so its lines can be read back after it exits.
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    int status = 0;
    // Waits for the child, so the file is read whole.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::string output = ReadBytes(outputPath);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    // The child saw both records, 7 before 8.
    EXPECT_NE(output.find("CHILD-SAW 7 seven\nCHILD-SAW 8 eight\n"), std::string::npos) << output;
    // The parent's manager, open all along, loads the record the child stored.
    EXPECT_EQ(LoadedName(*manager, 42), "from the child");
}

} // namespace database_manager_test
