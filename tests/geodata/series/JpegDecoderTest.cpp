// The segment JPEG decoder: full-size and scaled decodes of a test pattern,
// checked pixel by pixel, and damaged or oversized images refused cleanly.
#include "geodata/series/JpegDecoder.h"
#include "SeriesTestHelpers.h"
#include "support/TestPatternJpeg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <thread>

namespace jpeg_decoder_test {

using tarnwick::JpegDecoder;

namespace {

// libjpeg-style calls take unsigned bytes; std::string holds char, hence the cast.
const uint8_t* Data(const std::string& bytes)
{
    return reinterpret_cast<const uint8_t*>(bytes.data());
}

// The largest difference of one channel between the image and the pattern,
// each pixel of a decode at 1/scale compared with the pattern at its centre.
int WorstChannelError(const QImage& image, int scale, int width, int height, bool grey = false)
{
    int worst = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // The centre of a scale × scale block in source pixels: at scale 2, x = 0 maps to 0.5,
            // between pixels 0 and 1. Blocks at a rounded-up edge are clamped: for width 201, x =
            // 100 gives 200.5, which is clamped to 200.
            const double px = std::min((x + 0.5) * scale - 0.5, width - 1.0);
            const double py = std::min((y + 0.5) * scale - 0.5, height - 1.0);
            const uint32_t expected = TestPatternColour(px, py, width, height);
            int r = (expected >> 16) & 0xFF, g = (expected >> 8) & 0xFF, b = expected & 0xFF;
            // Grey decodes are compared with the pattern's luminance, using the 0.299/0.587/0.114
            // weights and rounded to the nearest level.
            if (grey) // JPEG's luminance
                r = g = b = static_cast<int>(0.299 * r + 0.587 * g + 0.114 * b + 0.5);
            worst = std::max({worst, std::abs(qRed(pixel) - r), std::abs(qGreen(pixel) - g),
                              std::abs(qBlue(pixel) - b)});
            // Every decoded pixel must be opaque, because the decoder returns RGB32.
            EXPECT_EQ(qAlpha(pixel), 255);
        }
    return worst;
}

// The JPEG with the size in its start-of-frame header replaced.
std::string WithHeaderSize(std::string jpeg, int width, int height)
{
    // A start-of-frame marker is FF followed by C0–CF, other than C4, which marks Huffman tables.
    // After the two-byte length and one precision byte come the big-endian height at +5 and width
    // at +7. The i + 8 bound keeps those writes inside the string.
    for (size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (static_cast<uint8_t>(jpeg[i]) == 0xFF && (static_cast<uint8_t>(jpeg[i + 1]) & 0xF0) == 0xC0 &&
            static_cast<uint8_t>(jpeg[i + 1]) != 0xC4) {
            jpeg[i + 5] = static_cast<char>(height >> 8);
            jpeg[i + 6] = static_cast<char>(height & 0xFF);
            jpeg[i + 7] = static_cast<char>(width >> 8);
            jpeg[i + 8] = static_cast<char>(width & 0xFF);
            return jpeg;
        }
    // Without a frame header the JPEG comes back unchanged, and the case is failed here rather
    // than later.
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

} // namespace

// The scale is the largest of 1, 2, 4 and 8 whose result still covers the wanted size. 100 × 60
// allows 2, but 101 × 60 keeps 1. 50 × 31 stops at 2, because 4 would give 30 rows. 1 × 1 stops at
// 8, and 300 × 300 never scales up. An empty size means full size.
TEST(JpegDecoder, DecodesThePatternAtFullSizeAndEachScale)
{
    const int width = 200, height = 120;
    const std::string jpeg = MakeTestPatternJpeg(width, height);
    struct Case {
        QSize wanted;
        int scale;
        QSize size;
    };
    const Case cases[] = {
        {QSize(), 1, {200, 120}},   {{300, 300}, 1, {200, 120}}, {{200, 120}, 1, {200, 120}},
        {{101, 60}, 1, {200, 120}}, {{100, 60}, 2, {100, 60}},   {{99, 59}, 2, {100, 60}},
        {{50, 30}, 4, {50, 30}},    {{50, 31}, 2, {100, 60}},    {{25, 15}, 8, {25, 15}},
        {{1, 1}, 8, {25, 15}},
    };
    for (const Case& c : cases) {
        QImage image = JpegDecoder::Decode(Data(jpeg), jpeg.size(), c.wanted, "pattern");
        ASSERT_FALSE(image.isNull()) << c.wanted.width();
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        EXPECT_EQ(image.size(), c.size) << c.wanted.width() << " x " << c.wanted.height();
        // ScaledSize must predict the decoded size without decoding.
        EXPECT_EQ(JpegDecoder::ScaledSize({width, height}, c.wanted), c.size);
        // Quality 95 without subsampling: a few levels at full size; scaled
        // decodes average 2×2 to 8×8 blocks of a straight gradient.
        EXPECT_LE(WorstChannelError(image, c.scale, width, height), c.scale == 1 ? 4 : 8) << c.scale;
    }
    // ReadSize takes the size from the header alone.
    EXPECT_EQ(JpegDecoder::ReadSize(Data(jpeg), jpeg.size(), "pattern"), QSize(width, height));
}

TEST(JpegDecoder, OddSizesAndSubsampledOrGreyImages)
{
    const std::string subsampled = MakeTestPatternJpeg(201, 121, 90, 2);
    QImage half = JpegDecoder::Decode(Data(subsampled), subsampled.size(), {100, 60}, "4:2:0");
    // 201 / 2 = 100.5 rounds up to 101 and 121 / 2 to 61, so a partial block still gets a pixel.
    EXPECT_EQ(half.size(), QSize(101, 61)); // sizes round up
    // The tolerance is wider here than for the 4:4:4 pattern (10 against 8) because chroma is
    // shared between pixels.
    EXPECT_LE(WorstChannelError(half, 2, 201, 121), 10);

    const std::string grey = MakeTestPatternJpeg(64, 48, 95, 3);
    QImage image = JpegDecoder::Decode(Data(grey), grey.size(), {}, "grey");
    ASSERT_FALSE(image.isNull());
    EXPECT_LE(WorstChannelError(image, 1, 64, 48, true), 4);
}

TEST(JpegDecoder, DamagedAndOversizedImagesAreRefusedAndLogged)
{
    const std::string jpeg = MakeTestPatternJpeg(64, 64);
    // The fixed seed makes the garbage the same bytes on every run.
    std::mt19937 random(7);
    std::string garbage(4000, '\0');
    for (char& ch : garbage)
        ch = static_cast<char>(random());
    const std::pair<std::string, const char*> cases[] = {
        {jpeg.substr(0, jpeg.size() / 2), "truncated"},
        {jpeg.substr(0, jpeg.size() - 2), "no end marker"},
        {jpeg.substr(0, 20), "header cut"},
        {garbage, "garbage"},
        {std::string(), "empty"},
        {WithHeaderSize(jpeg, 60000, 60000), "60000 x 60000"},
        {WithHeaderSize(jpeg, 20000, 16), "too wide"},
        {WithHeaderSize(jpeg, 16, 16385), "too high"},
    };
    for (const auto& [bytes, name] : cases) {
        // Only the log written after this point is searched, so an earlier case's message cannot
        // satisfy this one.
        const size_t logged = series_test::ReadLog().size();
        QImage image = JpegDecoder::Decode(Data(bytes), bytes.size(), {}, name);
        EXPECT_TRUE(image.isNull()) << name;
        const std::string log = series_test::ReadLog().substr(logged);
        EXPECT_NE(log.find(std::string("Cannot decode JPEG ") + name), std::string::npos) << name << ": " << log;
    }
    // A null buffer yields an empty size rather than a read.
    EXPECT_TRUE(JpegDecoder::ReadSize(nullptr, 0, "null").isEmpty());
    // The largest side allowed decodes.
    const std::string tall = MakeTestPatternJpeg(8, JpegDecoder::kMaxSide, 50);
    // A side of exactly kMaxSide is accepted, so the limit is inclusive.
    EXPECT_EQ(JpegDecoder::Decode(Data(tall), tall.size(), {}, "tall").size(), QSize(8, JpegDecoder::kMaxSide));
}

TEST(JpegDecoder, ThreadsDecodeAtTheSameTime)
{
    const std::string jpeg = MakeTestPatternJpeg(160, 160);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    // Four threads each decode 20 times at 160 >> t, giving widths 160, 80, 40 and 20, so every
    // scale from 1 to 8 runs concurrently.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                // A null image or a wrong width counts as a failure. The counter is atomic because
                // all four threads add to it.
                QImage image = JpegDecoder::Decode(Data(jpeg), jpeg.size(), QSize(160 >> t, 160 >> t), "threads");
                if (image.isNull() || image.width() != (160 >> t))
                    ++failures;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
}

} // namespace jpeg_decoder_test
