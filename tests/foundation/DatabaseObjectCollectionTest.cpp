// Collections of object ids: the id index through adding, removing and
// re-keying, lazy resolution through a manager, copying, sorting and the
// stream forms.
#include "foundation/ByteStream.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/ObjectManager.h"
#include "support/TestRecord.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace database_object_collection_test {

namespace {

// Resolves ids from a fixed set of names; ids it does not know stay unresolved.
class NameManager : public CObjectManager {
public:
    // Ids this manager can resolve, each mapped to the name its new record gets. Any id not in the
    // map makes GetObject return null.
    std::map<uint32_t, std::string> names;
    // Counts every GetObject call, including those made from LoadRange, so tests can see when an
    // object came from the collection's cache instead.
    int singleLoads = 0;
    int rangeLoads = 0;

    // Ignores the class argument and builds a fresh record on every call. A new record starts with
    // no references (one Add gives a count of 1 below), so the AddRef hands the caller exactly one
    // reference.
    CDatabaseObject* GetObject(const tarnwick::ObjectClass*, uint32_t id) override
    {
        ++singleLoads;
        auto found = names.find(id);
        if (found == names.end())
            return nullptr;
        auto* record = new CTestRecord(id, found->second);
        record->AddRef();
        return record;
    }
    // Counts the call before clamping, so a range with nothing left still counts as one load.
    // Entries that already hold an object are left alone.
    void LoadRange(CDatabaseObjectCollection* collection, int first, int last) override
    {
        ++rangeLoads;
        // ClampRange brings the bounds into the collection; the tests pass -1 as last and expect
        // the whole list. A false result means there is nothing to load.
        if (!collection->ClampRange(first, last))
            return;
        for (int i = first; i <= last; ++i)
            if (!collection->GetEntry(i).object)
                if (CDatabaseObject* object = GetObject(nullptr, collection->GetIdAt(i))) {
                    // SetAt must hold its own reference, because the one returned by GetObject is
                    // released on the next line.
                    collection->SetAt(i, object);
                    object->Release();
                }
    }
};

// What the index must say: the first position of each non-zero id.
void ExpectIndexMatches(const CDatabaseObjectCollection& collection, const std::vector<uint32_t>& model)
{
    // Checks three things against a plain vector: the count, the id at each position, and that
    // FindIndex gives the first position of each id. For model {5,6,5}, FindIndex(5) must be 0.
    ASSERT_EQ(collection.GetCount(), static_cast<int>(model.size()));
    for (size_t i = 0; i < model.size(); ++i) {
        ASSERT_EQ(collection.GetIdAt(static_cast<int>(i)), model[i]) << i;
        // FindIndex(0) is -1 even when zeros are stored, so zero ids are checked only by position.
        if (model[i] == 0)
            continue;
        int first = static_cast<int>(std::find(model.begin(), model.end(), model[i]) - model.begin());
        ASSERT_EQ(collection.FindIndex(model[i]), first) << "id " << model[i];
    }
}

// AppendId keeps zeros and duplicates, unlike AddId, so these tests can build lists such as {0,7}
// or {5,6,5}. The collection has no manager.
CDatabaseObjectCollection Ids(std::initializer_list<uint32_t> ids)
{
    CDatabaseObjectCollection collection(&CTestRecord::ClassInfo, nullptr);
    for (uint32_t id : ids)
        collection.AppendId(id);
    return collection;
}

} // namespace

// AddId returns the entry's index, or -1 for zero. A duplicate adds nothing and returns the
// position it already has.
TEST(DatabaseObjectCollection, AddIdIgnoresZeroAndIdsAlreadyPresent)
{
    CDatabaseObjectCollection collection(&CTestRecord::ClassInfo, nullptr);
    EXPECT_EQ(collection.AddId(0), -1);
    EXPECT_EQ(collection.AddId(7), 0);
    EXPECT_EQ(collection.AddId(3), 1);
    EXPECT_EQ(collection.AddId(7), 0);
    EXPECT_EQ(collection.GetCount(), 2);
    // Trace: 4 is added, 3 is present, 0, the blank and x are skipped, and 12 is added, giving
    // 7,3,4,12. AddIds then skips 12 and adds 13.
    collection.AddIdList("4, 3,0,,x,12");
    collection.AddIds({12, 13});
    EXPECT_EQ(collection.GetIdList(), "7,3,4,12,13");

    // An object without id is appended but cannot be found by id.
    auto* unsaved = new CTestRecord(0, "unsaved");
    // The id-less record becomes the sixth entry, and the collection takes one reference to it.
    EXPECT_EQ(collection.Add(unsaved), 5);
    EXPECT_EQ(unsaved->GetRefCount(), 1);
    EXPECT_EQ(collection.FindIndex(0), -1);
    EXPECT_EQ(collection.GetAt(5), unsaved);
}

