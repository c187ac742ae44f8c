/*
 * Tests CByteStream, a growable byte buffer with a single read/write position. It covers
 * little-endian typed values, length-prefixed and nul-terminated strings, capacity growth and
 * SetSize, length-prefixed blocks copied between streams, attaching an external length-prefixed
 * buffer, and loading, saving and appending whole files. It also covers compressed blocks: a
 * four-byte unpacked length followed by LZO1X data, compatible both ways with the LZO library.
 * Reads past the end or with bad lengths give empty or partial results, and corrupt compressed
 * blocks are refused without huge allocations.
 */
#include "foundation/ByteStream.h"
#include "support/ByteStreams.h"
#include "support/TempFolder.h"

#include <cstring>
#include <gtest/gtest.h>
#include <lzo/lzo1x.h>
#include <random>

namespace byte_stream_test {

namespace {

// Repetitive text with some noise: compresses, but not trivially.
std::string SampleData(size_t size, unsigned seed)
{
    // A fixed seed makes the data the same for each seed. About one step in seven adds a random
    // byte instead of a word.
    std::mt19937 random(seed);
    std::string data;
    const char* words[] = {"Tararua ", "Ruapehu ", "track ", "hut ", "1234 "};
    while (data.size() < size)
        data += (random() % 7 == 0) ? std::string(1, static_cast<char>(random())) : words[random() % 5];
    // Trims the last word so the data is exactly size bytes long.
    data.resize(size);
    return data;
}

TEST(ByteStream, TypedReadsCopyOnlyWhatRemains)
{
    // Only three bytes are present, so ReadInt32 reads those as the low bytes and the missing high
    // byte is zero. The position advances by 3, not 4. Reads on the empty remainder give 0 and "".
    CByteStream stream = StreamOf(std::string("\x01\x02\x03", 3));
    int32_t value = stream.ReadInt32();
    EXPECT_EQ(value, 0x030201);
    EXPECT_EQ(stream.GetPosition(), 3);
    EXPECT_EQ(stream.ReadByte(), 0);
    EXPECT_EQ(stream.ReadString(), "");
    EXPECT_EQ(stream.ReadCString(), "");
}

TEST(ByteStream, ValuesRoundTripLittleEndian)
{
    CByteStream stream;
    stream.WriteInt32(-2);
    stream.WriteInt16(0xBEEF);
    stream.WriteDouble(-174.25);
    stream.WriteByte(7);
    stream.WriteString("Ōtautahi");
    stream.WriteCString("nul-terminated");
    // -2 is stored as FE FF FF FF and 0xBEEF as EF BE, low byte first.
    EXPECT_EQ(std::memcmp(stream.GetData(), "\xFE\xFF\xFF\xFF\xEF\xBE", 6), 0);
    stream.SetPosition(0);
    EXPECT_EQ(stream.ReadInt32(), -2);
    EXPECT_EQ(stream.ReadInt16(), 0xBEEF);
    EXPECT_EQ(stream.ReadDouble(), -174.25);
    EXPECT_EQ(stream.ReadByte(), 7);
    EXPECT_EQ(stream.ReadString(), "Ōtautahi");
    EXPECT_EQ(stream.ReadCString(), "nul-terminated");
    EXPECT_EQ(stream.GetPosition(), stream.GetSize());
}

TEST(ByteStream, SkipBeyondEndAndBadLengthsReadNothing)
{
    CByteStream stream = StreamOf("abc");
    // Skip clamps: past the end, reads find nothing, and a large negative skip stops at 0. Two
    // maximal skips must not wrap the position negative.
    stream.Skip(100);
    EXPECT_EQ(stream.ReadString(), "");
    EXPECT_EQ(stream.ReadCString(), "");
    stream.Skip(-1000);
    EXPECT_EQ(stream.GetPosition(), 0);
    stream.Skip(0x7fffffff);
    stream.Skip(0x7fffffff);
    EXPECT_GE(stream.GetPosition(), 0);

    CByteStream negative;
    negative.WriteInt32(-5);
    negative.WriteText("hello");
    negative.SetPosition(0);
    // A negative length prefix reads as an empty string.
    EXPECT_EQ(negative.ReadString(), "");

    CByteStream longer;
    longer.WriteInt32(1000000000);
    longer.WriteText("short");
    longer.SetPosition(0);
    // A prefix of 1000000000 with only five bytes left gives those five bytes.
    EXPECT_EQ(longer.ReadString(), "short");

    CByteStream unterminated = StreamOf("no nul here");
    // The in-place read returns null without a terminating nul, while ReadCString takes the rest
    // of the stream.
    EXPECT_EQ(unterminated.ReadCStringInPlace(), nullptr);
    unterminated.SetPosition(0);
    EXPECT_EQ(unterminated.ReadCString(), "no nul here");
}

TEST(ByteStream, GrowthAndSetSize)
{
    CByteStream stream;
    stream.WriteByte(1);
    // The first write gives 256 bytes of capacity, and passing 256 bytes grows it to 512. A stream
    // made with 1000 bytes grows by half, to 1500, when written at its end.
    EXPECT_EQ(stream.GetCapacity(), 256);
    for (int i = 1; i < 300; ++i)
        stream.WriteByte(static_cast<uint8_t>(i));
    EXPECT_EQ(stream.GetCapacity(), 512);

    CByteStream full(1000);
    full.SetSize(1000);
    full.SetPosition(1000);
    full.WriteByte(0);
    EXPECT_EQ(full.GetCapacity(), 1500);

    // Shrinking with SetSize pulls the position back from 900 to 100 and cuts the capacity to 100.
    // Clear empties the stream but keeps the capacity.
    full.SetPosition(900);
    full.SetSize(100);
    EXPECT_EQ(full.GetPosition(), 100);
    EXPECT_EQ(full.GetCapacity(), 100);
    full.Clear();
    EXPECT_EQ(full.GetSize(), 0);
    EXPECT_EQ(full.GetCapacity(), 100);
}

TEST(ByteStream, Blocks)
{
    CByteStream source = StreamOf("0123456789abcdefghij");
    source.Skip(5);
    CByteStream all;
    // A length of -1 copies everything from position 5, 15 bytes, and leaves the source at its
    // end. WriteBlock stores a four-byte length before the bytes, which ReadBlock uses below.
    all.WriteBlock(source, -1);
    EXPECT_EQ(source.GetPosition(), 20);
    source.SetPosition(0);
    CByteStream some;
    some.WriteBlock(source, 10);
    EXPECT_EQ(source.GetPosition(), 10);

    all.SetPosition(0);
    CByteStream destination = StreamOf("xy");
    destination.SetPosition(2);
    // ReadBlock copies the 15 bytes into the destination at its position 2, giving 17 bytes and
    // position 17.
    EXPECT_EQ(all.ReadBlock(destination), 15);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(destination.GetData()), 17), "xy56789abcdefghij");
    EXPECT_EQ(destination.GetPosition(), 17);

