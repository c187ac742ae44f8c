// Reference counting of database objects and the id-sorted object cache:
// look-ups, merging, purging, the keeper thread and concurrent use.
#include "foundation/DatabaseObject.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/ObjectManager.h"
#include "support/TestRecord.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace object_cache_test {

namespace {

// Counts objects of the test class that die while it lives.
struct DeathWatch {
    // The counter is read once at construction, so Died counts only the records destroyed since
    // then and ignores those destroyed by earlier tests.
    int start = CTestRecord::destroyedCount.load();
    int Died() const { return CTestRecord::destroyedCount.load() - start; }
};

// The record is named "r" plus its id unless a name is given. It is handed to the cache with no
// reference taken, so only the cache keeps it alive.
CTestRecord* Cached(CObjectManager& manager, uint32_t id, const std::string& name = "")
{
    auto* record = new CTestRecord(id, name.empty() ? "r" + std::to_string(id) : name);
    manager.AddToCache(record);
    return record;
}

} // namespace

TEST(DatabaseObject, LastReleaseDeletesUncachedAndKeepsCachedObjects)
{
    DeathWatch watch;
    auto* loose = new CTestRecord(1, "loose");
    // Two references are taken. The first Release leaves one, so the record survives. The second
    // brings the count to zero, and because the record is not cached it is deleted.
    loose->AddRef();
    loose->AddRef();
    loose->Release();
    EXPECT_EQ(watch.Died(), 0);
    loose->Release();
    EXPECT_EQ(watch.Died(), 1);

    CObjectManager manager;
    CTestRecord* kept = Cached(manager, 2);
    EXPECT_TRUE(kept->IsCached());
    EXPECT_EQ(kept->GetManager(), &manager);
    EXPECT_NE(kept->GetIdleSince(), 0u); // cached with no reference: idle from now
    // Taking a reference clears the idle time. Dropping the last one sets it again instead of
    // deleting the record, because the cache keeps it.
    kept->AddRef();
    EXPECT_EQ(kept->GetIdleSince(), 0u);
    kept->Release();
    EXPECT_EQ(watch.Died(), 1);
    EXPECT_EQ(kept->lastReleases, 1);
    EXPECT_NE(kept->GetIdleSince(), 0u);
    EXPECT_EQ(manager.GetCacheCount(), 1);
}

TEST(ClassRegistry, FindsRegisteredClassesByName)
{
    const tarnwick::ObjectClass* found = tarnwick::ClassRegistry::Find("CTestRecord");
    ASSERT_EQ(found, &CTestRecord::ClassInfo);
    // CreateObject returns a new instance of the registered class that the caller owns, which is
    // why it is deleted below.
    CDatabaseObject* made = found->CreateObject();
    EXPECT_NE(dynamic_cast<CTestRecord*>(made), nullptr);
    EXPECT_EQ(made->GetRuntimeClass(), found);
    delete made;
    EXPECT_EQ(tarnwick::ClassRegistry::Find("CDatabaseObject"), &CDatabaseObject::ClassInfo);
    // Names are matched exactly, with their case.
    EXPECT_EQ(tarnwick::ClassRegistry::Find("ctestrecord"), nullptr);
    EXPECT_EQ(tarnwick::ClassRegistry::Find("CMissing"), nullptr);
}

TEST(DatabaseObject, CopyFromCopiesIdNameAndManagerAndNullOnlyResetsTheId)
{
    CObjectManager manager;
    CTestRecord source(5, "source", "data");
    source.SetManager(&manager);
    CTestRecord copy;
    copy.CopyFrom(&source);
    EXPECT_EQ(copy.GetId(), 5u);
    EXPECT_EQ(copy.GetName(), "source");
    EXPECT_EQ(copy.GetManager(), &manager);
    EXPECT_EQ(copy.payload, "data");
    // The reference count is not copied, so the copy keeps its own count of zero.
    EXPECT_EQ(copy.GetRefCount(), 0);

    // A null source resets only the id. The name and manager keep their earlier values.
    copy.CopyFrom(nullptr);
    EXPECT_EQ(copy.GetId(), 0u);
    EXPECT_EQ(copy.GetName(), "source");
    EXPECT_EQ(copy.GetManager(), &manager);
}

