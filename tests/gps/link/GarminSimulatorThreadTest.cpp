// The simulated receiver speaks Garmin's serial link as described: exact
// frames, ACKs, resends and their limit, uploads kept only when complete, and
// its faults: an ACK of the host's lost on the line or crossing a resend, a
// packet of its own lost, a copy of one damaged, a list's count that is not
// the records'. Driven
// through the program's serial port; runs under ThreadSanitizer too.
#include "gps/SerialPort.h"

#include "platform/SettingsStore.h"

#include "support/ByteStreams.h"
#include "support/GarminSimulator.h"
#include "support/TempFolder.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>

namespace garmin_simulator_thread_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

GarminSimProfile SmallProfile()
{
    return GarminSimProfile{0x0110, 0x0203, "eTrex", {"P000", "L001", "A010", "A100", "D108"}};
}

class GarminSimulatorThreads : public ::testing::Test {
protected:
    explicit GarminSimulatorThreads(GarminSimProfile profile = SmallProfile()) : m_unit(std::move(profile)) {}

    void SetUp() override
    {
        tarnwick::RedirectSettingsFolder(m_settings.Path().string());
        ASSERT_TRUE(tarnwick::WriteSettingsText("COM1", m_unit.DevicePath(), "Machine"));
        ASSERT_TRUE(m_port.Open());
    }

    void Send(const GarminSimPacket& packet) { Send(GarminSimulator::EncodeFrame(packet)); }
    void Send(const std::string& bytes)
    {
        CByteStream stream;
        stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
        m_port.Write(stream);
    }
    // The next frame from the unit, as bytes; empty after the time.
    std::string Next(unsigned timeoutMs = 3000)
    {
        CByteStream frame;
        if (!m_port.ReadFrame(frame, 0x10, 0x03, timeoutMs))
            return {};
        return std::string(reinterpret_cast<const char*>(frame.GetData()), frame.GetSize());
    }
    static std::string Ack(uint8_t id) { return GarminSimulator::EncodeFrame(GarminSimPacket{6, BytesOf({id, 0})}); }
    // Starts the unit with the fault on its first packet and asks for its
    // product data, which that packet is.
    void RequestProductWith(GarminSimFault fault)
    {
        m_unit.AddFault({fault, false, 1});
        m_unit.Start();
        Send(GarminSimPacket{254, ""});
        EXPECT_EQ(Next(), Ack(254));
    }
    static GarminSimPacket Command(int command) { return GarminSimPacket{10, BytesOf({command, 0})}; }

    TempFolder m_settings;
    GarminSimulator m_unit;
    CSerialPort m_port;
};

} // namespace

TEST_F(GarminSimulatorThreads, AnswersAProductRequestWithExactFrames)
{
    m_unit.Start();
    Send(BytesOf({0x10, 0xFE, 0x00, 0x02, 0x10, 0x03}));
    EXPECT_EQ(HexOf(Next()), HexOf(BytesOf({0x10, 0x06, 0x02, 0xFE, 0x00, 0xFA, 0x10, 0x03})));
    // Product 0x0110 version 0x0203 "eTrex": the id's 0x10 goes doubled.
    EXPECT_EQ(HexOf(Next()), HexOf(BytesOf({0x10, 0xFF, 0x0A, 0x10, 0x10, 0x01, 0x03, 0x02, 'e', 'T', 'r', 'e', 'x', 0x00,
                                      0xD9, 0x10, 0x03})));
    // The capability array follows the host's ACK, taken in its one-byte form.
    Send(GarminSimulator::EncodeFrame(GarminSimPacket{6, BytesOf({0xFF})}));
    const std::string array = Next();
    EXPECT_EQ(HexOf(array.substr(0, 18)), HexOf(BytesOf({0x10, 0xFD, 0x0F, 'P', 0, 0, 'L', 1, 0, 'A', 10, 0, 'A', 100, 0, 'D',
                                                   108, 0})));
    EXPECT_EQ(m_unit.HostPackets().size(), 2u);
}

TEST_F(GarminSimulatorThreads, ResendsAnUnansweredPacketTwiceThenDropsIt)
{
    m_unit.Start();
    Send(GarminSimPacket{254, ""});
    EXPECT_EQ(Next(), Ack(254));
    const std::string product = Next();
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(Next(), product);
    EXPECT_EQ(Next(), product);
    // Then it goes on with the capability array, about a second after each.
    EXPECT_EQ(static_cast<uint8_t>(Next()[1]), 253);
    EXPECT_GE(Clock::now() - start, 2500ms);
    // A NAK asks for the packet again at once.
    Send(GarminSimulator::EncodeFrame(GarminSimPacket{21, BytesOf({253, 0})}));
    EXPECT_EQ(static_cast<uint8_t>(Next(500)[1]), 253);
}

