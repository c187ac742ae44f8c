// The SQLite table layer on real files: the statements it writes, reading
// and writing typed cells, atomic saves and the failures it reports.
#include "foundation/SQLiteDatabase.h"
#include "support/SqliteCommandLine.h"
#include "support/TempFolder.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sstream>
#include <tuple>
#include <sys/wait.h>
#include <unistd.h>

namespace sq_lite_database_test {

namespace {

// Column names and SQLite types for the two tables the tests declare. Each array holds three
// entries, matching the count of 3 passed to every AddTable call. The Maps layout is a text name,
// an integer size and a blob.
const char* const kMapColumns[] = {"FileName", "FileSize", "File"};
const int32_t kMapTypes[] = {SQLiteText, SQLiteInteger, SQLiteBlob};
// Here the first column is an integer. The schema test expects it to come out as "INTEGER PRIMARY
// KEY", and that key is what lets a later save with the same Id replace the earlier row instead of
// adding one.
const char* const kIdColumns[] = {"Id", "Name", "Size"};
const int32_t kIdTypes[] = {SQLiteInteger, SQLiteText, SQLiteFloat};

// Reads the whole file as raw bytes so a test can compare a file before and after an operation
// byte for byte. A file that cannot be opened yields an empty string, which is why callers assert
// the snapshot is non-empty.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Collects the statements a connection runs.
struct StatementLog {
    std::vector<std::string> statements;

    // Registers a statement trace on the connection, passing this log as the context pointer. With
    // SQLITE_TRACE_STMT the callback receives the statement text with its placeholders unexpanded,
    // so the expected inserts read "VALUES (?,?,?)" rather than the bound values.
    void Attach(sqlite3* connection)
    {
        sqlite3_trace_v2(
            connection, SQLITE_TRACE_STMT,
            [](unsigned, void* context, void*, void* text) {
                const char* sql = static_cast<const char*>(text);
                // Trace entries starting with "--" are not statement text and are dropped, so the
                // log holds only SQL.
                if (sql && std::strncmp(sql, "--", 2) != 0)
                    static_cast<StatementLog*>(context)->statements.emplace_back(sql);
                // The trace interface ignores the return value, and 0 is the customary answer.
                return 0;
            },
            this);
    }
    // Without the savepoints that frame every save.
    std::vector<std::string> Data() const
    {
        // rfind with position 0 matches only a prefix, so a data statement that merely contains
        // "RELEASE" further in is still kept.
        std::vector<std::string> data;
        for (const auto& sql : statements)
            if (sql.rfind("SAVEPOINT", 0) != 0 && sql.rfind("RELEASE", 0) != 0 && sql.rfind("ROLLBACK", 0) != 0)
                data.push_back(sql);
        return data;
    }
};

// Appends one Maps row in the column order of kMapColumns. An empty byte string leaves the blob
// cell untouched, which is how tests store a row with no blob data, as the "empty" row does.
void AddMapRow(CSQLiteRecordSet* maps, const std::string& name, int64_t size, const std::string& bytes)
{
    CSQLiteRecord* row = maps->AddRecord();
    row->GetCell(0).SetText(name);
    row->GetCell(1).Int = size;
    if (!bytes.empty())
        row->GetCell(2).GetBlob().Write(bytes.data(), static_cast<int32_t>(bytes.size()));
}

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// A new file holding the packed-series table "Maps".
class MapsFile : public testing::Test {
protected:
    // A fatal assertion in SetUp stops the test body from running, so no test touches a record set
    // for a table that was not declared.
    void SetUp() override
    {
        ASSERT_TRUE(database.AddTable("Maps", kMapColumns, kMapTypes, 3));
        maps = database.GetRecordSet("Maps");
    }

