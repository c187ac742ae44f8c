// The pool of segment image memory: freed buffers serve the next image of the
// same size, shared copies hold their buffer, and the pool keeps no more than
// its limit.
#include "geodata/series/ImageBufferPool.h"

#include <gtest/gtest.h>

#include <vector>

using tarnwick::NewSegmentImage;
using tarnwick::PooledImageBytes;

TEST(ImageBufferPool, FreedBuffersServeTheNextImageOfTheirSize)
{
    const QSize size(403, 301);
    const size_t bytes = 403u * 4u * 301u;
    const uchar* first = nullptr;
    const size_t before = PooledImageBytes();
    {
        QImage image = NewSegmentImage(size);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        EXPECT_EQ(image.size(), size);
        EXPECT_EQ(image.bytesPerLine(), 403 * 4);
        image.fill(qRgb(1, 2, 3));
        first = image.constBits();
        EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 64, 0u);
        QImage copy = image; // shares the buffer
        image = QImage();
        EXPECT_EQ(PooledImageBytes(), before);
        EXPECT_EQ(copy.pixel(400, 300), qRgb(1, 2, 3));
    }
    EXPECT_EQ(PooledImageBytes(), before + bytes);
    QImage again = NewSegmentImage(size);
    EXPECT_EQ(again.constBits(), first);
    EXPECT_EQ(PooledImageBytes(), before);
    QImage other = NewSegmentImage(QSize(10, 10));
    EXPECT_NE(other.constBits(), first);
    EXPECT_TRUE(NewSegmentImage(QSize(0, 5)).isNull());
}

TEST(ImageBufferPool, KeepsNoMoreThanItsLimit)
{
    {
        std::vector<QImage> images;
        for (int i = 0; i < 12; ++i)
            images.push_back(NewSegmentImage(QSize(1000, 1000))); // 4 MB each
    }
    EXPECT_LE(PooledImageBytes(), tarnwick::kPooledImageBytes);
    EXPECT_GE(PooledImageBytes(), tarnwick::kPooledImageBytes - 4000064);
}
