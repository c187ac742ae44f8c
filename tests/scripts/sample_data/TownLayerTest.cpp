// Town names on the raster series: placed once per series, bigger towns
// first, never over another name or dot.
#include "TownLayer.h"

#include "GroundOutline.h"
#include "SampleFrame.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace town_layer_test {

namespace {

using namespace tarnwick::sample;

// Towns a few hundred metres apart: at 250 m a pixel their names must dodge.
std::vector<Town> Cluster()
{
    return {{"Smallville", 174.800, -41.200, 5000},   {"Bigtown", 174.805, -41.200, 200000},
            {"Midtown", 174.800, -41.205, 60000},      {"Eastbay", 174.812, -41.201, 45000},
            {"Southend", 174.803, -41.210, 41000},     {"Hamlet", 174.900, -41.300, 100}};
}

// The dot with its white ring.
QRectF DotBox(const PlacedTown& town)
{
    const double r = town.city ? 4.75 : 3.75;
    return QRectF(town.dot - QPointF(r, r), QSizeF(2 * r, 2 * r));
}

TEST(TownLayer, NamesNeverCoverOtherNamesOrDots)
{
    const TownLayer layer(Cluster(), 250, 12, 1000);
    ASSERT_EQ(layer.Towns().size(), 5u); // the hamlet is too small
    EXPECT_EQ(layer.Towns()[0].name, "Bigtown");
    EXPECT_TRUE(layer.Towns()[0].labelled);
    // The biggest town's name goes to the right of its dot.
    EXPECT_GT(layer.Towns()[0].textOrigin.x(), layer.Towns()[0].dot.x());

    int labelled = 0;
    for (const PlacedTown& town : layer.Towns()) {
        if (!town.labelled)
            continue;
        ++labelled;
        for (const PlacedTown& other : layer.Towns()) {
            EXPECT_FALSE(DotBox(other).intersects(town.nameBox))
                << town.name.toStdString() << " covers the dot of " << other.name.toStdString();
            if (&other != &town && other.labelled) {
                EXPECT_FALSE(other.nameBox.intersects(town.nameBox))
                    << town.name.toStdString() << " covers " << other.name.toStdString();
            }
        }
    }
    EXPECT_GE(labelled, 2);
}

TEST(TownLayer, DrawsDotsAndNamesWhereItPlacedThem)
{
    const std::vector<Town> towns = {{"Wellington", 174.77557, -41.28664, 381900}};
    const TownLayer layer(towns, 100, 13, 0);
    const PlacedTown& town = layer.Towns().at(0);
    const QPointF expected = GroundToSeriesPixels(LatLonToGround(-41.28664, 174.77557), 100);
    EXPECT_NEAR(town.dot.x(), expected.x(), 1e-9);
    EXPECT_NEAR(town.dot.y(), expected.y(), 1e-9);

    // Draw the 400-pixel square around the town as a segment would.
    const QRectF area(std::floor(town.dot.x()) - 200, std::floor(town.dot.y()) - 200, 400, 400);
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(QColor(QRgb(kLandColour)));
    QPainter painter(&image);
    painter.setTransform(QTransform::fromTranslate(-area.left(), -area.top()));
    EXPECT_TRUE(layer.Touches(area));
    layer.Draw(painter, area);
    painter.end();
    const QPoint dot = (town.dot - area.topLeft()).toPoint();
    EXPECT_EQ(image.pixel(dot) & 0xFFFFFF, kTownColour);
    int dark = 0; // the name's letters, right of the dot
    for (int y = dot.y() - 8; y <= dot.y() + 8; ++y)
        for (int x = dot.x() + 8; x < dot.x() + 80; ++x)
            dark += qGray(image.pixel(x, y)) < 80;
    EXPECT_GT(dark, 30);
    EXPECT_FALSE(layer.Touches(area.translated(1000, 0)));
}

} // namespace

} // namespace town_layer_test
