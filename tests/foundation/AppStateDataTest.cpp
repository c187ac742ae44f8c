// The application-state store: blob layout, name order, duplicates and
// damaged blobs.
#include "foundation/AppStateData.h"
#include "support/ByteStreams.h"

#include <gtest/gtest.h>
#include <string>

namespace app_state_data_test {

namespace {

std::string Int32(int32_t value)
{
    // The four raw bytes of value as the host stores it. This matches the store's length fields on
    // a little-endian host.
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

std::string Entry(const std::string& name, const std::string& record)
{
    // One blob entry: name length, name, record length, record.
    return Int32(static_cast<int32_t>(name.size())) + name + Int32(static_cast<int32_t>(record.size())) + record;
}

std::string Record(CAppStateData& store, const char* name)
{
    CByteStream* stream = store.GetStream(name);
    return stream ? TextOf(*stream) : std::string("<none>");
}

} // namespace

// Names are sorted byte by byte, so "3DState" comes first and "Z" comes before "a". "Options", set
// twice, is saved once with its second content.
TEST(AppStateData, SavesEntriesSortedByNameByteForByte)
{
    CAppStateData store;
    store.SetStream("Options", StreamOf("opt"));
    store.SetStream("3DState", StreamOf(std::string("\0\x01", 2)));
    store.SetStream("MapCenter", StreamOf(""));
    store.SetStream("Z", StreamOf("z"));
    store.SetStream("a", StreamOf("lower case sorts after upper"));
    store.SetStream("Options", StreamOf("replaced"));

    CByteStream blob = StreamOf("old contents");
    // Save replaces the blob's old contents rather than appending to them.
    store.Save(blob);
    EXPECT_EQ(TextOf(blob), Entry("3DState", std::string("\0\x01", 2)) + Entry("MapCenter", "") +
                               Entry("Options", "replaced") + Entry("Z", "z") +
                               Entry("a", "lower case sorts after upper"));

    // Load drops the entries held before it. Lookups are case-sensitive, so "options" is not
    // found. Saving again reproduces the blob byte for byte.
    CAppStateData loaded;
    loaded.SetStream("Stale", StreamOf("gone after load"));
    loaded.Load(blob);
    EXPECT_EQ(loaded.GetCount(), 5);
    EXPECT_EQ(Record(loaded, "Stale"), "<none>");
    EXPECT_EQ(Record(loaded, "Options"), "replaced");
    EXPECT_EQ(Record(loaded, "MapCenter"), "");
    EXPECT_EQ(loaded.GetStream("options"), nullptr);

    CByteStream again;
    loaded.Save(again);
    EXPECT_TRUE(again.Equals(blob));
}

// The store keeps its own copy of the stream, position included. Later writes to the source do not
// reach it, but a second SetStream with the same name rewrites the kept stream itself.
TEST(AppStateData, SetStreamKeepsACopyWithItsPosition)
{
    CAppStateData store;
    CByteStream source = StreamOf("abcdef");
    source.SetPosition(2);
    store.SetStream("R", source);
    CByteStream* kept = store.GetStream("R");
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept, &source);
    EXPECT_EQ(kept->GetPosition(), 2);
    source.WriteText("XY");
    EXPECT_EQ(TextOf(*kept), "abcdef");
    // An existing entry is overwritten in place: pointers handed out stay good.
    store.SetStream("R", StreamOf("new"));
    EXPECT_EQ(store.GetStream("R"), kept);
    EXPECT_EQ(TextOf(*kept), "new");
}

// The nameless entry is dropped and the later "B" is ignored. ForEach then visits the entries in
// name order, not blob order.
TEST(AppStateData, LoadSkipsEmptyNamesAndKeepsTheFirstDuplicate)
{
    CByteStream blob = StreamOf(Entry("B", "first") + Entry("", "nameless") + Entry("A", "a") + Entry("B", "second"));
    CAppStateData store;
    store.Load(blob);
    EXPECT_EQ(store.GetCount(), 2);
    EXPECT_EQ(Record(store, "B"), "first");
    EXPECT_EQ(Record(store, "A"), "a");
    std::string order;
    store.ForEach([&](const CStringX& name, CByteStream&) { order += name; });
    EXPECT_EQ(order, "AB");
}

// Each tail follows two good entries. Whatever the damage, Load keeps exactly those two and
// nothing from the tail.
TEST(AppStateData, DamagedBlobKeepsWhatWasReadBeforeTheDamage)
{
    const std::string good = Entry("Good", "kept") + Entry("Options", "also kept");
    struct Case {
        const char* name;
        std::string tail;
    };
    const Case cases[] = {
        {"record length past the end", Int32(4) + "Next" + Int32(1000) + "short"},
        {"negative record length", Int32(4) + "Next" + Int32(-1) + "rest of blob"},
        {"name length past the end", Int32(0x7FFFFFFF) + "Next"},
        {"negative name length", Int32(-5) + "Next"},
        {"cut inside the record length", Int32(4) + "Next" + std::string("\x01\0", 2)},
        {"stray bytes", std::string("\x01\x02\x03", 3)},
        {"nothing more", std::string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CByteStream blob = StreamOf(good + c.tail);
        CAppStateData store;
        store.Load(blob);
        EXPECT_EQ(store.GetCount(), 2);
        EXPECT_EQ(Record(store, "Good"), "kept");
        EXPECT_EQ(Record(store, "Options"), "also kept");
        EXPECT_EQ(store.GetStream("Next"), nullptr);
    }
}

} // namespace app_state_data_test
