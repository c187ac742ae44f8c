// Mutated and random input through the decoders that read outside data:
// each must end in its error or empty result, never read out of bounds
// (run under AddressSanitizer in CI).
#include "foundation/ByteStream.h"
#include "foundation/FileMapper.h"
#include "support/TempFolder.h"
#include "support/ByteStreams.h"

#include <gtest/gtest.h>
#include <random>

namespace stream_fuzz_test {

namespace {

// Compresses a repetitive text, then damages the packed bytes in thousands of ways. Each damaged
// block must either fail to unpack or unpack to the full original length.
TEST(StreamFuzz, MutatedCompressedBlocks)
{
    // A fixed seed makes every run apply the same mutations, so a failure can be repeated.
    std::mt19937 random(20261212);
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "Mt Taranaki " + std::to_string(i % 37) + " ";
    CByteStream source;
    source.WriteText(text);
    CByteStream packed;
    source.Compress(packed);
    const std::string original = TextOf(packed);

    for (int round = 0; round < 3000; ++round) {
        std::string mutated = original;
        int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e)
            mutated[random() % mutated.size()] = static_cast<char>(random());
        if (random() % 4 == 0)
            mutated.resize(random() % mutated.size());
        CByteStream block;
        block.WriteText(mutated);
        CByteStream out;
        // Only an intact block (or one cut to nothing) unpacks.
        if (block.Decompress(out) && block.GetSize() > 0) {
            EXPECT_EQ(out.GetSize(), static_cast<int32_t>(text.size()));
        }
    }
}

TEST(StreamFuzz, RandomStringsAndLines)
{
    std::mt19937 random(7);
    TempFolder folder;
    for (int round = 0; round < 300; ++round) {
        // Strings of 1 to 64 bytes in which carriage return, newline and NUL are each picked about
        // one time in six, exercising line and terminator handling.
        std::string bytes(1 + random() % 64, '\0');
        for (char& c : bytes) {
            unsigned pick = random() % 6;
            c = pick == 0 ? '\r' : pick == 1 ? '\n' : pick == 2 ? '\0' : static_cast<char>(random());
        }
        CByteStream stream;
        stream.WriteText(bytes);
        stream.SetPosition(0);
        // The cap of 20 rounds stops the loop even if a reader fails to advance the position.
        for (int i = 0; i < 20 && stream.GetPosition() < stream.GetSize(); ++i) {
            stream.ReadString();
            stream.ReadCString();
            stream.ReadDouble();
        }

        // Only four file names are reused, so each round overwrites an earlier file.
        std::string path = folder.Write("fuzz" + std::to_string(round % 4) + ".txt", bytes);
        CFileMapper file(path);
        int lines = 0;
        while (file.GetPosition() < file.GetSize() && lines < 200) {
            file.ReadLine();
            ++lines;
        }
        // The count cannot exceed the byte count as long as every ReadLine consumes at least one
        // byte.
        EXPECT_LE(lines, static_cast<int>(bytes.size()));
        CFileMapper again(path);
        // These reads run with no end check, so they go past the end of short files on purpose.
        for (int i = 0; i < 20; ++i) {
            again.ReadString();
            again.ReadCString();
            again.ReadInt32();
        }
    }
}

} // namespace

} // namespace stream_fuzz_test
