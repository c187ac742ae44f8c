// FitDecoder: reads FIT files (the protocol Garmin publishes for activity
// records) from bytes in memory: the integrity check of every chained file,
// then each data message handed to a listener. Definitions in either byte
// order, developer fields (skipped by their size), compressed-timestamp
// headers and unknown messages and fields are all read.
#pragma once

#include "gps/fit/FitMessage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::fit {

class FitDecoder {
public:
    // The bytes stay the caller's and must outlive the decoder.
    FitDecoder(const uint8_t* bytes, size_t size);

    // Empty when the bytes are one FIT file or several chained, each with a
    // sound header (".FIT", its check when it has one), all the data its
    // header gives and a file check that holds; otherwise the reason, such
    // as "the file has 1000 bytes where its header gives 1214".
    std::string CheckIntegrity() const;

    // Decodes every data message of every chained file, in order, into the
    // listener. Damage throws FitError with the byte where it was met; what
    // the listener got before stays with it.
    void Read(IFitMessageListener& listener);

private:
    struct FieldDefinition {
        uint8_t number;
        uint8_t size;
        const BaseTypeInfo* type;
    };
    struct Definition {
        bool defined = false;
        bool bigEndian = false;
        uint16_t number = 0;
        std::vector<FieldDefinition> fields;
        size_t size = 0; // bytes of a data message, developer fields included
    };
    struct FileHeader {
        size_t headerSize = 0;
        uint64_t dataSize = 0;
    };

    // The reason the header at the position is unsound; empty when it is sound.
    std::string ReadHeader(size_t position, FileHeader& header) const;
    void ReadFile(size_t start, const FileHeader& header, IFitMessageListener& listener);
    size_t ReadDefinition(size_t position, size_t end);
    size_t ReadDataMessage(size_t position, size_t end, IFitMessageListener& listener);
    void TakeTimestamp(uint8_t recordHeader);

    const uint8_t* m_bytes;
    size_t m_size;
    std::array<Definition, 16> m_definitions;
    FitMessage m_message;
    // The last full timestamp, which compressed-timestamp headers count on from.
    bool m_haveTimestamp = false;
    uint32_t m_lastTimestamp = 0;
    uint8_t m_timestampBytes[4] = {};
};

} // namespace tarnwick::fit