TEST(ObjectCache, FindCacheIndexAgreesWithASortedSearchForEveryCacheSize)
{
    // Sizes up to six are scanned; from seven on the search bisects first.
    for (int n = 0; n <= 40; ++n) {
        CObjectManager manager;
        std::vector<uint32_t> ids;
        for (int i = 0; i < n; ++i)
            ids.push_back(10u * static_cast<uint32_t>(i) + 10u);
        // This top id sorts last only if ids compare unsigned, so every cache size also tests the
        // order above 0x7FFFFFFF.
        ids.push_back(0xFFFFFFF0u); // ids compare unsigned
        std::vector<uint32_t> shuffled = ids;
        // Inserting in an order shuffled with n as the seed makes AddToCache do the sorting, and
        // each run gives the same order.
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(static_cast<unsigned>(n)));
        for (uint32_t id : shuffled)
            Cached(manager, id);
        // Each multiple of five is probed, so a probe either hits an id or falls between two. For
        // example, with n=2 the ids are 10, 20 and the top id. Probing 15 gives lower_bound index
        // 1, so FindCacheIndex must return false with index 1.
        for (uint32_t wanted = 0; wanted <= 10u * static_cast<uint32_t>(n) + 25u; wanted += 5) {
            auto lower = std::lower_bound(ids.begin(), ids.end(), wanted);
            int expected = static_cast<int>(lower - ids.begin());
            bool present = lower != ids.end() && *lower == wanted;
            int index = -1;
            EXPECT_EQ(manager.FindCacheIndex(wanted, index), present) << n << " " << wanted;
            EXPECT_EQ(index, expected) << n << " " << wanted;
        }
        int index = -1;
        // An id above every cached one gives false and the end index n+1, the entry count.
        EXPECT_FALSE(manager.FindCacheIndex(0xFFFFFFFFu, index));
        EXPECT_EQ(index, n + 1);
        EXPECT_TRUE(manager.FindCacheIndex(0xFFFFFFF0u, index));
        EXPECT_EQ(index, n);
    }
}

TEST(ObjectCache, FindCachedAddsAReferenceAndSkipsDeletedObjects)
{
    CObjectManager manager;
    CTestRecord* record = Cached(manager, 8);
    CDatabaseObject* found = manager.FindCached(8);
    EXPECT_EQ(found, record);
    // A hit takes a reference on behalf of the caller.
    EXPECT_EQ(record->GetRefCount(), 1);
    EXPECT_EQ(manager.FindCached(9), nullptr);

    record->SetDeleted(true);
    // A record flagged as deleted is not returned and gains no reference, but it stays in the
    // cache.
    EXPECT_EQ(manager.FindCached(8), nullptr);
    EXPECT_EQ(record->GetRefCount(), 1);
    found->Release();
    EXPECT_EQ(manager.GetCacheCount(), 1); // until the final purge
    // Cached ids are listed in ascending order, separated by commas and ending in a newline.
    EXPECT_EQ(manager.GetCachedIdText(), "8\n");
}

TEST(ObjectCache, AddToCacheOfAPresentIdReplacesTheEntry)
{
    DeathWatch watch;
    CObjectManager manager;
    Cached(manager, 3, "idle");
    CTestRecord* used = Cached(manager, 4, "used");
    used->AddRef();

    // When an id is replaced and nobody references its old object, that object is deleted at once.
    Cached(manager, 3, "new idle");
    EXPECT_EQ(watch.Died(), 1); // nobody held the old one
    // An old object that is still referenced survives the replacement but is no longer cached, so
    // its own last Release will free it.
    CTestRecord* newUsed = Cached(manager, 4, "new used");
    EXPECT_EQ(watch.Died(), 1);
    EXPECT_FALSE(used->IsCached());
    EXPECT_EQ(manager.GetCachedIdText(), "3,4\n");
    CDatabaseObject* found = manager.FindCached(4);
    EXPECT_EQ(found, newUsed);
    found->Release();
    used->Release(); // its last reference frees it: the cache no longer keeps it
    EXPECT_EQ(watch.Died(), 2);

    manager.AddToCache(newUsed); // the same object again changes nothing
    EXPECT_EQ(manager.GetCacheCount(), 2);
    EXPECT_TRUE(newUsed->IsCached());
    EXPECT_EQ(watch.Died(), 2);
}