    // Member order matters: the folder is built first, then the path from it, then the database on
    // that path. Destruction runs in reverse, so the database object goes before the folder
    // object.
    TempFolder folder;
    std::string path = folder.File("maps.sqlite");
    CSQLiteDatabase database{path};
    // Taken from the database in SetUp; tests use it for rows, loads and saves on Maps.
    CSQLiteRecordSet* maps = nullptr;
};

} // namespace

TEST(SQLiteDatabase, CreatesDeclaredTablesWithTheirSqlText)
{
    struct Case {
        const char* table;
        const char* const* names;
        const int32_t* types;
        const char* schema;
    } cases[] = {
        {"Maps", kMapColumns, kMapTypes, "CREATE TABLE Maps (FileName CHAR,FileSize INTEGER,File BLOB);"},
        {"Things", kIdColumns, kIdTypes, "CREATE TABLE Things (Id INTEGER PRIMARY KEY,Name CHAR,Size FLOAT);"},
    };
    TempFolder folder;
    std::string path = folder.File("new.sqlite");
    {
        // The inner scope destroys the database before the sqlite3 command-line tool reads the
        // file, so the reader sees the created tables.
        CSQLiteDatabase database(path);
        ASSERT_TRUE(database.IsOpen());
        EXPECT_TRUE(database.IsNewFile());
        // Each table is created with exactly the text read back by .schema. Things, whose first
        // column is an integer, gets "PRIMARY KEY"; Maps, whose first column is text, gets none.
        for (const Case& c : cases)
            EXPECT_TRUE(database.AddTable(c.table, c.names, c.types, 3)) << c.table;
    }
    // Read back by an independent reader.
    for (const Case& c : cases)
        EXPECT_EQ(RunSqlite3(path, std::string(".schema ") + c.table), std::string(c.schema) + "\n");
}

TEST(SQLiteDatabase, ReadOnlyFileGetsNoTablesAndReadsNothingFromAMissingOne)
{
    TempFolder folder;
    std::string path = folder.File("old.sqlite");
    // A real database file holding only an unrelated table, so it exists and is valid but has no
    // Maps table.
    RunSqlite3(path, "CREATE TABLE Other (A INTEGER);");
    std::string before = ReadBytes(path);
    ASSERT_FALSE(before.empty());

    CSQLiteDatabase database(path, CSQLiteDatabase::Access::ReadOnly);
    ASSERT_TRUE(database.IsOpen());
    EXPECT_FALSE(database.IsNewFile());
    // Declaring a table on a read-only file still succeeds, but nothing is created. Every later
    // read comes back empty, because Maps is not in the file.
    EXPECT_TRUE(database.AddTable("Maps", kMapColumns, kMapTypes, 3));
    CSQLiteRecordSet* maps = database.GetRecordSet("Maps");
    ASSERT_NE(maps, nullptr);
    // Load reports false for the absent table and leaves the record set with zero rows.
    EXPECT_FALSE(database.Load(maps, ""));
    EXPECT_EQ(maps->GetRecordCount(), 0);
    EXPECT_EQ(database.Count("Maps", ""), 0);
    std::vector<uint32_t> ids;
    EXPECT_FALSE(database.LoadIds("Maps", "", ids));
    EXPECT_TRUE(ids.empty());
    AddMapRow(maps, "a", 1, "x");
    // Writing is refused on a read-only connection even though a row is pending.
    EXPECT_FALSE(database.Save(maps));
    database.Close();
    // The byte-for-byte match shows the file was not touched at all, not even its header.
    EXPECT_EQ(ReadBytes(path), before);

    // A missing file is not created for reading.
    CSQLiteDatabase missing(folder.File("absent.sqlite"), CSQLiteDatabase::Access::ReadOnly);
    EXPECT_FALSE(missing.IsOpen());
    // AddTable on a connection that never opened reports failure rather than recording the table.
    EXPECT_FALSE(missing.AddTable("Maps", kMapColumns, kMapTypes, 3));
    EXPECT_FALSE(std::filesystem::exists(folder.File("absent.sqlite")));
}

TEST(SQLiteDatabase, WritesTheStatementsOfLoadCountAndSave)
{
    TempFolder folder;
    CSQLiteDatabase database(folder.File("s.sqlite"));
    ASSERT_TRUE(database.AddTable("Maps", kMapColumns, kMapTypes, 3));
    ASSERT_TRUE(database.AddTable("t", kIdColumns, kIdTypes, 3));
    // Attached only after both AddTable calls, so the CREATE statements stay out of the log and
    // the expected list starts with the first load.
    StatementLog log;
    log.Attach(database.GetConnection());
    CSQLiteRecordSet* maps = database.GetRecordSet("Maps");
    CSQLiteRecordSet* t = database.GetRecordSet("t");

    EXPECT_TRUE(database.Save(t)); // neither rows nor ids: no statement at all
    EXPECT_TRUE(log.statements.empty());

    // The return values are ignored here; only the statement text matters. An empty condition
    // gives no WHERE clause, and a non-empty one is appended verbatim after WHERE.
    database.Load(maps, "");
    database.Load(maps, "FileName = 'a b' AND FileSize > 3");
    database.Count("Maps", "");
    std::vector<uint32_t> ids;
    // LoadIds selects only the first column of the named table, here Id.
    database.LoadIds("t", "Id > 1", ids);
    AddMapRow(maps, "one", 1, "1");
    AddMapRow(maps, "two", 2, "22");
    // Each pending row becomes its own INSERT OR REPLACE with one placeholder per column, so two
    // rows give two identical statements.
    EXPECT_TRUE(database.Save(maps));
    // Noted ids are gathered into a single DELETE with an IN list in the order they were noted, so
    // 5 then 9 gives "IN (5,9)".
    t->MarkDeleted(5);
    t->MarkDeleted(9);
    EXPECT_TRUE(database.Save(t));

    std::vector<std::string> expected = {
        "SELECT FileName, FileSize, File FROM Maps",
        "SELECT FileName, FileSize, File FROM Maps WHERE FileName = 'a b' AND FileSize > 3",
        "SELECT COUNT(*) FROM Maps",
        "SELECT Id FROM t WHERE Id > 1",
        "INSERT OR REPLACE INTO Maps(FileName, FileSize, File) VALUES (?,?,?)",
        "INSERT OR REPLACE INTO Maps(FileName, FileSize, File) VALUES (?,?,?)",
        "DELETE FROM t WHERE Id IN (5,9)",
    };
    // Data() drops the savepoint statements that frame each save, leaving the data statements in
    // call order.
    EXPECT_EQ(log.Data(), expected);
    // Saved rows and noted ids stay until the caller clears them.
    EXPECT_EQ(maps->GetRecordCount(), 2);
    EXPECT_EQ(t->GetDeletedIds().size(), 2u);
}

TEST(SQLiteDatabase, RoundTripsCellsAndReplacesRowsByKey)
{
    TempFolder folder;
    std::string path = folder.File("cells.sqlite");
    CSQLiteDatabase database(path);
    ASSERT_TRUE(database.AddTable("Things", kIdColumns, kIdTypes, 3));
    // Table lookup ignores case: "THINGS" and "things" return the same record set. FindColumn also
    // ignores case, returning 1 for "name" and -1 for an unknown column.
    CSQLiteRecordSet* things = database.GetRecordSet("THINGS");
    ASSERT_NE(things, nullptr);
    EXPECT_EQ(things, database.GetRecordSet("things"));
    EXPECT_EQ(things->FindColumn("name"), 1);
    EXPECT_EQ(things->FindColumn("Missing"), -1);

    // Ids above 2^31 keep their unsigned value in the file and in conditions.
    const uint32_t bigId = 3000000000u;
    // One row carries non-ASCII text, and the other carries an id above the signed 32-bit maximum
    // of 2147483647.
    for (auto [id, name, size] : {std::tuple{7u, "Māori ō", 1.5}, std::tuple{bigId, "big", -2.25}}) {
        CSQLiteRecord* row = things->AddRecord();
        row->GetCell(0).Int = id;
        row->GetCell(1).SetText(name);
        row->GetCell(2).Double = size;
    }
    ASSERT_TRUE(database.Save(things));
    // Clear empties the record set so only the replacement is written. Because Id is the primary
    // key, INSERT OR REPLACE overwrites row 7, and the count stays at 2 rather than 3.
    things->Clear();
    CSQLiteRecord* replacement = things->AddRecord();
    replacement->GetCell(0).Int = 7;
    replacement->GetCell(1).SetText("seven");
    ASSERT_TRUE(database.Save(things));

    EXPECT_EQ(database.Count("Things", ""), 2);
    // The command-line tool prints 3000000000 rather than a negative number, so the id reached the
    // file as its unsigned value.
    EXPECT_EQ(RunSqlite3(path, "SELECT Id, Name FROM Things ORDER BY Id"), "7|seven\n3000000000|big\n");
    ASSERT_TRUE(database.Load(things, "Id = " + std::to_string(bigId)));
    ASSERT_EQ(things->GetRecordCount(), 1);
    EXPECT_EQ(static_cast<uint32_t>(things->GetRecord(0)->GetCell(0).Int), bigId);
    EXPECT_STREQ(things->GetRecord(0)->GetCell(1).GetText(), "big");
    EXPECT_DOUBLE_EQ(things->GetRecord(0)->GetCell(2).Double, -2.25);
    // GetRecord checks both bounds. With one record loaded, index 1 and index -1 both throw
    // std::out_of_range.
    EXPECT_THROW(things->GetRecord(1), std::out_of_range);
    EXPECT_THROW(things->GetRecord(-1), std::out_of_range);

    std::vector<uint32_t> ids;
    // "Id > 100" selects the big id, which would fail if the id had been stored as a negative
    // value.
    ASSERT_TRUE(database.LoadIds("Things", "Id > 100", ids));
    EXPECT_EQ(ids, std::vector<uint32_t>{bigId});
}

TEST_F(MapsFile, LoadsBlobsAtPositionZeroAndNullsAsEmpty)
{
    AddMapRow(maps, "full", 5, std::string("ab\0cd", 5));
    AddMapRow(maps, "empty", 0, "");
    ASSERT_TRUE(database.Save(maps));
    // Exec runs raw SQL, here adding a row whose three cells are all NULL.
    ASSERT_EQ(database.Exec("INSERT INTO Maps VALUES (NULL, NULL, NULL)"), SQLITE_OK);

    // Load replaces the two rows still held after the save instead of appending to them, so
    // exactly three records come back.
    ASSERT_TRUE(database.Load(maps, ""));
    ASSERT_EQ(maps->GetRecordCount(), 3);
    const CSQLiteCell& full = maps->GetRecord(0)->GetCell(2);
    ASSERT_TRUE(full.Blob);
    // A loaded blob is positioned at its start, so it can be read at once without seeking. The
    // embedded NUL shows the length is kept rather than taken from a terminator.
    EXPECT_EQ(full.Blob->GetPosition(), 0);
    EXPECT_EQ(full.Blob->GetSize(), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(full.Blob->GetData()), 5), std::string("ab\0cd", 5));
    // The "empty" row, whose blob was never written, and the all-NULL row both come back with a
    // zero-size blob object and a non-null text pointer. NULL text reads as "" and a NULL integer
    // reads as 0.
    for (int row : {1, 2}) {
        const CSQLiteRecord& record = *maps->GetRecord(row);
        ASSERT_TRUE(record.GetCell(2).Blob) << row;
        EXPECT_EQ(record.GetCell(2).Blob->GetSize(), 0) << row;
        ASSERT_TRUE(record.GetCell(0).Text) << row;
    }
    EXPECT_STREQ(maps->GetRecord(2)->GetCell(0).GetText(), "");
    EXPECT_EQ(maps->GetRecord(2)->GetCell(1).Int, 0);
}