// GetIdListRange leaves zeros out; GetIdList keeps them. With {3,0,9,4} and range 1..2 the entries
// are 0 and 9, giving "9". A last of 99 is clamped to the end, and -1 covers the whole list.
TEST(DatabaseObjectCollection, IdListsSkipZeroWhereAsked)
{
    struct Case {
        std::initializer_list<uint32_t> ids;
        int first, last;
        const char* range;
        const char* all;
    } cases[] = {
        {{0, 7}, 0, -1, "7", "0,7"},
        {{3, 0, 9}, 0, 99, "3,9", "3,0,9"},
        {{3, 0, 9, 4}, 1, 2, "9", "3,0,9,4"},
        {{}, 0, -1, "", ""},
    };
    for (const Case& c : cases) {
        CDatabaseObjectCollection collection = Ids(c.ids);
        EXPECT_EQ(collection.GetIdListRange(c.first, c.last), c.range);
        EXPECT_EQ(collection.GetIdList(), c.all);
    }
}

TEST(DatabaseObjectCollection, RemovingAnyEntryKeepsTheIndexRight)
{
    const std::vector<uint32_t> ids = {11, 0, 12, 13, 0, 14, 15};
    // Each position is removed in turn from a fresh copy, zeros included, and the result is
    // compared with the vector after the same erase.
    for (size_t removed = 0; removed < ids.size(); ++removed) {
        CDatabaseObjectCollection collection(&CTestRecord::ClassInfo, nullptr);
        for (uint32_t id : ids)
            collection.AppendId(id);
        collection.RemoveAt(static_cast<int>(removed));
        std::vector<uint32_t> model = ids;
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(removed));
        ExpectIndexMatches(collection, model);
    }
}

// The fixed seed makes the 3000 steps the same on every run. Ids 0..59 make zeros and duplicates
// frequent.
TEST(DatabaseObjectCollection, RandomEditsAgreeWithAPlainList)
{
    // Removals one by one leave gaps behind the scenes; every answer must
    // still be that of a plain list, duplicates and re-keyed ids included.
    std::mt19937 random(42);
    CDatabaseObjectCollection collection(&CTestRecord::ClassInfo, nullptr);
    std::vector<uint32_t> model;
    for (int step = 0; step < 3000; ++step) {
        int action = static_cast<int>(random() % 10);
        uint32_t id = random() % 60;
        // An empty list cannot remove or re-key, so every action falls back to adding.
        if (action < 4 || model.empty()) {
            if (action == 0) {
                collection.AppendId(id);
                model.push_back(id);
            } else if (collection.AddId(id) >= 0 && std::find(model.begin(), model.end(), id) == model.end()) {
                model.push_back(id);
            }
        } else if (action < 8) {
            int position = static_cast<int>(random() % model.size());
            collection.RemoveAt(position);
            model.erase(model.begin() + position);
        } else if (action == 8) {
            int position = static_cast<int>(random() % model.size());
            collection.SetIdAt(position, id);
            model[static_cast<size_t>(position)] = id;
        } else {
            // Positions run from -1 to size-1. InsertAfter(-1) puts the record at the front,
            // matching the model insert at position + 1.
            int position = static_cast<int>(random() % (model.size() + 1)) - 1;
            auto* record = new CTestRecord(id, "inserted");
            collection.InsertAfter(position, record);
            model.insert(model.begin() + (position + 1), id);
        }
        ExpectIndexMatches(collection, model);
        // The asserts in ExpectIndexMatches only leave the helper, so the loop stops here after
        // the first failure.
        if (HasFatalFailure())
            return;
    }
}

TEST(DatabaseObjectCollection, InsertAfterAndReverseReorderEntries)
{
    CDatabaseObjectCollection collection = Ids({1, 2, 3, 4, 5});
    // Inserting after index 2 puts 9 at index 3 and moves 4 to index 4 in the index.
    collection.InsertAfter(2, new CTestRecord(9, "nine"));
    EXPECT_EQ(collection.GetIdList(), "1,2,3,9,4,5");
    EXPECT_EQ(collection.FindIndex(9), 3);
    EXPECT_EQ(collection.FindIndex(4), 4);
    // A null object is ignored, so the count stays at 6.
    collection.InsertAfter(1, nullptr);
    EXPECT_EQ(collection.GetCount(), 6);
    // After reversing, the index is rebuilt: id 1 moves from position 0 to position 5.
    collection.Reverse();
    EXPECT_EQ(collection.GetIdList(), "5,4,9,3,2,1");
    EXPECT_EQ(collection.FindIndex(1), 5);
}

