// The smaller mipmap levels the 3D view makes for its textures, worked by
// hand: the rounded mean of each 2 x 2, odd sides and sides of 1.
#include "geodata/series/TextureLevels.h"

#include <QImage>
#include <gtest/gtest.h>

#include <vector>

namespace mipmap_level_test {

using tarnwick::HalfLevel;

namespace {

QImage Texels(int width, int height, const std::vector<QRgb>& rows)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, rows[size_t(y * width + x)]);
    return image;
}

TEST(MipmapLevel, EachTexelIsTheRoundedMeanOfItsTwoByTwo)
{
    // Left: 101/4, 140/4 and 181/4; right: 1.25, 1.75 and a half, which rounds up.
    const QImage level = Texels(4, 2,
                                {qRgb(10, 20, 30), qRgb(20, 30, 40), qRgb(1, 1, 0), qRgb(1, 2, 0),
                                 qRgb(30, 40, 50), qRgb(41, 50, 61), qRgb(1, 2, 1), qRgb(2, 2, 1)});
    const QImage half = HalfLevel(level);
    ASSERT_EQ(half.size(), QSize(2, 1));
    EXPECT_EQ(half.pixel(0, 0), qRgb(25, 35, 45));
    EXPECT_EQ(half.pixel(1, 0), qRgb(1, 2, 1));
}

TEST(MipmapLevel, TheChainHalvesDownToOneTexel)
{
    const QImage texels = Texels(6, 3, std::vector<QRgb>(18, qRgb(90, 120, 30)));
    const std::vector<QImage> levels = tarnwick::SmallerLevels(texels);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0].size(), QSize(3, 1));
    EXPECT_EQ(levels[1].size(), QSize(1, 1));
    for (const QImage& level : levels)
        EXPECT_EQ(level.pixel(0, 0), qRgb(90, 120, 30));
    EXPECT_TRUE(tarnwick::SmallerLevels(QImage()).empty());
}

TEST(MipmapLevel, OddSidesDropTheirLastTexelAndSidesOfOneStay)
{
    struct Case {
        QSize from;
        QSize to;
    };
    for (const Case& c : {Case{{5, 3}, {2, 1}}, Case{{1, 4}, {1, 2}}, Case{{3, 1}, {1, 1}}, Case{{1, 1}, {1, 1}}}) {
        // Each texel's red is its column, its green its row.
        std::vector<QRgb> texels;
        for (int y = 0; y < c.from.height(); ++y)
            for (int x = 0; x < c.from.width(); ++x)
                texels.push_back(qRgb(40 * x, 40 * y, 7));
        const QImage half = HalfLevel(Texels(c.from.width(), c.from.height(), texels));
        ASSERT_EQ(half.size(), c.to) << c.from.width() << "x" << c.from.height();
        // Texel (x, y) covers columns 2x, 2x + 1 and rows 2y, 2y + 1, the
        // last one twice where the side is 1.
        for (int y = 0; y < c.to.height(); ++y)
            for (int x = 0; x < c.to.width(); ++x) {
                const int right = std::min(2 * x + 1, c.from.width() - 1);
                const int lower = std::min(2 * y + 1, c.from.height() - 1);
                const int red = (2 * 40 * (2 * x) + 2 * 40 * right + 2) / 4;
                const int green = (2 * 40 * (2 * y) + 2 * 40 * lower + 2) / 4;
                EXPECT_EQ(half.pixel(x, y), qRgb(red, green, 7)) << x << "," << y;
            }
    }
}

} // namespace

} // namespace mipmap_level_test