    CByteStream lying;
    lying.WriteInt32(50);
    lying.WriteText("only a few");
    lying.SetPosition(0);
    CByteStream target;
    // The prefix claims 50 bytes but only 10 follow. ReadBlock still returns 50, copies nothing,
    // and stops just after the prefix at 4.
    EXPECT_EQ(lying.ReadBlock(target), 50);
    EXPECT_EQ(target.GetSize(), 0);
    EXPECT_EQ(lying.GetPosition(), 4);
}

TEST(ByteStream, CopyAttachAndEquals)
{
    CByteStream a = StreamOf("payload");
    a.Skip(3);
    // The copy keeps both the contents and the position.
    CByteStream b(a);
    EXPECT_TRUE(a.Equals(b));
    EXPECT_EQ(b.GetPosition(), 3);

    std::string buffer("\x04\x00\x00\x00wxyz-trailing", 17);
    CByteStream attached;
    // Attach reads a four-byte length (4) and uses only that many bytes after it, ignoring the
    // trailing text. Read returns 4 though 8 were asked.
    attached.Attach(buffer.data());
    EXPECT_EQ(attached.GetSize(), 4);
    char out[8] = {};
    EXPECT_EQ(attached.Read(out, 8), 4);
    EXPECT_STREQ(out, "wxyz");
    // Writing to an attached buffer takes a private copy and leaves the buffer alone.
    attached.SetPosition(0);
    attached.WriteByte('W');
    EXPECT_EQ(buffer[4], 'w');
    EXPECT_EQ(attached.GetData()[0], 'W');

    std::string negative("\xFF\xFF\xFF\xFF", 4);
    // A negative length attaches as an empty stream.
    attached.Attach(negative.data());
    EXPECT_EQ(attached.GetSize(), 0);
}

TEST(ByteStream, WholeFiles)
{
    TempFolder folder;
    CByteStream data = StreamOf("first part|");
    std::string path = folder.File("out.bin");
    // The first append creates the file and the second adds to it. SaveToFile then replaces the
    // file's contents.
    ASSERT_TRUE(data.AppendToFile(path));
    ASSERT_TRUE(StreamOf("second").AppendToFile(path));
    CByteStream loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(loaded.GetData()), static_cast<size_t>(loaded.GetSize())),
              "first part|second");
    ASSERT_TRUE(data.SaveToFile(path));
    loaded.LoadFromFile(path);
    EXPECT_TRUE(loaded.Equals(data));

    // A missing file or a folder loads as an empty stream.
    loaded.LoadFromFile(folder.File("missing.bin"));
    EXPECT_EQ(loaded.GetSize(), 0);
    loaded.LoadFromFile(folder.Path().string());
    EXPECT_EQ(loaded.GetSize(), 0);
}

