// Textured fills made band by band of device rows: the picture of one fill,
// inside whatever clip the painter had.
#include "geodata/vector/BandedFill.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace banded_fill_test {

namespace {

constexpr int kSize = 300;

// A speckled tile, flipped and scaled by its brush as the map patterns are.
QBrush SpeckledBrush()
{
    QImage tile(16, 16, QImage::Format_ARGB32_Premultiplied);
    tile.fill(qRgb(90, 160, 60));
    for (int i = 0; i < 16; ++i)
        tile.setPixel((i * 7) % 16, (i * 5) % 16, qRgb(40 + i * 10, 120, 200 - i * 8));
    QBrush brush(tile);
    brush.setTransform(QTransform(0.7, 0, 0, -0.7, 13, 250));
    return brush;
}

// A convex blob taller than many bands, in world units of half a pixel.
QPainterPath Blob()
{
    QPolygonF ring;
    for (int i = 0; i < 90; ++i) {
        const double a = 2 * 3.14159265358979 * i / 90;
        ring << QPointF(300 + 230 * std::cos(a), 290 + 250 * std::sin(a));
    }
    QPainterPath path;
    path.addPolygon(ring);
    return path;
}

QImage Filled(bool banded, const QRect& clip)
{
    QImage image(kSize, kSize, QImage::Format_RGB32);
    image.fill(qRgb(224, 240, 248));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (!clip.isNull())
        painter.setClipRect(clip);
    painter.scale(0.5, 0.5);
    if (banded)
        tarnwick::FillInRowBands(painter, Blob(), SpeckledBrush());
    else
        painter.fillPath(Blob(), SpeckledBrush());
    EXPECT_EQ(painter.transform(), QTransform::fromScale(0.5, 0.5));
    EXPECT_EQ(painter.hasClipping(), !clip.isNull());
    return image;
}

TEST(BandedFill, BandsGiveThePictureOfOneFillInsideTheClip)
{
    for (const QRect& clip : {QRect(), QRect(40, 37, 200, 101)}) {
        const QImage banded = Filled(true, clip);
        EXPECT_TRUE(banded == Filled(false, clip)) << clip.height();
        EXPECT_NE(banded.pixel(150, 100), qRgb(224, 240, 248)); // the blob is filled
        if (!clip.isNull()) {
            EXPECT_EQ(banded.pixel(150, 160), qRgb(224, 240, 248)); // but only inside the clip
        }
    }
}

} // namespace

} // namespace banded_fill_test
