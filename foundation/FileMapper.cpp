/*
 * Maps a whole regular file read-only into memory under a shared lock and reads it through a
 * position that reads move forward. A failure in the constructor leaves no view; the destructor
 * unmaps, unlocks and closes whatever was opened. ReadLine splits at LF when the file holds no CR
 * at all, otherwise at CR.
 */
#include "foundation/FileMapper.h"

#include "foundation/DebugLog.h"
#include "platform/MessageBox.h"
#include "platform/UiThread.h"

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <system_error>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Files of 2 GB or more cannot be addressed by 32-bit positions.
constexpr int64_t kMaxFileSize = std::numeric_limits<int32_t>::max();

void ReportUnreadable(const std::string& path)
{
    std::string text = "Error reading file " + path;
    // A message box only on the UI thread; other threads write the log instead.
    if (tarnwick::IsUiThread())
        tarnwick::ShowMessageBox(text, "Error", tarnwick::MessageButtons::Ok, tarnwick::MessageIcon::Error);
    else
        DebugLog(text);
}

} // namespace

bool CFileMapper::IsEmptyFile(const std::string& path)
{
    std::error_code error;
    // An error from either call gives false, as does a missing or non-regular path.
    return std::filesystem::is_regular_file(path, error) && std::filesystem::file_size(path, error) == 0 && !error;
}

CFileMapper::CFileMapper(const std::string& path, Unreadable unreadable) : m_path(path)
{
    // Non-blocking: opening a named pipe would otherwise wait for a writer forever.
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0)
        return;
    // A file that another program is writing (holding an exclusive lock) opens
    // as an empty reader, silently.
    if (::flock(m_fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    struct stat info {};
    const bool report = unreadable == Unreadable::Report;
    // An empty file fails here too and is reported like the others; the descriptor stays open and
    // locked until the destructor.
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 || info.st_size > kMaxFileSize) {
        if (report)
            ReportUnreadable(path);
        return;
    }
    void* view = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, m_fd, 0);
    if (view == MAP_FAILED) {
        if (report)
            ReportUnreadable(path);
        return;
    }
    m_view = static_cast<const uint8_t*>(view);
    m_size = static_cast<int32_t>(info.st_size);
    m_lfLineEnds = std::memchr(m_view, '\r', static_cast<size_t>(m_size)) == nullptr;
}

CFileMapper::~CFileMapper()
{
    if (m_view)
        ::munmap(const_cast<uint8_t*>(m_view), static_cast<size_t>(m_size));
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
}

int32_t CFileMapper::Read(void* buffer, int32_t count)
{
    // A count of zero or less, or a position at the end, copies nothing.
    int32_t n = std::min(count, GetRemaining());
    if (n <= 0)
        return 0;
    std::memcpy(buffer, m_view + m_position, static_cast<size_t>(n));
    m_position += n;
    return n;
}

template <typename T> T CFileMapper::ReadValue()
{
    // Values are read only inside the file; a short tail reads as zero bytes,
    // while the position still advances by the full width.
    T value{};
    int32_t available = std::min<int32_t>(sizeof(T), GetRemaining());
    if (available > 0)
        std::memcpy(&value, m_view + m_position, static_cast<size_t>(available));
    Skip(sizeof(T));
    return value;
}

// Values come in the machine's byte order, as memcpy copies them.
int32_t CFileMapper::ReadInt32() { return ReadValue<int32_t>(); }
uint16_t CFileMapper::ReadInt16() { return ReadValue<uint16_t>(); }
double CFileMapper::ReadDouble() { return ReadValue<double>(); }
uint8_t CFileMapper::ReadByte() { return ReadValue<uint8_t>(); }

CStringX CFileMapper::ReadString()
{
    if (m_position >= m_size)
        return CStringX();
    int32_t length = 0;
    Read(&length, 4);
    // A length of zero or less gives an empty text, with the four length bytes still consumed.
    if (length <= 0)
        return CStringX();
    int32_t n = std::min(length, GetRemaining());
    const char* start = reinterpret_cast<const char*>(m_view + m_position);
    // The position passes all n bytes even when a NUL ends the text earlier: length 10 over
    // "abc\0defghi" gives "abc" and moves 14 bytes in all.
    m_position += n;
    // The text ends at an embedded NUL.
    const void* nul = std::memchr(start, 0, static_cast<size_t>(n));
    return CStringX(start, nul ? static_cast<int>(static_cast<const char*>(nul) - start) : n);
}

CStringX CFileMapper::ReadCString()
{
    return TakeCString(m_view, m_size, m_position);
}

const uint8_t* CFileMapper::GetCurrentPointer() const
{
    if (!m_view)
        return nullptr;
    // Clamped, so a position skipped past the end gives the end of the view.
    return m_view + std::clamp(m_position, 0, m_size);
}

int32_t CFileMapper::Skip(int32_t count)
{
    m_position = SkippedPosition(m_position, count);
    // Returns the count asked for, whatever the position moved by.
    return count;
}

CStringX CFileMapper::ReadLine()
{
    return ReadLineEndingAt(!m_lfLineEnds, m_lfLineEnds);
}

CStringX CFileMapper::ReadLineAtAnyEnd()
{
    return ReadLineEndingAt(true, true);
}

CStringX CFileMapper::ReadLineEndingAt(bool atCr, bool atLf)
{
    if (m_position >= m_size || m_position < 0)
        return CStringX();
    const char* data = reinterpret_cast<const char*>(m_view);
    int32_t start = m_position;
    int32_t i = start;
    // A NUL ends a line as well as the chosen line-end characters.
    while (i < m_size && data[i] != '\0' && !(atCr && data[i] == '\r') && !(atLf && data[i] == '\n'))
        ++i;
    CStringX line(data + start, i - start);
    if (i >= m_size) {
        // Text running to the end of the data is the last line, and the position rests at the end.
        m_position = m_size;
        return line;
    }
    m_position = i + 1;
    // A CR followed by LF is one line end: "ab\r\ncd" gives "ab" and leaves the position at 'c'.
    if (data[i] == '\r' && m_position < m_size && data[m_position] == '\n')
        ++m_position;
    return line;
}
