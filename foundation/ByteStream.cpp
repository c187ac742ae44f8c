/*
 * A byte buffer with a read/write position that either owns heap memory or reads an outside buffer
 * in place; the first growing write to an outside buffer copies it into owned memory. Sizes and
 * positions are int32, so growth is bounded just under 2 GB and a write past that is dropped.
 * Reads are cut to what remains, so short data never reads past the end. File loading and LZO1X-1
 * packing work on the same buffer.
 */
#include "foundation/ByteStream.h"

#include "platform/FileWriting.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <lzo/lzo1x.h>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The largest size and end of write a stream accepts; growth and writes are checked against it.
constexpr int64_t kMaxSize = std::numeric_limits<int32_t>::max();
// A block never unpacks to more than this many times its packed size (LZO1X
// reaches about 255:1 at best), nor beyond 1 GB; larger claims are corrupt.
constexpr int64_t kMaxExpansion = 1024;
constexpr int64_t kMaxUnpacked = int64_t(1) << 30;

// lzo_init runs once for the whole process, even across threads, and its result is reused by every
// Compress and Decompress.
bool InitLzo()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = lzo_init() == LZO_E_OK; });
    return ok;
}

} // namespace

CByteStream::CByteStream(int32_t capacity)
{
    if (capacity > 0)
        Reallocate(capacity);
}

CByteStream::CByteStream(const CByteStream& other) : IStreamReader()
{
    CopyFrom(other);
}

