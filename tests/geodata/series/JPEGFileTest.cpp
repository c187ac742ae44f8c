// Raster segment files in memory: where the image ends and the elevation block
// begins (the trailer rule), and reading files and blobs whole.
#include "geodata/series/JPEGFile.h"
#include "SeriesTestHelpers.h"
#include "support/RasterSegmentWriter.h"
#include "support/TempFolder.h"
#include "support/TestPatternJpeg.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace jpeg_file_test {

namespace {

// A file of the size whose last four bytes hold the value; its other bytes are
// a plain filler that never ends in FF D9 unless asked to.
std::string FileEndingWith(size_t size, uint32_t last, bool endMarker = false)
{
    // The filler byte is 0x11, so the file can end in FF D9 only when endMarker writes it there.
    std::string bytes(size, '\x11');
    // The length word goes in little-endian, low byte first: 19000 (0x4A38) becomes 38 4A 00 00 in
    // the last four bytes. Files under four bytes get no length word.
    if (size >= 4)
        for (int i = 0; i < 4; ++i)
            bytes[size - 4 + i] = static_cast<char>((last >> (8 * i)) & 0xFF);
    // The marker overwrites the top two bytes of the length word. The end-marker case passes 0, so
    // those bytes were zero already.
    if (endMarker && size >= 2) {
        bytes[size - 2] = '\xFF';
        bytes[size - 1] = '\xD9';
    }
    return bytes;
}

// A failed load is reported through EXPECT_TRUE, but the file is still returned, so the table case
// goes on and its other checks report too.
CJPEGFile FromBytes(const std::string& bytes, bool trailerAllowed)
{
    CByteStream stream;
    stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetPosition(0);
    CJPEGFile file;
    EXPECT_TRUE(file.LoadStream(stream, trailerAllowed));
    return file;
}

} // namespace

// Worked cases of the rule: 20000 bytes ending in 19000 give a 19000-byte image and 20000 − 19000
// − 4 = 996 trailer bytes. A length of 0 gives 100 − 0 − 4 = 96. A length that reaches into the
// length word itself (98 of 100), past the file, or a file ending in FF D9 or under four bytes
// makes the whole file the image.
TEST(JPEGFile, TrailerRule)
{
    struct Case {
        const char* what;
        size_t size;
        uint32_t last;
        bool endMarker;
        bool trailerAllowed;
        int32_t imageLength;
        int32_t trailerBytes;
    };
    const Case cases[] = {
        {"a 3D series' file", 20000, 19000, false, true, 19000, 996},
        {"the same without 3D data", 20000, 19000, false, false, 20000, 0},
        {"50,000 bytes with 48,000", 50000, 48000, false, true, 48000, 1996},
        {"ends with the end marker", 20000, 0, true, true, 20000, 0},
        {"length leaving an empty block", 100, 96, false, true, 96, 0},
        {"length reaching into itself", 100, 98, false, true, 100, 0},
        {"length of the file", 100, 100, false, true, 100, 0},
        {"length past the file", 100, 0xFFFFFFFF, false, true, 100, 0},
        {"length 0", 100, 0, false, true, 0, 96},
        {"three bytes", 3, 0, false, true, 3, 0},
        {"one byte", 1, 0, false, true, 1, 0},
        {"nothing", 0, 0, false, true, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string bytes = FileEndingWith(c.size, c.last, c.endMarker);
        CJPEGFile file = FromBytes(bytes, c.trailerAllowed);
        EXPECT_EQ(file.GetImageLength(), c.imageLength) << c.what;
        CByteStream trailer;
        file.CopyTrailer(trailer);
        EXPECT_EQ(trailer.GetSize(), c.trailerBytes) << c.what;
        // The copied trailer comes back rewound to position 0 as well as filled.
        EXPECT_EQ(trailer.GetPosition(), 0) << c.what;
        // Only a non-empty trailer is compared, because substr at imageLength would compare empty
        // strings anyway.
        if (c.trailerBytes > 0) {
            EXPECT_EQ(series_test::Bytes(trailer), bytes.substr(static_cast<size_t>(c.imageLength),
                                                                static_cast<size_t>(c.trailerBytes)))
                << c.what;
        }
    }
}

// RasterSegmentBytes appends the elevation block and its length word to the JPEG, so the image
// length must equal the JPEG's size exactly.
TEST(JPEGFile, ARealSegmentSplitsIntoImageAndElevationBlock)
{
    const std::string jpeg = MakeTestPatternJpeg(64, 64);
    ElevationGridData grid{3, 2, {1, 2, 3, 4, 5, 6}};
    TempFolder temp;
    const std::string path = temp.Write("000400.jpg", RasterSegmentBytes(jpeg, &grid));

    CJPEGFile file;
    ASSERT_TRUE(file.LoadFile(path, true));
    EXPECT_EQ(file.GetImageLength(), static_cast<int32_t>(jpeg.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetData()), jpeg.size()), jpeg);
    CByteStream block;
    file.CopyTrailer(block);
    EXPECT_EQ(series_test::Bytes(block), ElevationBlockBytes(grid));

    // A plain JPEG ends with its end marker: the whole file is the image.
    const std::string plain = temp.Write("plain.jpg", jpeg);
    // The same CJPEGFile is loaded a second time, so a reload must replace what the earlier
    // segment left.
    ASSERT_TRUE(file.LoadFile(plain, true));
    EXPECT_EQ(file.GetImageLength(), static_cast<int32_t>(jpeg.size()));
}

TEST(JPEGFile, FilesThatCannotBeReadWholeFail)
{
    TempFolder temp;
    CJPEGFile file;
    // A missing file, an empty file and a directory each fail, and the image length stays 0 after
    // them.
    EXPECT_FALSE(file.LoadFile(temp.File("absent.jpg"), true));
    EXPECT_FALSE(file.LoadFile(temp.Write("empty.jpg", ""), true));
    EXPECT_FALSE(file.LoadFile(temp.Path().string(), true));
    EXPECT_EQ(file.GetImageLength(), 0);
    // One byte is too short for a length word, so the whole file is the image.
    EXPECT_TRUE(file.LoadFile(temp.Write("one.jpg", "x"), true));
    EXPECT_EQ(file.GetImageLength(), 1);
}

} // namespace jpeg_file_test
