// The frame search over received bytes: a frame ends at an end byte preceded
// by an odd run of escape bytes, for Garmin frames (DLE ETX) and NMEA lines
// (CR LF) alike.
#include "gps/SerialPort.h"

#include "support/ByteStreams.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace serial_port_frame_test {

namespace {

struct FrameCase {
    const char* name;
    std::string received;
    char escape;
    char end;
    std::vector<std::string> frames;
    std::string left;
};

constexpr char DLE = 0x10, ETX = 0x03;

} // namespace

TEST(SerialPortFrames, FrameSearchTable)
{
    const std::string product = BytesOf({0x10, 0xFE, 0x00, 0x02, 0x10, 0x03});
    const FrameCase cases[] = {
        {"one frame", product, DLE, ETX, {product}, ""},
        {"two frames back to back", product + product, DLE, ETX, {product, product}, ""},
        {"frame then part of the next", product + BytesOf({0x10, 0x06}), DLE, ETX, {product}, BytesOf({0x10, 0x06})},
        {"part of a frame", BytesOf({0x10, 0x06, 0x02, 0x0A}), DLE, ETX, {}, BytesOf({0x10, 0x06, 0x02, 0x0A})},
        // Data 10 03 travels doubled: 10 10 03 is an even run, not the end.
        {"DLE ETX in data", BytesOf({0x10, 0x22, 0x02, 0x10, 0x10, 0x03, 0xDB, 0x10, 0x03}), DLE, ETX,
         {BytesOf({0x10, 0x22, 0x02, 0x10, 0x10, 0x03, 0xDB, 0x10, 0x03})}, ""},
        // A doubled DLE just before the closing DLE ETX: a run of three.
        {"DLE run of three", BytesOf({0x10, 0x22, 0x01, 0x10, 0x10, 0x10, 0x03, 0x77}), DLE, ETX,
         {BytesOf({0x10, 0x22, 0x01, 0x10, 0x10, 0x10, 0x03})}, BytesOf({0x77})},
        {"DLE run of four is data", BytesOf({0x10, 0x22, 0x02, 0x10, 0x10, 0x10, 0x10, 0x03}), DLE, ETX, {},
         BytesOf({0x10, 0x22, 0x02, 0x10, 0x10, 0x10, 0x10, 0x03})},
        // Any other byte clears a pending DLE.
        {"stray byte after DLE", BytesOf({0x10, 0x22, 0x10, 0x41, 0x03, 0x10, 0x03}), DLE, ETX,
         {BytesOf({0x10, 0x22, 0x10, 0x41, 0x03, 0x10, 0x03})}, ""},
        // The search starts at the second byte, so a frame is never empty.
        {"end pair at the very start", BytesOf({0x03, 0x10, 0x03}), DLE, ETX, {BytesOf({0x03, 0x10, 0x03})}, ""},
        {"lone end byte first", BytesOf({0x10, 0x03}), DLE, ETX, {}, BytesOf({0x10, 0x03})},
        {"garbage before a frame goes with it", "xyz" + product, DLE, ETX, {"xyz" + product}, ""},
        {"NMEA lines", "$GPGGA,1*00\r\n$GPRMC,2*00\r\n$GP", '\r', '\n',
         {"$GPGGA,1*00\r\n", "$GPRMC,2*00\r\n"}, "$GP"},
        {"NMEA line end without CR", "$GPGGA,1*00\n", '\r', '\n', {}, "$GPGGA,1*00\n"},
        {"NMEA doubled CR", "$A\r\r\n$B\r\n", '\r', '\n', {"$A\r\r\n$B\r\n"}, ""},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        CSerialPort port;
        port.m_Received.Write(c.received.data(), static_cast<int32_t>(c.received.size()));
        CByteStream frame;
        for (const std::string& expected : c.frames) {
            ASSERT_TRUE(port.ReadFrame(frame, c.escape, c.end, 0));
            EXPECT_EQ(HexOf(std::string(reinterpret_cast<const char*>(frame.GetData()), frame.GetSize())),
                      HexOf(expected));
            EXPECT_EQ(frame.GetPosition(), 0);
        }
        EXPECT_FALSE(port.ReadFrame(frame, c.escape, c.end, 0));
        EXPECT_EQ(HexOf(std::string(reinterpret_cast<const char*>(port.m_Received.GetData()), port.m_Received.GetSize())),
                  HexOf(c.left));
    }
}

TEST(SerialPortFrames, SettingsTakeOnlyTheBaudRate)
{
    struct Case {
        const char* text;
        uint32_t baud;
    };
    const Case cases[] = {{"4800,N,8,1", 4800}, {"19200,E,7,2", 19200}, {"115200", 115200},
                          {"", 9600},          {"abc,N,8,1", 0},       {"9600 ,N", 9600}};
    for (const Case& c : cases) {
        CSerialPort port;
        port.SetSettings(c.text);
        EXPECT_EQ(port.m_BaudRate, c.baud) << c.text;
        EXPECT_EQ(port.m_ByteSize, 8);
        EXPECT_EQ(port.m_Parity, 0);
        EXPECT_EQ(port.m_StopBits, 0);
        EXPECT_EQ(port.m_Settings, c.text);
    }
    CSerialPort port;
    EXPECT_EQ(port.m_nPort, 1);
    port.m_BaudRate = 9600;
    EXPECT_EQ(port.WriteMultiplier(), 2u);
    port.m_BaudRate = 115200;
    EXPECT_EQ(port.WriteMultiplier(), 1u);
    port.m_BaudRate = 1200;
    EXPECT_EQ(port.WriteMultiplier(), 22u);
}

} // namespace serial_port_frame_test
