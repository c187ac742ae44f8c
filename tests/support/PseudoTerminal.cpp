#include "PseudoTerminal.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal()
{
    termios raw{};
    cfmakeraw(&raw);
    char name[256] = {};
    if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    m_slavePath = name;
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

PseudoTerminal::~PseudoTerminal()
{
    Hangup();
}

bool PseudoTerminal::Send(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        if (m_master < 0)
            return false;
        const ssize_t put = write(m_master, bytes.data() + done, bytes.size() - done);
        if (put > 0) {
            done += static_cast<size_t>(put);
        } else if (put < 0 && errno == EAGAIN) {
            pollfd entry{m_master, POLLOUT, 0};
            if (poll(&entry, 1, 2000) <= 0)
                return false;
        } else if (put < 0 && errno != EINTR) {
            return false;
        }
    }
    return true;
}

std::string PseudoTerminal::Receive(std::chrono::milliseconds wait)
{
    std::string text;
    pollfd entry{m_master, POLLIN, 0};
    if (m_master < 0 || poll(&entry, 1, static_cast<int>(wait.count())) <= 0)
        return text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(m_master, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(got));
    return text;
}

std::string PseudoTerminal::ReceiveAtLeast(size_t count, std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::string text;
    while (text.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        text += Receive(left);
    }
    return text;
}

void PseudoTerminal::Hangup()
{
    if (m_master >= 0)
        close(m_master);
    if (m_slave >= 0)
        close(m_slave);
    m_master = m_slave = -1;
}