// Trace: {5,6,5}. Re-keying index 0 to 8 leaves the later 5 as the one FindIndex finds. Re-keying
// index 2 to 6 removes 5 entirely, keeps 6 at its earlier position 1, and also changes the stored
// record's own id. Removing index 1 then shifts that second 6 to 1.
TEST(DatabaseObjectCollection, SetIdAtRekeysEntryAndObjectWhenIdsRepeat)
{
    CDatabaseObjectCollection collection = Ids({5, 6, 5});
    auto* record = new CTestRecord(0, "x");
    collection.SetAt(2, record);
    collection.SetIdAt(0, 8); // the second 5 becomes the indexed one
    EXPECT_EQ(collection.FindIndex(5), 2);
    EXPECT_EQ(collection.FindIndex(8), 0);
    collection.SetIdAt(2, 6); // 6 already sits earlier: the first position wins
    EXPECT_EQ(collection.FindIndex(6), 1);
    EXPECT_EQ(collection.FindIndex(5), -1);
    EXPECT_EQ(record->GetId(), 6u);
    collection.RemoveAt(1);
    EXPECT_EQ(collection.FindIndex(6), 1);
}

// Without a manager, GetAt cannot resolve anything and returns null. Out of range, GetAt still
// gives null, while GetEntry throws std::out_of_range.
TEST(DatabaseObjectCollection, GetAtResolvesThroughTheManagerOnly)
{
    CDatabaseObjectCollection orphan = Ids({1});
    EXPECT_EQ(orphan.GetAt(0), nullptr);
    EXPECT_EQ(orphan.GetEntry(0).object, nullptr);
    EXPECT_EQ(orphan.GetAt(5), nullptr);
    EXPECT_THROW(orphan.GetEntry(5), std::out_of_range);

    NameManager manager;
    manager.names = {{1, "one"}, {2, "two"}};
    CDatabaseObjectCollection collection(&CTestRecord::ClassInfo, &manager);
    collection.AddIds({1, 2, 3});
    CDatabaseObject* one = collection.GetAt(0);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->GetName(), "one");
    EXPECT_EQ(one->GetRefCount(), 1);
    // The second GetAt comes from the entry's cached object: the manager still shows one single
    // load.
    EXPECT_EQ(collection.GetAt(0), one);
    EXPECT_EQ(manager.singleLoads, 1);
    // Id 3 is unknown to the manager, so the lookup fails and the entry stays without an object.
    EXPECT_EQ(collection.FindById(3), nullptr);
    EXPECT_EQ(collection.GetEntry(2).object, nullptr);

    // Unloading drops the objects but keeps every id.
    collection.UnloadRange(0, -1);
    EXPECT_EQ(collection.GetEntry(0).object, nullptr);
    EXPECT_EQ(collection.GetIdList(), "1,2,3");
    // The whole range goes to the manager in one LoadRange call.
    collection.LoadRange(0, -1);
    EXPECT_EQ(manager.rangeLoads, 1);
    // Only id 3 was left without an object by that load, so only its entry is dropped, and the
    // index moves 2 to position 1.
    collection.RemoveUnresolved();
    EXPECT_EQ(collection.GetIdList(), "1,2");
    EXPECT_EQ(collection.FindIndex(2), 1);
}

// The copy points to the same cached record, rather than a clone, and its count rises to 2. The
// id-less record is cloned with its payload and has one reference. The id-only entry stays
// unresolved. Tags are copied as plain values, a pointer included.
TEST(DatabaseObjectCollection, CopiesShareCachedObjectsCloneOthersAndKeepTags)
{
    CObjectManager cache;
    auto* cached = new CTestRecord(4, "cached");
    cache.AddToCache(cached);
    auto* unsaved = new CTestRecord(0, "unsaved", "payload");
    int marker = 0;

    CDatabaseObjectCollection source(&CTestRecord::ClassInfo, &cache);
    source.Add(cached);
    source.Add(unsaved);
    source.AddId(12);
    source.SetTagAt(0, 11);
    source.SetTagAt(1, reinterpret_cast<intptr_t>(&marker)); // a pointer fits in a tag
    source.SetTagAt(2, 13);

    CDatabaseObjectCollection copy(source);
    EXPECT_EQ(copy.GetManager(), &cache);
    EXPECT_EQ(copy.GetEntry(0).object, cached);
    EXPECT_EQ(cached->GetRefCount(), 2);
    CDatabaseObject* clone = copy.GetEntry(1).object;
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, unsaved);
    EXPECT_EQ(clone->GetName(), "unsaved");
    EXPECT_EQ(dynamic_cast<CTestRecord*>(clone)->payload, "payload");
    EXPECT_EQ(clone->GetRefCount(), 1);
    EXPECT_EQ(copy.GetEntry(2).object, nullptr);
    EXPECT_EQ(copy.GetTagAt(0), 11);
    EXPECT_EQ(reinterpret_cast<int*>(copy.GetTagAt(1)), &marker);
    EXPECT_EQ(copy.GetTagAt(2), 13);
    EXPECT_EQ(copy.FindIndex(12), 2);

    // Building from one object gives a single-element collection. It takes the record's class and
    // the cache that holds the record as its manager.
    CDatabaseObjectCollection single(cached);
    EXPECT_TRUE(single.IsSingle());
    EXPECT_EQ(single.GetManager(), &cache);
    EXPECT_EQ(single.GetElementClass(), &CTestRecord::ClassInfo);
    // Assignment also carries over the single flag.
    copy = single;
    EXPECT_TRUE(copy.IsSingle());
    EXPECT_EQ(copy.GetCount(), 1);
}

