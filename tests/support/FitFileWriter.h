// FIT files of our own making, written from Garmin's public description of
// the protocol: headers of 12 or 14 bytes, definitions in either byte order,
// data messages with normal or compressed-timestamp headers, developer fields
// and the file check. Tests and benchmarks build what they need from it; the
// FIT SDK's own decoder reads each file alike, which proves the writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::test {

class FitFileWriter {
public:
    struct Options {
        bool bigEndian = false; // the byte order of the definitions and values
        int headerSize = 14;    // 12 or 14
        bool headerCrc = true;  // a 14-byte header's check, else 0
    };
    struct Field {
        uint8_t number;
        uint8_t size;
        uint8_t baseType; // the definition's byte (0x85 sint32, 0x86 uint32, ...)
    };
    struct DeveloperField {
        uint8_t number;
        uint8_t size;
        uint8_t index;
    };

    FitFileWriter();
    explicit FitFileWriter(Options options);

    void Define(uint8_t local, uint16_t global, std::vector<Field> fields, std::vector<DeveloperField> developer = {});
    // A data message with the fields of the local type's definition: each
    // value's bits (a float's as its bit pattern) written in the field's size
    // and byte order, an array's further values invalid; then the developer
    // fields' bytes as given.
    void Data(uint8_t local, const std::vector<uint64_t>& values, const std::string& developerBytes = {});
    // The same with a compressed-timestamp header: the five low bits of the time.
    void CompressedData(uint8_t local, uint32_t timestamp, const std::vector<uint64_t>& values);
    // Bytes of the data as they stand, for damage on purpose.
    void Raw(const std::string& bytes) { m_data += bytes; }

    // The header, the data and the file check.
    std::string Finish() const;
    size_t DataSize() const { return m_data.size(); }

    // The bits of an invalid value of the base type.
    static uint64_t Invalid(uint8_t baseType);
    static uint64_t Float32Bits(float value);
    static uint64_t Float64Bits(double value);

private:
    struct Definition {
        std::vector<Field> fields;
        size_t developerSize = 0;
    };
    void Put(uint64_t bits, size_t size);

    Options m_options;
    Definition m_definitions[16];
    std::string m_data;
};

// One record message (global 20) of an activity; what is missing is not written.
struct FitRecord {
    std::optional<int32_t> latitude;  // semicircles
    std::optional<int32_t> longitude; // semicircles
    std::optional<double> altitude;   // metres, field 2 (uint16, 0.2 m steps from -500)
    std::optional<double> enhancedAltitude; // metres, field 78 (uint32, same steps)
    std::optional<uint32_t> timestamp; // seconds since 31 December 1989 UTC, field 253
    bool compressedTime = false; // the time in the record header instead of field 253
};

// An activity file: a file_id message, then each record, defined once for
// every combination of fields the records use.
std::string MakeActivityFit(const std::vector<FitRecord>& records, FitFileWriter::Options options = {});

// The raw altitude field value of metres: (metres + 500) * 5, rounded.
uint64_t FitAltitudeRaw(double metres);

// A large activity of count records with position, altitude and time, every
// fourth with a compressed-timestamp header, for the benchmarks.
std::string MakeLargeActivityFit(int count);

} // namespace tarnwick::test
