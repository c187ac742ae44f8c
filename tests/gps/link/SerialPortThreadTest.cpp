// The serial port's reader and writer threads on a pseudo-terminal: bytes both
// ways, frames that arrive in pieces, waits that wake on data and end on
// Close or a hang-up, the time-outs of reads and writes, the received-bytes
// cap, when a frame began to arrive. These run under ThreadSanitizer too.
#include "gps/SerialPort.h"

#include "foundation/DebugLog.h"
#include "platform/SettingsStore.h"

#include "support/ByteStreams.h"
#include "support/PseudoTerminal.h"
#include "support/TempFolder.h"

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace serial_port_thread_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

class SerialPortThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        tarnwick::RedirectSettingsFolder(m_settings.Path().string());
        ASSERT_TRUE(tarnwick::WriteSettingsText("COM2", m_pty.SlavePath(), "Machine"));
        m_port.m_nPort = 2;
    }

    static long long MillisecondsSince(Clock::time_point start)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    }

    TempFolder m_settings;
    PseudoTerminal m_pty;
    CSerialPort m_port;
};

std::string ReadLog()
{
    std::ifstream file(tarnwick::DebugLogPath(), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

TEST_F(SerialPortThreads, BytesTravelBothWaysInOrder)
{
    ASSERT_TRUE(m_port.Open());
    std::string sent;
    for (int i = 0; i < 200; ++i) {
        const std::string frame = "frame " + std::to_string(i) + std::string(500, static_cast<char>('a' + i % 26)) + "\r\n";
        m_port.Write(StreamOf(frame));
        sent += frame;
    }
    EXPECT_EQ(m_pty.ReceiveAtLeast(sent.size(), 10s), sent);

    std::thread peer([this] {
        for (int i = 0; i < 50; ++i)
            m_pty.Send("line " + std::to_string(i) + "\r\n");
    });
    for (int i = 0; i < 50; ++i) {
        CByteStream line;
        ASSERT_TRUE(m_port.ReadFrame(line, '\r', '\n', 5000)) << i;
        EXPECT_EQ(TextOf(line), "line " + std::to_string(i) + "\r\n");
    }
    peer.join();
    m_port.Close();
    EXPECT_FALSE(m_port.IsOpen());
}

TEST_F(SerialPortThreads, FrameArrivingInPiecesIsTakenWhole)
{
    ASSERT_TRUE(m_port.Open());
    const std::string frame = "\x10\x22\x02\x10\x10\x03\xDB\x10\x03";
    std::thread peer([this, frame] {
        for (char byte : frame) {
            m_pty.Send(std::string(1, byte));
            std::this_thread::sleep_for(15ms);
        }
    });
    CByteStream out;
    EXPECT_TRUE(m_port.ReadFrame(out, 0x10, 0x03, 5000));
    EXPECT_EQ(TextOf(out), frame);
    peer.join();
}

TEST_F(SerialPortThreads, AFrameKeepsWhenItBeganToArriveAndBytesAfterItAreAwaited)
{
    ASSERT_TRUE(m_port.Open());
    const Clock::time_point firstSent = Clock::now();
    m_pty.Send("\x10\x22\x02");
    std::this_thread::sleep_for(400ms);
    const Clock::time_point restSent = Clock::now();
    m_pty.Send("\x10\x10\x03\xDB\x10\x03");
    CByteStream out;
    ASSERT_TRUE(m_port.ReadFrame(out, 0x10, 0x03, 5000));
    // Its first bytes came before the rest was sent.
    EXPECT_GE(m_port.LastFrameStartTime(), firstSent);
    EXPECT_LT(m_port.LastFrameStartTime(), restSent);
    // Nothing after it yet; then a byte ends the wait.
    EXPECT_FALSE(m_port.WaitForBytes(100));
    QTimer::singleShot(100, [&] { m_pty.Send("\x10"); });
    EXPECT_TRUE(m_port.WaitForBytes(10000));
    EXPECT_TRUE(m_port.WaitForBytes(0));
}

TEST_F(SerialPortThreads, WaitWakesOnDataAndServesEvents)
{
    ASSERT_TRUE(m_port.Open());
    // A timer of the UI thread fires during the wait and its data ends the wait
    // long before the time-out.
    bool fired = false;
    QTimer::singleShot(100, [&] {
        fired = true;
        m_pty.Send("$GPGGA*00\r\n");
    });
    const Clock::time_point start = Clock::now();
    CByteStream line;
    EXPECT_TRUE(m_port.ReadFrame(line, '\r', '\n', 20000));
    EXPECT_TRUE(fired);
    EXPECT_LT(MillisecondsSince(start), 10000);
    EXPECT_EQ(TextOf(line), "$GPGGA*00\r\n");
}

TEST_F(SerialPortThreads, TimeOutBoundsTheWholeCallWhileGarbageArrives)
{
    ASSERT_TRUE(m_port.Open());
    std::atomic<bool> stop{false};
    std::thread peer([&] {
        while (!stop) {
            m_pty.Send("garbage without an end ");
            std::this_thread::sleep_for(20ms);
        }
    });
    const Clock::time_point start = Clock::now();
    CByteStream frame;
    EXPECT_FALSE(m_port.ReadFrame(frame, 0x10, 0x03, 300));
    const long long spent = MillisecondsSince(start);
    stop = true;
    peer.join();
    EXPECT_GE(spent, 290);
    EXPECT_LT(spent, 3000);
}

TEST_F(SerialPortThreads, ReceivedBytesAreCappedToTheNewest)
{
    ASSERT_TRUE(m_port.Open());
    std::string flood;
    for (int i = 0; i < 200 * 1024; ++i)
        flood.push_back(static_cast<char>('A' + i % 23));
    const std::string frame("\x10\x0A\x02\x07\x00\xED\x10\x03", 8);
    std::thread peer([&] { m_pty.Send(flood + frame); });
    CByteStream out;
    const bool found = m_port.ReadFrame(out, 0x10, 0x03, 10000);
    peer.join();
    ASSERT_TRUE(found);
    EXPECT_LE(out.GetSize(), CSerialPort::kReceivedLimit);
    EXPECT_EQ(TextOf(out).substr(out.GetSize() - frame.size()), frame);
    // What was kept is the newest part of the flood.
    EXPECT_EQ(TextOf(out).substr(0, 16), flood.substr(flood.size() - (out.GetSize() - frame.size()), 16));
}

TEST_F(SerialPortThreads, PurgeDropsWhatArrived)
{
    ASSERT_TRUE(m_port.Open());
    m_pty.Send("old line\r\n");
    CByteStream line;
    // Wait until the reader has it, then drop it.
    for (int i = 0; i < 400; ++i) {
        {
            CSectionLock lock(m_port.m_ReceiveLock);
            if (m_port.m_Received.GetSize() == 10)
                break;
        }
        std::this_thread::sleep_for(5ms);
    }
    m_port.Purge();
    EXPECT_FALSE(m_port.ReadFrame(line, '\r', '\n', 100));
    m_pty.Send("new line\r\n");
    ASSERT_TRUE(m_port.ReadFrame(line, '\r', '\n', 5000));
    EXPECT_EQ(TextOf(line), "new line\r\n");
}

TEST_F(SerialPortThreads, CloseInsideAWaitEndsItAndReopenWorks)
{
    ASSERT_TRUE(m_port.Open());
    QTimer::singleShot(100, [&] { m_port.Close(); });
    const Clock::time_point start = Clock::now();
    CByteStream frame;
    EXPECT_FALSE(m_port.ReadFrame(frame, 0x10, 0x03, 20000));
    EXPECT_LT(MillisecondsSince(start), 10000);
    EXPECT_FALSE(m_port.IsOpen());
    EXPECT_FALSE(m_port.HasVanished());

    ASSERT_TRUE(m_port.Open());
    m_pty.Send("again\r\n");
    ASSERT_TRUE(m_port.ReadFrame(frame, '\r', '\n', 5000));
    EXPECT_EQ(TextOf(frame), "again\r\n");
}

TEST_F(SerialPortThreads, HangupEndsAWaitAndBothThreads)
{
    ASSERT_TRUE(m_port.Open());
    QTimer::singleShot(100, [&] { m_pty.Hangup(); });
    const Clock::time_point start = Clock::now();
    CByteStream frame;
    EXPECT_FALSE(m_port.ReadFrame(frame, 0x10, 0x03, 20000));
    EXPECT_LT(MillisecondsSince(start), 10000);
    EXPECT_TRUE(m_port.HasVanished());
    // Nothing more is read from a port that has gone, and closing does not hang.
    EXPECT_FALSE(m_port.ReadFrame(frame, 0x10, 0x03, 1000));
    m_port.Write(StreamOf("into the void"));
    m_port.Close();
    EXPECT_NE(ReadLog().find("COM2 (" + m_pty.SlavePath() + ") has gone"), std::string::npos);
}

TEST_F(SerialPortThreads, WriteGivesUpAfterItsTimeOut)
{
    m_port.SetSettings("115200");
    ASSERT_TRUE(m_port.Open());
    // Nobody reads the other side and its buffer is full: writes stall.
    const int filler = open(m_pty.SlavePath().c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(filler, 0);
    // The terminal moves bytes between its buffers in the background: fill
    // until three rounds in a row take nothing.
    const std::string block(4096, 'x');
    for (int emptyRounds = 0; emptyRounds < 3;) {
        bool took = false;
        while (write(filler, block.data(), block.size()) > 0)
            took = true;
        emptyRounds = took ? 0 : emptyRounds + 1;
        std::this_thread::sleep_for(20ms);
    }
    close(filler);
    m_port.Write(StreamOf(std::string(100, 'y')));
    const Clock::time_point start = Clock::now();
    std::string log;
    while (MillisecondsSince(start) < 20000 &&
           (log = ReadLog()).find("COM2: write timed out") == std::string::npos)
        std::this_thread::sleep_for(50ms);
    EXPECT_NE(log.find("COM2: write timed out, 100 bytes not sent"), std::string::npos);
    // A constant second and a millisecond a byte at this rate.
    EXPECT_GE(MillisecondsSince(start), 1000);
    const Clock::time_point closing = Clock::now();
    m_port.Close();
    EXPECT_LT(MillisecondsSince(closing), 5000);
}

TEST_F(SerialPortThreads, FailuresToOpenAreLoggedWithPathAndReason)
{
    const std::string missing = m_settings.File("no-such-device");
    ASSERT_TRUE(tarnwick::WriteSettingsText("COM4", missing, "Machine"));
    CSerialPort port;
    port.m_nPort = 4;
    EXPECT_FALSE(port.Open());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_NE(ReadLog().find("Could not open COM4 (" + missing + "): No such file or directory"), std::string::npos);

    // An unknown baud rate fails the configuration and leaves the port closed.
    m_port.SetSettings("9601,N,8,1");
    EXPECT_FALSE(m_port.Open());
    EXPECT_FALSE(m_port.IsOpen());
    EXPECT_NE(ReadLog().find("Could not configure COM2 (" + m_pty.SlavePath() + "): unsupported baud rate 9601"),
              std::string::npos);
    // Writing to a closed port queues nothing.
    m_port.Write(StreamOf("nothing"));
    EXPECT_EQ(m_port.m_ToSend.GetSize(), 0);
}

} // namespace serial_port_thread_test