TEST_F(GarminSimulatorThreads, AnAckLostOnTheLineBringsThePacketAgain)
{
    RequestProductWith(GarminSimFault::AckLost);
    const std::string product = Next();
    // Lost: the unit still waits, and sends the packet again when its wait runs out.
    Send(Ack(255));
    EXPECT_EQ(Next(), product);
    // Only the first ACK is lost.
    Send(Ack(255));
    EXPECT_EQ(static_cast<uint8_t>(Next()[1]), 253);
}

TEST_F(GarminSimulatorThreads, APacketLostOnTheLineComesAfterTheWait)
{
    RequestProductWith(GarminSimFault::SendingLost);
    const Clock::time_point start = Clock::now();
    // Its first sending never arrives; the unit's wait of a second runs out.
    EXPECT_EQ(static_cast<uint8_t>(Next(2000)[1]), 255);
    EXPECT_GE(Clock::now() - start, 900ms);
    Send(Ack(255));
    EXPECT_EQ(static_cast<uint8_t>(Next()[1]), 253);
}

TEST_F(GarminSimulatorThreads, AnAckCrossingTheResendBringsThePacketAgainThenTheNext)
{
    RequestProductWith(GarminSimFault::AckCrossed);
    const std::string product = Next();
    const Clock::time_point start = Clock::now();
    Send(Ack(255));
    // The copy goes when the wait runs out, and the ACK already sent then
    // takes the unit on: the capability array follows without another.
    EXPECT_EQ(Next(2000), product);
    EXPECT_GE(Clock::now() - start, 900ms);
    EXPECT_EQ(static_cast<uint8_t>(Next(500)[1]), 253);
}

TEST_F(GarminSimulatorThreads, ACopyGoesDamagedOnceOnDemand)
{
    RequestProductWith(GarminSimFault::CopyDamaged);
    const std::string product = Next();
    const std::string nak = GarminSimulator::EncodeFrame(GarminSimPacket{21, BytesOf({255, 0})});
    // Its checksum one more than the packet's.
    std::string damaged = product;
    damaged[damaged.size() - 3] = static_cast<char>(damaged[damaged.size() - 3] + 1);
    Send(nak);
    EXPECT_EQ(Next(500), damaged);
    Send(nak);
    EXPECT_EQ(Next(500), product);
}

TEST_F(GarminSimulatorThreads, AMiscountingUnitAnnouncesAnotherCount)
{
    m_unit.SetRecords(7, {GarminSimPacket{35, "first"}, GarminSimPacket{35, "second"}});
    m_unit.SetMiscount(-1);
    m_unit.Start();
    Send(Command(7));
    EXPECT_EQ(Next(), Ack(10));
    EXPECT_EQ(Next(), GarminSimulator::EncodeFrame(GarminSimPacket{27, BytesOf({1, 0})}));
    Send(Ack(27));
    EXPECT_EQ(Next(), GarminSimulator::EncodeFrame(GarminSimPacket{35, "first"}));
    Send(Ack(35));
    EXPECT_EQ(Next(), GarminSimulator::EncodeFrame(GarminSimPacket{35, "second"}));
}

TEST_F(GarminSimulatorThreads, HostDataPacketEndsTheWaitAndAnsweringGoesOn)
{
    m_unit.SetRecords(7, {GarminSimPacket{35, "first"}, GarminSimPacket{35, BytesOf({0x10, 0x03, 0x10})}});
    m_unit.Start();
    Send(GarminSimPacket{254, ""});
    EXPECT_EQ(Next(), Ack(254));
    EXPECT_EQ(static_cast<uint8_t>(Next()[1]), 255);
    // No ACK for the product data: the command is answered straight away.
    Send(Command(7));
    EXPECT_EQ(Next(), Ack(10));
    EXPECT_EQ(Next(), GarminSimulator::EncodeFrame(GarminSimPacket{27, BytesOf({2, 0})}));
    Send(Ack(27));
    EXPECT_EQ(Next(), GarminSimulator::EncodeFrame(GarminSimPacket{35, "first"}));
    Send(Ack(35));
    // Data 10 03 10: each DLE doubled, so the frame does not end early.
    EXPECT_EQ(HexOf(Next()), HexOf(BytesOf({0x10, 35, 3, 0x10, 0x10, 0x03, 0x10, 0x10, 0xB7, 0x10, 0x03})));
    Send(Ack(35));
    EXPECT_EQ(Next(), GarminSimulator::EncodeFrame(GarminSimPacket{12, BytesOf({7, 0})}));
    Send(Ack(12));
    EXPECT_EQ(Next(1200), "");
}

