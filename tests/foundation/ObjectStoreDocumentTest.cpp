// The object store as the document uses it: collections resolved from the
// cache and then from the database in one batch, loads from worker threads
// served on the UI thread, changes stored through events, and the database
// closed and reopened as on a map switch.
#include "foundation/DatabaseObjectCollection.h"
#include "platform/CallQueue.h"
#include "support/TempFolder.h"
#include "support/TestDocument.h"
#include "support/TestRecord.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace object_store_document_test {

namespace {

// Writes records first to last, named "r" plus the id, straight to the file through a separate
// manager. A document opened later finds them stored but not cached.
void StoreRecords(const std::string& path, uint32_t first, uint32_t last)
{
    CDatabaseManager manager(path);
    manager.RegisterTable(CTestDocument::TableName, &CTestRecord::ClassInfo);
    // Both opening an existing file and creating a new one are accepted here.
    ASSERT_NE(manager.Open(), CDatabaseManager::OpenFailed);
    CDatabaseObjectCollection batch(&CTestRecord::ClassInfo, nullptr);
    for (uint32_t id = first; id <= last; ++id)
        batch.Add(new CTestRecord(id, "r" + std::to_string(id)));
    ASSERT_TRUE(manager.GetEngine()->SaveCollection(&batch, ObjectChanged));
}

// Each entry resolved to the object of its id, or unresolved where none is stored.
void ExpectResolved(const CDatabaseObjectCollection& collection, uint32_t lastStored, CObjectManager* manager)
{
    for (int i = 0; i < collection.GetCount(); ++i) {
        const ObjectEntry& entry = collection.GetEntry(i);
        // Ids above lastStored were never written, so their entries must stay null and must not
        // make the load fail.
        if (entry.id > lastStored) {
            EXPECT_EQ(entry.object, nullptr) << entry.id;
            continue;
        }
        ASSERT_NE(entry.object, nullptr) << entry.id;
        EXPECT_EQ(entry.object->GetName(), "r" + std::to_string(entry.id));
        // Each resolved object must be cached and attached to the given manager.
        EXPECT_TRUE(entry.object->IsCached());
        EXPECT_EQ(entry.object->GetManager(), manager);
    }
}

} // namespace

TEST(ObjectStoreDocument, LoadsFromTheCacheFirstAndTheRestInOneBatch)
{
    TempFolder folder;
    std::string path = folder.File("UserFeatures.mdb");
    StoreRecords(path, 1, 10);
    CTestDocument document;
    ASSERT_TRUE(document.OpenDatabase(path));
    EXPECT_EQ(document.GetLastOpenResult(), CDatabaseManager::OpenedExisting);
    // Id 0 is never stored, so it gives null.
    EXPECT_EQ(document.GetObject(&CTestRecord::ClassInfo, 0), nullptr);
    // Ids 2, 5 and 7 are loaded one by one and released at once. The cache keeps them, which makes
    // the count 3.
    for (uint32_t id : {2u, 5u, 7u})
        document.GetObject(&CTestRecord::ClassInfo, id)->Release();
    EXPECT_EQ(document.GetCacheCount(), 3);

    CDatabaseObjectCollection collection(&CTestRecord::ClassInfo, &document);
    // There are eleven ids in mixed order: three already cached, seven stored but not cached, and
    // 99, which is not stored.
    for (uint32_t id : {10u, 2u, 99u, 1u, 5u, 3u, 4u, 6u, 7u, 8u, 9u})
        collection.AddId(id);
    document.loadedFromDatabase = 0;
    document.LoadCollection(&collection);
    EXPECT_EQ(document.loadedFromDatabase, 8); // seven stored, one (99) missing
    ExpectResolved(collection, 10, &document);
    EXPECT_EQ(document.GetCacheCount(), 10);
    for (int i = 0; i < collection.GetCount(); ++i) {
        if (CDatabaseObject* object = collection.GetEntry(i).object) {
            // Each object is held only by this collection, because the earlier references were
            // released.
            EXPECT_EQ(object->GetRefCount(), 1);
        }
    }

    // A second collection shares the cached objects without touching the database.
    CDatabaseObjectCollection again(&CTestRecord::ClassInfo, nullptr);
    // loadedFromDatabase rises by one, which shows that only the missing id 99 reached the
    // database.
    document.ReloadCollection(&again, {3, 4, 99});
    EXPECT_EQ(document.loadedFromDatabase, 9);
    EXPECT_EQ(again.GetEntry(0).object, collection.GetEntry(collection.FindIndex(3)).object);
    // The object is shared with the first collection, so it has two references.
    EXPECT_EQ(again.GetEntry(0).object->GetRefCount(), 2);

    // A detached copy: same content, its own object outside the cache.
    CDatabaseObject* copy = document.GetObjectCopy(&CTestRecord::ClassInfo, 4);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, again.GetEntry(1).object);
    EXPECT_EQ(copy->GetName(), "r4");
    EXPECT_FALSE(copy->IsCached());
    copy->Release();
    EXPECT_EQ(document.GetObjectName(&CTestRecord::ClassInfo, 6), "r6");
    // A missing id gives an empty name instead of a failure.
    EXPECT_EQ(document.GetObjectName(&CTestRecord::ClassInfo, 99), "");

    CDatabaseObjectCollection attached(&CTestRecord::ClassInfo, nullptr);
    // Here the collection receives all ten cached ids in ascending order and takes the document as
    // its manager.
    document.AttachCollection(&attached);
    EXPECT_EQ(attached.GetIdList(), "1,2,3,4,5,6,7,8,9,10");
    EXPECT_EQ(attached.GetManager(), &document);
}