TEST_F(MapsFile, QuotedTextComparesAsTextAndNeverAsSql)
{
    for (const char* name : {"O'Brien.jpg", "plain.jpg", "x' OR '1'='1"})
        AddMapRow(maps, name, 1, "b");
    ASSERT_TRUE(database.Save(maps));

    struct Case {
        std::string name;
        int matches;
    } cases[] = {{"O'Brien.jpg", 1}, {"x' OR '1'='1", 1}, {"' OR 1=1 --", 0}, {"plain.jpg'); DROP TABLE Maps; --", 0}};
    for (const Case& c : cases) {
        EXPECT_TRUE(database.Load(maps, "FileName = " + CSQLiteDatabase::QuoteText(c.name))) << c.name;
        EXPECT_EQ(maps->GetRecordCount(), c.matches) << c.name;
    }
    // QuoteText doubles each single quote and wraps the result in single quotes: O'Brien becomes
    // 'O''Brien'.
    EXPECT_EQ(CSQLiteDatabase::QuoteText("O'Brien"), "'O''Brien'");
    // All three rows remain after the DROP TABLE text was searched for, so that text never ran as
    // SQL.
    EXPECT_EQ(database.Count("Maps", ""), 3);
}

TEST_F(MapsFile, FailedSaveOnAFullDiskLeavesThePreviousRows)
{
    AddMapRow(maps, "kept", 1, "old");
    ASSERT_TRUE(database.Save(maps));

    // No page may be added any more: the disk is as good as full.
    ASSERT_EQ(database.Exec("PRAGMA max_page_count = " + Trimmed(RunSqlite3(path, "PRAGMA page_count"))), SQLITE_OK);
    maps->Clear();
    // Fifty blobs of 4000 bytes each cannot fit in the existing pages.
    for (int i = 0; i < 50; ++i)
        AddMapRow(maps, "new" + std::to_string(i), i, std::string(4000, 'x'));
    // The save also holds a replacement for "kept". Since the whole save is undone, "kept" must
    // keep size 1 and "old".
    AddMapRow(maps, "kept", 2, "replaced");
    EXPECT_FALSE(database.Save(maps));
    EXPECT_NE(database.GetLastError().find("full"), std::string::npos) << database.GetLastError();

    EXPECT_EQ(RunSqlite3(path, "SELECT FileName, FileSize, File FROM Maps"), "kept|1|old\n");
    EXPECT_EQ(database.Count("Maps", ""), 1);
}