// Ids 10, 20, …, 120 have no name and cannot load, so 12 of the 120 are dropped, leaving 108.
// Names 'a'+id%3 form three groups of ties.
TEST(DatabaseObjectCollection, SortLoadsInBatchesDropsTheUnloadableAndKeepsTies)
{
    NameManager manager;
    CDatabaseObjectCollection collection(&CTestRecord::ClassInfo, &manager);
    for (uint32_t id = 1; id <= 120; ++id) {
        collection.AddId(id);
        if (id % 10 != 0)
            manager.names[id] = std::string(1, static_cast<char>('a' + id % 3));
    }
    collection.Sort([](CDatabaseObject* a, CDatabaseObject* b) { return a->GetName() < b->GetName(); });
    // Loads run in batches of 50 positions: 0..49, 50..99 and the remaining 100..119.
    EXPECT_EQ(manager.rangeLoads, 3); // 0..49, 50..99, 100..119
    EXPECT_EQ(collection.GetCount(), 108);
    for (int i = 1; i < collection.GetCount(); ++i) {
        CDatabaseObject* before = collection.GetEntry(i - 1).object;
        CDatabaseObject* after = collection.GetEntry(i).object;
        ASSERT_LE(before->GetName(), after->GetName());
        if (before->GetName() == after->GetName()) {
            // Ids were appended in ascending order, so rising ids within equal names show a stable
            // sort.
            EXPECT_LT(before->GetId(), after->GetId()); // stable
        }
        // The index is rebuilt after the sort, so each id is found where it now sits.
        EXPECT_EQ(collection.FindIndex(after->GetId()), i);
    }
}

TEST(DatabaseObjectCollection, StreamFormsRoundTripAndSurviveBadCounts)
{
    NameManager manager;
    manager.names = {{1, "one"}, {3, "three"}};
    CDatabaseObjectCollection collection(&CTestRecord::ClassInfo, &manager);
    collection.AddIds({1, 2, 3});
    CByteStream objects;
    // Ids 1 and 3 are written with a count of 2.
    collection.WriteObjects(objects); // id 2 cannot be resolved and is left out, count included
    objects.SetPosition(0);
    CDatabaseObjectCollection read(&CTestRecord::ClassInfo, nullptr);
    // Objects are rebuilt from the bytes, so GetAt works without a manager.
    read.ReadObjects(objects);
    EXPECT_EQ(read.GetIdList(), "1,3");
    EXPECT_EQ(read.GetAt(1)->GetName(), "three");
    // Both collections hold the same two records, so they report the same size.
    EXPECT_EQ(read.GetSerializedSize(), collection.GetSerializedSize());

    CByteStream ids;
    // The id form keeps id 2, which the object form dropped.
    collection.WriteIds(ids);
    ids.SetPosition(0);
    CDatabaseObjectCollection idsRead(&CTestRecord::ClassInfo, nullptr);
    idsRead.ReadIds(ids);
    EXPECT_EQ(idsRead.GetIdList(), "1,2,3");

    // Counts that the bytes cannot hold end the reading with what is there.
    CByteStream bad;
    // A count of 0x7FFFFFFF is followed by just one id. Reading stops at the end of the bytes and
    // keeps the 5.
    bad.WriteInt32(0x7FFFFFFF);
    bad.WriteInt32(5);
    bad.SetPosition(0);
    idsRead.RemoveAll();
    idsRead.ReadIds(bad);
    EXPECT_EQ(idsRead.GetIdList(), "5");
    bad.SetPosition(0);
    // The two records read earlier are gone afterwards, and only one entry comes from the bad
    // bytes.
    read.LoadObjectsFromStream(bad);
    EXPECT_EQ(read.GetCount(), 1);
}

} // namespace database_object_collection_test