CByteStream& CByteStream::operator=(const CByteStream& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

CByteStream::~CByteStream()
{
    Release();
}

// Frees only owned memory and leaves the stream empty and owning, ready for a fresh allocation.
void CByteStream::Release()
{
    if (m_ownsData)
        std::free(m_data);
    m_data = nullptr;
    m_ownsData = true;
    m_size = m_capacity = m_position = 0;
}

void CByteStream::Reallocate(int32_t capacity)
{
    if (!m_ownsData) {
        // Writing to an attached buffer: take a private copy first.
        const uint8_t* outside = m_data;
        int32_t size = m_size;
        m_data = nullptr;
        m_ownsData = true;
        m_capacity = 0;
        // With ownership set, the recursive call takes the realloc path from a null pointer; at
        // least the attached size is allocated so the copy below fits.
        Reallocate(std::max(capacity, size));
        if (size > 0)
            std::memcpy(m_data, outside, static_cast<size_t>(size));
        return;
    }
    // A zero capacity frees the buffer instead of calling realloc with size 0.
    if (capacity == 0) {
        std::free(m_data);
        m_data = nullptr;
    } else {
        auto* data = static_cast<uint8_t*>(std::realloc(m_data, static_cast<size_t>(capacity)));
        if (!data)
            throw std::bad_alloc();
        m_data = data;
    }
    m_capacity = capacity;
}

void CByteStream::CopyFrom(const CByteStream& other)
{
    if (this == &other)
        return;
    Release();
    if (other.m_size > 0) {
        Reallocate(other.m_size);
        std::memcpy(m_data, other.m_data, static_cast<size_t>(other.m_size));
    }
    // The copy's capacity equals the source's size, and its position matches the source's, so
    // reading resumes where the source was.
    m_size = other.m_size;
    m_position = other.m_position;
}

void CByteStream::Attach(const void* buffer)
{
    Release();
    if (!buffer)
        return;
    int32_t size;
    std::memcpy(&size, buffer, 4);
    AttachData(static_cast<const uint8_t*>(buffer) + 4, size);
}

void CByteStream::AttachData(const void* data, int32_t size)
{
    Release();
    if (!data || size <= 0)
        return;
    m_data = static_cast<uint8_t*>(const_cast<void*>(data));
    m_ownsData = false;
    m_size = m_capacity = size;
}

int32_t CByteStream::Read(void* buffer, int32_t count)
{
    // A count larger than what remains is cut to the remainder; a negative count or an exhausted
    // stream reads nothing.
    int32_t n = std::min(count, GetRemaining());
    if (n <= 0)
        return 0;
    std::memcpy(buffer, m_data + m_position, static_cast<size_t>(n));
    m_position += n;
    return n;
}

template <typename T> T CByteStream::ReadValue()
{
    T value{};
    Read(&value, sizeof(T));
    return value;
}

int32_t CByteStream::ReadInt32() { return ReadValue<int32_t>(); }
uint16_t CByteStream::ReadInt16() { return ReadValue<uint16_t>(); }
double CByteStream::ReadDouble() { return ReadValue<double>(); }
uint8_t CByteStream::ReadByte() { return ReadValue<uint8_t>(); }

CStringX CByteStream::ReadString()
{
    if (m_position >= m_size)
        return CStringX();
    int32_t length = ReadInt32();
    if (length <= 0)
        return CStringX(); // a negative length is corrupt data: nothing is read
    CStringX text;
    // A length larger than what remains is cut to the remaining bytes: 100 claimed with 6 left
    // gives 6 characters.
    text.resize(static_cast<size_t>(std::min(length, GetRemaining())));
    text.resize(static_cast<size_t>(Read(text.data(), static_cast<int32_t>(text.size()))));
    return text;
}

CStringX CByteStream::ReadCString()
{
    return TakeCString(m_data, m_size, m_position);
}

const char* CByteStream::ReadCStringInPlace()
{
    if (m_position >= m_size || m_position < 0)
        return nullptr;
    const uint8_t* start = m_data + m_position;
    const void* nul = std::memchr(start, 0, static_cast<size_t>(m_size - m_position));
    if (!nul) {
        // Unterminated text would be read past the end.
        m_position = m_size;
        return nullptr;
    }
    m_position += static_cast<int32_t>(static_cast<const uint8_t*>(nul) - start) + 1;
    // The text is not copied: the pointer stays valid only while the buffer is unchanged, and the
    // position already stands past its zero.
    return reinterpret_cast<const char*>(start);
}

const uint8_t* CByteStream::GetCurrentPointer() const
{
    if (!m_data)
        return nullptr;
    // The position is clamped into [0, size], so the pointer never lies beyond the end of the
    // data.
    return m_data + std::clamp(m_position, 0, m_size);
}

int32_t CByteStream::Skip(int32_t count)
{
    m_position = SkippedPosition(m_position, count);
    return count;
}

int32_t CByteStream::ReadBlock(CByteStream& destination)
{
    int32_t n = ReadInt32();
    // A negative or oversized length is returned with nothing copied; the four length bytes stay
    // consumed.
    if (n < 0 || n > GetRemaining())
        return n;
    int64_t end = int64_t(destination.m_position) + n;
    if (!destination.EnsureEnd(end))
        return n;
    // The destination is sized to end exactly where the block ends, so any of its bytes past that
    // point are dropped.
    destination.SetSize(static_cast<int32_t>(end));
    if (n > 0)
        std::memcpy(destination.m_data + destination.m_position, m_data + m_position, static_cast<size_t>(n));
    m_position += n;
    destination.m_position = static_cast<int32_t>(end);
    return n;
}

void CByteStream::ReadStringArray(std::vector<CStringX>& list)
{
    int32_t count = ReadInt32();
    // Appends to the list without clearing it, and stops early when the data runs out.
    for (int32_t i = 0; i < count && m_position < m_size; ++i)
        list.push_back(ReadString());
}

void CByteStream::ReadIntArray(std::vector<int32_t>& list)
{
    // Unlike ReadStringArray, the list is emptied first; a count above the remaining whole values
    // stops at the last full one.
    list.clear();
    int32_t count = ReadInt32();
    for (int32_t i = 0; i < count && GetRemaining() >= 4; ++i)
        list.push_back(ReadInt32());
}

void CByteStream::SetPosition(int32_t position)
{
    // Out-of-range positions are clamped: -5 becomes 0, and anything past the end becomes the
    // size.
    m_position = std::clamp(position, 0, m_size);
}

bool CByteStream::EnsureEnd(int64_t end)
{
    return end >= 0 && end <= kMaxSize;
}

int32_t CByteStream::Write(const void* bytes, int32_t count)
{
    if (count <= 0)
        return 0;
    // The end is computed in 64 bits, so position plus count cannot overflow before the range
    // check.
    int64_t end = int64_t(std::max(m_position, 0)) + count;
    if (!EnsureEnd(end))
        return m_position;
    // Growth goes through SetSize when the end passes the capacity or the buffer is attached,
    // which also copies an attached buffer; otherwise only the size moves.
    if (end > m_capacity || !m_ownsData)
        SetSize(static_cast<int32_t>(std::max<int64_t>(end, m_size)));
    else if (end > m_size)
        m_size = static_cast<int32_t>(end);
    std::memcpy(m_data + m_position, bytes, static_cast<size_t>(count));
    m_position = static_cast<int32_t>(end);
    return m_position;
}

int32_t CByteStream::WriteString(std::string_view text)
{
    WriteInt32(static_cast<int32_t>(text.size()));
    return WriteText(text);
}

int32_t CByteStream::WriteCString(std::string_view text)
{
    WriteText(text);
    return WriteByte(0);
}

int32_t CByteStream::WriteText(std::string_view text)
{
    if (text.empty())
        return m_position;
    return Write(text.data(), static_cast<int32_t>(text.size()));
}

int32_t CByteStream::WriteBlock(CByteStream& source, int32_t maximum)
{
    // At most the source's remaining bytes are copied, fewer when maximum is non-negative and
    // smaller; the source position moves past them.
    int32_t n = source.GetRemaining();
    if (maximum >= 0 && maximum < n)
        n = maximum;
    WriteInt32(n);
    if (n > 0)
        Write(source.m_data + source.m_position, n);
    source.m_position += n;
    return m_position;
}

void CByteStream::WriteStringArray(const std::vector<CStringX>& list)
{
    WriteInt32(static_cast<int32_t>(list.size()));
    for (const CStringX& text : list)
        WriteString(text);
}

void CByteStream::WriteIntArray(const std::vector<int32_t>& list)
{
    WriteInt32(static_cast<int32_t>(list.size()));
    for (int32_t value : list)
        WriteInt32(value);
}

int32_t CByteStream::StringArraySize(const std::vector<CStringX>& list)
{
    // Counts the bytes WriteStringArray writes: 4 for the count, then 4 plus the text for each
    // string, so {"ab", ""} gives 14.
    int64_t total = 4;
    for (const CStringX& text : list)
        total += 4 + static_cast<int64_t>(text.size());
    return static_cast<int32_t>(std::min(total, kMaxSize));
}

void CByteStream::SetSize(int32_t size)
{
    size = std::max(size, 0);
    if (size < m_position)
        m_position = size;
    if (size > m_capacity || !m_ownsData) {
        // Growth is by the larger of 256 bytes and half the current size, but at least to the
        // asked size: capacity 1000 and size 1000, asked for 1001, grows to 1500.
        int64_t grown = int64_t(m_capacity) + std::max(256, m_size / 2);
        Reallocate(static_cast<int32_t>(std::clamp<int64_t>(grown, size, kMaxSize)));
    } else if (size < m_size) {
        Reallocate(size);
    }
    m_size = size;
}

void CByteStream::Clear()
{
    m_size = 0;
    m_position = 0;
}

bool CByteStream::Equals(const CByteStream& other) const
{
    return m_size == other.m_size && (m_size == 0 || std::memcmp(m_data, other.m_data, static_cast<size_t>(m_size)) == 0);
}

void CByteStream::LoadFromFile(const std::string& path)
{
    Release();
    // Non-blocking: opening a named pipe would otherwise wait for a writer forever.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat info {};
    // Only regular, non-empty files below the size limit are read; anything else leaves the stream
    // empty.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 && info.st_size <= kMaxSize) {
        SetSize(static_cast<int32_t>(info.st_size));
        int64_t done = 0;
        while (done < info.st_size) {
            ssize_t n = ::read(fd, m_data + done, static_cast<size_t>(info.st_size - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        // A short read keeps the bytes that arrived and sizes the stream to them.
        m_size = static_cast<int32_t>(done);
        m_position = 0;
    }
    ::close(fd);
}

bool CByteStream::SaveToFile(const std::string& path) const
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // Writes all size bytes from offset 0, whatever the position.
    bool ok = tarnwick::WriteFully(fd, m_data, static_cast<size_t>(m_size));
    return ::close(fd) == 0 && ok;
}

bool CByteStream::AppendToFile(const std::string& path) const
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = tarnwick::WriteFully(fd, m_data, static_cast<size_t>(m_size));
    return ::close(fd) == 0 && ok;
}

bool CByteStream::Compress(CByteStream& destination) const
{
    destination.SetSize(0);
    destination.m_position = 0;
    if (m_size == 0)
        return true;
    if (!InitLzo())
        return false;
    int64_t length = m_size;
    // The destination is sized by the larger of two worst-case bounds for LZO1X output: for 1000
    // bytes, 1148 and 1133, so 1148.
    int64_t designed = length + ((length - 1) / 1024) * 16 + 148;
    int64_t worstCase = length + length / 16 + 64 + 3 + 4;
    int64_t capacity = std::max(designed, worstCase);
    if (capacity > kMaxSize)
        return false;
    destination.SetSize(static_cast<int32_t>(capacity));
    destination.m_position = 0;
    // The unpacked length goes first and the packed data right after those four bytes; the size is
    // cut to the packed length afterwards.
    destination.WriteInt32(m_size);

    std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS);
    lzo_uint packed = static_cast<lzo_uint>(capacity - 4);
    lzo1x_1_compress(m_data, static_cast<lzo_uint>(m_size), destination.m_data + 4, &packed, work.data());
    destination.SetSize(static_cast<int32_t>(packed) + 4);
    destination.m_position = 0;
    return true;
}

bool CByteStream::Decompress(CByteStream& destination)
{
    m_position = 0;
    if (m_size == 0) {
        destination.SetSize(0);
        return true;
    }
    if (m_size < 4 || !InitLzo())
        return false;
    int32_t expected = ReadInt32();
    int64_t packed = m_size - 4;
    // The claimed length is capped by the expansion ratio: 100 packed bytes may claim at most 100
    // * 1024 + 4096 = 106496.
    if (expected < 0 || expected > kMaxUnpacked || expected > packed * kMaxExpansion + 4096)
        return false;
    destination.SetSize(expected);
    lzo_uint produced = static_cast<lzo_uint>(expected);
    // The safe decompressor honours the output limit, so corrupt data cannot write past the
    // destination's expected length.
    int result = lzo1x_decompress_safe(m_data + 4, static_cast<lzo_uint>(packed), destination.m_data,
                                       &produced, nullptr);
    // Success needs both a clean result and exactly the claimed length; otherwise false is
    // returned, with the destination still sized to that claim.
    return result == LZO_E_OK && produced == static_cast<lzo_uint>(expected);
}
