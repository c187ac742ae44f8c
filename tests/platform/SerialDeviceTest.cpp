// The serial device on a pseudo-terminal: exclusive raw 8N1 without flow
// control, baud rates, failures with their reasons, a hang-up, and where COM
// port n is found.
#include "platform/EventFd.h"
#include "platform/SerialDevice.h"
#include "platform/SettingsStore.h"

#include "support/PseudoTerminal.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace serial_device_test {

using namespace tarnwick;
using namespace std::chrono_literals;

namespace {

// Any failure of the open or the ioctl leaves exclusive at -1, so it reads as not exclusive rather
// than failing the helper.
bool IsExclusive(const std::string& path)
{
    // The flag belongs to the terminal, so any descriptor of it tells.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    int exclusive = -1;
    ioctl(fd, TIOCGEXCL, &exclusive);
    close(fd);
    return exclusive == 1;
}

// The termios record starts zeroed, so a failing open or tcgetattr hands back all flags clear;
// O_NONBLOCK keeps the open from waiting on modem lines.
termios SettingsOf(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios options{};
    tcgetattr(fd, &options);
    close(fd);
    return options;
}

} // namespace

TEST(SerialDevice, OpensExclusiveRaw8N1WithoutFlowControl)
{
    PseudoTerminal pty;
    SerialDevice device;
    ASSERT_TRUE(device.Open(pty.SlavePath())) << device.LastError();
    // 4800 baud and 8 data bits, and the checks below show what the two zeros give: no parity, one
    // stop bit and no flow control.
    ASSERT_TRUE(device.Configure(SerialSettings{4800, 8, 0, 0}));
    // Exclusivity is checked through a second descriptor, after Configure, so Configure must not
    // undo what Open set.
    EXPECT_TRUE(IsExclusive(pty.SlavePath()));

    const termios options = SettingsOf(pty.SlavePath());
    EXPECT_EQ(cfgetispeed(&options), B4800);
    EXPECT_EQ(cfgetospeed(&options), B4800);
    // CSIZE masks out the character size field, which must be CS8 exactly, not merely contain its
    // bits.
    EXPECT_EQ(options.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    // A clear PARENB, CSTOPB and CRTSCTS give no parity, one stop bit and no RTS/CTS handshake.
    EXPECT_EQ(options.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    // CLOCAL ignores the modem control lines and CREAD enables the receiver.
    EXPECT_NE(options.c_cflag & (CLOCAL | CREAD), 0u);
    // With these clear, XON (0x11), XOFF (0x13) and CR (0x0D) pass as data instead of pausing
    // output or becoming newlines.
    EXPECT_EQ(options.c_iflag & (IXON | IXOFF | IXANY | ICRNL), 0u);
    // Non-canonical input without echo or signal characters, so bytes arrive at once and none is
    // swallowed or sent back.
    EXPECT_EQ(options.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(options.c_oflag & OPOST, 0u);

    device.Close();
    EXPECT_FALSE(device.IsOpen());
    // Close must drop the exclusive flag as well as the descriptor.
    EXPECT_FALSE(IsExclusive(pty.SlavePath()));
}

TEST(SerialDevice, BytesTravelBothWaysUnchanged)
{
    PseudoTerminal pty;
    SerialDevice device;
    ASSERT_TRUE(device.Open(pty.SlavePath()));
    ASSERT_TRUE(device.Configure(SerialSettings{}));
    // Every byte value, CR, LF, XON and XOFF among them, arrives as sent.
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    // Write reports the count it wrote, here all 256.
    ASSERT_EQ(device.Write(all.data(), all.size()), 256);
    EXPECT_EQ(pty.ReceiveAtLeast(256, 2s), all);

    ASSERT_TRUE(pty.Send(all));
    EventFd stop;
    std::string got;
    // The stop descriptor is never set, so the loop ends when every byte has arrived or a wait
    // returns anything but Ready, such as a 2000 ms timeout.
    while (got.size() < all.size() && device.WaitReadable(stop.Handle(), 2000) == SerialDevice::Wait::Ready) {
        char buffer[512];
        const ssize_t n = device.Read(buffer, sizeof buffer);
        ASSERT_GE(n, 0);
        got.append(buffer, static_cast<size_t>(n));
    }
    EXPECT_EQ(got, all);
    char none;
    // Once drained, Read returns 0 at once instead of blocking or reporting an error.
    EXPECT_EQ(device.Read(&none, 1), 0);
}

TEST(SerialDevice, BaudRatesTheSystemOffers)
{
    struct Case {
        uint32_t rate;
        bool ok;
    };
    // The accepted rates are standard termios speeds; 0, 9601, 12345 and the largest uint32_t are
    // not, and Configure and IsSupportedBaudRate must agree on each.
    const Case cases[] = {{1200, true}, {4800, true}, {9600, true}, {57600, true}, {115200, true},
                          {0, false},   {9601, false}, {12345, false}, {4294967295u, false}};
    PseudoTerminal pty;
    for (const Case& c : cases) {
        // A fresh device per case keeps one case's LastError from carrying into the next.
        SerialDevice device;
        ASSERT_TRUE(device.Open(pty.SlavePath()));
        EXPECT_EQ(device.Configure(SerialSettings{c.rate, 8, 0, 0}), c.ok) << c.rate;
        EXPECT_EQ(IsSupportedBaudRate(c.rate), c.ok) << c.rate;
        if (!c.ok) {
            // The message names the rate in decimal, for example "unsupported baud rate 9601".
            EXPECT_EQ(device.LastError(), "unsupported baud rate " + std::to_string(c.rate));
        }
    }
}

TEST(SerialDevice, FailuresGiveTheirReason)
{
    TempFolder folder;
    SerialDevice device;
    EXPECT_FALSE(device.Open(folder.File("missing")));
    // A path that does not exist gives the system's text for ENOENT.
    EXPECT_EQ(device.LastError(), "No such file or directory");
    EXPECT_FALSE(device.Open(folder.Write("plain", "not a port")));
    // A regular file opens but is no terminal, which gives its own reason.
    EXPECT_EQ(device.LastError(), "not a serial device");
    EXPECT_FALSE(device.Open(""));
    // An empty path, as SerialPortDevicePath returns for an unset port, is reported as no port at
    // all.
    EXPECT_EQ(device.LastError(), "no such port");
    EXPECT_FALSE(device.IsOpen());
    // After failed opens, Configure and ClearErrors fail too.
    EXPECT_FALSE(device.Configure(SerialSettings{}));
    EXPECT_FALSE(device.ClearErrors());
}

TEST(SerialDevice, HangupEndsReadingAndWriting)
{
    PseudoTerminal pty;
    SerialDevice device;
    ASSERT_TRUE(device.Open(pty.SlavePath()));
    ASSERT_TRUE(device.Configure(SerialSettings{}));
    pty.Hangup();

    // A hung-up device is reported within a few rounds instead of reading as
    // "readable, nothing there" for ever.
    EventFd stop;
    bool gone = false;
    // Up to five rounds of one second each; the device counts as gone when the wait says Vanished
    // or when it says Ready but Read fails.
    for (int round = 0; round < 5 && !gone; ++round) {
        const SerialDevice::Wait wait = device.WaitReadable(stop.Handle(), 1000);
        char buffer[16];
        gone = wait == SerialDevice::Wait::Vanished || (wait == SerialDevice::Wait::Ready && device.Read(buffer, 16) < 0);
    }
    EXPECT_TRUE(gone);
    char buffer[4] = {};
    // Writing after the hang-up fails with a negative result.
    EXPECT_LT(device.Write(buffer, 4), 0);
}

TEST(SerialDevice, StopDescriptorEndsAWait)
{
    PseudoTerminal pty;
    SerialDevice device;
    ASSERT_TRUE(device.Open(pty.SlavePath()));
    EventFd stop;
    // A zero timeout with stop unset checks once and returns TimedOut at once.
    EXPECT_EQ(device.WaitReadable(stop.Handle(), 0), SerialDevice::Wait::TimedOut);
    stop.Set();
    // A set stop descriptor ends the wait long before its 5000 ms.
    EXPECT_EQ(device.WaitReadable(stop.Handle(), 5000), SerialDevice::Wait::Stopped);
}

TEST(SerialDevice, PortNumbersMapToDevices)
{
    TempFolder folder;
    // The COM entries go into a temporary store, not the user's settings.
    RedirectSettingsFolder(folder.Path().string());
    // Port n is looked up under the text key "COMn" in the Machine group.
    ASSERT_TRUE(WriteSettingsText("COM3", "/dev/pts/77", "Machine"));
    ASSERT_TRUE(WriteSettingsText("COM12", "/dev/ttyS9", "Machine"));
    EXPECT_EQ(SerialPortDevicePath(3), "/dev/pts/77");
    EXPECT_EQ(SerialPortDevicePath(12), "/dev/ttyS9");
    // Zero, negative and unset port numbers all give an empty path.
    EXPECT_EQ(SerialPortDevicePath(0), "");
    EXPECT_EQ(SerialPortDevicePath(-1), "");
    // Far beyond the ports of any computer, and not set.
    EXPECT_EQ(SerialPortDevicePath(999), "");

    std::vector<std::string> names = {"ttyS1", "ttyUSB10", "ttyS0", "ttyACM0", "ttyUSB2", "ttyS10", "ttyS2"};
    std::sort(names.begin(), names.end(), SerialPortNameLess);
    // ttyACM sorts before ttyUSB, and ttyUSB before ttyS; within a prefix the numbers compare as
    // numbers, so ttyS2 comes before ttyS10, which plain string order would reverse.
    EXPECT_EQ(names, (std::vector<std::string>{"ttyACM0", "ttyUSB2", "ttyUSB10", "ttyS0", "ttyS1", "ttyS2", "ttyS10"}));
}

} // namespace serial_device_test
