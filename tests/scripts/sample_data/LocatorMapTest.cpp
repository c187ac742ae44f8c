// The search dialogs' small map: reading .PNT outlines and drawing them in NZMG.
#include "LocatorMap.h"
#include "SampleFrame.h"

#include "geodata/coords/Projections.h"
#include "geodata/geometry/GeoPoint.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace locator_map_test {

namespace {

using namespace tarnwick::sample;

// (code, latitude, longitude) triples; positions in arc-minutes.
std::string Pnt(const std::vector<std::array<int16_t, 3>>& points)
{
    std::string bytes;
    for (const auto& point : points) {
        char raw[6];
        std::memcpy(raw, point.data(), 6);
        bytes.append(raw, 6);
    }
    return bytes;
}

int16_t Minutes(double degrees)
{
    return static_cast<int16_t>(std::lround(degrees * 60));
}

QPoint PixelOf(double latitude, double longitude, QSize size)
{
    CGeoPoint point(static_cast<int32_t>(std::llround(latitude * 2147483648.0 / 180.0)),
                    static_cast<int32_t>(std::llround(longitude * 2147483648.0 / 180.0)), 0, 0.0);
    EXPECT_TRUE(point.EnsureGrid(csNZMG));
    return QPoint(static_cast<int>((point.east - kLocatorWest) / kLocatorWidth * size.width()),
                  static_cast<int>((kLocatorNorth - point.north) / kLocatorHeight * size.height()));
}

} // namespace

TEST(LocatorMap, ReadsOutlinesAndKeepsThoseOfNewZealand)
{
    TempFolder folder;
    // A square island near Taupō, one near Rarotonga, and a strip crossing 179 E.
    const std::string bytes = Pnt({{1001, Minutes(-38.5), Minutes(175.5)},
                                   {1, Minutes(-38.5), Minutes(176.5)},
                                   {1, Minutes(-39.5), Minutes(176.5)},
                                   {1, Minutes(-39.5), Minutes(175.5)},
                                   {1, Minutes(-38.5), Minutes(175.5)},
                                   {1002, Minutes(-21.2), Minutes(-159.8)},
                                   {1, Minutes(-21.3), Minutes(-159.7)},
                                   {1, Minutes(-21.2), Minutes(-159.6)},
                                   {5000, Minutes(-44.0), Minutes(178.5)},
                                   {1, Minutes(-44.0), Minutes(179.5)},
                                   {1, Minutes(-44.5), Minutes(178.5)}});
    std::ofstream(folder.File("PISLAND.PNT"), std::ios::binary) << bytes;
    std::vector<PntOutline> outlines;
    std::string reason;
    ASSERT_TRUE(ReadPntOutlines(folder.File("PISLAND.PNT"), outlines, &reason)) << reason;
    ASSERT_EQ(outlines.size(), 3u);
    EXPECT_EQ(outlines[0].size(), 5u);
    EXPECT_DOUBLE_EQ(outlines[0][1].first, -38.5);
    EXPECT_DOUBLE_EQ(outlines[0][1].second, 176.5);
    ASSERT_EQ(NewZealandOutlines(outlines).size(), 1u);

    const QSize size(kLocatorPixelWidth, kLocatorPixelHeight);
    QImage map = DrawLocatorMap(NewZealandOutlines(outlines), size);
    ASSERT_EQ(map.size(), size);
    EXPECT_EQ(map.pixelColor(PixelOf(-39.0, 176.0, size)), QColor::fromRgb(kLandColour));
    EXPECT_EQ(map.pixelColor(PixelOf(-41.0, 176.0, size)), QColor::fromRgb(kSeaColour));
    EXPECT_EQ(map.pixelColor(PixelOf(-38.0, 176.0, size)), QColor::fromRgb(kSeaColour));
    QImage read;
    ASSERT_TRUE(read.loadFromData(QByteArray::fromStdString(PngBytes(map)), "PNG"));
    EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), map);
}

TEST(LocatorMap, DamagedFilesAreRefusedWithAReason)
{
    TempFolder folder;
    std::vector<PntOutline> outlines;
    std::string reason;
    EXPECT_FALSE(ReadPntOutlines(folder.File("missing.PNT"), outlines, &reason));
    EXPECT_NE(reason.find("cannot read"), std::string::npos);
    std::string whole = Pnt({{1001, 1, 2}, {1, 3, 4}});
    std::ofstream(folder.File("cut.PNT"), std::ios::binary) << whole.substr(0, 10);
    EXPECT_FALSE(ReadPntOutlines(folder.File("cut.PNT"), outlines, &reason));
    EXPECT_NE(reason.find("ends inside a point"), std::string::npos);
    std::ofstream(folder.File("headless.PNT"), std::ios::binary) << Pnt({{1, 3, 4}});
    EXPECT_FALSE(ReadPntOutlines(folder.File("headless.PNT"), outlines, &reason));
    EXPECT_NE(reason.find("does not start"), std::string::npos);
    EXPECT_TRUE(outlines.empty());
}

} // namespace locator_map_test
