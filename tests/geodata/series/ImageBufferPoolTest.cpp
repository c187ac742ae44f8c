// The pool of segment image memory: freed buffers serve the next image of the
// same size, shared copies hold their buffer, the pool keeps no more than its
// limit, the newest first, and a buffer of another size lets the oldest go.
#include "geodata/series/ImageBufferPool.h"

#include <gtest/gtest.h>

#include <vector>

namespace image_buffer_pool_test {

using tarnwick::NewSegmentImage;
using tarnwick::PooledImageBytes;

TEST(ImageBufferPool, FreedBuffersServeTheNextImageOfTheirSize)
{
    const QSize size(403, 301);
    const size_t bytes = 403u * 4u * 301u;
    const uchar* first = nullptr;
    // Buffers kept by earlier tests would make room for this size by going.
    tarnwick::ReleasePooledImages();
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

TEST(ImageBufferPool, KeepsTheNewestAndLetsTheOldestGoForAnotherSize)
{
    tarnwick::ReleasePooledImages();
    ASSERT_EQ(PooledImageBytes(), 0u);
    const QSize small(100, 100);
    const size_t smallBytes = 100u * 100u * 4u;
    std::vector<const uchar*> made;
    {
        std::vector<QImage> images;
        for (int i = 0; i < 3; ++i) {
            images.push_back(NewSegmentImage(small));
            made.push_back(images.back().constBits());
        }
    }
    EXPECT_EQ(PooledImageBytes(), 3 * smallBytes);

    // Another size: made afresh, and the first buffer freed goes.
    {
        QImage wide = NewSegmentImage(QSize(200, 100));
        ASSERT_FALSE(wide.isNull());
        EXPECT_EQ(PooledImageBytes(), 2 * smallBytes);
    }
    EXPECT_EQ(PooledImageBytes(), 2 * smallBytes + 2 * smallBytes);
    const QImage again = NewSegmentImage(small);
    EXPECT_NE(again.constBits(), made[0]);
    EXPECT_EQ(PooledImageBytes(), smallBytes + 2 * smallBytes);

    // Past the limit the oldest go, and the newest stay.
    {
        std::vector<QImage> images;
        for (int i = 0; i < 7; ++i)
            images.push_back(NewSegmentImage(QSize(1000, 1000))); // 4 MB each
    }
    EXPECT_LE(PooledImageBytes(), tarnwick::kPooledImageBytes);
    const QImage big = NewSegmentImage(QSize(1000, 1000));
    EXPECT_LT(PooledImageBytes(), tarnwick::kPooledImageBytes);
    tarnwick::ReleasePooledImages();
    EXPECT_EQ(PooledImageBytes(), 0u);
}

} // namespace image_buffer_pool_test
