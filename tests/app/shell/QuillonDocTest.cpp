// The document over a real user-feature database: opening and closing with
// the reason of a failure, lookups through the cache first, loads handed to
// the UI thread, changes stored before the cache takes them.
#include "ShellFixture.h"

#include "app/shell/QuillonDoc.h"
#include "app/view/QuillonView.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/UserFeature.h"
#include "platform/CallQueue.h"
#include "support/SqliteCommandLine.h"
#include "support/TempFolder.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace quillon_doc_test {

namespace fs = std::filesystem;

namespace {

// Stores features with the given names through the document; their ids come back.
std::vector<uint32_t> StoreFeatures(CQuillonDoc& document, const std::vector<std::string>& names)
{
    std::vector<uint32_t> ids;
    for (const std::string& name : names) {
        auto* feature = new CUserFeature;
        feature->SetName(name);
        feature->SetId(document.GetDatabaseManager()->NextId(1));
        feature->AddRef();
        EXPECT_TRUE(document.OnObjectEvent(feature, ObjectInserted));
        ids.push_back(feature->GetId());
        feature->Release();
    }
    return ids;
}

std::string NameAt(CDatabaseObjectCollection& collection, int index)
{
    CDatabaseObject* object = collection.GetEntry(index).object;
    return object ? std::string(object->GetName()) : "-";
}

} // namespace

TEST(QuillonDoc, TitleIsAlwaysDigital)
{
    CQuillonDoc document;
    EXPECT_EQ(document.GetTitle(), "digital");
    document.SetTitle("Untitled");
    EXPECT_EQ(document.GetTitle(), "digital");
}

TEST(QuillonDoc, OpensOnceClosesOnNewAndTellsAnotherFile)
{
    TempFolder folder;
    const std::string path = folder.File("UserFeatures.mdb");
    CQuillonDoc document;
    document.SetPathName("/home/kiri/hut.gpx");
    ASSERT_TRUE(document.OpenDatabase(path)) << document.GetOpenError();
    EXPECT_EQ(document.GetOpenFailure(), CQuillonDoc::OpenFailure::None);
    EXPECT_TRUE(document.IsNewDatabaseFile());
    EXPECT_TRUE(document.IsKeeperRunning());
    CQuillonDatabaseManager* manager = document.GetDatabaseManager();
    EXPECT_TRUE(document.OpenDatabase(folder.File("elsewhere.mdb"))); // open already: nothing changes
    EXPECT_EQ(document.GetDatabaseManager(), manager);
    EXPECT_FALSE(fs::exists(folder.File("elsewhere.mdb")));
    StoreFeatures(document, {"Kime Hut"});
    EXPECT_EQ(document.GetCacheCount(), 1);

    // "New" closes the database and empties the cache.
    EXPECT_TRUE(document.OnNewDocument());
    EXPECT_EQ(document.GetDatabaseManager(), nullptr);
    EXPECT_FALSE(document.IsKeeperRunning());
    EXPECT_EQ(document.GetCacheCount(), 0);
    EXPECT_EQ(std::string(document.GetPathName()), "");

    // The same file again: undo steps may stay.
    ASSERT_TRUE(document.OpenDatabase(path));
    EXPECT_FALSE(document.IsNewDatabaseFile());
    document.OnNewDocument();
    // Another file under the same name: they may not.
    fs::rename(path, folder.File("UserFeatures~.mdb"));
    ASSERT_TRUE(document.OpenDatabase(path));
    EXPECT_TRUE(document.IsNewDatabaseFile());
    document.OnNewDocument();
    ASSERT_TRUE(document.OpenDatabase(folder.File("UserFeatures~.mdb")));
    EXPECT_TRUE(document.IsNewDatabaseFile());
    EXPECT_EQ(RunSqlite3(folder.File("UserFeatures~.mdb"), "SELECT COUNT(*) FROM UserFeatures;"), "1\n");
}

