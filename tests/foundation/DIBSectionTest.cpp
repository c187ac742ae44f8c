/*
 * Checks a bitmap whose rows are padded to a multiple of four pixels and stored bottom row first.
 * Each pixel takes three bytes, in blue, green, red order, while the pixel values read and written
 * through the class hold red in the low byte. The tests cover accepted and refused sizes, pixel
 * access and copies, and QPainter drawing into the bitmap. They also draw it onto Qt images at one
 * scale or stretched, and paint bitmaps from several threads at once.
 */
#include "foundation/DIBSection.h"

#include <QPainter>
#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace dib_section_test {

namespace {

// The expected result of one Create call: valid says whether bits were allocated, pitch is the row
// length in pixels and dataSize the bytes of all rows; refused sizes expect zeros.
struct GeometryCase {
    int width, height, bitsPerPixel;
    bool valid;
    int pitch;
    int64_t dataSize;
};

class DIBSectionGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(DIBSectionGeometry, PadsRowsToFourPixels)
{
    const GeometryCase& c = GetParam();
    DIBSection dib;
    dib.Create(c.width, c.height, c.bitsPerPixel);
    EXPECT_EQ(dib.GetBits() != nullptr, c.valid);
    EXPECT_EQ(dib.GetPitch(), c.pitch);
    EXPECT_EQ(dib.GetDataSize(), c.dataSize);
    if (c.valid) {
        EXPECT_EQ(dib.GetWidth(), c.width);
        EXPECT_EQ(dib.GetHeight(), c.height);
        EXPECT_EQ(dib.GetRowBytes() % 4, 0);
    }
}

// Width 5 rounds up to a pitch of 8 pixels, so 8 x 3 bytes x 2 rows gives 48; width 9 at 32 bits
// gives 12 x 4 x 3 = 144. 90000000 pixels of 24 bits make 2160000000 bits in one row, past 2^31,
// yet only 270000000 bytes in all; 100000 by 100000 pixels would need 30000000000 bytes.
INSTANTIATE_TEST_SUITE_P(Sizes, DIBSectionGeometry,
                         ::testing::Values(GeometryCase{5, 2, 24, true, 8, 48},
                                           GeometryCase{8, 2, 24, true, 8, 48},
                                           GeometryCase{1, 1, 32, true, 4, 16},
                                           GeometryCase{9, 3, 32, true, 12, 144},
                                           GeometryCase{0, 5, 24, false, 0, 0},
                                           GeometryCase{5, -1, 24, false, 0, 0},
                                           GeometryCase{5, 5, 16, false, 0, 0},
                                           // Rows of more than 2^31 bits, yet under 2 GB in all.
                                           GeometryCase{90000000, 1, 24, true, 90000000, 270000000},
                                           // 2 GB or more of pixels is refused, not attempted.
                                           GeometryCase{100000, 100000, 24, false, 0, 0}));

TEST(DIBSection, ImageLinesAreStoredFromTheBottom)
{
    DIBSection dib;
    dib.Create(5, 3, 24);
    dib.SetPixel(0, 0, 0x00332211); // red 0x11, green 0x22, blue 0x33
    // With three rows, row 0 is stored last, two row lengths into the buffer, and its first pixel
    // holds blue, green, red in that order.
    const uint8_t* lastRow = dib.GetBits() + 2 * dib.GetRowBytes();
    EXPECT_EQ(lastRow[0], 0x33);
    EXPECT_EQ(lastRow[1], 0x22);
    EXPECT_EQ(lastRow[2], 0x11);
    EXPECT_EQ(dib.GetImageLine(0), lastRow);
    EXPECT_EQ(dib.GetImageLine(2), dib.GetBits());
    EXPECT_EQ(dib.GetPixel(0, 0), 0x00332211u);

    std::vector<uint8_t> before(dib.GetBits(), dib.GetBits() + dib.GetDataSize());
    // One past the width (5) or height (3), or below zero: SetPixel ignores the position and
    // GetPixel reads 0, and no byte of the buffer, padding included, changes.
    for (auto [x, y] : {std::pair{5, 0}, {0, 3}, {-1, 0}, {0, -1}}) {
        dib.SetPixel(x, y, 0xFFFFFF);
        EXPECT_EQ(dib.GetPixel(x, y), 0u);
    }
    EXPECT_EQ(std::vector<uint8_t>(dib.GetBits(), dib.GetBits() + dib.GetDataSize()), before);
}

TEST(DIBSection, CopyDuplicatesPixelsAndEmptyCopiesStayEmpty)
{
    DIBSection source;
    source.Create(7, 4, 24);
    source.SetPixel(6, 3, 0x00ABCDEF);
    DIBSection copy(source);
    ASSERT_NE(copy.GetBits(), nullptr);
    EXPECT_NE(copy.GetBits(), source.GetBits());
    EXPECT_EQ(copy.GetPixel(6, 3), 0x00ABCDEFu);
    EXPECT_EQ(std::memcmp(copy.GetBits(), source.GetBits(), size_t(source.GetDataSize())), 0);

    DIBSection empty;
    copy = empty;
    EXPECT_EQ(copy.GetBits(), nullptr);
    EXPECT_EQ(copy.GetWidth(), 0);
    EXPECT_EQ(copy.GetPitch(), 0);
}

TEST(DIBSection, PaintingUsesTopDownImageLines)
{
    DIBSection dib;
    dib.Create(6, 4, 24);
    QPainter painter;
    // BeginPaint opens the painter on the bitmap with row 0 at the top, as Qt counts rows.
    ASSERT_TRUE(dib.BeginPaint(painter));
    painter.fillRect(QRect(0, 0, 2, 1), QColor(255, 0, 0));
    painter.fillRect(QRect(0, 3, 1, 1), QColor(0, 0, 255));
    // Drawing past the width must not reach the padding columns.
    painter.fillRect(QRect(0, 1, 100, 1), QColor(0, 255, 0));
    painter.end();

    // A red fill reads back as 0x000000FF, red in the low byte, and a blue one as 0x00FF0000.
    EXPECT_EQ(dib.GetPixel(0, 0), 0x000000FFu);
    EXPECT_EQ(dib.GetPixel(1, 0), 0x000000FFu);
    EXPECT_EQ(dib.GetPixel(2, 0), 0u);
    EXPECT_EQ(dib.GetPixel(0, 3), 0x00FF0000u);
    EXPECT_EQ(dib.GetPixel(5, 1), 0x0000FF00u);
    const uint8_t* line1 = dib.GetImageLine(1);
    // Width 6 has a pitch of 8, so columns 6 and 7 of each row are padding; byte 6 * 3 + 1 is the
    // green of column 6, which the 100-wide fill must leave at 0.
    EXPECT_EQ(line1[6 * 3 + 1], 0) << "padding column was painted";

    DIBSection empty;
    QPainter unused;
    EXPECT_FALSE(empty.BeginPaint(unused));
}

TEST(DIBSection, DrawCopiesPixelsExactlyFromTheSourcePoint)
{
    DIBSection dib;
    dib.Create(5, 4, 24);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            dib.SetPixel(x, y, uint32_t(x * 40 + 1) | uint32_t(y * 50 + 2) << 8 | 0x070000u);

    struct Case {
        int sourceX, sourceY;
    };
    // Draw puts source pixel (x + sourceX, y + sourceY) at target (x, y); the INT_MAX and INT_MIN
    // offsets leave no target pixel with a source, and the expected positions are worked in 64
    // bits so those sums do not overflow here.
    for (Case c : {Case{0, 0}, Case{2, 1}, Case{4, 3}, Case{-2, -1}, Case{INT_MAX, 0}, Case{INT_MIN, INT_MIN}}) {
        QImage target(5, 4, QImage::Format_RGB32);
        target.fill(Qt::white);
        QPainter painter(&target);
        dib.Draw(painter, c.sourceX, c.sourceY);
        painter.end();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                QRgb got = target.pixel(x, y);
                int64_t sx = int64_t(x) + c.sourceX, sy = int64_t(y) + c.sourceY;
                if (sx >= 0 && sy >= 0 && sx < 5 && sy < 4) {
                    uint32_t want = dib.GetPixel(int(sx), int(sy));
                    EXPECT_EQ(qRed(got), int(want & 0xFF)) << x << "," << y;
                    EXPECT_EQ(qGreen(got), int(want >> 8 & 0xFF)) << x << "," << y;
                    EXPECT_EQ(qBlue(got), int(want >> 16 & 0xFF)) << x << "," << y;
                } else {
                    EXPECT_EQ(got, qRgb(255, 255, 255)) << "outside the source was drawn";
                }
            }
    }
}

