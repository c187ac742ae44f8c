/*
 * Opens a terminal device, claims it for this program alone, sets it raw and non-blocking with the
 * line's baud rate, data bits, parity and stop bits, and then moves bytes with Read and Write.
 * These return 0 for "nothing now" and -1 for a device that has gone. Callers wait with
 * WaitReadable or WaitWritable, which poll the device together with a stop descriptor. Open must
 * come before Configure and the I/O calls; Close drops the claim and is called by Open and the
 * destructor. COM port numbers map to device paths through a settings value, or else through the
 * sorted list of system ports.
 */
#include "platform/SerialDevice.h"

#include "platform/SettingsStore.h"

#include <QSerialPortInfo>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace tarnwick {

namespace {

struct BaudEntry {
    uint32_t rate;
    speed_t code;
};

// Each rate is paired with its termios speed constant; FindBaudCode scans this table, so a rate
// that is absent (14400, say) fails both Configure and IsSupportedBaudRate.
constexpr BaudEntry kBaudRates[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool FindBaudCode(uint32_t rate, speed_t& code)
{
    for (const BaudEntry& entry : kBaudRates) {
        if (entry.rate == rate) {
            code = entry.code;
            return true;
        }
    }
    return false;
}

// Errors after which the device is gone for good.
bool IsVanishedError(int error)
{
    // Consulted only when poll itself fails; any other error there counts as a time-out, not as a
    // lost device.
    return error == EIO || error == ENODEV || error == ENXIO || error == EBADF;
}

// Orders names so that "ttyUSB2" comes before "ttyUSB10": by the text before
// the trailing number, then by the number.
bool NaturalLess(const std::string& a, const std::string& b)
{
    // "ttyUSB10" splits into ("ttyUSB", 10), and "ttyS" with no digits into ("ttyS", 0); a run of
    // more than nine digits counts as 0, since nine digits always fit an unsigned long for stoul.
    const auto split = [](const std::string& name) {
        size_t digits = name.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
            --digits;
        const std::string number = name.substr(digits);
        return std::make_pair(name.substr(0, digits),
                              number.empty() || number.size() > 9 ? 0UL : std::stoul(number));
    };
    const auto keyA = split(a), keyB = split(b);
    // Names with equal keys, such as "ttyS01" and "ttyS1", fall back to plain text order, so two
    // different names never compare as equal.
    return keyA != keyB ? keyA < keyB : a < b;
}

bool IsAdapterName(const std::string& name)
{
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    return name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0;
}

} // namespace

SerialDevice::~SerialDevice()
{
    Close();
}

bool SerialDevice::Open(const std::string& path)
{
    Close();
    // The path is kept even when opening fails, so Path() names the device that failed.
    m_path = path;
    m_lastError.clear();
    if (path.empty()) {
        m_lastError = "no such port";
        return false;
    }
    // O_NOCTTY keeps the device from becoming the process's controlling terminal; O_NONBLOCK keeps
    // open from waiting for a carrier and makes later reads and writes return at once.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_lastError = std::strerror(errno);
        return false;
    }
    if (!isatty(fd)) {
        m_lastError = "not a serial device";
        close(fd);
        return false;
    }
    // The port is used by one program at a time, as a COM port is opened without sharing.
    if (ioctl(fd, TIOCEXCL) != 0) {
        m_lastError = std::strerror(errno);
        close(fd);
        return false;
    }
    // The descriptor is stored only after every check has passed, so a failed Open leaves IsOpen()
    // false.
    m_fd = fd;
    return true;
}

bool SerialDevice::Configure(const SerialSettings& settings)
{
    m_lastError.clear();
    if (m_fd < 0) {
        m_lastError = "port not open";
        return false;
    }
    speed_t speed;
    // The rate is checked before the device is touched, so an unsupported rate leaves the line's
    // settings as they were.
    if (!FindBaudCode(settings.baudRate, speed)) {
        m_lastError = "unsupported baud rate " + std::to_string(settings.baudRate);
        return false;
    }
    termios options{};
    if (tcgetattr(m_fd, &options) != 0) {
        m_lastError = std::strerror(errno);
        return false;
    }
    // cfmakeraw turns off line editing, echo and character translation; the size, parity and stop
    // bits and hardware flow control are then cleared, so only the requested ones stand. CLOCAL
    // ignores the modem lines, and CREAD turns the receiver on.
    cfmakeraw(&options);
    options.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    options.c_cflag |= CLOCAL | CREAD;
    switch (settings.byteSize) {
    case 5: options.c_cflag |= CS5; break;
    case 6: options.c_cflag |= CS6; break;
    case 7: options.c_cflag |= CS7; break;
    // Any byteSize other than 5, 6 or 7, an out-of-range 9 included, gives eight data bits.
    default: options.c_cflag |= CS8; break;
    }
    // Parity 1 is odd and 2 is even; any other value leaves parity off. Likewise only stopBits 2
    // gives two stop bits.
    if (settings.parity == 1)
        options.c_cflag |= PARENB | PARODD;
    else if (settings.parity == 2)
        options.c_cflag |= PARENB;
    if (settings.stopBits == 2)
        options.c_cflag |= CSTOPB;
    options.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With VMIN and VTIME both 0, a read returns at once with what has arrived, which may be
    // nothing.
    options.c_cc[VMIN] = 0;
    options.c_cc[VTIME] = 0;
    if (cfsetispeed(&options, speed) != 0 || cfsetospeed(&options, speed) != 0 ||
        tcsetattr(m_fd, TCSANOW, &options) != 0) {
        m_lastError = std::strerror(errno);
        return false;
    }
    return true;
}