TEST(ObjectCache, PurgeFreesOnlyUnreferencedObjectsThatWereIdleLongEnough)
{
    DeathWatch watch;
    CObjectManager manager;
    std::vector<CTestRecord*> records;
    for (uint32_t id : {5u, 1u, 9u, 3u, 7u})
        records.push_back(Cached(manager, id));
    for (CTestRecord* record : records)
        record->AddRef();
    // Every record is referenced, so even a zero idle limit frees nothing.
    manager.PurgeCache(0);
    EXPECT_EQ(manager.GetCachedIdText(), "1,3,5,7,9\n");
    EXPECT_EQ(watch.Died(), 0);

    records[1]->Release(); // id 1
    records[4]->Release(); // id 7
    // These records were released only moments ago, so an idle limit this long selects none of
    // them.
    manager.PurgeCache(60000);
    EXPECT_EQ(manager.GetCacheCount(), 5);
    // With a zero limit, every unreferenced record is freed, here ids 1 and 7.
    manager.PurgeCache(0);
    EXPECT_EQ(manager.GetCachedIdText(), "3,5,9\n");
    EXPECT_EQ(watch.Died(), 2);

    // A reference taken again before the purge keeps the object.
    records[0]->Release();
    records[0]->AddRef();
    manager.PurgeCache(0);
    EXPECT_EQ(manager.GetCacheCount(), 3);
    // This drops the test's remaining references to ids 5, 9 and 3. They stay cached.
    for (int i : {0, 2, 3})
        records[static_cast<size_t>(i)]->Release();
}

TEST(ObjectCache, MergeSharesCachedObjectsAndCachesTheRest)
{
    DeathWatch watch;
    CObjectManager manager;
    CTestRecord* cached = Cached(manager, 20, "cached");
    CDatabaseObjectCollection loaded(&CTestRecord::ClassInfo, nullptr);
    // The batch holds 30 twice and also holds a 20 that is already cached.
    for (uint32_t id : {30u, 20u, 10u, 30u})
        loaded.Add(new CTestRecord(id, "loaded " + std::to_string(id)));
    CDatabaseObject* firstThirty = loaded.GetAt(0);
    // Merging replaces each entry whose id is already cached with the cached object, frees the
    // loaded duplicates and caches the rest. The entries end up pointing at the shared objects.
    manager.MergeIntoCache(&loaded);

    EXPECT_EQ(watch.Died(), 2); // the duplicate of 20 and the second 30
    EXPECT_EQ(manager.GetCachedIdText(), "10,20,30\n");
    EXPECT_EQ(loaded.GetAt(1), cached);
    EXPECT_EQ(loaded.GetAt(0), firstThirty);
    EXPECT_EQ(loaded.GetAt(3), firstThirty);
    EXPECT_EQ(cached->GetRefCount(), 1);
    // Each collection entry holds one reference, so the object that fills two slots has a count of
    // two.
    EXPECT_EQ(firstThirty->GetRefCount(), 2);
    for (int i = 0; i < loaded.GetCount(); ++i) {
        EXPECT_TRUE(loaded.GetAt(i)->IsCached());
        EXPECT_EQ(loaded.GetAt(i)->GetManager(), &manager);
    }
}

TEST(ObjectCache, MergeOfManyObjectsInRandomOrderKeepsTheCacheSorted)
{
    CObjectManager manager;
    std::vector<uint32_t> ids(3000);
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = static_cast<uint32_t>(i * 3 + 1);
    std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
    // Half cached one by one first, the rest merged in two batches.
    for (size_t i = 0; i < ids.size() / 2; ++i)
        Cached(manager, ids[i]);
    // The two batches start at 1500 and 2250 and hold 750 ids each, which covers the second half.
    for (size_t half : {ids.size() / 2, ids.size() * 3 / 4}) {
        CDatabaseObjectCollection loaded(&CTestRecord::ClassInfo, nullptr);
        for (size_t i = half; i < half + ids.size() / 4; ++i)
            loaded.Add(new CTestRecord(ids[i], "x"));
        manager.MergeIntoCache(&loaded);
    }
    EXPECT_EQ(manager.GetCacheCount(), 3000);
    uint32_t previous = 0;
    for (uint32_t id = 1; id < 9000; id += 3) {
        int index = -1;
        ASSERT_TRUE(manager.FindCacheIndex(id, index)) << id;
        EXPECT_GT(id, previous);
        previous = id;
    }
}