TEST(ObjectStoreDocument, WorkerLoadsRunOnTheUiThreadWhileItWaitsForThem)
{
    TempFolder folder;
    std::string path = folder.File("UserFeatures.mdb");
    StoreRecords(path, 1, 200);
    CTestDocument document;
    ASSERT_TRUE(document.OpenDatabase(path));

    // Workers of a scene job each load their share; the UI thread waits for
    // the job and serves their loads meanwhile.
    constexpr int kWorkers = 3;
    std::vector<std::unique_ptr<CDatabaseObjectCollection>> shares;
    for (int w = 0; w < kWorkers; ++w) {
        shares.push_back(std::make_unique<CDatabaseObjectCollection>(&CTestRecord::ClassInfo, &document));
        // Worker w takes ids 50w+1 to 50w+100, so neighbouring shares overlap by 50. Each share
        // also gets id 500, which is not stored.
        for (uint32_t id = 1 + static_cast<uint32_t>(w) * 50; id <= 100 + static_cast<uint32_t>(w) * 50; ++id)
            shares.back()->AddId(id);
        shares.back()->AddId(500);
    }
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            document.LoadCollection(shares[static_cast<size_t>(w)].get());
            ++finished;
            // Waking the UI thread makes it check the finished count again.
            tarnwick::WakeUiThread();
        });
    // The workers' loads are handed to this thread, so it must keep serving them while it waits
    // for all three.
    tarnwick::WaitServingCalls([&] { return finished.load() == kWorkers; });
    for (auto& worker : workers)
        worker.join();
    // Each worker's load passed through the UI thread once.
    EXPECT_EQ(document.marshalledLoads.load(), kWorkers);
    for (const auto& share : shares)
        ExpectResolved(*share, 200, &document);
    // The three overlapping shares cover 200 distinct ids.
    EXPECT_EQ(document.GetCacheCount(), 200);
    // Overlapping shares hold the same cached objects.
    EXPECT_EQ(shares[0]->FindById(60), shares[1]->FindById(60));

    // A load from a worker that nobody waits for runs from the event loop.
    CDatabaseObjectCollection late(&CTestRecord::ClassInfo, &document);
    late.AddIds({199, 200});
    std::atomic<bool> done{false};
    std::thread worker([&] {
        document.LoadCollection(&late);
        done = true;
    });
    // Pumping Qt events, at most 10 ms per call, runs the load this worker queued.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    ExpectResolved(late, 200, &document);
}