TEST_F(GarminSimulatorThreads, KeepsCompleteUploadsOnly)
{
    m_unit.SetRecords(6, {GarminSimPacket{99, "held"}});
    m_unit.Start();
    const auto upload = [&](std::initializer_list<GarminSimPacket> packets) {
        for (const GarminSimPacket& packet : packets) {
            Send(packet);
            ASSERT_EQ(Next(), Ack(packet.id));
        }
    };
    // A start-of-records drops the upload it interrupts.
    upload({GarminSimPacket{27, BytesOf({2, 0})}, GarminSimPacket{99, "lost"}});
    upload({GarminSimPacket{27, BytesOf({2, 0})}, GarminSimPacket{99, "track"}, GarminSimPacket{34, "point"},
            GarminSimPacket{12, BytesOf({6, 0})}});
    // An upload never completed is not kept either.
    upload({GarminSimPacket{27, BytesOf({1, 0})}, GarminSimPacket{99, "unfinished"}});
    EXPECT_EQ(m_unit.Records(6), (std::vector<GarminSimPacket>{{99, "held"}, {99, "track"}, {34, "point"}}));
}

TEST_F(GarminSimulatorThreads, DamagedFramesAreRefused)
{
    m_unit.Start();
    std::string damaged = GarminSimulator::EncodeFrame(GarminSimPacket{254, ""});
    damaged[3] = static_cast<char>(0x03);
    Send(damaged);
    EXPECT_EQ(Next(), GarminSimulator::EncodeFrame(GarminSimPacket{21, BytesOf({254, 0})}));
    EXPECT_TRUE(m_unit.HostPackets().empty());
}

TEST_F(GarminSimulatorThreads, FaultsOnDemand)
{
    // The product data goes out once damaged; the host's first command is refused; then it hangs up.
    m_unit.AddFault({GarminSimFault::BadChecksum, false, 1});
    m_unit.AddFault({GarminSimFault::Garbage, false, 2});
    m_unit.AddFault({GarminSimFault::Nak, true, 2});
    m_unit.AddFault({GarminSimFault::LoseAcks, true, 3, 2});
    m_unit.AddFault({GarminSimFault::Vanish, true, 5});
    m_unit.Start();
    Send(GarminSimPacket{254, ""});
    EXPECT_EQ(Next(), Ack(254));
    std::string product = Next();
    EXPECT_NE(product, "");
    product[product.size() - 3] = static_cast<char>(product[product.size() - 3] - 1);
    Send(GarminSimulator::EncodeFrame(GarminSimPacket{21, BytesOf({255, 0})}));
    EXPECT_EQ(Next(), product);
    Send(Ack(255));
    EXPECT_EQ(Next().substr(0, 11), "line noise!");
    Send(Command(99));
    EXPECT_EQ(Next(), GarminSimulator::EncodeFrame(GarminSimPacket{21, BytesOf({10, 0})}));
    // Two ACKs lost: the resend is recognised and not taken twice.
    Send(GarminSimPacket{27, BytesOf({1, 0})});
    EXPECT_EQ(Next(300), "");
    Send(GarminSimPacket{27, BytesOf({1, 0})});
    EXPECT_EQ(Next(300), "");
    Send(Command(7));
    EXPECT_EQ(Next(1500), "");
    EXPECT_TRUE(m_unit.HasVanished());
    EXPECT_TRUE(m_port.HasVanished());
}

TEST_F(GarminSimulatorThreads, PositionDataRunsBetweenItsCommands)
{
    m_unit.SetPositionRecords({"first", "second"}, 50);
    m_unit.Start();
    Send(Command(49));
    EXPECT_EQ(Next(), Ack(10));
    for (const char* expected : {"first", "second", "first"}) {
        EXPECT_EQ(Next(), GarminSimulator::EncodeFrame(GarminSimPacket{51, expected}));
        Send(Ack(51));
    }
    Send(Command(50));
    // Position packets already on their way may still come before the ACK.
    std::string frame;
    while (!(frame = Next()).empty() && frame != Ack(10))
        Send(Ack(51));
    EXPECT_EQ(frame, Ack(10));
    EXPECT_EQ(Next(300), "");
}

TEST_F(GarminSimulatorThreads, PacedLineTakesItsTime)
{
    m_unit.SetBaudRate(9600);
    m_unit.SetRecords(7, {GarminSimPacket{35, std::string(240, 'w')}});
    m_unit.Start();
    const Clock::time_point start = Clock::now();
    Send(Command(7));
    EXPECT_EQ(Next(), Ack(10));
    EXPECT_EQ(static_cast<uint8_t>(Next()[1]), 27);
    Send(Ack(27));
    EXPECT_EQ(Next().size(), 246u);
    // The command, the ACK, the start, its ACK and the record, 8 + 8 + 8 + 8 + 246
    // bytes at 960 a second, take the line about 290 ms (a lower bound, with room).
    EXPECT_GE(Clock::now() - start, 250ms);
}

} // namespace garmin_simulator_thread_test
