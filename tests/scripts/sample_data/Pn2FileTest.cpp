// The Natural Earth polygon files of Marble (".pn2"): rings and groups of
// rings read back from small files written here, and files the reader refuses.
#include "Pn2File.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace pn2_file_test {

namespace {

using namespace tarnwick::sample;

// Big-endian bytes.
class Pn2Bytes {
public:
    // Appends only the low byte of value, so a negative offset such as -12 is written as its two's
    // complement byte.
    Pn2Bytes& I8(int value)
    {
        bytes.push_back(static_cast<char>(value));
        return *this;
    }
    // High byte first: 21102 (0x526E) is written as 0x52 and then 0x6E.
    Pn2Bytes& I16(int value) { return I8(value >> 8 & 0xFF).I8(value & 0xFF); }
    // Two 16-bit halves, again high first, for four bytes in all.
    Pn2Bytes& I32(int32_t value) { return I16(value >> 16 & 0xFFFF).I16(value & 0xFFFF); }
    // A ring of one absolute node and its relative nodes (offsets in half arc-minutes).
    Pn2Bytes& Ring(int kind, int32_t id, int lat, int lon, const std::vector<std::pair<int, int>>& offsets)
    {
        // Writes a kind byte, a 32-bit id, a 32-bit field set to 1, the absolute node's lat and
        // lon, the count of relative nodes, and then one signed byte pair per node. The
        // refused-file cases treat that 32-bit field as a count of nodes, since -1 there is
        // refused as "a negative count of nodes".
        I8(kind).I32(id).I32(1).I16(lat).I16(lon).I16(static_cast<int>(offsets.size()));
        for (const auto& [dLat, dLon] : offsets)
            I8(dLat).I8(dLon);
        return *this;
    }
    std::string bytes;
};

// The ofstream is a temporary that closes at the end of its statement, so the file is complete
// before the path is returned and read.
std::string Write(const TempFolder& folder, const std::string& bytes)
{
    const std::string path = (folder.Path() / "lakes.pn2").string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(Pn2File, ReadsRingsAndTheRingsOfGroupsInHalfArcMinutes)
{
    TempFolder folder;
    // Lake Taupo's corner at 38.75 S 175.85 E is (-4650, 21102) half arc-minutes.
    Pn2Bytes file;
    // The file header is a version byte (2), a 32-bit count of rings, and a byte that must be 0.
    // Here the count of 3 matches the three rings, including the two inside the group.
    file.I8(2).I32(3).I8(0);
    // At 120 half arc-minutes a degree, -4650 gives -38.75 and 21102 gives 175.85; the offset
    // (-12,12) gives -4662 and 21114, which is -38.85 and 175.95. The ring has 4 points, the
    // absolute node plus 3 offsets.
    file.Ring(Pn2Ring::OuterBoundary, 7, -4650, 21102, {{-12, 0}, {-12, 12}, {0, 12}});
    // A group is written as kind 4, a 32-bit id and a byte counting its rings.
    file.I8(4).I32(9).I8(2); // a group of two rings: an outer boundary and its hole
    file.Ring(Pn2Ring::OuterBoundary, 9, 7200, -120, {{0, 120}, {120, 120}});
    file.Ring(Pn2Ring::InnerBoundary, 9, 7230, -90, {{0, 30}, {30, 30}});
    std::vector<Pn2Ring> rings;
    std::string reason;
    ASSERT_TRUE(ReadPn2Rings(Write(folder, file.bytes), rings, &reason)) << reason;
    ASSERT_EQ(rings.size(), 3u);
    EXPECT_EQ(rings[0].kind, Pn2Ring::OuterBoundary);
    EXPECT_EQ(rings[0].featureId, 7);
    ASSERT_EQ(rings[0].points.size(), 4u);
    EXPECT_DOUBLE_EQ(rings[0].points[0].lat, -38.75);
    EXPECT_DOUBLE_EQ(rings[0].points[0].lon, 175.85);
    EXPECT_DOUBLE_EQ(rings[0].points[2].lat, -38.85); // offsets count from the absolute node
    EXPECT_DOUBLE_EQ(rings[0].points[2].lon, 175.95);
    EXPECT_EQ(rings[1].featureId, 9);
    // -120 / 120 gives a longitude of -1.0, and 7200 + 120 = 7320 gives a latitude of 61.0 at the
    // third point.
    EXPECT_DOUBLE_EQ(rings[1].points[0].lon, -1.0);
    EXPECT_DOUBLE_EQ(rings[1].points[2].lat, 61.0);
    EXPECT_EQ(rings[2].kind, Pn2Ring::InnerBoundary);
    EXPECT_EQ(rings[2].points.size(), 3u);
}

TEST(Pn2File, RefusesFilesItCannotRead)
{
    const auto ring = [] { return Pn2Bytes().Ring(Pn2Ring::Ring, 1, 0, 0, {{1, 1}, {1, 0}}).bytes; };
    // The cases fail in order on a version byte of 1, a non-zero colour byte, a count of 2 with
    // only one ring, a file that ends before the ring is complete, kind 5, a group of zero rings,
    // and a count of -1 nodes.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"another version", Pn2Bytes().I8(1).I32(1).I8(0).bytes + ring()},
        {"colour fields", Pn2Bytes().I8(2).I32(1).I8(1).bytes + ring()},
        {"fewer rings than counted", Pn2Bytes().I8(2).I32(2).I8(0).bytes + ring()},
        {"cut inside a node", (Pn2Bytes().I8(2).I32(1).I8(0).bytes + ring()).substr(0, 20)},
        {"an unknown kind", Pn2Bytes().I8(2).I32(1).I8(0).I8(5).I32(1).I32(0).bytes},
        {"an empty group", Pn2Bytes().I8(2).I32(1).I8(0).I8(4).I32(1).I8(0).bytes},
        {"a negative count of nodes", Pn2Bytes().I8(2).I32(1).I8(0).I8(1).I32(1).I32(-1).bytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = Write(folder, c.bytes);
        std::vector<Pn2Ring> rings;
        std::string reason;
        EXPECT_FALSE(ReadPn2Rings(path, rings, &reason));
        // A refused file leaves the output empty, with no partial rings left in it.
        EXPECT_TRUE(rings.empty());
        // Every reason names the path that was read.
        EXPECT_NE(reason.find(path), std::string::npos) << reason;
    }
    std::vector<Pn2Ring> rings;
    std::string reason;
    // A file that cannot be opened fails the same way, with its path in the reason.
    EXPECT_FALSE(ReadPn2Rings("/nonexistent/lakes.pn2", rings, &reason));
    EXPECT_NE(reason.find("/nonexistent/lakes.pn2"), std::string::npos);
}

} // namespace

} // namespace pn2_file_test