TEST(ObjectStoreDocument, EventsStoreChangesAndFailuresAreReported)
{
    TempFolder folder;
    std::string path = folder.File("UserFeatures.mdb");
    CTestDocument document;
    ASSERT_TRUE(document.OpenDatabase(path));
    // The file did not exist, so it is created.
    EXPECT_EQ(document.GetLastOpenResult(), CDatabaseManager::CreatedNew);

    auto* record = new CTestRecord(1, "new");
    record->AddRef();
    record->SetManager(&document);
    // An insert event stores the record and caches it.
    EXPECT_TRUE(document.OnObjectEvent(record, ObjectInserted));
    EXPECT_TRUE(record->IsCached());
    record->SetName("changed");
    // A change event stores the new name. A second document opened on the same file reads it back.
    record->NotifyManager(ObjectChanged);
    {
        CTestDocument reader;
        ASSERT_TRUE(reader.OpenDatabase(path));
        CDatabaseObject* stored = reader.GetObject(&CTestRecord::ClassInfo, 1);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->GetName(), "changed");
        stored->Release();
    }
    // A delete event marks the record as deleted and hides it from both the cache and database
    // look-ups.
    EXPECT_TRUE(document.OnObjectEvent(record, ObjectDeleted));
    EXPECT_TRUE(record->IsDeleted());
    EXPECT_EQ(document.FindCached(1), nullptr);
    EXPECT_EQ(document.GetObject(&CTestRecord::ClassInfo, 1), nullptr);
    record->Release();

    // A change that cannot be stored is reported and leaves the cache alone.
    CSQLiteDatabase* database = document.GetDatabaseManager()->GetEngine()->GetDatabase();
    // Limiting the database to one page makes the 100000-byte insert below fail.
    ASSERT_EQ(database->Exec("PRAGMA max_page_count = 1"), 0);
    auto* big = new CTestRecord(2, "big", std::string(100000, 'b'));
    big->AddRef();
    EXPECT_FALSE(document.OnObjectEvent(big, ObjectInserted));
    // The failed insert is not cached, and it leaves an error text.
    EXPECT_FALSE(big->IsCached());
    EXPECT_FALSE(document.GetDatabaseManager()->GetLastError().empty());
    big->Release();
}

TEST(ObjectStoreDocument, ClosingTheDatabaseLetsHeldObjectsLiveUntilTheirLastRelease)
{
    const int live = CTestRecord::liveCount.load();
    TempFolder folder;
    std::string path = folder.File("UserFeatures.mdb");
    StoreRecords(path, 1, 20);
    {
        CTestDocument document;
        ASSERT_TRUE(document.OpenDatabase(path));
        auto kept = std::make_unique<CDatabaseObjectCollection>(&CTestRecord::ClassInfo, &document);
        kept->AddIds({1, 2, 3});
        CDatabaseObjectCollection dropped(&CTestRecord::ClassInfo, &document);
        // These records are released when the collection is cleared, so only the cache holds ids 4
        // to 6.
        dropped.AddIds({4, 5, 6});
        document.LoadCollection(kept.get());
        document.LoadCollection(&dropped);
        dropped.RemoveAll();
        // Six records are live: three held by kept and three held only by the cache.
        EXPECT_EQ(CTestRecord::liveCount.load(), live + 6);

        // A map switch: the keeper stops, the database closes and opens again.
        document.CloseDatabase();
        EXPECT_FALSE(document.IsKeeperRunning());
        // Closing frees the records only the cache held (ids 4 to 6). The records kept holds stay
        // alive, no longer cached.
        EXPECT_EQ(CTestRecord::liveCount.load(), live + 3);
        CDatabaseObject* old = kept->GetEntry(0).object;
        EXPECT_FALSE(old->IsCached());
        EXPECT_EQ(old->GetName(), "r1");
        ASSERT_TRUE(document.OpenDatabase(path));
        EXPECT_TRUE(document.IsKeeperRunning());
        CDatabaseObject* fresh = document.GetObject(&CTestRecord::ClassInfo, 1);
        // The reopened database gives a new object for id 1, not the detached one that kept still
        // holds.
        EXPECT_NE(fresh, old);
        fresh->Release();
        kept.reset();
        EXPECT_EQ(CTestRecord::liveCount.load(), live + 1); // the fresh one, cached
    }
    // Destroying the document frees the last cached record.
    EXPECT_EQ(CTestRecord::liveCount.load(), live);
}

} // namespace object_store_document_test