TEST_F(MapsFile, SaveReportsALockedFileAndSucceedsOnceItIsFree)
{

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // An exclusive transaction on a second connection holds the file lock, so this connection
    // cannot write at all and reports an error naming the lock.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    AddMapRow(maps, "waiting", 1, "w");
    EXPECT_FALSE(database.Save(maps));
    EXPECT_NE(database.GetLastError().find("locked"), std::string::npos) << database.GetLastError();
    // Committing and closing release the lock. The same pending row, still held in maps, is then
    // saved on the retry, giving one row.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_TRUE(database.Save(maps));
    EXPECT_EQ(database.Count("Maps", ""), 1);
}

TEST_F(MapsFile, SaveRefusedAtCommitByAReaderLeavesNoTransactionBehind)
{
    AddMapRow(maps, "first", 1, "1");
    ASSERT_TRUE(database.Save(maps));
    maps->Clear();

    // Another connection in the middle of a read keeps the commit from happening.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &reader), SQLITE_OK);
    sqlite3_stmt* reading = nullptr;
    // One step leaves the read statement active, so that connection keeps holding its read lock
    // while this connection tries to commit.
    ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT FileName FROM Maps", -1, &reading, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(reading), SQLITE_ROW);
    AddMapRow(maps, "refused", 2, "2");
    EXPECT_FALSE(database.Save(maps));
    EXPECT_NE(database.GetLastError().find("locked"), std::string::npos) << database.GetLastError();
    sqlite3_finalize(reading);
    sqlite3_close(reader);

    // Later saves reach the file at once, where any other reader sees them.
    maps->Clear();
    AddMapRow(maps, "later", 3, "3");
    ASSERT_TRUE(database.Save(maps));
    EXPECT_EQ(RunSqlite3(path, "SELECT FileName FROM Maps ORDER BY FileSize"), "first\nlater\n");
}

