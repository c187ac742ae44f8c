// The fill-pattern tiles: the three bitmaps of resources/ as committed, the
// eleven drawn tiles, the cache and its release at exit, and tiles made by
// several threads at once.
#include "geodata/vector/DigitalMapFeature.h"
#include "geodata/vector/PatternTiles.h"

#include <gtest/gtest.h>

#include <QFile>

#include <thread>
#include <vector>

namespace pattern_tiles_test {

namespace {

using tarnwick::PatternTile;

TEST(PatternTiles, BitmapTilesAreTheCommittedPictures)
{
    const struct {
        int index;
        const char* file;
        int size;
    } bitmaps[] = {{0, "PatternTile249.png", 128}, {1, "PatternTile250.png", 30}, {11, "PatternTile255.png", 128}};
    for (const auto& b : bitmaps) {
        const QImage committed =
            QImage(QString(TARNWICK_SOURCE_DIR "/resources/") + b.file).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(committed.isNull()) << b.file;
        const QImage tile = PatternTile(b.index);
        EXPECT_EQ(tile.size(), QSize(b.size, b.size)) << b.file;
        EXPECT_EQ(tile, committed) << b.file;
    }
}

TEST(PatternTiles, DrawnTilesAreMadeOnceAndAgainAfterRelease)
{
    CDigitalMapFeature::ReleasePatternCache();
    EXPECT_EQ(tarnwick::PatternTilesMade(), 0);
    std::vector<QImage> first;
    for (int i = 0; i < tarnwick::kPatternTileCount; ++i) {
        first.push_back(PatternTile(i));
        ASSERT_FALSE(first.back().isNull()) << i;
        EXPECT_EQ(PatternTile(i).cacheKey(), first.back().cacheKey()) << i;
    }
    EXPECT_EQ(tarnwick::PatternTilesMade(), tarnwick::kPatternTileCount);
    EXPECT_TRUE(PatternTile(-1).isNull());
    EXPECT_TRUE(PatternTile(14).isNull());
    for (int i : {2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13})
        EXPECT_EQ(first[static_cast<size_t>(i)].size(), QSize(256, 256)) << i;
    // Marks on a clear ground, except the rocks, which have a ground of their own.
    auto clearShare = [](const QImage& tile) {
        int clear = 0;
        for (int y = 0; y < tile.height(); ++y)
            for (int x = 0; x < tile.width(); ++x)
                clear += qAlpha(tile.pixel(x, y)) == 0;
        return double(clear) / (tile.width() * tile.height());
    };
    for (int i : {2, 3, 4, 5, 6, 7, 8, 9, 10, 12})
        EXPECT_GT(clearShare(first[static_cast<size_t>(i)]), 0.3) << i;
    EXPECT_EQ(clearShare(first[13]), 0.0);

    CDigitalMapFeature::ReleasePatternCache();
    EXPECT_EQ(tarnwick::PatternTilesMade(), 0);
    // Seeded generators of their own: the same tiles come back.
    for (int i = 0; i < tarnwick::kPatternTileCount; ++i)
        EXPECT_EQ(PatternTile(i), first[static_cast<size_t>(i)]) << i;
}

TEST(PatternTiles, ThreadsMakingTilesAtOnceGetTheSameTiles)
{
    const QImage expected = PatternTile(13);
    CDigitalMapFeature::ReleasePatternCache();
    std::vector<QImage> made(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < made.size(); ++t)
        threads.emplace_back([&made, t] { made[t] = PatternTile(13); });
    for (std::thread& thread : threads)
        thread.join();
    for (const QImage& image : made) {
        EXPECT_EQ(image, expected);
        EXPECT_EQ(image.cacheKey(), made[0].cacheKey());
    }
}

} // namespace

} // namespace pattern_tiles_test