void SerialDevice::Close()
{
    if (m_fd < 0)
        return;
    // The exclusive claim is released before the close, and its result is ignored; setting m_fd to
    // -1 afterwards makes a second Close do nothing.
    ioctl(m_fd, TIOCNXCL);
    close(m_fd);
    m_fd = -1;
}

ssize_t SerialDevice::Read(void* buffer, size_t size)
{
    for (;;) {
        // In this raw mode with VMIN 0, an empty queue and a hung-up line both make read return 0,
        // which is why the 0 case is examined further.
        const ssize_t got = read(m_fd, buffer, size);
        if (got > 0)
            return got;
        if (got == 0) {
            // A terminal that has hung up reads as empty for ever; poll tells it apart.
            pollfd entry{m_fd, POLLIN, 0};
            return poll(&entry, 1, 0) == 1 && (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 ? -1 : 0;
        }
        // A signal interruption is retried; EAGAIN means nothing is waiting and gives 0, and every
        // other error gives -1.
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

ssize_t SerialDevice::Write(const void* data, size_t size)
{
    for (;;) {
        const ssize_t put = write(m_fd, data, size);
        // A write that took no bytes comes back as 0, the same as a full output queue.
        if (put >= 0)
            return put;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

SerialDevice::Wait SerialDevice::WaitReadable(int stopDescriptor, int timeoutMs) const
{
    return WaitFor(POLLIN, stopDescriptor, timeoutMs);
}

SerialDevice::Wait SerialDevice::WaitWritable(int stopDescriptor, int timeoutMs) const
{
    return WaitFor(POLLOUT, stopDescriptor, timeoutMs);
}

SerialDevice::Wait SerialDevice::WaitFor(short events, int stopDescriptor, int timeoutMs) const
{
    if (m_fd < 0)
        return Wait::Vanished;
    // The stop descriptor comes first, so a stop wins over a ready device when both are flagged in
    // one wake-up; poll ignores a negative stopDescriptor, and a negative timeout waits without
    // end.
    pollfd entries[2] = {{stopDescriptor, POLLIN, 0}, {m_fd, events, 0}};
    int ready;
    while ((ready = poll(entries, 2, timeoutMs)) < 0 && errno == EINTR) {
    }
    if (ready < 0)
        return IsVanishedError(errno) ? Wait::Vanished : Wait::TimedOut;
    // Any event on the stop descriptor, a hang-up or error on it included, counts as Stopped.
    if (entries[0].revents != 0)
        return Wait::Stopped;
    if (ready == 0)
        return Wait::TimedOut;
    // Bytes still waiting are read before a hang-up counts.
    if ((entries[1].revents & events) != 0)
        return Wait::Ready;
    // Reaching this point means the device reported only POLLHUP, POLLERR or POLLNVAL.
    return Wait::Vanished;
}

int SerialDevice::BytesWaiting() const
{
    int count = 0;
    // A closed device or a failing FIONREAD gives 0 rather than an error.
    return m_fd >= 0 && ioctl(m_fd, FIONREAD, &count) == 0 ? count : 0;
}

void SerialDevice::DiscardInput()
{
    if (m_fd >= 0)
        tcflush(m_fd, TCIFLUSH);
}

void SerialDevice::DiscardOutput()
{
    if (m_fd >= 0)
        tcflush(m_fd, TCOFLUSH);
}

bool SerialDevice::ClearErrors()
{
    termios options{};
    // tcgetattr fails on a device that has gone, so this serves as a presence check.
    return m_fd >= 0 && tcgetattr(m_fd, &options) == 0;
}

bool SerialPortNameLess(const std::string& a, const std::string& b)
{
    const bool adapterA = IsAdapterName(a), adapterB = IsAdapterName(b);
    // An adapter sorts before any other name, so "ttyUSB3" comes before "ttyS0"; between two
    // adapters, or two other names, NaturalLess decides.
    if (adapterA != adapterB)
        return adapterA;
    return NaturalLess(a, b);
}

bool IsSupportedBaudRate(uint32_t baudRate)
{
    speed_t code;
    return FindBaudCode(baudRate, code);
}

std::string SerialPortDevicePath(int port)
{
    if (port < 1)
        return {};
    // The text "COM<n>" in group "Machine" overrides detection; an empty text counts as unset.
    if (std::optional<std::string> configured = ReadSettingsText("COM" + std::to_string(port), "Machine");
        configured && !configured->empty())
        return *configured;
    struct Found {
        std::string name, location;
    };
    std::vector<Found> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports.push_back(Found{info.portName().toStdString(), info.systemLocation().toStdString()});
    std::sort(ports.begin(), ports.end(),
              [](const Found& a, const Found& b) { return SerialPortNameLess(a.name, b.name); });
    // Ports count from 1, so port 1 picks ports[0]; a number above the count of ports found gives
    // an empty path.
    return static_cast<size_t>(port) <= ports.size() ? ports[static_cast<size_t>(port) - 1].location : std::string();
}

} // namespace tarnwick