TEST(SQLiteDatabase, ReadOnlyFolderIsReportedOnOpenAndOnSave)
{
    TempFolder folder;
    std::filesystem::path locked = folder.Path() / "readonly";
    std::filesystem::create_directory(locked);
    std::string existing = (locked / "existing.sqlite").string();
    {
        CSQLiteDatabase database(existing);
        ASSERT_TRUE(database.AddTable("Maps", kMapColumns, kMapTypes, 3));
    }
    using std::filesystem::perms;
    // The database file itself stays readable and writable by everyone.
    std::filesystem::permissions(existing, perms::owner_read | perms::owner_write | perms::group_read |
                                               perms::group_write | perms::others_read | perms::others_write);
    // The outer folder is opened for reading and traversal by everyone, so an unprivileged child
    // process can reach the inner folder.
    std::filesystem::permissions(folder.Path(), perms::owner_all | perms::group_read | perms::group_exec |
                                                    perms::others_read | perms::others_exec);
    // The inner folder loses write permission for everyone, so no new file or journal can be
    // created inside it.
    std::filesystem::permissions(locked, perms::owner_read | perms::owner_exec | perms::group_read |
                                             perms::group_exec | perms::others_read | perms::others_exec);
    // Gives the owner full rights on the inner folder again when the test ends, including on an
    // early return.
    struct Restore {
        std::filesystem::path path;
        ~Restore() { std::filesystem::permissions(path, std::filesystem::perms::owner_all); }
    } restore{locked};

    // Returns a failure description, or empty when both failures were reported.
    auto check = [&]() -> std::string {
        CSQLiteDatabase created((locked / "new.sqlite").string());
        // Creating a file in the read-only folder must fail and also leave an error text.
        if (created.IsOpen() || created.GetLastError().empty())
            return "a database was created in a read-only folder";
        // The file itself is writable, but its journal cannot be made beside it.
        CSQLiteDatabase database(existing);
        // The table already exists in the file, so declaring it needs no write and must still
        // succeed.
        if (!database.AddTable("Maps", kMapColumns, kMapTypes, 3))
            return "the existing table was not accepted: " + database.GetLastError();
        AddMapRow(database.GetRecordSet("Maps"), "a", 1, "b");
        if (database.Save(database.GetRecordSet("Maps")) || database.GetLastError().empty())
            return "a save in a read-only folder was reported as done";
        return std::string();
    };
    // If the current user already cannot write the folder, the checks run in this process.
    if (access(locked.c_str(), W_OK) != 0) {
        EXPECT_EQ(check(), "");
        return;
    }
    // Root may write anywhere: the checks run in a child process as the user "nobody".
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is dropped before the user, because after setuid the process can no longer
        // change its group. Exit code 2 marks a child that could not drop rights or could still
        // write, and the parent turns that into a skip.
        if (setgid(65534) != 0 || setuid(65534) != 0 || access(locked.c_str(), W_OK) == 0)
            _exit(2);
        // _exit leaves the child without running the copied process's exit handlers or test
        // teardown.
        _exit(check().empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit status worth reading, so that case fails here.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "no unprivileged user to test a read-only folder with";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SQLiteDatabase, FileThatIsNotADatabaseIsReportedAndLeftAlone)
{
    TempFolder folder;
    // The file is filled with plain text rather than a database layout.
    std::string path = folder.Write("notes.mdb", "These are my notes, not a database.\n" + std::string(2000, 'n'));
    std::string before = ReadBytes(path);
    {
        CSQLiteDatabase database(path);
        // The file already exists, so it is not treated as new even though it holds no database.
        EXPECT_FALSE(database.IsNewFile());
        // The integrity check fails on the text file and leaves an error text.
        EXPECT_FALSE(database.CheckIntegrity());
        EXPECT_FALSE(database.GetLastError().empty());
        EXPECT_FALSE(database.AddTable("Maps", kMapColumns, kMapTypes, 3));
    }
    // Identical bytes after the database is closed show that nothing was written into the foreign
    // file.
    EXPECT_EQ(ReadBytes(path), before);
}

} // namespace sq_lite_database_test