TEST(ByteStream, CompressedBlocksRoundTrip)
{
    for (size_t size : {size_t(1), size_t(1024), size_t(1025), size_t(100000)}) {
        CByteStream source = StreamOf(SampleData(size, static_cast<unsigned>(size)));
        CByteStream packed;
        ASSERT_TRUE(source.Compress(packed));
        // Compress writes the unpacked length first and leaves the packed stream at position 0.
        EXPECT_EQ(packed.GetPosition(), 0);
        packed.SetPosition(0);
        EXPECT_EQ(packed.ReadInt32(), static_cast<int32_t>(size));
        CByteStream unpacked;
        ASSERT_TRUE(packed.Decompress(unpacked));
        EXPECT_TRUE(unpacked.Equals(source)) << size;
    }

    // An empty source packs to zero bytes. Decompressing that succeeds and empties an output that
    // held old text.
    CByteStream empty, packed, unpacked;
    ASSERT_TRUE(empty.Compress(packed));
    EXPECT_EQ(packed.GetSize(), 0);
    unpacked.WriteText("old");
    EXPECT_TRUE(packed.Decompress(unpacked));
    EXPECT_EQ(unpacked.GetSize(), 0);
}

// Blocks made with the LZO library's own calls read back, and ours read with them.
TEST(ByteStream, CompressedBlocksMatchTheLzoLibrary)
{
    // lzo_init must succeed before any other LZO call.
    ASSERT_EQ(lzo_init(), LZO_E_OK);
    std::string data = SampleData(50000, 7);
    std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS);
    // Sized to hold the library's output even when the input barely compresses.
    std::vector<unsigned char> out(data.size() + data.size() / 16 + 64 + 3);
    lzo_uint outLength = out.size();
    ASSERT_EQ(lzo1x_1_compress(reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data(),
                               &outLength, work.data()),
              LZO_E_OK);
    // A four-byte unpacked length followed by raw lzo1x_1 output is accepted by Decompress.
    CByteStream block;
    block.WriteInt32(static_cast<int32_t>(data.size()));
    block.Write(out.data(), static_cast<int32_t>(outLength));
    CByteStream unpacked;
    ASSERT_TRUE(block.Decompress(unpacked));
    EXPECT_TRUE(unpacked.Equals(StreamOf(data)));

    CByteStream ours;
    StreamOf(data).Compress(ours);
    std::string restored(data.size(), '\0');
    lzo_uint restoredLength = restored.size();
    // Skips our four-byte header and unpacks the rest with the library's checked decompressor.
    ASSERT_EQ(lzo1x_decompress_safe(ours.GetData() + 4, static_cast<lzo_uint>(ours.GetSize() - 4),
                                    reinterpret_cast<unsigned char*>(restored.data()), &restoredLength, nullptr),
              LZO_E_OK);
    EXPECT_EQ(restored, data);
}

TEST(ByteStream, CorruptBlocksAreRefused)
{
    CByteStream packed;
    StreamOf(SampleData(1000, 3)).Compress(packed);

    // Claiming 999 for data that unpacks to 1000 is refused, leaving 999 bytes in the output.
    CByteStream wrongLength(packed);
    int32_t claimed = 999;
    std::memcpy(wrongLength.GetData(), &claimed, 4);
    CByteStream out;
    EXPECT_FALSE(wrongLength.Decompress(out));
    EXPECT_EQ(out.GetSize(), 999);

    // A header that claims more than the data unpacks to.
    CByteStream shortData;
    // The reverse case: claiming 1000 for 999 bytes of data is also refused, with the output sized
    // 1000.
    StreamOf(SampleData(999, 4)).Compress(shortData);
    int32_t more = 1000;
    std::memcpy(shortData.GetData(), &more, 4);
    EXPECT_FALSE(shortData.Decompress(out));
    EXPECT_EQ(out.GetSize(), 1000);

    struct Header {
        int32_t length;
    };
    // Negative, maximal and oversized claims are all refused, and the output stays under 2000000
    // bytes.
    for (int32_t length : {-1, 0x7fffffff, 5000000}) {
        CByteStream bad(packed);
        std::memcpy(bad.GetData(), &length, 4);
        CByteStream result;
        EXPECT_FALSE(bad.Decompress(result)) << length;
        EXPECT_LT(result.GetSize(), 2000000) << "no huge allocation for a claimed " << length;
    }

    // Two bytes are too short to hold the four-byte header.
    CByteStream truncated = StreamOf(std::string("\x10\x00", 2));
    EXPECT_FALSE(truncated.Decompress(out));

    CByteStream cut(packed);
    // Cutting the packed data in half leaves an LZO stream that cannot be unpacked.
    cut.SetSize(packed.GetSize() / 2);
    EXPECT_FALSE(cut.Decompress(out));
}

} // namespace

} // namespace byte_stream_test
