// The serial frame codec: the program's encoder against frames laid out by
// hand and by the simulated unit's own encoder, and the decoder's states on
// good, damaged and cut frames.
#include "gps/GarminPacket.h"

#include "support/ByteStreams.h"
#include "support/GarminSimulator.h"

#include <gtest/gtest.h>
#include <string>

namespace garmin_packet_codec_test {

namespace {

// Returns the frame as a string so that it can be compared with a table's bytes. A failing Encode
// only records a test failure, and whatever the frame holds is still returned.
std::string Encoded(uint32_t id, const std::string& data)
{
    CGarminPacket packet;
    packet.m_Id = id;
    packet.m_Data.Write(data.data(), static_cast<int32_t>(data.size()));
    packet.m_Data.SetPosition(2); // the whole data goes, wherever its position
    CByteStream frame;
    EXPECT_TRUE(packet.Encode(frame));
    return std::string(reinterpret_cast<const char*>(frame.GetData()), frame.GetSize());
}

// The position goes back to 0 after the write, so Decode reads the frame from its first byte.
CByteStream FrameOf(const std::string& bytes)
{
    CByteStream frame;
    frame.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    frame.SetPosition(0);
    return frame;
}

} // namespace

TEST(GarminPacketCodec, EncodeTable)
{
    struct Case {
        const char* name;
        uint32_t id;
        std::string data;
        std::string frame;
    };
    // Each frame is DLE, id, size, data, checksum, DLE ETX, and any 0x10 among size, data and
    // checksum is sent twice. The checksum is the negated sum of the id, size and data bytes mod
    // 256. For command 7: 0x0A+0x02+0x07+0x00 = 0x13, and 0x100-0x13 = 0xED.
    const Case cases[] = {
        {"product request, no data", 254, "", BytesOf({0x10, 0xFE, 0x00, 0x02, 0x10, 0x03})},
        {"command 7", 10, BytesOf({7, 0}), BytesOf({0x10, 0x0A, 0x02, 0x07, 0x00, 0xED, 0x10, 0x03})},
        {"DLE in the data", 35, BytesOf({0x10}), BytesOf({0x10, 0x23, 0x01, 0x10, 0x10, 0xCC, 0x10, 0x03})},
        // id 0x0D + size 1 + data 0xE2 sum to 0xF0: the checksum is 0x10.
        {"DLE as checksum", 0x0D, BytesOf({0xE2}), BytesOf({0x10, 0x0D, 0x01, 0xE2, 0x10, 0x10, 0x10, 0x03})},
        {"DLE as size", 35, std::string(16, 'a'),
         BytesOf({0x10, 0x23, 0x10, 0x10}) + std::string(16, 'a') + BytesOf({0xBD, 0x10, 0x03})},
        {"DLE ETX in the data", 34, BytesOf({0x10, 0x03}), BytesOf({0x10, 0x22, 0x02, 0x10, 0x10, 0x03, 0xC9, 0x10, 0x03})},
        {"only the low 8 bits of the id", 0x1FE, "", BytesOf({0x10, 0xFE, 0x00, 0x02, 0x10, 0x03})},
    };
    for (const Case& c : cases) {
        // Both frames go through HexOf, so that they are compared in the same form.
        EXPECT_EQ(HexOf(Encoded(c.id, c.data)), HexOf(c.frame)) << c.name;
        // The simulated unit's encoder, written apart from ours, agrees.
        EXPECT_EQ(HexOf(GarminSimulator::EncodeFrame(GarminSimPacket{static_cast<uint8_t>(c.id), c.data})), HexOf(c.frame))
            << c.name;
    }
    // 256 data bytes cannot be counted by the one-byte size field. Encode must fail and leave the
    // frame empty.
    CGarminPacket tooLong;
    tooLong.m_Data.Write(std::string(256, 'x').data(), 256);
    CByteStream frame;
    EXPECT_FALSE(tooLong.Encode(frame));
    EXPECT_EQ(frame.GetSize(), 0);
}

TEST(GarminPacketCodec, DecodeTable)
{
    struct Case {
        const char* name;
        std::string frame;
        bool ended;
        CGarminPacket::State state;
        uint32_t id;
        std::string data;
    };
    // 255 bytes, the most a one-byte size can count.
    const std::string wide = std::string(255, '\x11');
    // ended is what Decode returns: true once a frame is over, good or bad, and false when the
    // bytes run out first. A Bad frame keeps the id and data read before the fault. So "ETX too
    // early" keeps "A" (size 2, but DLE ETX after one byte), and "no DLE first" keeps nothing.
    const Case cases[] = {
        {"zero size", BytesOf({0x10, 0xFE, 0x00, 0x02, 0x10, 0x03}), true, CGarminPacket::Complete, 254, ""},
        {"DLE in data and checksum", BytesOf({0x10, 0x0D, 0x01, 0xE2, 0x10, 0x10, 0x10, 0x03}), true,
         CGarminPacket::Complete, 0x0D, BytesOf({0xE2})},
        {"DLE ETX in data", BytesOf({0x10, 0x22, 0x02, 0x10, 0x10, 0x03, 0xC9, 0x10, 0x03}), true, CGarminPacket::Complete,
         34, BytesOf({0x10, 0x03})},
        {"255 data bytes", GarminSimulator::EncodeFrame(GarminSimPacket{35, wide}), true, CGarminPacket::Complete, 35,
         wide},
        {"bad checksum", BytesOf({0x10, 0x0A, 0x02, 0x07, 0x00, 0xEE, 0x10, 0x03}), true, CGarminPacket::Bad, 10,
         BytesOf({7, 0})},
        {"no DLE first", BytesOf({0x0A, 0x02, 0x07, 0x00, 0xEF, 0x10, 0x03}), true, CGarminPacket::Bad, 0, ""},
        {"garbage before the frame", "xy" + BytesOf({0x10, 0xFE, 0x00, 0x02, 0x10, 0x03}), true, CGarminPacket::Bad, 0, ""},
        {"stray byte after DLE", BytesOf({0x10, 0x23, 0x01, 0x10, 0x41, 0xBC, 0x10, 0x03}), true, CGarminPacket::Bad, 35,
         ""},
        {"ETX too early", BytesOf({0x10, 0x23, 0x02, 0x41, 0x10, 0x03}), true, CGarminPacket::Bad, 35, "A"},
        {"a byte where DLE ETX is due", BytesOf({0x10, 0xFE, 0x00, 0x02, 0x55, 0x10, 0x03}), true, CGarminPacket::Bad,
         254, ""},
        {"cut before its end", BytesOf({0x10, 0x0A, 0x02, 0x07, 0x00, 0xED, 0x10}), false, CGarminPacket::WaitEnd, 10,
         BytesOf({7, 0})},
        {"empty", "", false, CGarminPacket::WaitStart, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGarminPacket packet;
        CByteStream frame = FrameOf(c.frame);
        EXPECT_EQ(packet.Decode(frame), c.ended);
        EXPECT_EQ(packet.GetState(), c.state);
        EXPECT_EQ(packet.IsGood(), c.state == CGarminPacket::Complete);
        EXPECT_EQ(packet.m_Id, c.id);
        EXPECT_EQ(HexOf(std::string(reinterpret_cast<const char*>(packet.m_Data.GetData()), packet.m_Data.GetSize())),
                  HexOf(c.data));
        // After a good decode the data's position is back at its start, so a reader of m_Data
        // begins at the first byte.
        if (packet.IsGood())
            EXPECT_EQ(packet.m_Data.GetPosition(), 0);
    }
}

TEST(GarminPacketCodec, EveryIdAndSizeSurvivesARoundTrip)
{
    // Ids 0, 5, ... 255 reach both ends of the byte. Size 16 is itself 0x10 and is sent doubled;
    // 17 is the size just past it, and 255 is the largest. The data pattern changes with both id
    // and position.
    for (int id = 0; id < 256; id += 5) {
        for (int size : {0, 1, 2, 3, 16, 17, 100, 255}) {
            std::string data;
            for (int i = 0; i < size; ++i)
                data.push_back(static_cast<char>((id * 31 + i * 7) & 0xFF));
            CByteStream frame = FrameOf(Encoded(static_cast<uint32_t>(id), data));
            CGarminPacket packet;
            ASSERT_TRUE(packet.Decode(frame));
            ASSERT_TRUE(packet.IsGood()) << id << " " << size;
            EXPECT_EQ(packet.m_Id, static_cast<uint32_t>(id));
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(packet.m_Data.GetData()), packet.m_Data.GetSize()), data);
        }
    }
    // Clearing a used packet resets the decoder too.
    CGarminPacket packet;
    // 0x41 is not a DLE, so Decode leaves the packet Bad, as in "no DLE first"; its return is not
    // needed here. Clear must bring back WaitStart and id 0, so that the packet can decode a new
    // frame.
    CByteStream bad = FrameOf(BytesOf({0x41}));
    packet.Decode(bad);
    packet.Clear();
    EXPECT_EQ(packet.GetState(), CGarminPacket::WaitStart);
    EXPECT_EQ(packet.m_Id, 0u);
}

} // namespace garmin_packet_codec_test
