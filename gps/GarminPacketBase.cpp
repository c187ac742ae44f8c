/*
 * Reads and writes record fields in the packet's byte stream, whose order the static_assert ties
 * to the machine's. Every fixed-size reader asks Holds first, so a short record yields zeros and
 * moves the position to the end instead of failing. Texts convert between Windows-1252 in the data
 * and UTF-8 in CStringX. Positions are int32 semicircles; radian positions are scaled through
 * degrees and range-checked before they replace a point.
 */
#include "gps/GarminPacketBase.h"

#include "foundation/Latin1Text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

// Records are little-endian, as this machine is.
static_assert(std::endian::native == std::endian::little);

namespace {

// Semicircles in a radian: 2^31 / pi, as the record description gives it.
constexpr double kDegreesPerRadian = 57.29577951471995;
constexpr double kSemicirclesPerDegree = 11930464.711111112;

bool IsGarminSpace(char ch)
{
    // Only these four bytes are trimmed as padding; other control bytes stay in the text.
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

} // namespace

CGarminPacketBase::~CGarminPacketBase() = default;

void CGarminPacketBase::Clear()
{
    m_Data.Clear();
    m_Id = 0;
}

void CGarminPacketBase::CopyFrom(const CGarminPacketBase& other)
{
    m_Id = other.m_Id;
    m_Data.CopyFrom(other.m_Data);
    // The copy reads from its first byte whatever the source's position was.
    m_Data.SetPosition(0);
}

// A value that the data holds no longer reads as 0; the position goes to the end.
bool CGarminPacketBase::Holds(int count)
{
    // Otherwise Skip clamps to the end, so a value cut short is not read partly; with 3 bytes
    // left, ReadInt32 gives 0 and a following ReadByte also gives 0.
    if (Remaining() >= count)
        return true;
    Skip(count);
    return false;
}

uint8_t CGarminPacketBase::ReadByte()
{
    return Holds(1) ? m_Data.ReadByte() : 0;
}

uint16_t CGarminPacketBase::ReadUInt16()
{
    return Holds(2) ? m_Data.ReadInt16() : 0;
}

int32_t CGarminPacketBase::ReadInt32()
{
    return Holds(4) ? m_Data.ReadInt32() : 0;
}

uint32_t CGarminPacketBase::ReadUInt32()
{
    return static_cast<uint32_t>(ReadInt32());
}

float CGarminPacketBase::ReadFloat()
{
    // The four bytes are reinterpreted bit for bit, so a missing value reads as 0.0f.
    const uint32_t bits = ReadUInt32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double CGarminPacketBase::ReadDouble()
{
    return Holds(8) ? m_Data.ReadDouble() : 0.0;
}

CStringX CGarminPacketBase::ReadString()
{
    const char* start = reinterpret_cast<const char*>(m_Data.GetCurrentPointer());
    const int available = Remaining();
    if (!start || available <= 0)
        return CStringX();
    // The search stays within the data; without a NUL the rest of the data is the text and nothing
    // is left to read.
    const void* nul = std::memchr(start, 0, static_cast<size_t>(available));
    const int length = nul ? static_cast<int>(static_cast<const char*>(nul) - start) : available;
    // The NUL is consumed with the text, so "AB", NUL, "C" returns "AB" and leaves the position at
    // "C".
    Skip(nul ? length + 1 : length);
    return CStringX(tarnwick::Windows1252ToUtf8(std::string_view(start, static_cast<size_t>(length))));
}

CStringX CGarminPacketBase::ReadFixedText(int width)
{
    const char* start = reinterpret_cast<const char*>(m_Data.GetCurrentPointer());
    const int available = std::min(width, Remaining());
    if (!start || available <= 0) {
        // The full width is always skipped, clamped to the end, so the next field starts in its
        // place even when the text ended early.
        Skip(width);
        return CStringX();
    }
    std::string_view field(start, static_cast<size_t>(available));
    // The text ends at its first NUL; with width 6 and "AB", two blanks and two NULs, the result
    // is "AB".
    field = field.substr(0, field.find('\0'));
    while (!field.empty() && IsGarminSpace(field.back()))
        field.remove_suffix(1);
    Skip(width);
    return CStringX(tarnwick::Windows1252ToUtf8(field));
}

void CGarminPacketBase::Skip(int count)
{
    if (count > 0)
        m_Data.Skip(std::min(count, Remaining()));
}

CGeoPoint CGarminPacketBase::ReadPosition()
{
    CGeoPoint point;
    point.latitude = ReadInt32();
    point.longitude = ReadInt32();
    return point;
}

bool CGarminPacketBase::ReadRadianPosition(CGeoPoint& point)
{
    const double latitude = ReadDouble() * kDegreesPerRadian * kSemicirclesPerDegree;
    const double longitude = ReadDouble() * kDegreesPerRadian * kSemicirclesPerDegree;
    // Truncated toward zero, so anything short of the next integer past the range still fits.
    const auto fits = [](double value) {
        return std::isfinite(value) && value > std::numeric_limits<int32_t>::min() - 1.0 &&
               value < std::numeric_limits<int32_t>::max() + 1.0;
    };
    if (!fits(latitude) || !fits(longitude))
        return false;
    // Reset so that members other than latitude and longitude are 0, as ReadPosition leaves them.
    point = CGeoPoint();
    point.latitude = static_cast<int32_t>(latitude);
    point.longitude = static_cast<int32_t>(longitude);
    return true;
}

void CGarminPacketBase::WriteByte(uint8_t value)
{
    m_Data.WriteByte(value);
}

void CGarminPacketBase::WriteUInt16(uint16_t value)
{
    m_Data.WriteInt16(value);
}

void CGarminPacketBase::WriteInt32(int32_t value)
{
    m_Data.WriteInt32(value);
}

void CGarminPacketBase::WriteUInt32(uint32_t value)
{
    // The raw four bytes are copied, which the byte-order assertion makes the record's order;
    // WriteFloat does the same.
    m_Data.Write(&value, 4);
}

void CGarminPacketBase::WriteFloat(float value)
{
    m_Data.Write(&value, 4);
}

void CGarminPacketBase::WriteDouble(double value)
{
    m_Data.WriteDouble(value);
}

void CGarminPacketBase::WriteFixedText(const CStringX& text, int width)
{
    std::string bytes = tarnwick::Utf8ToWindows1252(text);
    // Resizing both pads short text with blanks and cuts long text; width counts Windows-1252
    // bytes, and a negative width writes nothing.
    bytes.resize(static_cast<size_t>(std::max(width, 0)), ' ');
    m_Data.WriteText(bytes);
}

void CGarminPacketBase::WriteString(const CStringX& text, int maxCharacters)
{
    std::string bytes = tarnwick::Utf8ToWindows1252(text);
    // A NUL inside the text would end it early on the unit.
    bytes = bytes.substr(0, bytes.find('\0'));
    // The cut counts bytes, and the NUL follows, so the field takes at most maxCharacters + 1
    // bytes.
    if (bytes.size() > static_cast<size_t>(std::max(maxCharacters, 0)))
        bytes.resize(static_cast<size_t>(std::max(maxCharacters, 0)));
    m_Data.WriteText(bytes);
    m_Data.WriteByte(0);
}

void CGarminPacketBase::WritePosition(const CGeoPoint& point)
{
    WriteInt32(point.latitude);
    WriteInt32(point.longitude);
}
