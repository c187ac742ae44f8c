/*
 * Builds a FIT byte stream in m_data. Define writes a definition message and remembers its fields
 * for local types 0 to 15. Data and CompressedData write data messages, checked against the
 * remembered definition. Finish wraps the data in a header and a closing check without changing
 * the writer. A local type must be defined before its data, and a new Define for it replaces the
 * fields that later data are checked against. MakeActivityFit and MakeLargeActivityFit drive the
 * writer, and both start with the same file_id message.
 */
#include "support/FitFileWriter.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <tuple>

namespace tarnwick::test {
namespace {

constexpr uint8_t kSint32 = 0x85;
constexpr uint8_t kUint32 = 0x86;
constexpr uint8_t kUint16 = 0x84;
constexpr uint8_t kEnum = 0x00;
constexpr uint16_t kFileIdMessage = 0;
constexpr uint16_t kRecordMessage = 20;

// The byte size of one value of a base type, looked up by the type's low five bits; a number past
// the table counts as 1 byte.
size_t BaseSize(uint8_t baseType)
{
    static constexpr uint8_t kSizes[] = {1, 1, 1, 2, 2, 4, 4, 1, 4, 8, 1, 2, 4, 1, 8, 8, 8};
    const uint8_t number = baseType & 0x1F;
    return number < sizeof kSizes ? kSizes[number] : 1;
}

// The protocol's check, bit by bit (the reader has its own, by table).
uint16_t Crc(const std::string& bytes, size_t count)
{
    uint16_t crc = 0;
    // Only the first count bytes are checked, so Finish can check the 12-byte header alone before
    // the rest of the file follows.
    for (size_t i = 0; i < count; ++i) {
        crc ^= static_cast<uint8_t>(bytes[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

// Least significant byte first, whatever the options, which is how Finish writes the header and
// the file check.
void PutLittle(std::string& out, uint64_t bits, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        out += static_cast<char>(bits >> (8 * i));
}

} // namespace

FitFileWriter::FitFileWriter() : FitFileWriter(Options{}) {}

FitFileWriter::FitFileWriter(Options options) : m_options(options) {}

// Looked up by the low five bits, as in BaseSize; an unknown number gives 0xFF.
uint64_t FitFileWriter::Invalid(uint8_t baseType)
{
    static constexpr uint64_t kInvalid[] = {
        0xFF, 0x7F, 0xFF, 0x7FFF, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF, 0x00, 0xFFFFFFFF, 0xFFFFFFFFFFFFFFFF,
        0x00, 0x0000, 0x00000000, 0xFF, 0x7FFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF, 0x0000000000000000,
    };
    const uint8_t number = baseType & 0x1F;
    return number < sizeof kInvalid / sizeof kInvalid[0] ? kInvalid[number] : 0xFF;
}

// memcpy takes the float's bit pattern without converting its value, so Data writes those bits
// like any integer's.
uint64_t FitFileWriter::Float32Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

uint64_t FitFileWriter::Float64Bits(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Big-endian writes the most significant of the size low bytes first: 0x1234 in 2 bytes is 12 34,
// and little-endian it is 34 12.
void FitFileWriter::Put(uint64_t bits, size_t size)
{
    if (!m_options.bigEndian) {
        PutLittle(m_data, bits, size);
        return;
    }
    for (size_t i = size; i-- > 0;)
        m_data += static_cast<char>(bits >> (8 * i));
}

void FitFileWriter::Define(uint8_t local, uint16_t global, std::vector<Field> fields,
                           std::vector<DeveloperField> developer)
{
    // In the header byte, 0x40 marks a definition, 0x20 marks developer fields and the low four
    // bits hold the local type, so local 17 is taken as 1.
    m_data += static_cast<char>(0x40 | (developer.empty() ? 0 : 0x20) | (local & 0x0F));
    // A reserved zero byte, then the architecture byte, 1 for big-endian, which gives the order of
    // the global number and of the values that follow.
    m_data += '\0';
    m_data += static_cast<char>(m_options.bigEndian ? 1 : 0);
    Put(global, 2);
    m_data += static_cast<char>(fields.size());
    for (const Field& field : fields) {
        m_data += static_cast<char>(field.number);
        m_data += static_cast<char>(field.size);
        m_data += static_cast<char>(field.baseType);
    }
    // Data checks against this stored definition; its developer size is reset so that a
    // redefinition without developer fields expects none.
    Definition& definition = m_definitions[local & 0x0F];
    definition.developerSize = 0;
    if (!developer.empty()) {
        m_data += static_cast<char>(developer.size());
        for (const DeveloperField& field : developer) {
            m_data += static_cast<char>(field.number);
            m_data += static_cast<char>(field.size);
            m_data += static_cast<char>(field.index);
            definition.developerSize += field.size;
        }
    }
    definition.fields = std::move(fields);
}

void FitFileWriter::Data(uint8_t local, const std::vector<uint64_t>& values, const std::string& developerBytes)
{
    m_data += static_cast<char>(local & 0x0F);
    const Definition& definition = m_definitions[local & 0x0F];
    if (values.size() != definition.fields.size() || developerBytes.size() != definition.developerSize)
        throw std::invalid_argument("a data message that does not fit its definition");
    for (size_t i = 0; i < values.size(); ++i) {
        const Field& field = definition.fields[i];
        const size_t size = BaseSize(field.baseType);
        // A field size that is no multiple of the base type's size, such as a 3-byte sint32, is
        // written as raw bytes, little-endian in either byte order.
        if (field.size % size != 0) { // bytes only
            PutLittle(m_data, values[i], field.size);
            continue;
        }
        // For an array field the first value is written, then invalid values fill the rest: a
        // 4-byte uint16 field with value 7 gets 7 and one invalid uint16.
        Put(values[i], size);
        for (size_t extra = size; extra < field.size; extra += size)
            Put(Invalid(field.baseType), size);
    }
    m_data += developerBytes;
}

void FitFileWriter::CompressedData(uint8_t local, uint32_t timestamp, const std::vector<uint64_t>& values)
{
    // Data writes a normal header byte first, and it is overwritten in place. Only two bits of the
    // local type fit, so local 5 becomes 1. For example, local 2 with time 1000000001 gives 0x80 |
    // 0x40 | 1 = 0xC1.
    const size_t before = m_data.size();
    Data(local, values);
    m_data[before] = static_cast<char>(0x80 | ((local & 0x03) << 5) | (timestamp & 0x1F));
}

std::string FitFileWriter::Finish() const
{
    std::string file;
    // Any header size other than 12 gives 14.
    const size_t headerSize = m_options.headerSize == 12 ? 12 : 14;
    file += static_cast<char>(headerSize);
    file += static_cast<char>(0x20); // protocol 2.0
    PutLittle(file, 2132, 2);        // profile 21.32
    // This size counts the data only, without the header or the file check.
    PutLittle(file, m_data.size(), 4);
    file += ".FIT";
    if (headerSize == 14) {
        // The header check covers the first 12 bytes; with headerCrc off it is written as 0.
        const uint16_t crc = m_options.headerCrc ? Crc(file, 12) : 0;
        PutLittle(file, crc, 2);
    }
    file += m_data;
    // The file check covers the header and the data together.
    PutLittle(file, Crc(file, file.size()), 2);
    return file;
}

uint64_t FitAltitudeRaw(double metres)
{
    // For example, 100 m gives 600 * 5 = 3000 and -500 m gives 0; llround rounds halves away from
    // zero.
    return static_cast<uint64_t>(std::llround((metres + 500.0) * 5.0));
}

std::string MakeActivityFit(const std::vector<FitRecord>& records, FitFileWriter::Options options)
{
    FitFileWriter writer(options);
    // file_id: type activity, manufacturer development, time created.
    writer.Define(0, kFileIdMessage, {{0, 1, kEnum}, {1, 2, kUint16}, {4, 4, kUint32}});
    writer.Data(0, {4, 255, 1000000000});
    // Local type 1, defined again whenever a record's fields differ from the last one's.
    std::optional<std::vector<std::tuple<uint8_t, uint8_t, uint8_t>>> defined;
    for (const FitRecord& record : records) {
        // With a compressed time, field 253 is left out and the time goes in the header; a
        // compressed record without a timestamp gets 0 there.
        const bool time = record.timestamp && !record.compressedTime;
        std::vector<FitFileWriter::Field> fields;
        std::vector<uint64_t> values;
        if (time) {
            fields.push_back({253, 4, kUint32});
            values.push_back(*record.timestamp);
        }
        if (record.latitude) {
            fields.push_back({0, 4, kSint32});
            // Semicircles are cast to uint32 so that their two's-complement bits go into the field
            // unchanged.
            values.push_back(static_cast<uint32_t>(*record.latitude));
        }
        if (record.longitude) {
            fields.push_back({1, 4, kSint32});
            values.push_back(static_cast<uint32_t>(*record.longitude));
        }
        if (record.altitude) {
            fields.push_back({2, 2, kUint16});
            values.push_back(FitAltitudeRaw(*record.altitude));
        }
        if (record.enhancedAltitude) {
            fields.push_back({78, 4, kUint32});
            values.push_back(FitAltitudeRaw(*record.enhancedAltitude));
        }
        std::vector<std::tuple<uint8_t, uint8_t, uint8_t>> shape;
        for (const FitFileWriter::Field& field : fields)
            shape.emplace_back(field.number, field.size, field.baseType);
        // The shape compares field number, size and type. An empty optional differs from any
        // shape, so the first record always defines local 1, even one with no fields.
        if (shape != defined) {
            writer.Define(1, kRecordMessage, fields);
            defined = shape;
        }
        if (record.compressedTime)
            writer.CompressedData(1, record.timestamp.value_or(0), values);
        else
            writer.Data(1, values);
    }
    return writer.Finish();
}

std::string MakeLargeActivityFit(int count)
{
    FitFileWriter writer;
    writer.Define(0, kFileIdMessage, {{0, 1, kEnum}, {1, 2, kUint16}, {4, 4, kUint32}});
    writer.Data(0, {4, 255, 1000000000});
    // Local 1 carries the time in field 253 for every fourth record. Local 2 leaves it out for
    // compressed headers, whose two-bit local type can name 2.
    writer.Define(1, kRecordMessage, {{253, 4, kUint32}, {0, 4, kSint32}, {1, 4, kSint32}, {2, 2, kUint16}});
    writer.Define(2, kRecordMessage, {{0, 4, kSint32}, {1, 4, kSint32}, {2, 2, kUint16}});
    const uint32_t start = 1000000000;
    for (int i = 0; i < count; ++i) {
        // A walk near Wellington, a metre or so a second.
        const int32_t latitude = static_cast<int32_t>(-41.3 / 180.0 * 2147483648.0) - i * 4;
        const int32_t longitude = static_cast<int32_t>(174.8 / 180.0 * 2147483648.0) + i * 5;
        const std::vector<uint64_t> position = {static_cast<uint32_t>(latitude), static_cast<uint32_t>(longitude),
                                                FitAltitudeRaw(100.0 + (i % 500) * 0.2)};
        // A compressed header holds only five bits of time; start's low five bits are zero, so
        // record i carries i mod 32.
        if (i % 4 == 0) {
            std::vector<uint64_t> values = {start + static_cast<uint32_t>(i)};
            values.insert(values.end(), position.begin(), position.end());
            writer.Data(1, values);
        } else {
            writer.CompressedData(2, start + static_cast<uint32_t>(i), position);
        }
    }
    return writer.Finish();
}

} // namespace tarnwick::test
