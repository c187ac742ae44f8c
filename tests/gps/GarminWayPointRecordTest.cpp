// Waypoint records byte by byte: each record assembled field by field from
// its layout, the writer giving exactly those bytes, the reader the waypoint
// back; the value rules; short, long, broken and hostile records.
#include "gps/GPS.h"
#include "gps/GarminPacketBase.h"
#include "gps/GarminWayPoint.h"
#include "support/RecordBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <limits>
#include <random>

namespace garmin_way_point_record_test {

namespace {

using tarnwick::test::RecordBytes;

constexpr int32_t kLatitude = -494000123;  // about -41.4 degrees
constexpr int32_t kLongitude = 2084000321; // about 174.7 degrees

// The waypoint every writer is given; fields a record cannot hold are not written, and the reader
// returns 0 or empty for them, as the RecordCase flags say.
CGarminWayPoint Sample()
{
    CGarminWayPoint point;
    point.m_Name = "HUT 1";
    point.m_Position.latitude = kLatitude;
    point.m_Position.longitude = kLongitude;
    point.m_Position.altitude = 1020;
    point.m_Symbol = 8233;
    point.m_Colour = 12;
    point.m_Proximity = 250;
    point.m_Altitude = 150;
    point.m_Comment = "Bunks 12";
    return point;
}

// One CGPS shared by every call; the name limit is set again on each call, so writers always see
// 10.
CGPS& Unit()
{
    static CGPS unit;
    unit.MaxPointName = 10;
    return unit;
}

// The 18 bytes after the symbol in D108, D109 and D110: three 0 words then six 0xFFFF words, the
// same as the tail of the route link record.
RecordBytes& Subclass(RecordBytes& bytes)
{
    return bytes.U16(0).U16(0).U16(0).U16(0xFFFF).U16(0xFFFF).U16(0xFFFF).U16(0xFFFF).U16(0xFFFF).U16(0xFFFF);
}

// The variable part after the fixed fields: name and comment, each NUL-terminated, then four zero
// bytes.
RecordBytes& Texts(RecordBytes& bytes, const char* name, const char* comment)
{
    return bytes.Text(name).Text(comment).U8(0).U8(0).U8(0).U8(0);
}

// 60 bytes: a 6-byte name, latitude, longitude, a zero word, a 40-byte comment left empty, then
// the symbol and display bytes.
std::string D103(const char* name, uint8_t symbol, uint8_t display)
{
    RecordBytes bytes;
    bytes.Fixed(name, 6).I32(kLatitude).I32(kLongitude).U32(0).Fixed("", 40).U8(symbol).U8(display);
    return bytes.Bytes();
}

// The 48-byte fixed part: colour at offset 1, display byte at 2, symbol at 4, the 18-byte block,
// position at 24, the position altitude float at 32, a zero float at 36, proximity at 40, then
// four bytes; the texts start at 48.
std::string D108(const char* name, const char* comment, float altitude, float proximity, uint8_t colour = 12)
{
    RecordBytes bytes;
    bytes.U8(0).U8(colour).U8(0).U8(0x60).U16(8233);
    Subclass(bytes).I32(kLatitude).I32(kLongitude).F32(altitude).F32(0).F32(proximity).Fixed("", 2).Fixed("", 2);
    return Texts(bytes, name, comment).Bytes();
}

// D109 moves the colour to offset 2 and attributes to 3 and adds a 0xFFFFFFFF word at 48, making
// 52 fixed bytes; attributes 0x80 add ten more, with a 1e25 float at 52, for the 62-byte D110
// layout.
std::string D109(const char* name, const char* comment, float altitude, uint8_t attributes = 0x70,
                 uint8_t colourByte = 12)
{
    RecordBytes bytes;
    bytes.U8(1).U8(0).U8(colourByte).U8(attributes).U16(8233);
    Subclass(bytes).I32(kLatitude).I32(kLongitude).F32(altitude).F32(0).F32(250).Fixed("", 2).Fixed("", 2);
    bytes.U32(0xFFFFFFFF);
    if (attributes == 0x80)
        bytes.F32(1.0e25f).U32(0xFFFFFFFF).U16(0);
    return Texts(bytes, name, comment).Bytes();
}

std::string D110(const char* name, const char* comment, float altitude, uint8_t colourByte = 12)
{
    return D109(name, comment, altitude, 0x80, colourByte);
}

// 126 bytes with no texts after them: name and comment in fixed fields of 6 and 40, proximity at
// 58, 56 zero bytes, the own altitude as an int16 at 118, and the symbol in the last two bytes.
std::string D154(const char* name, const char* comment, uint16_t symbol)
{
    RecordBytes bytes;
    bytes.Fixed(name, 6).I32(kLatitude).I32(kLongitude).U32(0).Fixed(comment, 40).F32(250).Fixed("", 56);
    bytes.I16(150).Fixed("", 2).U8(0).U8(4).U16(symbol);
    return bytes.Bytes();
}

std::string Written(const CGarminWayPoint& point, void (CGarminWayPoint::*write)(CGarminPacketBase&, const CGPS&) const)
{
    CGarminPacketBase packet;
    (point.*write)(packet, Unit());
    return std::string(reinterpret_cast<const char*>(packet.m_Data.GetData()),
                       static_cast<size_t>(packet.m_Data.GetSize()));
}

std::unique_ptr<CGarminPacketBase> PacketOf(const std::string& bytes)
{
    auto packet = std::make_unique<CGarminPacketBase>();
    packet->m_Data.WriteText(bytes);
    packet->Rewind();
    return packet;
}

using Reader = bool (CGarminWayPoint::*)(CGarminPacketBase&);
using Writer = void (CGarminWayPoint::*)(CGarminPacketBase&, const CGPS&) const;

// fixedSize is each record's length before its texts; the flags say which Sample fields survive a
// round trip, and symbolRead is the symbol the reader gives.
struct RecordCase {
    const char* type;
    Writer write;
    Reader read;
    std::string bytes;
    int fixedSize;
    // What the record carries back.
    bool name, comment, colour, proximity, positionAltitude, ownAltitude;
    uint16_t symbolRead;
};

// The D103 bytes use symbol 41, the low byte of Sample's 8233 (0x2029), because that record has a
// single symbol byte.
std::vector<RecordCase> Records()
{
    return {
        {"D103", &CGarminWayPoint::WriteD103, &CGarminWayPoint::ReadD103, D103("HUT 1", 41, 0), 60, true, false,
         false, false, false, false, 41},
        {"D108", &CGarminWayPoint::WriteD108, &CGarminWayPoint::ReadD108, D108("HUT 1", "Bunks 12", 1020, 250), 48,
         true, true, true, true, true, false, 8233},
        {"D109", &CGarminWayPoint::WriteD109, &CGarminWayPoint::ReadD109, D109("HUT 1", "Bunks 12", 1020), 52, true,
         true, true, true, true, false, 8233},
        {"D110", &CGarminWayPoint::WriteD110, &CGarminWayPoint::ReadD110, D110("HUT 1", "Bunks 12", 1020), 62, true,
         true, true, true, true, false, 8233},
        {"D154", &CGarminWayPoint::WriteD154, &CGarminWayPoint::ReadD154, D154("HUT 1", "Bunks 12", 8233), 126,
         true, true, false, true, false, true, 8233},
    };
}

TEST(GarminWayPointRecord, WritersGiveTheRecordsReadersTheWaypoint)
{
    const CGarminWayPoint sample = Sample();
    for (const RecordCase& record : Records()) {
        SCOPED_TRACE(record.type);
        // The writer's output must equal the layout built field by field from Sample's values.
        EXPECT_EQ(Written(sample, record.write), record.bytes);
        auto packet = PacketOf(record.bytes);
        CGarminWayPoint read;
        ASSERT_TRUE((read.*record.read)(*packet));
        EXPECT_EQ(read.m_Name, "HUT 1");
        EXPECT_EQ(read.m_Position.latitude, kLatitude);
        EXPECT_EQ(read.m_Position.longitude, kLongitude);
        // read is freshly constructed, so fields the record lacks must show their defaults.
        EXPECT_EQ(read.m_Position.altitude, record.positionAltitude ? 1020 : 0);
        EXPECT_EQ(read.m_Position.time, 0.0);
        EXPECT_EQ(read.m_Position.gridKind, 0);
        EXPECT_EQ(read.m_Symbol, record.symbolRead);
        EXPECT_EQ(read.m_Colour, record.colour ? 12 : 0);
        EXPECT_EQ(read.m_Proximity, record.proximity ? 250 : 0);
        EXPECT_EQ(read.m_Altitude, record.ownAltitude ? 150 : 0);
        EXPECT_EQ(read.m_Comment, record.comment ? "Bunks 12" : "");
    }
}

TEST(GarminWayPointRecord, WrittenForms)
{
    CGarminWayPoint point = Sample();
    point.m_Symbol = 0;
    point.m_bShowName = false;
    // Symbol 0 goes out as 18 where a record cannot carry it; the name hidden is display option 2.
    EXPECT_EQ(Written(point, &CGarminWayPoint::WriteD103), D103("HUT 1", 18, 2));
    std::string d108 = Written(point, &CGarminWayPoint::WriteD108);
    // Byte 2 of D108 is the display option and bytes 4 and 5 the symbol, 18 stored low byte first;
    // D109 writes symbol 0 unchanged.
    EXPECT_EQ(static_cast<uint8_t>(d108[2]), 2);
    EXPECT_EQ(d108.substr(4, 2), std::string("\x12\x00", 2));
    EXPECT_EQ(Written(point, &CGarminWayPoint::WriteD109).substr(4, 2), std::string("\0\0", 2)); // as stored
    point.m_Symbol = 8200;
    const std::string d154 = Written(point, &CGarminWayPoint::WriteD154);
    // 8200 is 0x2008, so D154 ends in bytes 8 and 32, and D103 keeps only the 8.
    ASSERT_EQ(d154.size(), 126u);
    EXPECT_EQ(static_cast<uint8_t>(d154[124]), 8);
    EXPECT_EQ(static_cast<uint8_t>(d154[125]), 32);
    EXPECT_EQ(static_cast<uint8_t>(Written(point, &CGarminWayPoint::WriteD103)[58]), 8); // the code's low byte

    // Names: D103 and D154 keep the first 6 characters; the others the unit's limit.
    point.m_Name = "ABCDEFGHIJKL";
    EXPECT_EQ(Written(point, &CGarminWayPoint::WriteD103).substr(0, 6), "ABCDEF");
    // Under the shared limit of 10, D108 and D110 write ten characters and a NUL at their text
    // offsets 48 and 62.
    EXPECT_EQ(Written(point, &CGarminWayPoint::WriteD108).substr(48, 11), std::string("ABCDEFGHIJ\0", 11));
    EXPECT_EQ(Written(point, &CGarminWayPoint::WriteD110).substr(62, 11), std::string("ABCDEFGHIJ\0", 11));
}

TEST(GarminWayPointRecord, NameLimits)
{
    CGarminWayPoint point = Sample();
    point.m_Name = std::string(200, 'N');
    point.m_Comment = std::string(80, 'C');
    const struct {
        int limit;
        size_t written;
    } limits[] = {{10, 10}, {50, 50}, {51, 50}, {1000, 50}, {0, 50}, {-3, 50}, {1, 1}};
    for (const auto& limit : limits) {
        SCOPED_TRACE(limit.limit);
        CGPS unit;
        unit.MaxPointName = limit.limit;
        CGarminPacketBase packet;
        point.WriteD108(packet, unit);
        packet.Rewind();
        CGarminWayPoint read;
        ASSERT_TRUE(read.ReadD108(packet));
        EXPECT_EQ(read.m_Name.size(), limit.written);
        EXPECT_EQ(read.m_Comment.size(), 50u);
        // Every record fits a serial packet's 255 data bytes.
        EXPECT_LE(packet.m_Data.GetSize(), 255);
    }
}

TEST(GarminWayPointRecord, TextsTravelAsWindows1252)
{
    CGarminWayPoint point = Sample();
    // The name has a letter without a Windows-1252 form that loses its mark (Ō to O), two that
    // have one (€ as 0x80, é as 0xE9), and one written as '?'.
    point.m_Name = "\xC5\x8C" "hau \xE2\x82\xAC \xC3\xA9\xE2\x9C\x93"; // Ōhau € é ✓
    point.m_Comment = "M\xC4\x81ori";                                   // Māori
    CGarminPacketBase packet;
    point.WriteD108(packet, Unit());
    EXPECT_EQ(Written(point, &CGarminWayPoint::WriteD108).substr(48, 20),
              std::string("Ohau \x80 \xE9?\0Maori\0\0\0\0", 20));
    packet.Rewind();
    CGarminWayPoint read;
    ASSERT_TRUE(read.ReadD108(packet));
    // Reading converts back to UTF-8: € and é return, while the O and the ? stay as written.
    EXPECT_EQ(read.m_Name, "Ohau \xE2\x82\xAC \xC3\xA9?");
    EXPECT_EQ(read.m_Comment, "Maori");
    // Ten characters: the cut counts converted characters, not bytes of UTF-8.
    point.m_Name = "\xC4\x81\xC4\x81\xC4\x81\xC4\x81\xC4\x81\xC4\x81\xC4\x81\xC4\x81\xC4\x81\xC4\x81\xC4\x81";
    // Eleven ā become ten a under the limit of 10, and six a in D103's fixed name.
    EXPECT_EQ(Written(point, &CGarminWayPoint::WriteD108).substr(48, 11), std::string("aaaaaaaaaa\0", 11));
    EXPECT_EQ(Written(point, &CGarminWayPoint::WriteD103).substr(0, 6), "aaaaaa");
}

TEST(GarminWayPointRecord, ValueRules)
{
    // D108 colour 17 reads as 0; proximity rounds to nearest (12.5 to 13, 12.4 to 12) and reads 0
    // when unknown, negative or 100000; an altitude beyond an int or at 1e25 reads 0; in D110 an
    // altitude from 29995 up is unknown, as in track points.
    const struct {
        const char* what;
        std::string bytes;
        Reader read;
        int colour, altitude, proximity;
    } cases[] = {
        {"D108 colour above 16", D108("A", "", 10, 12.5f, 17), &CGarminWayPoint::ReadD108, 0, 10, 13},
        {"D108 proximity 12.4, altitude cut", D108("A", "", -10.9f, 12.4f), &CGarminWayPoint::ReadD108, 12, -10, 12},
        {"D108 unknown altitude and proximity", D108("A", "", 1.0e25f, 1.0e25f), &CGarminWayPoint::ReadD108, 12, 0, 0},
        {"D108 negative and huge proximity", D108("A", "", 0, -5), &CGarminWayPoint::ReadD108, 12, 0, 0},
        {"D108 proximity 100000", D108("A", "", 0, 100000), &CGarminWayPoint::ReadD108, 12, 0, 0},
        {"D108 altitude 1e20 beyond int", D108("A", "", 1.0e20f, 0), &CGarminWayPoint::ReadD108, 12, 0, 0},
        {"D108 altitude -1e30", D108("A", "", -1.0e30f, 0), &CGarminWayPoint::ReadD108, 12, 0, 0},
        {"D109 altitude rounds half away", D109("A", "", -10.5f), &CGarminWayPoint::ReadD109, 12, -11, 250},
        {"D109 colour with display bits", D109("A", "", 0, 0x70, 0x60 | 5), &CGarminWayPoint::ReadD109, 5, 0, 250},
        {"D110 colour 31 is the default", D110("A", "", 29994.9f, 31), &CGarminWayPoint::ReadD110, 0, 29994, 250},
        {"D110 colour with display bits", D110("A", "", 0, 0x20 | 9), &CGarminWayPoint::ReadD110, 9, 0, 250},
        {"D110 altitude from 29995 unknown", D110("A", "", 29995.0f), &CGarminWayPoint::ReadD110, 12, 0, 250},
        {"D110 altitude -1e30", D110("A", "", -1.0e30f), &CGarminWayPoint::ReadD110, 12, 0, 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto packet = PacketOf(c.bytes);
        CGarminWayPoint read;
        ASSERT_TRUE((read.*c.read)(*packet));
        EXPECT_EQ(read.m_Colour, c.colour);
        EXPECT_EQ(read.m_Position.altitude, c.altitude);
        EXPECT_EQ(read.m_Proximity, c.proximity);
    }
    // The D110 identifier starts at offset 62.
    const std::string d110 = D110("ID62", "", 0);
    EXPECT_EQ(d110.substr(62, 5), std::string("ID62\0", 5));
}

TEST(GarminWayPointRecord, FixedAndUnterminatedTexts)
{
    // A fixed field ends at its first NUL; trailing white space goes.
    std::string d103 = D103("AB", 1, 0);
    d103.replace(0, 6, std::string("AB \0XY", 6));
    auto packet = PacketOf(d103);
    CGarminWayPoint read;
    ASSERT_TRUE(read.ReadD103(*packet));
    EXPECT_EQ(read.m_Name, "AB");
    // Texts without their NUL end at the end of the packet.
    std::string d108 = D108("NAME", "", 0, 0);
    // 48 + 4 keeps the fixed part and the four name bytes, with no NUL and no comment.
    d108.resize(48 + 4);
    packet = PacketOf(d108);
    ASSERT_TRUE(read.ReadD108(*packet));
    EXPECT_EQ(read.m_Name, "NAME");
    EXPECT_EQ(read.m_Comment, "");
    // Extra bytes, as later units append, are ignored.
    packet = PacketOf(D154("X", "C", 7) + "more fields");
    ASSERT_TRUE(read.ReadD154(*packet));
    EXPECT_EQ(read.m_Symbol, 7);
    EXPECT_EQ(read.m_Comment, "C");
}

TEST(GarminWayPointRecord, ShortRecordsFailAndChangeNothing)
{
    for (const RecordCase& record : Records()) {
        SCOPED_TRACE(record.type);
        // Every length below the fixed part must fail and leave Sample's values in place; exactly
        // the fixed part must succeed, so the texts after it are optional.
        for (int length = 0; length < record.fixedSize; ++length) {
            auto packet = PacketOf(record.bytes.substr(0, static_cast<size_t>(length)));
            CGarminWayPoint read = Sample();
            ASSERT_FALSE((read.*record.read)(*packet)) << length;
            EXPECT_EQ(read.m_Name, "HUT 1");
            EXPECT_EQ(read.m_Position.latitude, kLatitude);
            EXPECT_EQ(read.m_Symbol, 8233);
            EXPECT_EQ(read.m_Comment, "Bunks 12");
        }
        auto exact = PacketOf(record.bytes.substr(0, static_cast<size_t>(record.fixedSize)));
        CGarminWayPoint read;
        EXPECT_TRUE((read.*record.read)(*exact));
    }
}

// Every float field of every record holding NaN, infinities or 1e30: values
// stay in their ranges and nothing overflows (run under the sanitizers).
TEST(GarminWayPointRecord, HostileFloats)
{
    const float hostile[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f};
    // The offsets follow the layouts above: altitude at 32, the zero float at 36 and proximity at
    // 40 in D108 to D110, the 1e25 float at 52 in D110, and proximity at 58 in D154.
    const struct {
        Reader read;
        std::vector<int> floatOffsets;
        std::string bytes;
    } records[] = {
        {&CGarminWayPoint::ReadD108, {32, 36, 40}, D108("A", "", 0, 0)},
        {&CGarminWayPoint::ReadD109, {32, 36, 40}, D109("A", "", 0)},
        {&CGarminWayPoint::ReadD110, {32, 36, 40, 52}, D110("A", "", 0)},
        {&CGarminWayPoint::ReadD154, {58}, D154("A", "", 1)},
    };
    for (const auto& record : records)
        for (int offset : record.floatOffsets)
            for (float value : hostile) {
                std::string bytes = record.bytes;
                std::memcpy(bytes.data() + offset, &value, 4);
                auto packet = PacketOf(bytes);
                CGarminWayPoint read;
                // The read still succeeds; only the ranges are checked: proximity from 0 to 99999
                // and altitude not below -99999999.
                ASSERT_TRUE((read.*record.read)(*packet));
                EXPECT_GE(read.m_Proximity, 0);
                EXPECT_LE(read.m_Proximity, 99999);
                EXPECT_GE(read.m_Position.altitude, -99999999);
            }
}

TEST(GarminWayPointRecord, RandomBytesIntoEveryReader)
{
    // A fixed seed; each of 3000 rounds gives 0 to 199 random bytes to every reader on a fresh
    // packet, and only successful reads are checked for range.
    std::mt19937 random(3010);
    const Reader readers[] = {&CGarminWayPoint::ReadD103, &CGarminWayPoint::ReadD108, &CGarminWayPoint::ReadD109,
                              &CGarminWayPoint::ReadD110, &CGarminWayPoint::ReadD154};
    for (int round = 0; round < 3000; ++round) {
        std::string bytes(random() % 200, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(random());
        for (Reader read : readers) {
            auto packet = PacketOf(bytes);
            CGarminWayPoint point;
            if ((point.*read)(*packet)) {
                EXPECT_GE(point.m_Colour, 0);
                EXPECT_LE(point.m_Colour, 16);
                EXPECT_LE(point.m_Proximity, 99999);
            }
        }
    }
}

} // namespace

} // namespace garmin_way_point_record_test
