/*
 * Decodes one or more chained FIT files held in memory. ReadHeader checks a header and that the
 * bytes hold all it declares. CheckIntegrity walks the chain with it and tests each file's check,
 * while Read walks it again and has ReadFile split each file's data into definition and data
 * records. Sixteen local definition slots, one reused message and the last full timestamp pass
 * from record to record; definitions and timestamp are reset at each file's start.
 */
#include "gps/fit/FitDecoder.h"

#include "gps/fit/FitCrc.h"
#include "gps/fit/FitError.h"

#include <cstring>

namespace tarnwick::fit {
namespace {

// A header is 12 bytes, or 14 when it carries its own check in bytes 12 and 13.
constexpr size_t kMinHeaderSize = 12;
constexpr size_t kHeaderCrcSize = 14;
constexpr size_t kCrcSize = 2;

// Record header bits: 7 marks a compressed-timestamp header, 6 a definition in a normal header, 5
// developer fields in a definition.
constexpr uint8_t kCompressedHeader = 0x80;
constexpr uint8_t kDefinitionHeader = 0x40;
constexpr uint8_t kDeveloperData = 0x20;

uint16_t LittleEndian16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint32_t LittleEndian32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

} // namespace

FitDecoder::FitDecoder(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}

std::string FitDecoder::ReadHeader(size_t position, FileHeader& header) const
{
    // Callers only ask below the end, so left never wraps.
    const size_t left = m_size - position;
    const std::string where = position == 0 ? "the file" : "the part from byte " + std::to_string(position);
    if (left < kMinHeaderSize)
        return where + " has " + std::to_string(left) + " bytes, fewer than a header's 12";
    const uint8_t* start = m_bytes + position;
    header.headerSize = start[0];
    if (header.headerSize < kMinHeaderSize)
        return "the header at byte " + std::to_string(position) + " gives its size as " +
               std::to_string(header.headerSize) + " bytes";
    if (std::memcmp(start + 8, ".FIT", 4) != 0)
        return "the header at byte " + std::to_string(position) + " has no \".FIT\"";
    if (left < header.headerSize)
        return where + " has " + std::to_string(left) + " bytes, fewer than its header's " +
               std::to_string(header.headerSize);
    if (header.headerSize >= kHeaderCrcSize) {
        const uint16_t stored = LittleEndian16(start + 12);
        // A stored 0 means the header has no check, and it is accepted unchecked.
        if (stored != 0 && stored != Crc16(0, start, 12))
            return "the header at byte " + std::to_string(position) + " fails its check";
    }
    header.dataSize = LittleEndian32(start + 4);
    // Summed in 64 bits so a huge data size cannot wrap; a 14-byte header with 1198 data bytes
    // needs 1214, and 1000 bytes left fails.
    const uint64_t whole = header.headerSize + header.dataSize + kCrcSize;
    if (whole > left)
        return where + " has " + std::to_string(left) + " bytes where its header gives " + std::to_string(whole);
    return std::string();
}

std::string FitDecoder::CheckIntegrity() const
{
    if (m_size == 0)
        return "the file is empty";
    size_t position = 0;
    while (position < m_size) {
        FileHeader header;
        if (std::string reason = ReadHeader(position, header); !reason.empty())
            return reason;
        const size_t whole = header.headerSize + static_cast<size_t>(header.dataSize) + kCrcSize;
        // Over the file and its own check the check comes to 0.
        if (Crc16(0, m_bytes + position, whole) != 0)
            return "the check of the file ending at byte " + std::to_string(position + whole) + " fails";
        position += whole;
    }
    return std::string();
}

void FitDecoder::Read(IFitMessageListener& listener)
{
    size_t position = 0;
    while (position < m_size) {
        FileHeader header;
        if (std::string reason = ReadHeader(position, header); !reason.empty())
            throw FitError(position, reason);
        ReadFile(position, header, listener);
        position += header.headerSize + static_cast<size_t>(header.dataSize) + kCrcSize;
    }
}

void FitDecoder::ReadFile(size_t start, const FileHeader& header, IFitMessageListener& listener)
{
    // Each chained file defines its own messages and times.
    for (Definition& definition : m_definitions)
        definition.defined = false;
    m_haveTimestamp = false;
    // The data ends before the file's two-byte check, which the loop never reads as a record.
    const size_t end = start + header.headerSize + static_cast<size_t>(header.dataSize);
    size_t position = start + header.headerSize;
    while (position < end) {
        const uint8_t recordHeader = m_bytes[position];
        // Bit 6 belongs to the time offset in a compressed header, so only a normal header can
        // start a definition. Each reader returns a position past its record and never past end,
        // so the loop always advances.
        if ((recordHeader & kCompressedHeader) == 0 && (recordHeader & kDefinitionHeader) != 0)
            position = ReadDefinition(position, end);
        else
            position = ReadDataMessage(position, end, listener);
    }
}

size_t FitDecoder::ReadDefinition(size_t position, size_t end)
{
    const uint8_t recordHeader = m_bytes[position];
    const auto need = [&](size_t at, size_t count) {
        if (count > end - at)
            throw FitError(position, "the definition runs past the end of the data at byte " + std::to_string(end));
    };
    // Layout: record header, reserved byte, byte order, two-byte global number, field count, then
    // three bytes per field (number, size, base type). Overruns report the record's start.
    need(position, 6);
    const uint8_t* fixed = m_bytes + position + 1;
    const uint8_t architecture = fixed[1];
    if (architecture > 1)
        throw FitError(position, "the definition gives an unknown byte order " + std::to_string(architecture));
    Definition& definition = m_definitions[recordHeader & 0x0F];
    // Cleared while rebuilding, so a throw part way leaves the slot unusable rather than half
    // built; a new definition replaces the old one of its local type.
    definition.defined = false;
    definition.bigEndian = architecture == 1;
    // Number bytes 0x00 0x14 give 20 big-endian and 5120 little-endian.
    definition.number = definition.bigEndian ? static_cast<uint16_t>(fixed[2] << 8 | fixed[3]) : LittleEndian16(fixed + 2);
    const size_t fieldCount = fixed[4];
    size_t at = position + 6;
    need(at, fieldCount * 3);
    definition.fields.clear();
    definition.size = 0;
    for (size_t i = 0; i < fieldCount; ++i, at += 3) {
        const uint8_t* entry = m_bytes + at;
        const BaseTypeInfo* type = FindBaseType(entry[2]);
        // A size that is no whole number of values, or a type the protocol
        // does not name, leaves bytes only.
        if (!type || entry[1] % type->size != 0)
            type = &GetBaseType(btByte);
        definition.fields.push_back(FieldDefinition{entry[0], entry[1], type});
        definition.size += entry[1];
    }
    // Developer fields only add their sizes, the second of their three bytes, so data messages
    // step over them.
    if (recordHeader & kDeveloperData) {
        need(at, 1);
        const size_t developerCount = m_bytes[at++];
        need(at, developerCount * 3);
        for (size_t i = 0; i < developerCount; ++i, at += 3)
            definition.size += m_bytes[at + 1];
    }
    definition.defined = true;
    return at;
}

size_t FitDecoder::ReadDataMessage(size_t position, size_t end, IFitMessageListener& listener)
{
    const uint8_t recordHeader = m_bytes[position];
    const bool compressed = (recordHeader & kCompressedHeader) != 0;
    // Header 0xA5 is compressed: local type (0xA5 >> 5) & 3 = 1 and time offset 5; a normal
    // header's local type is its low four bits.
    const unsigned local = compressed ? (recordHeader >> 5) & 0x03 : recordHeader & 0x0F;
    const Definition& definition = m_definitions[local];
    if (!definition.defined)
        throw FitError(position, "a data message of local type " + std::to_string(local) + ", which has no definition");
    // position is below end, so end - position - 1 cannot wrap.
    if (definition.size > end - position - 1)
        throw FitError(position, "the data message runs past the end of the data at byte " + std::to_string(end));
    m_message.m_number = definition.number;
    m_message.m_offset = position;
    m_message.m_fields.clear();
    const uint8_t* data = m_bytes + position + 1;
    for (const FieldDefinition& field : definition.fields) {
        m_message.m_fields.push_back(FitField{field.number, field.size, definition.bigEndian, field.type, data});
        data += field.size;
    }
    // Normal headers pass 0, which no compressed header can be since bit 7 is set.
    TakeTimestamp(compressed ? recordHeader : 0);
    listener.OnMessage(m_message);
    return position + 1 + definition.size;
}

// A message's own timestamp becomes the time the next compressed headers count
// from; a compressed header's time is the message's timestamp (field 253)
// unless it has a valid one of its own.
void FitDecoder::TakeTimestamp(uint8_t compressedHeader)
{
    auto& fields = m_message.m_fields;
    FitField* own = nullptr;
    for (FitField& field : fields)
        if (field.number == kTimestampField)
            own = &field;
    const std::optional<int64_t> ownValue = own ? own->AsInteger() : std::nullopt;
    if (ownValue && *ownValue >= 0 && *ownValue <= UINT32_MAX) {
        m_lastTimestamp = static_cast<uint32_t>(*ownValue);
        m_haveTimestamp = true;
        return;
    }
    // An offset with no earlier full timestamp in this file is ignored.
    if (compressedHeader == 0 || !m_haveTimestamp)
        return;
    // Five bits of seconds, rolling over every 32 s.
    const uint32_t offset = compressedHeader & 0x1F;
    // The offset replaces the five low bits, going forward: last 1000 (low bits 8) with offset 5
    // gives 1000 + ((5 - 8) & 31) = 1029, whose low bits are 5.
    m_lastTimestamp += (offset - m_lastTimestamp) & 0x1F;
    // Written little-endian to match the false big-endian flag of the field built from them.
    for (int i = 0; i < 4; ++i)
        m_timestampBytes[i] = static_cast<uint8_t>(m_lastTimestamp >> (8 * i));
    const FitField rolling{kTimestampField, 4, false, &GetBaseType(btUint32), m_timestampBytes};
    // A message's own timestamp field, invalid here, is replaced; otherwise one is added.
    if (own)
        *own = rolling;
    else
        fields.push_back(rolling);
}

} // namespace tarnwick::fit