TEST(QuillonDoc, FailureToOpenSaysWhyAndKeepsNoManager)
{
    TempFolder folder;
    struct Case {
        const char* name;
        std::function<std::string()> prepare; // returns the path to open
        CQuillonDoc::OpenFailure expected;
    } cases[] = {
        {"random bytes", [&] { return folder.Write("random.mdb", std::string(5000, '\x5A')); },
         CQuillonDoc::OpenFailure::Unusable},
        {"another layout", [&] {
             std::string path = folder.File("foreign.mdb");
             RunSqlite3(path, "CREATE TABLE UserFeatures (Name CHAR, Kind INTEGER);");
             return path;
         },
         CQuillonDoc::OpenFailure::Unusable},
        {"a folder in its place", [&] {
             fs::create_directories(folder.File("folder.mdb"));
             return folder.File("folder.mdb");
         },
         CQuillonDoc::OpenFailure::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQuillonDoc document;
        std::string path = c.prepare();
        EXPECT_FALSE(document.OpenDatabase(path));
        EXPECT_EQ(document.GetOpenFailure(), c.expected);
        EXPECT_NE(std::string(document.GetOpenError()), "");
        EXPECT_EQ(document.GetDatabaseManager(), nullptr);
        EXPECT_FALSE(document.IsKeeperRunning());
    }

    // Held by the sqlite3 tool in another process: in use, not damaged.
    std::string held = folder.File("held.mdb");
    {
        CQuillonDoc document;
        ASSERT_TRUE(document.OpenDatabase(held));
    }
    SqliteLockHolder holder(held);
    ASSERT_TRUE(holder.IsHolding());
    CQuillonDoc document;
    EXPECT_FALSE(document.OpenDatabase(held));
    EXPECT_EQ(document.GetOpenFailure(), CQuillonDoc::OpenFailure::Locked);
}

TEST(QuillonDoc, LookupsGoThroughTheCacheFirst)
{
    TempFolder folder;
    const std::string path = folder.File("UserFeatures.mdb");
    std::vector<uint32_t> ids;
    {
        CQuillonDoc writer;
        ASSERT_TRUE(writer.OpenDatabase(path));
        ids = StoreFeatures(writer, {"Kime Hut", "Field Hut", "Powell Hut", "Mitre Flats"});
    }
    CQuillonDoc document;
    ASSERT_TRUE(document.OpenDatabase(path));
    EXPECT_EQ(document.GetCacheCount(), 0);
    {
        // Nothing is cached yet, yet an attached collection names every stored feature once.
        CDatabaseObjectCollection attached(&CUserFeature::ClassInfo, nullptr);
        CDatabaseObject* cached = document.GetObject(&CUserFeature::ClassInfo, ids[2]);
        document.AttachCollection(&attached);
        cached->Release();
        EXPECT_EQ(attached.GetCount(), 4);
        EXPECT_EQ(attached.GetIdAt(0), ids[2]) << "the cached ids first";
        EXPECT_EQ(attached.GetManager(), &document);
        document.PurgeCache(0);
    }

    EXPECT_EQ(document.GetObject(&CUserFeature::ClassInfo, 0), nullptr);
    CDatabaseObject* kime = document.GetObject(&CUserFeature::ClassInfo, ids[0]);
    ASSERT_NE(kime, nullptr);
    EXPECT_EQ(kime->GetName(), "Kime Hut");
    EXPECT_TRUE(kime->IsCached());
    EXPECT_EQ(kime->GetRefCount(), 1);
    EXPECT_EQ(document.GetObject(&CUserFeature::ClassInfo, ids[0]), kime); // from the cache now
    kime->Release();
    kime->Release();
    EXPECT_EQ(document.GetObject(&CUserFeature::ClassInfo, 999), nullptr);

    // A range past the end resolves to the last entry; ids nobody has stay unresolved.
    CDatabaseObjectCollection range(&CUserFeature::ClassInfo, &document);
    range.AddIds({ids[1], 777, ids[2], ids[0]});
    document.LoadRange(&range, 1, 50);
    EXPECT_EQ(NameAt(range, 0), "-");
    EXPECT_EQ(NameAt(range, 1), "-");
    EXPECT_EQ(NameAt(range, 2), "Powell Hut");
    EXPECT_EQ(NameAt(range, 3), "Kime Hut");
    EXPECT_EQ(range.GetEntry(2).object->GetManager(), &document);
    EXPECT_EQ(range.GetEntry(3).object->GetRefCount(), 1); // the entry's own reference

    // Entries already cached need no database: they resolve with the rows gone.
    RunSqlite3(path, "DELETE FROM UserFeatures;");
    CDatabaseObjectCollection cached(&CUserFeature::ClassInfo, &document);
    cached.AddIds({ids[2], ids[0], ids[3]});
    document.LoadCollection(&cached);
    EXPECT_EQ(NameAt(cached, 0), "Powell Hut");
    EXPECT_EQ(NameAt(cached, 1), "Kime Hut");
    EXPECT_EQ(NameAt(cached, 2), "-");

    // Reloading empties the collection first and makes the document its manager.
    CDatabaseObjectCollection reloaded(&CUserFeature::ClassInfo, nullptr);
    reloaded.AddIds({ids[3]});
    document.ReloadCollection(&reloaded, {ids[0]});
    EXPECT_EQ(reloaded.GetCount(), 1);
    EXPECT_EQ(reloaded.GetManager(), &document);
    EXPECT_EQ(NameAt(reloaded, 0), "Kime Hut");

    CDatabaseObjectCollection all(&CUserFeature::ClassInfo, nullptr);
    document.AttachCollection(&all);
    EXPECT_EQ(all.GetCount(), 2);
    EXPECT_EQ(all.GetManager(), &document);
}

TEST(QuillonDoc, ChangesAreStoredBeforeTheCacheTakesThem)
{
    TempFolder folder;
    const std::string path = folder.File("UserFeatures.mdb");
    CQuillonDoc document;
    ASSERT_TRUE(document.OpenDatabase(path));
    std::vector<uint32_t> ids = StoreFeatures(document, {"Kime Hut"});
    EXPECT_EQ(RunSqlite3(path, "SELECT Id FROM UserFeatures;"), std::to_string(ids[0]) + "\n");

    // Deleted: gone from the file and no longer found, though still referenced.
    CDatabaseObject* kime = document.GetObject(&CUserFeature::ClassInfo, ids[0]);
    ASSERT_NE(kime, nullptr);
    EXPECT_TRUE(document.OnObjectEvent(kime, ObjectDeleted));
    EXPECT_TRUE(kime->IsDeleted());
    EXPECT_EQ(document.GetObject(&CUserFeature::ClassInfo, ids[0]), nullptr);
    EXPECT_EQ(RunSqlite3(path, "SELECT COUNT(*) FROM UserFeatures;"), "0\n");
    kime->Release();

    // A save that fails (the file held elsewhere) is reported, and the cache stays as it was.
    auto* hut = new CUserFeature;
    hut->SetName("Field Hut");
    hut->SetId(document.GetDatabaseManager()->NextId(1));
    hut->AddRef();
    int cachedBefore = document.GetCacheCount();
    {
        SqliteLockHolder holder(path);
        ASSERT_TRUE(holder.IsHolding());
        EXPECT_FALSE(document.OnObjectEvent(hut, ObjectInserted));
        EXPECT_FALSE(hut->IsCached());
        EXPECT_EQ(document.GetCacheCount(), cachedBefore);
        EXPECT_FALSE(document.OnObjectEvent(hut, ObjectDeleted));
        EXPECT_FALSE(hut->IsDeleted());
    }
    EXPECT_TRUE(document.OnObjectEvent(hut, ObjectInserted));
    EXPECT_TRUE(hut->IsCached());
    hut->Release();

    CQuillonDoc closed;
    CUserFeature loose;
    EXPECT_FALSE(closed.OnObjectEvent(&loose, ObjectInserted)); // no database: nothing stored
}

TEST(QuillonDoc, WorkerLoadsRunOnTheUiThreadWhileItWaits)
{
    ShellEnvironment world;
    auto app = StartShell();
    CQuillonDoc* document = app->GetDocument();
    ASSERT_NE(document->GetDatabaseManager(), nullptr);
    std::vector<uint32_t> ids = StoreFeatures(*document, {"Kime Hut", "Field Hut"});
    document->OnNewDocument(); // a fresh cache: the load must reach the database
    ASSERT_TRUE(document->OpenDatabase(world.Documents() + "/Tarnwick/UserFeatures.mdb"));

    // A 3D scene job on a worker wants features; the UI thread waits for the job meanwhile.
    CDatabaseObjectCollection wanted(&CUserFeature::ClassInfo, document);
    wanted.AddIds({ids[1], ids[0]});
    std::atomic<bool> done{false};
    std::thread worker([&] {
        document->LoadCollection(&wanted);
        done = true;
        tarnwick::WakeUiThread();
    });
    tarnwick::WaitServingCalls([&] { return done.load(); });
    worker.join();
    EXPECT_EQ(NameAt(wanted, 0), "Field Hut");
    EXPECT_EQ(NameAt(wanted, 1), "Kime Hut");
    wanted.RemoveAll();
    EXPECT_TRUE(StopShell(*app));
}

} // namespace quillon_doc_test
