// Our FIT decoder by itself: the file check, the integrity check's reasons,
// field values and their invalid forms for every base type, the rolling time
// of compressed-timestamp headers, unknown messages and fields, and decoding
// failures that say at which byte they stopped.
#include "ActivityReading.h"

#include "gps/fit/FitCrc.h"
#include "gps/fit/FitDecoder.h"
#include "gps/fit/FitError.h"
#include "support/FitFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace fit_decoder_test {

namespace {

using namespace tarnwick::fit;
using tarnwick::test::FitFileWriter;

// Views the string's characters as bytes without copying, so the pointer is good only while that
// string lives unchanged.
const uint8_t* Bytes(const std::string& text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

// Keeps every message's number, offset and fields (values read at once).
struct Recorded {
    uint16_t number;
    size_t offset;
    // Fields are kept in the order the message gives them, each with its AsInteger value, which is
    // nullopt where the tests expect no number.
    std::vector<std::pair<uint8_t, std::optional<int64_t>>> fields;
};

// Collects every message that Read delivers, in order. After a failure it still holds the messages
// decoded before it.
class Recorder : public IFitMessageListener {
public:
    void OnMessage(const FitMessage& message) override
    {
        // Copies the number, offset and integer values during the callback, so later checks never
        // go back to the FitMessage object.
        Recorded recorded{message.GetNumber(), message.GetOffset(), {}};
        for (const FitField& field : message.GetFields())
            recorded.fields.emplace_back(field.number, field.AsInteger());
        messages.push_back(recorded);
    }
    // at() throws std::out_of_range for a message index past those recorded. The first field with
    // the number wins. nullopt comes back both for an absent field and for one with no number, so
    // a test cannot tell these apart.
    std::optional<int64_t> Value(size_t message, uint8_t field) const
    {
        for (const auto& [number, value] : messages.at(message).fields)
            if (number == field)
                return value;
        return std::nullopt;
    }
    std::vector<Recorded> messages;
};

// Returns the FitError's text, or an empty string when Read reaches the end. Exceptions of other
// types pass through to the test.
std::string Decode(const std::string& file, Recorder& recorder)
{
    FitDecoder decoder(Bytes(file), file.size());
    try {
        decoder.Read(recorder);
    } catch (const FitError& error) {
        return error.what();
    }
    return {};
}

// CheckIntegrity gives its reason as text; an empty string means no fault was found.
std::string Check(const std::string& file)
{
    return FitDecoder(Bytes(file), file.size()).CheckIntegrity();
}

// Options default to those of a plain FitFileWriter, which the writer-table cases show to be a
// little-endian 14-byte header with its own check.
std::string OneMessage(const std::function<void(FitFileWriter&)>& write, FitFileWriter::Options options = {})
{
    FitFileWriter writer(options);
    write(writer);
    return writer.Finish();
}

TEST(FitDecoder, TheFileCheckIsTheProtocolsCrc16)
{
    // CRC-16 with the reflected polynomial 0xA001: the catalogue's check value.
    EXPECT_EQ(Crc16(0, Bytes("123456789"), 9), 0xBB3D);
    // A file followed by its own check comes to 0.
    const std::string file = OneMessage([](FitFileWriter& writer) {
        // Each field is {field number, size in bytes, base type}. Here that is field 0: one byte
        // of enum, in local type 0 of global message 0.
        writer.Define(0, 0, {{0, 1, 0x00}});
        writer.Data(0, {4});
    });
    EXPECT_EQ(Crc16(0, Bytes(file), file.size()), 0);
    EXPECT_EQ(Check(file), "");
}

TEST(FitDecoder, TheIntegrityCheckSaysWhatIsWrong)
{
    const std::string file = OneMessage([](FitFileWriter& writer) {
        writer.Define(0, 0, {{0, 1, 0x00}});
        writer.Data(0, {4});
    });
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason;
    };
    std::string badHeaderCrc = file;
    // In a 14-byte header, bytes 12 and 13 hold the header's own check. Flipping a bit there
    // leaves ".FIT" and the sizes intact, so only that check fails.
    badHeaderCrc[12] ^= 1;
    std::string badDataCrc = file;
    // The last three bytes are the final data byte and the two-byte file check. Changing the data
    // byte keeps the header sound and fails only the whole-file check.
    badDataCrc[file.size() - 3] ^= 0x10;
    std::string notFit = file;
    // Byte 9 lies within ".FIT", which sits at bytes 8 to 11 of the header.
    notFit[9] = 'X';
    std::string smallHeader = file;
    // Byte 0 is the header's own size; 8 is below the 12-byte minimum.
    smallHeader[0] = 8;
    // The header still declares the full length, so the reason compares the 5-bytes-shorter size
    // with file.size().
    const std::string cut = file.substr(0, file.size() - 5);
    // The last two cases show that bytes after a complete file are read as the next chained file.
    // Their offsets count from the start of the whole input.
    const std::vector<Case> cases = {
        {"empty", "", "the file is empty"},
        {"shorter than a header", file.substr(0, 10), "the file has 10 bytes, fewer than a header's 12"},
        {"a header's own size too small", smallHeader, "the header at byte 0 gives its size as 8 bytes"},
        {"no .FIT", notFit, "the header at byte 0 has no \".FIT\""},
        {"the header's check", badHeaderCrc, "the header at byte 0 fails its check"},
        {"cut short", cut,
         "the file has " + std::to_string(cut.size()) + " bytes where its header gives " + std::to_string(file.size())},
        {"the file's check", badDataCrc, "the check of the file ending at byte " + std::to_string(file.size()) + " fails"},
        {"a second file cut short", file + file.substr(0, 20),
         "the part from byte " + std::to_string(file.size()) + " has 20 bytes where its header gives " +
             std::to_string(file.size())},
        {"bytes after the file", file + "xyz",
         "the part from byte " + std::to_string(file.size()) + " has 3 bytes, fewer than a header's 12"},
    };
    for (const Case& check : cases)
        EXPECT_EQ(Check(check.bytes), check.reason) << check.name;
}

// Every base type: a valid value read as a number, and its invalid bits as none.
TEST(FitDecoder, EveryBaseTypeHasItsInvalidValue)
{
    struct Case {
        uint8_t type;
        uint8_t size;
        uint64_t valid;
        std::optional<int64_t> number;
    };
    // Signed types take two's-complement bits, so 0xFE as sint8 is -2. The uint64 value stays
    // within int64_t, the type AsInteger returns.
    const std::vector<Case> cases = {
        {0x00, 1, 3, 3},                                  // enum
        {0x01, 1, 0xFE, -2},                              // sint8
        {0x02, 1, 200, 200},                              // uint8
        {0x83, 2, 0xFFFE, -2},                            // sint16
        {0x84, 2, 65534, 65534},                          // uint16
        {0x85, 4, 0xFFFFFFFE, -2},                        // sint32
        {0x86, 4, 4000000000, 4000000000},                // uint32
        {0x88, 4, FitFileWriter::Float32Bits(-2.5f), -2}, // float32, cut toward zero
        {0x89, 8, FitFileWriter::Float64Bits(1.5e10), 15000000000},
        {0x0A, 1, 7, 7},                                 // uint8z
        {0x8B, 2, 7, 7},                                 // uint16z
        {0x8C, 4, 7, 7},                                 // uint32z
        {0x8E, 8, 0xFFFFFFFFFFFFFFFE, -2},               // sint64
        {0x8F, 8, 0x7FFFFFFFFFFFFFFE, 0x7FFFFFFFFFFFFFFE}, // uint64
        {0x90, 8, 12, 12},                               // uint64z
    };
    for (const Case& value : cases) {
        SCOPED_TRACE(std::to_string(value.type));
        // Each value is written in both byte orders, so multi-byte fields must be reversed for
        // big-endian. Options are {big-endian, header size, header check}.
        for (bool bigEndian : {false, true}) {
            Recorder recorder;
            const std::string file = OneMessage(
                [&](FitFileWriter& writer) {
                    writer.Define(0, 9999, {{7, value.size, value.type}});
                    writer.Data(0, {value.valid});
                    // The second message carries the bit pattern that Invalid gives for the type,
                    // which must read as nullopt rather than a number.
                    writer.Data(0, {FitFileWriter::Invalid(value.type)});
                },
                {bigEndian, 14, true});
            ASSERT_EQ(Decode(file, recorder), "");
            ASSERT_EQ(recorder.messages.size(), 2u);
            EXPECT_EQ(recorder.Value(0, 7), value.number);
            EXPECT_EQ(recorder.Value(1, 7), std::nullopt);
        }
    }
}

TEST(FitDecoder, TextAndByteFieldsAreNoNumbersAndByteArraysAreInvalidOnlyWhenAllBytesAre)
{
    FitFileWriter writer;
    // The four fields are a 3-byte byte array (0x0D), a 4-byte string (0x07), a 3-byte sint32 and
    // a 2-byte field of unnamed type 0x1F.
    writer.Define(0, 9999, {{1, 3, 0x0D}, {2, 4, 0x07}, {3, 3, 0x85}, {4, 2, 0x1F}});
    writer.Data(0, {0xFFFF01, 0x636261, 0x010203, 0x0102});
    // The second row makes the byte array all 0xFF and the string zero, and both become invalid.
    // Fields 3 and 4 keep the same bytes as in the first row and stay valid.
    writer.Data(0, {0xFFFFFF, 0, 0x010203, 0x0102});
    const std::string file = writer.Finish();
    std::vector<std::vector<bool>> valid;
    struct Validity : IFitMessageListener {
        std::vector<std::vector<bool>>* rows;
        void OnMessage(const FitMessage& message) override
        {
            std::vector<bool> row;
            for (const FitField& field : message.GetFields()) {
                row.push_back(field.IsValid());
                // Whether valid or not, none of these fields reads as an integer.
                EXPECT_EQ(field.AsInteger(), std::nullopt);
            }
            rows->push_back(row);
        }
    } listener;
    // rows must be set before Read, since OnMessage writes through it.
    listener.rows = &valid;
    FitDecoder(Bytes(file), file.size()).Read(listener);
    // A sint32 of 3 bytes and a base type the protocol does not name are bytes.
    EXPECT_EQ(valid, (std::vector<std::vector<bool>>{{true, true, true, true}, {false, false, true, true}}));
}

TEST(FitDecoder, CompressedHeadersCountOnFromTheLastTimeOfAnyMessage)
{
    constexpr uint32_t start = 1000000030; // low bits 30
    FitFileWriter writer;
    writer.Define(0, 21, {{253, 4, 0x86}, {0, 1, 0x00}}); // an event with a time of its own
    writer.Define(1, 20, {{5, 4, 0x86}});
    // Field 253 is not in local type 1's definition, yet the later checks read it. The decoder
    // gives compressed-header messages a time as field 253 once a full time exists.
    writer.CompressedData(1, 0, {1}); // before any time: none
    writer.Data(0, {start, 0});
    for (uint32_t step : {1u, 2u, 3u, 33u})
        writer.CompressedData(1, start + step, {step});
    writer.Data(0, {start + 100, 0});
    writer.CompressedData(1, start + 101, {101});
    Recorder recorder;
    ASSERT_EQ(Decode(writer.Finish(), recorder), "");
    // The eight messages are: one compressed, one full, four compressed, one full and one
    // compressed. Message 6 is the full time at start + 100.
    ASSERT_EQ(recorder.messages.size(), 8u);
    EXPECT_EQ(recorder.Value(0, 253), std::nullopt);
    EXPECT_EQ(recorder.Value(2, 253), start + 1);
    // The last time, start + 1, has low bits 31. The header's 0 is smaller, so 32 is added: (start
    // + 1) − 31 + 32 + 0 = start + 2.
    EXPECT_EQ(recorder.Value(3, 253), start + 2); // low bits 0: rolled over
    EXPECT_EQ(recorder.Value(4, 253), start + 3);
    // The low bits of start + 33 are 31 and the last time's low bits are 1, so there is no
    // rollover: (start + 3) − 1 + 31 = start + 33. This works only while the gap stays under 32
    // seconds.
    EXPECT_EQ(recorder.Value(5, 253), start + 33);
    // Message 6's full time resets the base. Its low bits are 2 and those of start + 101 are 3,
    // giving start + 101.
    EXPECT_EQ(recorder.Value(7, 253), start + 101);
}

TEST(FitDecoder, UnknownMessagesAndDeveloperFieldsArePassedOverByTheirSize)
{
    FitFileWriter writer;
    // Besides an unknown global number, the definition lists one developer field of 7 bytes. The
    // decoder must skip exactly those bytes, or the local type 0 message after it would start at
    // the wrong byte.
    writer.Define(3, 65000, {{200, 5, 0x0D}, {201, 2, 0x84}}, {{0, 7, 0}});
    writer.Define(0, 20, {{0, 4, 0x85}});
    writer.Data(3, {0x0102030405, 9}, "1234567");
    writer.Data(0, {42});
    Recorder recorder;
    ASSERT_EQ(Decode(writer.Finish(), recorder), "");
    ASSERT_EQ(recorder.messages.size(), 2u);
    EXPECT_EQ(recorder.messages[0].number, 65000);
    // Field 201 still reads as 9 after the 5-byte field 200, and the unknown message is still
    // delivered with its number.
    EXPECT_EQ(recorder.Value(0, 201), 9);
    EXPECT_EQ(recorder.messages[1].number, 20);
    EXPECT_EQ(recorder.Value(1, 0), 42);
}

TEST(FitDecoder, ADecodingFailureSaysAtWhichByteItStopped)
{
    struct Case {
        const char* name;
        std::function<void(FitFileWriter&)> write;
        std::string reason; // after "at byte N: "
        // The number of messages delivered before the failure stops Read.
        size_t messagesBefore;
    };
    const std::vector<Case> cases = {
        {"a data message without a definition",
         [](FitFileWriter& writer) {
             writer.Define(0, 20, {{0, 4, 0x85}});
             writer.Data(0, {1});
             // 0x05 is a normal data header for local type 5, and no definition exists for it.
             writer.Raw("\x05");
         },
         "a data message of local type 5, which has no definition", 1},
        {"a data message past the end",
         [](FitFileWriter& writer) {
             writer.Define(0, 20, {{0, 4, 0x85}});
             writer.Data(0, {1});
             // A data header for local type 0 followed by only two of the four bytes its sint32
             // needs.
             writer.Raw(std::string("\x00\x01\x02", 3));
         },
         "the data message runs past the end of the data at byte ", 1},
        {"a definition past the end",
         [](FitFileWriter& writer) {
             writer.Define(0, 20, {{0, 4, 0x85}});
             writer.Data(0, {1});
             // A definition header for local type 1 whose field list is cut off by the end of the
             // data.
             writer.Raw(std::string("\x41\x00\x00\x14\x00\x03\x00\x04", 8));
         },
         "the definition runs past the end of the data at byte ", 1},
        {"an unknown byte order",
         [](FitFileWriter& writer) { writer.Raw(std::string("\x40\x00\x07\x14\x00\x00", 6)); },
         "the definition gives an unknown byte order 7", 0},
    };
    for (const Case& failure : cases) {
        SCOPED_TRACE(failure.name);
        FitFileWriter writer;
        failure.write(writer);
        const std::string file = writer.Finish();
        // The header and the file check are sound, so each failure comes from the message stream
        // rather than from the outer check.
        EXPECT_EQ(Check(file), ""); // sound on the outside
        Recorder recorder;
        const std::string error = Decode(file, recorder);
        const size_t offset = error.find(": ");
        ASSERT_NE(offset, std::string::npos) << error;
        // The error's form is "at byte N: reason". Only the prefix and the reason after ": " are
        // compared, so N itself, and any number ending the reason, go unchecked.
        EXPECT_EQ(error.rfind("at byte ", 0), 0u) << error;
        EXPECT_EQ(error.substr(offset + 2, failure.reason.size()), failure.reason);
        EXPECT_EQ(recorder.messages.size(), failure.messagesBefore);
    }
}

TEST(FitDecoder, EachChainedFileDefinesItsOwnMessages)
{
    FitFileWriter first;
    first.Define(0, 20, {{0, 4, 0x85}});
    first.Data(0, {1});
    FitFileWriter second;
    // A lone data header for local type 0, which the second file never defines.
    second.Raw(std::string(1, '\0')); // local type 0 was defined by the first file only
    Recorder recorder;
    const std::string chained = first.Finish() + second.Finish();
    EXPECT_EQ(Check(chained), "");
    const std::string error = Decode(chained, recorder);
    // The failing byte follows the second file's 14-byte header, which shows that definitions do
    // not carry over from one chained file to the next.
    EXPECT_EQ(error, "at byte " + std::to_string(first.Finish().size() + 14) +
                         ": a data message of local type 0, which has no definition");
    EXPECT_EQ(recorder.messages.size(), 1u);
}

} // namespace

} // namespace fit_decoder_test
