// The user-feature database on real files: ids from the stored counter, a
// counter row that went missing or fell behind, files that cannot be
// written, and a process killed while it saves.
#include "foundation/ByteStream.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/SQLiteDatabase.h"
#include "geodata/features/FeatureTestSupport.h"
#include "geodata/features/QuillonDatabaseManager.h"
#include "support/ChildTestRun.h"
#include "support/FeatureRecordWriter.h"
#include "support/SqliteCommandLine.h"
#include "support/TempFolder.h"
#include "support/UserFeatureRows.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillon_database_manager_test {

namespace {

using tarnwick::test::PointAt;

std::string Trimmed(const std::string& text)
{
    return std::string(tarnwick::TrimSpaces(text));
}

// The counter row's value as the sqlite3 tool reads it: the record's second int32.
std::string StoredCounter(const std::string& path)
{
    return Trimmed(RunSqlite3(path, "SELECT hex(substr(Data, 5, 4)) FROM UniqueId WHERE Id = 999999998;"));
}

std::string HexOfInt32(int32_t value)
{
    char text[9];
    const uint32_t bits = static_cast<uint32_t>(value);
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", bits & 0xFF, (bits >> 8) & 0xFF, (bits >> 16) & 0xFF, bits >> 24);
    return text;
}

// Sets the stored counter with the sqlite3 tool.
void SetStoredCounter(const std::string& path, int32_t counter)
{
    RunSqlite3(path, "UPDATE UniqueId SET Data = X'FEC99A3B" + HexOfInt32(counter) + "' WHERE Id = 999999998;");
}

// A feature whose every byte follows from its id, so that another process
// can say what must be stored under the id.
std::unique_ptr<CUserFeature> FeatureForId(uint32_t id)
{
    auto feature = std::make_unique<CUserFeature>();
    feature->SetId(id);
    feature->SetName("Feature " + std::to_string(id) + " " + tarnwick::test::kOhau);
    feature->SetType(static_cast<int>(id % 12 == 10 ? 4 : id % 12));
    feature->SetRoot(PointAt(-41.0 - id * 1e-4, 174.0 + id * 1e-4, static_cast<int>(id % 700) - 100));
    feature->SetSymbol(static_cast<int32_t>(id));
    if (feature->GetKind() == 1) {
        CGeoPath path;
        for (uint32_t i = 0; i < 2 + id % 40; ++i)
            path.GetPoints().push_back(PointAt(-41.0 - i * 1e-3, 174.0 + id * 1e-4, static_cast<int>(i), 45000.0 + i));
        feature->SetPath(path);
    }
    return feature;
}

std::string RecordOf(const CUserFeature& feature)
{
    CByteStream stream;
    feature.Write(stream);
    return std::string(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
}

// Every stored feature record by id, read straight from the table.
std::map<uint32_t, std::string> StoredRecords(CQuillonDatabaseManager& manager)
{
    std::map<uint32_t, std::string> records;
    CSQLiteDatabase* database = manager.GetEngine()->GetDatabase();
    CSQLiteRecordSet* table = database->GetRecordSet(CQuillonDatabaseManager::kFeatureTable);
    EXPECT_TRUE(database->Load(table, ""));
    for (int i = 0; i < table->GetRecordCount(); ++i) {
        CSQLiteRecord& row = *table->GetRecord(i);
        const CByteStream& data = row.GetCell(1).GetBlob();
        records[static_cast<uint32_t>(row.GetCell(0).Int)] =
            std::string(reinterpret_cast<const char*>(data.GetData()), static_cast<size_t>(data.GetSize()));
    }
    table->Clear();
    return records;
}

bool Save(CQuillonDatabaseManager& manager, uint32_t id)
{
    auto feature = FeatureForId(id);
    return manager.SaveObject(feature.get(), 0);
}

TEST(QuillonDatabaseManager, NewFileStartsAtOneAndIdsContinueAfterReopening)
{
    TempFolder folder;
    const std::string path = folder.File("db/UserFeatures.mdb"); // the folder is made
    {
        CQuillonDatabaseManager manager(path);
        EXPECT_EQ(manager.NextId(1), 0u); // not open
        ASSERT_EQ(manager.Open(), CDatabaseManager::CreatedNew) << manager.GetLastError();
        EXPECT_EQ(StoredCounter(path), HexOfInt32(1));
        EXPECT_EQ(manager.NextId(1), 1u);
        EXPECT_EQ(StoredCounter(path), HexOfInt32(2)); // stored before the id was handed out
        EXPECT_EQ(manager.NextId(5), 2u);
        EXPECT_EQ(manager.NextId(1), 7u);
        EXPECT_EQ(manager.NextId(0), 0u);
        EXPECT_FALSE(manager.GetLastError().empty());
        EXPECT_EQ(manager.NextId(-3), 0u);
        EXPECT_EQ(manager.PeekNextId(), 8);
        ASSERT_TRUE(Save(manager, 7));
    }
    EXPECT_EQ(Trimmed(RunSqlite3(path, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;")),
              "UniqueId\nUserFeatures");
    CQuillonDatabaseManager manager(path);
    ASSERT_EQ(manager.Open(), CDatabaseManager::OpenedExisting);
    EXPECT_EQ(manager.NextId(1), 8u);
    CDatabaseObject* loaded = manager.LoadObject(&CUserFeature::ClassInfo, 7);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(RecordOf(dynamic_cast<CUserFeature&>(*loaded)), RecordOf(*FeatureForId(7)));
    loaded->Release();
}

TEST(QuillonDatabaseManager, CounterRowThatIsMissingOrBehindIsRebuiltAboveTheStoredIds)
{
    TempFolder folder;
    const std::string path = folder.File("UserFeatures.mdb");
    {
        CQuillonDatabaseManager manager(path);
        ASSERT_EQ(manager.Open(), CDatabaseManager::CreatedNew);
        for (uint32_t id : {3u, 40u, 12u})
            ASSERT_TRUE(Save(manager, id));
        EXPECT_EQ(manager.NextId(1), 1u);
    }
    const struct {
        const char* what;
        std::string sql;
        int32_t counterAfterOpen;
    } cases[] = {
        {"row deleted", "DELETE FROM UniqueId;", 41},
        {"counter lowered", "UPDATE UniqueId SET Data = X'FEC99A3B05000000';", 41},
        {"counter zero", "UPDATE UniqueId SET Data = X'FEC99A3B00000000';", 41},
        {"counter negative", "UPDATE UniqueId SET Data = X'FEC99A3BFFFFFFFF';", 41},
        {"counter cut short", "UPDATE UniqueId SET Data = X'FEC99A3B';", 41},
        {"counter past the last id", "UPDATE UniqueId SET Data = X'FEC99A3BFFFFFF7F';", 41},
        {"counter ahead", "UPDATE UniqueId SET Data = X'FEC99A3BE8030000';", 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunSqlite3(path, "DELETE FROM UniqueId; INSERT INTO UniqueId VALUES(999999998, X'FEC99A3B02000000');");
        RunSqlite3(path, c.sql);
        CQuillonDatabaseManager manager(path);
        ASSERT_EQ(manager.Open(), CDatabaseManager::OpenedExisting);
        EXPECT_EQ(manager.PeekNextId(), c.counterAfterOpen);
        EXPECT_EQ(StoredCounter(path), HexOfInt32(c.counterAfterOpen)); // the rebuilt row is stored
        EXPECT_EQ(manager.NextId(2), static_cast<uint32_t>(c.counterAfterOpen));
    }
    // A file that held the features but no counter table opens as existing.
    RunSqlite3(path, "DROP TABLE UniqueId;");
    CQuillonDatabaseManager manager(path);
    ASSERT_EQ(manager.Open(), CDatabaseManager::OpenedExisting);
    EXPECT_EQ(manager.NextId(1), 41u);
}

TEST(QuillonDatabaseManager, TheCounterRowsIdIsNeverHandedOut)
{
    TempFolder folder;
    const std::string path = folder.File("UserFeatures.mdb");
    {
        CQuillonDatabaseManager manager(path);
        ASSERT_EQ(manager.Open(), CDatabaseManager::CreatedNew);
    }
    SetStoredCounter(path, 999999990);
    CQuillonDatabaseManager manager(path);
    ASSERT_EQ(manager.Open(), CDatabaseManager::OpenedExisting);
    EXPECT_EQ(manager.NextId(9), 0u); // would reach 999999998
    EXPECT_EQ(manager.PeekNextId(), 999999990);
    EXPECT_EQ(manager.NextId(8), 999999990u); // 999999990 .. 999999997
    EXPECT_EQ(manager.NextId(1), 0u);
    EXPECT_NE(manager.GetLastError().find("no more ids"), std::string::npos) << manager.GetLastError();
    EXPECT_EQ(manager.NextId(2147483647), 0u);

    // Features stored under ids at or beyond the counter row's leave no id to hand out.
    RunSqlite3(path, "INSERT INTO UserFeatures VALUES(3000000000, X'00');");
    CQuillonDatabaseManager beyond(path);
    ASSERT_EQ(beyond.Open(), CDatabaseManager::OpenedExisting);
    EXPECT_EQ(beyond.NextId(1), 0u);
}

// Runs the check in a forked child process (after the set-up given) and
// returns what it reports: empty when every expectation held.
std::string RunForked(const std::function<bool()>& setUp, const std::function<std::string()>& check, bool& skipped)
{
    skipped = false;
    int pipes[2];
    if (pipe(pipes) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child < 0)
        return "no child process";
    if (child == 0) {
        close(pipes[0]);
        if (!setUp())
            _exit(2);
        const std::string result = check();
        (void)!write(pipes[1], result.data(), result.size());
        _exit(result.empty() ? 0 : 1);
    }
    close(pipes[1]);
    std::string problem;
    char buffer[512];
    ssize_t length;
    while ((length = read(pipes[0], buffer, sizeof buffer)) > 0)
        problem.append(buffer, static_cast<size_t>(length));
    close(pipes[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return "the child process did not end normally";
    skipped = WEXITSTATUS(status) == 2;
    return problem;
}

TEST(QuillonDatabaseManager, FullDiskFailsWithTheReasonAndKeepsEveryRow)
{
    TempFolder folder;
    const std::string path = folder.File("UserFeatures.mdb");
    CQuillonDatabaseManager manager(path);
    ASSERT_EQ(manager.Open(), CDatabaseManager::CreatedNew);
    const uint32_t first = manager.NextId(3);
    for (uint32_t id = first; id < first + 3; ++id)
        ASSERT_TRUE(Save(manager, id));
    const std::map<uint32_t, std::string> before = StoredRecords(manager);

    // The file may not grow: a large feature cannot be stored.
    CSQLiteDatabase* database = manager.GetEngine()->GetDatabase();
    ASSERT_EQ(database->Exec("PRAGMA max_page_count = " + Trimmed(RunSqlite3(path, "PRAGMA page_count"))), 0);
    auto big = FeatureForId(first);
    big->SetType(uftTrack);
    CGeoPath longPath;
    longPath.GetPoints().assign(20000, PointAt(-41, 174, 1, 45000.0));
    big->SetPath(longPath);
    EXPECT_FALSE(manager.SaveObject(big.get(), 1));
    EXPECT_NE(manager.GetLastError().find("full"), std::string::npos) << manager.GetLastError();
    EXPECT_EQ(StoredRecords(manager), before);
    ASSERT_EQ(database->Exec("PRAGMA max_page_count = 1073741823"), 0);

    // No byte can be written at all (the process's file-size limit stands in
    // for a full disk): neither the counter nor a feature is stored.
    bool skipped = false;
    const std::string problem = RunForked(
        [] {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit {512, 512};
            return setrlimit(RLIMIT_FSIZE, &limit) == 0;
        },
        [&]() -> std::string {
            const int32_t counter = manager.PeekNextId();
            if (manager.NextId(1) != 0 || manager.GetLastError().empty())
                return "an id was handed out that could not be stored";
            if (manager.PeekNextId() != counter)
                return "the counter moved";
            auto feature = FeatureForId(99);
            if (manager.SaveObject(feature.get(), 0) || manager.GetLastError().empty())
                return "a save was reported as done";
            return std::string();
        },
        skipped);
    EXPECT_FALSE(skipped);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(StoredRecords(manager), before);
    EXPECT_EQ(manager.NextId(1), first + 3);
    EXPECT_TRUE(manager.SaveObject(big.get(), 1)) << manager.GetLastError();
}

TEST(QuillonDatabaseManager, ReadOnlyFileOpensButHandsOutNoIds)
{
    TempFolder folder;
    const std::string path = folder.File("UserFeatures.mdb");
    std::map<uint32_t, std::string> before;
    {
        CQuillonDatabaseManager manager(path);
        ASSERT_EQ(manager.Open(), CDatabaseManager::CreatedNew);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(Save(manager, manager.NextId(1)));
        before = StoredRecords(manager);
    }
    // The counter row falls behind, so that opening wants to store a rebuilt one.
    SetStoredCounter(path, 2);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(chmod(folder.Path().c_str(), 0555), 0);

    auto check = [&]() -> std::string {
        CQuillonDatabaseManager manager(path);
        if (manager.Open() != CDatabaseManager::OpenedExisting)
            return "open failed: " + manager.GetLastError();
        if (manager.PeekNextId() != 4)
            return "the counter is not above the stored ids";
        if (manager.NextId(1) != 0 || manager.GetLastError().empty())
            return "an id was handed out that could not be stored";
        if (manager.PeekNextId() != 4)
            return "the counter moved";
        auto feature = FeatureForId(9);
        if (manager.SaveObject(feature.get(), 0) || manager.GetLastError().empty())
            return "a save was reported as done";
        if (StoredRecords(manager) != before)
            return "the stored rows changed";
        return std::string();
    };
    std::string problem;
    bool skipped = false;
    if (access(path.c_str(), W_OK) != 0) {
        problem = check();
    } else {
        // Root may write anywhere: the checks run in a child process as the user "nobody".
        problem = RunForked([&] { return setgid(65534) == 0 && setuid(65534) == 0 && access(path.c_str(), W_OK) != 0; },
                            check, skipped);
    }
    chmod(folder.Path().c_str(), 0755);
    chmod(path.c_str(), 0644);
    if (skipped)
        GTEST_SKIP() << "no unprivileged user to test a read-only file with";
    EXPECT_EQ(problem, "");
    EXPECT_EQ(StoredCounter(path), HexOfInt32(2));
}

// ---------------------------------------------------------------- routes of copied points

using tarnwick::test::BuildFeatureRecord;
using tarnwick::test::FeatureRecordSpec;
using tarnwick::test::InsertUserFeatureRows;
using tarnwick::test::ReadUserFeatureRows;
using tarnwick::test::UnsignedText;

// A point's record, from the published layout.
std::string PointRecord(const std::string& name, int type, const CGeoPoint& at)
{
    FeatureRecordSpec point;
    point.name = name;
    point.settings = {{"Type", std::to_string(type)},
                      {"RootEast", UnsignedText(at.longitude)},
                      {"RootNorth", UnsignedText(at.latitude)}};
    return BuildFeatureRecord(point);
}

// A route's record holding the child records, each led by the word given
// (0: a copy; an id: the stored point).
std::string RouteRecord(const std::string& name, const std::vector<std::pair<int32_t, std::string>>& children)
{
    FeatureRecordSpec route;
    route.name = name;
    route.settings = {{"Type", "10"}, {"Top", "1"}, {"Left", "2"}, {"Bottom", "3"}, {"Right", "4"}};
    route.children.emplace();
    for (const auto& [leading, record] : children) {
        std::string child = record;
        for (size_t b = 0; b < 4; ++b)
            child[b] = static_cast<char>(static_cast<uint32_t>(leading) >> (8 * b));
        route.children->push_back(child);
    }
    return BuildFeatureRecord(route);
}

// Routes stored before a route's record named its points hold copies of
// them. Opening the file leads each copy that exactly one stored point
// matches (type, name, position) with that point's id and changes no other
// byte; a route that would not be written back as it was read stays as it
// is, and so does the file while another connection holds it.
TEST(QuillonDatabaseManager, RoutesOfCopiedPointsNameThePointsOnceTheFileCanBeWritten)
{
    TempFolder folder;
    const std::string path = folder.File("UserFeatures.mdb");
    {
        CQuillonDatabaseManager manager(path);
        ASSERT_EQ(manager.Open(), CDatabaseManager::CreatedNew);
    }
    const CGeoPoint saddle = PointAt(-41.2, 174.4);
    const CGeoPoint tarn = PointAt(-41.21, 174.41);
    const std::string saddleRow = PointRecord("Saddle", uftPlace, saddle);
    const std::string tarnRow = PointRecord("Tarn", uftPlace, tarn);
    // Copies: of Saddle (twice: a loop), of Tarn (stored twice alike: several
    // match), of Saddle as a hut (no point of that type), of a point deleted since.
    const std::vector<std::pair<int32_t, std::string>> copies = {
        {0, saddleRow}, {0, tarnRow}, {0, PointRecord("Saddle", uftHut, saddle)},
        {0, saddleRow}, {0, PointRecord("Gone", uftPlace, tarn)}};
    const std::string loop = RouteRecord("Loop", copies);
    std::map<uint32_t, std::string> rows = {
        {1, saddleRow},
        {2, tarnRow},
        {3, tarnRow},
        {10, loop},
        // Damaged: cut inside its last child.
        {11, loop.substr(0, loop.size() - 1)},
        // More bytes than the record: writing it back would drop them.
        {12, loop + std::string(1, '\x7F')},
        // Written since records named their points.
        {13, RouteRecord("Named", {{1, saddleRow}, {0, tarnRow}})},
    };
    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    InsertUserFeatureRows(connection, rows);

    // Held by another connection: nothing is written, every route keeps its copies.
    ASSERT_EQ(sqlite3_exec(connection, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        CQuillonDatabaseManager manager(path);
        ASSERT_EQ(manager.Open(), CDatabaseManager::OpenedExisting);
        CDatabaseObject* read = manager.LoadObject(&CUserFeature::ClassInfo, 10);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(static_cast<CUserFeature*>(read)->FindChildren()->GetIdAt(0), 0u);
        read->Release();
    }
    EXPECT_EQ(ReadUserFeatureRows(connection), rows);
    ASSERT_EQ(sqlite3_exec(connection, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);

    // Free: Saddle's copies lead with its id; the rest stays, byte for byte, also when opened again.
    std::map<uint32_t, std::string> linked = rows;
    linked[10] = RouteRecord("Loop", {{1, saddleRow}, copies[1], copies[2], {1, saddleRow}, copies[4]});
    for (int opening = 0; opening < 2; ++opening) {
        CQuillonDatabaseManager manager(path);
        ASSERT_EQ(manager.Open(), CDatabaseManager::OpenedExisting);
        EXPECT_EQ(ReadUserFeatureRows(connection), linked) << opening;
    }
    sqlite3_close(connection);
}

// A route that an opening linked only in part (one copy was matched by two
// stored points alike and stayed a copy) is finished at a later opening:
// a copy beside a named point is linked as a route of copies only is, and
// once one of the two points is deleted the copy leads with the other's id.
TEST(QuillonDatabaseManager, ARouteLinkedInPartIsFinishedAtALaterOpening)
{
    TempFolder folder;
    const std::string path = folder.File("UserFeatures.mdb");
    {
        CQuillonDatabaseManager manager(path);
        ASSERT_EQ(manager.Open(), CDatabaseManager::CreatedNew);
    }
    const std::string saddleRow = PointRecord("Saddle", uftPlace, PointAt(-41.2, 174.4));
    const std::string tarnRow = PointRecord("Tarn", uftPlace, PointAt(-41.21, 174.41));
    // Saddle named, Tarn a copy that points 2 and 3 match alike, Saddle again as a copy.
    std::map<uint32_t, std::string> rows = {
        {1, saddleRow}, {2, tarnRow}, {3, tarnRow}, {10, RouteRecord("Loop", {{1, saddleRow}, {0, tarnRow}, {0, saddleRow}})}};
    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    InsertUserFeatureRows(connection, rows);

    struct Stage {
        const char* what;
        std::string deleted; // rows the test's connection deletes before the opening
        std::map<uint32_t, std::string> expected;
    };
    const std::vector<Stage> stages = {
        {"Saddle's copy linked, Tarn's kept", "",
         {{1, saddleRow}, {2, tarnRow}, {3, tarnRow}, {10, RouteRecord("Loop", {{1, saddleRow}, {0, tarnRow}, {1, saddleRow}})}}},
        {"the second Tarn deleted: the route finished", "DELETE FROM UserFeatures WHERE Id = 3",
         {{1, saddleRow}, {2, tarnRow}, {10, RouteRecord("Loop", {{1, saddleRow}, {2, tarnRow}, {1, saddleRow}})}}},
    };
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.what);
        if (!stage.deleted.empty())
            ASSERT_EQ(sqlite3_exec(connection, stage.deleted.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        CQuillonDatabaseManager manager(path);
        ASSERT_EQ(manager.Open(), CDatabaseManager::OpenedExisting);
        EXPECT_EQ(ReadUserFeatureRows(connection), stage.expected);
    }
    sqlite3_close(connection);
}

// ---------------------------------------------------------------- killed while saving

constexpr const char* kCrashDatabase = "TARNWICK_CRASH_DATABASE";
constexpr const char* kCrashBatch = "TARNWICK_CRASH_BATCH";

// Run in a child process by the test below: saves features one by one and
// prints each commit, then (when asked) one large collection in one
// transaction. It ends only when killed.
TEST(QuillonDatabaseCrash, ChildSavesUntilKilled)
{
    const char* path = std::getenv(kCrashDatabase);
    if (!path)
        GTEST_SKIP() << "run by QuillonDatabaseCrash.KilledSavesLeaveASoundDatabase";
    CQuillonDatabaseManager manager(path);
    if (manager.Open() == CDatabaseManager::OpenFailed) {
        std::cout << "open failed: " << manager.GetLastError() << std::endl;
        std::_Exit(3);
    }
    if (std::getenv(kCrashBatch)) {
        const int count = 400;
        const uint32_t first = manager.NextId(count);
        CDatabaseObjectCollection batch(&CUserFeature::ClassInfo, nullptr);
        for (uint32_t id = first; id < first + count; ++id) {
            auto feature = FeatureForId(id);
            CGeoPath path;
            path.GetPoints().assign(600, PointAt(-41, 174, 1, 45000.0));
            feature->SetType(uftTrack);
            feature->SetPath(path);
            batch.Add(feature.release());
        }
        std::cout << "batch " << first << " " << count << std::endl;
        const bool saved = manager.GetEngine()->SaveCollection(&batch, 1);
        std::cout << (saved ? "batch saved" : "batch failed") << std::endl;
    }
    for (int i = 0; i < 100000; ++i) {
        const uint32_t id = manager.NextId(1);
        if (id == 0 || !Save(manager, id)) {
            std::cout << "save failed: " << manager.GetLastError() << std::endl;
            std::_Exit(4);
        }
        std::cout << "saved " << id << std::endl;
    }
    std::_Exit(0);
}

TEST(QuillonDatabaseCrash, KilledSavesLeaveASoundDatabase)
{
    TempFolder folder;
    const std::string path = folder.File("UserFeatures.mdb");
    std::set<uint32_t> committed;
    std::mt19937 random(17);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const bool batchRound = round == 3;
        const size_t killAfter = 3 + random() % 25;
        std::map<std::string, std::string> environment{{kCrashDatabase, path}};
        if (batchRound)
            environment[kCrashBatch] = "1";
        ChildTestResult child = RunTestInChildUntil(
            "QuillonDatabaseCrash.ChildSavesUntilKilled", environment, [&](const std::string& output) {
                if (batchRound)
                    return output.find("batch ") != std::string::npos; // at once: during the transaction
                size_t saves = 0;
                for (size_t at = output.find("saved "); at != std::string::npos; at = output.find("saved ", at + 1))
                    ++saves;
                return saves >= killAfter;
            });
        ASSERT_TRUE(child.started);
        ASSERT_TRUE(child.crashed) << child.output;

        uint32_t batchFirst = 0;
        int batchCount = 0;
        std::istringstream lines(child.output);
        for (std::string line; std::getline(lines, line);) {
            unsigned long value = 0;
            if (std::sscanf(line.c_str(), "saved %lu", &value) == 1)
                committed.insert(static_cast<uint32_t>(value));
            unsigned long first = 0;
            int count = 0;
            if (std::sscanf(line.c_str(), "batch %lu %d", &first, &count) == 2) {
                batchFirst = static_cast<uint32_t>(first);
                batchCount = count;
            }
        }

        // The killed writer's journal is rolled back; nothing is reported damaged.
        CQuillonDatabaseManager manager(path);
        ASSERT_EQ(manager.Open(), CDatabaseManager::OpenedExisting) << manager.GetLastError();
        EXPECT_EQ(Trimmed(RunSqlite3(path, "PRAGMA integrity_check;")), "ok");
        const std::map<uint32_t, std::string> stored = StoredRecords(manager);
        for (uint32_t id : committed) {
            auto found = stored.find(id);
            ASSERT_NE(found, stored.end()) << "committed feature " << id << " is missing";
            if (id < batchFirst || id >= batchFirst + static_cast<uint32_t>(batchCount)) {
                EXPECT_EQ(found->second, RecordOf(*FeatureForId(id))) << id;
            }
        }
        if (batchRound) {
            ASSERT_GT(batchCount, 0) << child.output;
            int present = 0;
            for (uint32_t id = batchFirst; id < batchFirst + static_cast<uint32_t>(batchCount); ++id)
                present += stored.count(id) ? 1 : 0;
            EXPECT_TRUE(present == 0 || present == batchCount) << present << " of the batch";
            if (present == batchCount)
                for (uint32_t id = batchFirst; id < batchFirst + static_cast<uint32_t>(batchCount); ++id)
                    committed.insert(id);
        }
        ASSERT_FALSE(stored.empty());
        EXPECT_GT(static_cast<uint32_t>(manager.PeekNextId()), stored.rbegin()->first);
    }
    EXPECT_GT(committed.size(), 10u);
}

} // namespace

} // namespace quillon_database_manager_test