TEST(DIBSection, StretchDrawIsSmoothWhateverTheTargetsMode)
{
    DIBSection dib;
    dib.Create(2, 2, 24);
    dib.SetPixel(1, 0, 0xFFFFFF);
    dib.SetPixel(1, 1, 0xFFFFFF);
    QImage target(200, 100, QImage::Format_RGB32);
    target.fill(Qt::red);
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    dib.StretchDraw(painter, 0, 0, 200, 100);
    EXPECT_FALSE(painter.testRenderHint(QPainter::SmoothPixmapTransform));
    painter.end();

    // Smooth scaling was turned off on the target, yet between the black left column and the white
    // right one the middle pixel must come out a blend, and the hint must be left as it was.
    EXPECT_LT(qGray(target.pixel(2, 50)), 20);
    EXPECT_GT(qGray(target.pixel(197, 50)), 235);
    int middle = qGray(target.pixel(100, 50));
    EXPECT_GT(middle, 60);
    EXPECT_LT(middle, 200);
    EXPECT_EQ(qRed(target.pixel(100, 0)), qGreen(target.pixel(100, 0))) << "the rectangle was not filled";
}

TEST(DIBSection, StretchDrawKeepsTheBitmapUpright)
{
    DIBSection dib;
    dib.Create(4, 4, 24);
    QPainter into;
    ASSERT_TRUE(dib.BeginPaint(into));
    into.fillRect(QRect(0, 0, 4, 2), QColor(0, 0, 255));
    into.end();
    QImage target(40, 40, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    dib.StretchDraw(painter, 0, 0, 40, 40);
    painter.end();
    EXPECT_EQ(target.pixel(20, 5), qRgb(0, 0, 255));
    EXPECT_EQ(target.pixel(20, 35), qRgb(0, 0, 0));
    EXPECT_EQ(dib.ToImage().pixel(1, 0), qRgb(0, 0, 255));
}

TEST(DIBSection, WorkerThreadsPaintTheirOwnBitmaps)
{
    constexpr int kThreads = 4;
    std::vector<DIBSection> bitmaps(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&bitmaps, i] {
            DIBSection& dib = bitmaps[size_t(i)];
            dib.Create(256, 256, 24);
            QPainter painter;
            if (!dib.BeginPaint(painter))
                return;
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(QColor(i * 60, 10, 200));
            painter.drawEllipse(QRect(20, 20, 200, 200));
            painter.drawText(QPoint(10, 250), "Tarnwick");
            painter.end();
        });
    for (auto& thread : threads)
        thread.join();
    for (int i = 0; i < kThreads; ++i)
        EXPECT_EQ(bitmaps[size_t(i)].GetPixel(120, 120), uint32_t(i * 60) | 10u << 8 | 200u << 16);
}

} // namespace

} // namespace dib_section_test
