// The USB link's packets and writes: Garmin's 12-byte header, packets that
// arrive split (their header too) and merged, a length no packet has, and
// how a write is cut into pieces of the bulk pipe's packet size.
#include "gps/usb/GarminUSBComm.h"
#include "gps/usb/GarminUSBPacket.h"

#include "support/ByteStreams.h"
#include "support/GarminUsbSimulator.h"
#include "support/GarminSimUnits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace garminusb_packet_test {

using namespace tarnwick::test;

namespace {

// Garmin's layout: type, three reserved bytes, id (16 bits), two reserved, size (32 bits), data.
std::string Header(uint8_t type, uint16_t id, uint32_t size)
{
    return std::string{static_cast<char>(type), 0, 0, 0, static_cast<char>(id & 0xFF), static_cast<char>(id >> 8),
                       0, 0, static_cast<char>(size & 0xFF), static_cast<char>((size >> 8) & 0xFF),
                       static_cast<char>((size >> 16) & 0xFF), static_cast<char>(size >> 24)};
}

} // namespace

TEST(GarminUSBPacket, EncodesGarminsHeader)
{
    CGarminUSBPacket command;
    command.m_Id = 10;
    command.WriteUInt16(6);
    CByteStream bytes;
    command.Encode(bytes);
    EXPECT_EQ(TextOf(bytes), std::string("\x14\0\0\0\x0a\0\0\0\x02\0\0\0\x06\0", 14));

    CGarminUSBPacket start(CGarminUSBPacket::kProtocolLayer);
    start.m_Id = 5;
    CByteStream session;
    start.Encode(session);
    EXPECT_EQ(TextOf(session), std::string(12, '\0').replace(4, 1, "\x05"));

    // Ids travel in 16 bits on USB.
    CGarminUSBPacket wide;
    wide.m_Id = 0x0123;
    CByteStream wideBytes;
    wide.Encode(wideBytes);
    EXPECT_EQ(TextOf(wideBytes).substr(4, 2), std::string("\x23\x01", 2));
}

TEST(GarminUSBPacket, DecodesWholeSplitAndMergedPackets)
{
    const std::string first = Header(20, 35, 5) + "ABCDE";
    const std::string second = Header(0, 6, 4) + std::string("\x01\x02\x03\x04", 4);
    struct Case {
        const char* what;
        std::vector<size_t> cuts; // where the bytes are cut into reads
    } cases[] = {
        {"in one read", {}},
        {"its data in two reads", {14}},
        {"its header in two reads", {5}},
        {"a byte at a time", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> reads;
        size_t from = 0;
        for (size_t cut : c.cuts) {
            reads.push_back(first.substr(from, cut - from));
            from = cut;
        }
        reads.push_back(first.substr(from));
        CGarminUSBPacket packet;
        CByteStream read = StreamOf(reads[0]);
        bool complete = packet.Decode(read);
        for (size_t i = 1; i < reads.size(); ++i) {
            EXPECT_FALSE(complete);
            read = StreamOf(reads[i]);
            complete = packet.DecodeMore(read);
        }
        ASSERT_TRUE(complete);
        EXPECT_EQ(packet.m_Type, 20);
        EXPECT_EQ(packet.m_Id, 35u);
        EXPECT_EQ(TextOf(packet.m_Data), "ABCDE");
        EXPECT_EQ(packet.m_Data.GetPosition(), 0);
    }
    // Two packets in one read: each decode takes its own bytes.
    CByteStream both = StreamOf(first + second);
    CGarminUSBPacket one, two;
    ASSERT_TRUE(one.Decode(both));
    EXPECT_EQ(both.GetPosition(), static_cast<int32_t>(first.size()));
    ASSERT_TRUE(two.Decode(both));
    EXPECT_EQ(two.m_Type, 0);
    EXPECT_EQ(two.m_Id, 6u);
    EXPECT_EQ(two.m_Data.GetSize(), 4);
    // A packet of no data is whole with its header.
    CByteStream empty = StreamOf(Header(20, 12, 0));
    CGarminUSBPacket complete;
    EXPECT_TRUE(complete.Decode(empty));
}

TEST(GarminUSBPacket, BytesThatAreNoHeaderAreDamaged)
{
    std::string reserved = Header(20, 34, 4);
    reserved[2] = 1;
    std::string type = Header(7, 34, 4);
    for (const std::string& header : {reserved, type}) {
        CByteStream bytes = StreamOf(header + "abcd");
        CGarminUSBPacket packet;
        EXPECT_FALSE(packet.Decode(bytes));
        EXPECT_TRUE(packet.IsDamaged());
    }
}

TEST(GarminUSBPacket, ALengthBeyond64KiBIsDamaged)
{
    CByteStream limit = StreamOf(Header(20, 34, 65536) + "xy");
    CGarminUSBPacket awaited;
    EXPECT_FALSE(awaited.Decode(limit));
    EXPECT_FALSE(awaited.IsDamaged());
    EXPECT_EQ(awaited.GetMissing(), 65534u);

    CByteStream beyond = StreamOf(Header(20, 34, 65537) + "xy");
    CGarminUSBPacket damaged;
    EXPECT_FALSE(damaged.Decode(beyond));
    EXPECT_TRUE(damaged.IsDamaged());
    CByteStream more = StreamOf("more");
    EXPECT_FALSE(damaged.DecodeMore(more));
    EXPECT_EQ(damaged.m_Data.GetSize(), 0);
}

// With a packet size of 64, a write of a multiple of 64 bytes ends with a
// zero-length packet; any other goes out in pieces without one.
TEST(GarminUSBWrite, GoesOutInPiecesOfThePacketSize)
{
    GarminUsbSimulator unit(FindSimUnit("D108").profile);
    unit.SetPacketSize(64);
    GarminUsbSimulator::LinkGuard link(unit);
    CGarminUSBComm usb;
    ASSERT_TRUE(usb.Open());
    EXPECT_EQ(usb.GetPacketSize(), 64u);
    struct Case {
        size_t size;
        std::vector<size_t> pieces;
    } cases[] = {
        {128, {64, 64, 0}},
        {100, {64, 36}},
        {64, {64, 0}},
        {12, {12}},
    };
    size_t seen = 0;
    for (const Case& c : cases) {
        // A packet of an id the unit does not know, of the size wanted.
        CGarminUSBPacket packet;
        packet.m_Id = 0x99;
        for (size_t i = 12; i < c.size; ++i)
            packet.WriteByte(static_cast<uint8_t>(i));
        CByteStream bytes;
        packet.Encode(bytes);
        ASSERT_EQ(static_cast<size_t>(bytes.GetSize()), c.size);
        EXPECT_TRUE(usb.Write(bytes));
        const std::vector<size_t> sizes = unit.BulkOutSizes();
        EXPECT_EQ(std::vector<size_t>(sizes.begin() + static_cast<long>(seen), sizes.end()), c.pieces) << c.size;
        seen = sizes.size();
    }
    // Closed: nothing goes out.
    usb.Close();
    EXPECT_FALSE(usb.Write(StreamOf("bytes")));
    EXPECT_EQ(unit.BulkOutSizes().size(), seen);
}

} // namespace garminusb_packet_test
