// The 24-bit BMP writer of "Save high quality": byte for byte what Qt's own
// BMP writer makes of the same 32-bit image, at every row padding and across
// bands of rows, and false where it cannot write.
#include "tools/print/BmpWriter.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <gtest/gtest.h>

namespace bmp_writer_test {

namespace {

// Pixels that tell every row, column and channel apart.
QImage Pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x + y) % 256));
    image.setDotsPerMeterX(23622); // 600 dpi
    image.setDotsPerMeterY(11811);
    return image;
}

QByteArray QtBmp(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "bmp").write(image);
    return bytes;
}

} // namespace

TEST(BmpWriter, WritesWhatQtsBmpWriterWrites)
{
    // Widths for each of the four row paddings; heights within one band, at
    // its edge and across several.
    const QSize sizes[] = {{1, 1}, {2, 3}, {3, 256}, {4, 257}, {5, 700}, {17, 513}};
    for (const QSize size : sizes) {
        const QImage image = Pattern(size.width(), size.height());
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(tarnwick::WriteBmp24(buffer, image)) << size.width() << "x" << size.height();
        EXPECT_EQ(bytes, QtBmp(image)) << size.width() << "x" << size.height();
    }
}

TEST(BmpWriter, RefusesOtherFormatsAndFailedWrites)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_FALSE(tarnwick::WriteBmp24(buffer, Pattern(4, 4).convertToFormat(QImage::Format_RGB888)));
    EXPECT_FALSE(tarnwick::WriteBmp24(buffer, QImage()));
    EXPECT_TRUE(bytes.isEmpty());

    QBuffer closed;
    EXPECT_FALSE(tarnwick::WriteBmp24(closed, Pattern(4, 4)));
}

} // namespace bmp_writer_test