TEST(ObjectCache, KeeperStartsOnceAndStopsAtOnceDetachingReferencedObjects)
{
    DeathWatch watch;
    auto manager = std::make_unique<CObjectManager>();
    manager->StartKeeperThread();
    // The second start must not create another keeper.
    manager->StartKeeperThread();
    EXPECT_TRUE(manager->IsKeeperRunning());
    Cached(*manager, 1);
    CTestRecord* held = Cached(*manager, 2);
    held->AddRef();
    CDatabaseObjectCollection kept(&CTestRecord::ClassInfo, manager.get());
    // The collection holds its own reference to id 3.
    kept.Add(Cached(*manager, 3));

    auto begin = std::chrono::steady_clock::now();
    // Stopping must return within 500 ms. It empties the cache, frees id 1 because nothing
    // references it, and detaches the referenced records from the manager.
    manager->StopKeeperThread();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(500));
    EXPECT_FALSE(manager->IsKeeperRunning());
    EXPECT_EQ(manager->GetCacheCount(), 0);
    EXPECT_EQ(watch.Died(), 1);
    EXPECT_FALSE(held->IsCached());
    EXPECT_EQ(held->GetManager(), nullptr);
    EXPECT_EQ(held->GetRefCount(), 1);
    manager.reset(); // the objects no longer depend on it

    held->Release();
    EXPECT_EQ(watch.Died(), 2);
    // The collection's manager is cleared first so that it no longer points at the destroyed
    // manager when RemoveAll releases id 3.
    kept.SetManager(nullptr);
    kept.RemoveAll();
    EXPECT_EQ(watch.Died(), 3);
}

TEST(ObjectCache, DestroyingTheManagerFreesWhatNobodyHolds)
{
    DeathWatch watch;
    {
        CObjectManager manager;
        for (uint32_t id = 1; id <= 10; ++id)
            Cached(manager, id);
    }
    // All ten records were cached with no reference, so destroying the manager freed each one.
    EXPECT_EQ(watch.Died(), 10);
}

// Runs clean under ThreadSanitizer: references and look-ups from many threads
// at once, and objects dying on whichever thread drops them last.
TEST(ObjectCacheStress, ConcurrentReferencesAndLookups)
{
    // The starting live count lets the end of the test show that nothing leaked and nothing was
    // freed twice.
    const int live = CTestRecord::liveCount.load();
    CObjectManager manager;
    constexpr uint32_t kObjects = 64;
    std::vector<CTestRecord*> records;
    for (uint32_t id = 1; id <= kObjects; ++id) {
        records.push_back(Cached(manager, id));
        records.back()->AddRef(); // the test's own, so that no purge can take them
    }
    std::atomic<bool> go{false};
    std::atomic<int> found{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t));
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < 4000; ++i) {
                // Ids run from 1 to 72. Ids 65 to 72 are never cached, so about one probe in nine
                // misses.
                uint32_t id = random() % (kObjects + 8) + 1;
                if (CDatabaseObject* object = manager.FindCached(id)) {
                    ++found;
                    // Each hit holds the reference from FindCached plus one more, then drops both.
                    object->AddRef();
                    object->Release();
                    object->Release();
                }
                // Each thread does this on one iteration in eight, and each thread uses a
                // different phase.
                if (i % 8 == t) {
                    // Shared uncached objects released from two threads: exactly one deletes.
                    auto* loose = new CTestRecord(0, "loose");
                    loose->AddRef();
                    loose->AddRef();
                    std::thread other([loose] { loose->Release(); });
                    loose->Release();
                    other.join();
                }
                // Every 500 iterations a purge runs alongside the look-ups. The references taken
                // at setup keep all 64 records alive.
                if (i % 500 == 0)
                    manager.PurgeCache(0);
            }
        });
    go = true;
    for (auto& thread : threads)
        thread.join();
    EXPECT_GT(found.load(), 0);
    for (CTestRecord* record : records) {
        // Once the threads are joined, only the setup reference should remain on each record.
        EXPECT_EQ(record->GetRefCount(), 1);
        record->Release();
    }
    manager.PurgeCache(0);
    EXPECT_EQ(manager.GetCacheCount(), 0);
    EXPECT_EQ(CTestRecord::liveCount.load(), live);
}

} // namespace object_cache_test
