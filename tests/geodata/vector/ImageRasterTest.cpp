// Our own fills and strokes on images against the painter's: the same
// pixels to the last bit for polygons, glyphs and strokes of every kind the
// maps draw, and the painter left to draw what ours does not take.
#include "geodata/vector/ImageRaster.h"

#include "geodata/vector/BandedFill.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRawFont>

#include <functional>
#include <random>

namespace image_raster_test {

namespace {

constexpr int kSize = 120;

// Both images of every comparison start from this same fill, so any pixel that differs was made
// different by the drawing alone; the format is 32-bit RGB unless a test asks for premultiplied
// ARGB.
QImage Background(QImage::Format format = QImage::Format_RGB32)
{
    QImage image(kSize, kSize, format);
    image.fill(qRgb(200, 220, 240));
    return image;
}

// Pixels that differ between two images, and the first of them.
std::string Differences(const QImage& ours, const QImage& painters)
{
    // Every differing pixel is counted, but the post-increment test is true only while count was
    // still zero, so first holds the first difference in row order.
    int count = 0;
    QPoint first;
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x)
            if (ours.pixel(x, y) != painters.pixel(x, y) && count++ == 0)
                first = QPoint(x, y);
    // An empty string means the images match to the bit, which is what every caller tests with
    // problem.empty().
    if (count == 0)
        return {};
    return std::to_string(count) + " pixels differ, the first at " + std::to_string(first.x()) + ", " +
           std::to_string(first.y()) + ": ours " + QString::number(ours.pixel(first), 16).toStdString() +
           ", the painter's " + QString::number(painters.pixel(first), 16).toStdString();
}

using Draw = std::function<bool(QPainter&, bool ours)>;

// The drawing once through our code and once through the painter alone; what
// our code declines the painter draws, as in the map's drawing.
std::string CompareWithPainter(const Draw& draw, const QTransform& transform = {},
                               QImage::Format format = QImage::Format_RGB32)
{
    QImage ours = Background(format);
    QImage painters = Background(format);
    // Both images get the same antialiasing and transform, so the only difference between the two
    // passes is whether our code is offered the drawing.
    for (QImage* image : {&ours, &painters}) {
        // The painter is scoped to one image and is destroyed at the end of each pass, which ends
        // painting before Differences reads the pixels.
        QPainter painter(image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(transform);
        // For our image, draw is tried with ours set; if our code returns false, the painter draws
        // the same thing into that image, so a declined drawing still matches. For the painter's
        // image the painter path is tried twice, and "nothing drew" follows only if both calls
        // return false.
        if (!draw(painter, image == &ours) && !draw(painter, false))
            return "nothing drew";
    }
    return Differences(ours, painters);
}

using OurStroke = bool (*)(QPainter&, const QPainterPath&, const QPen&);

// The path stroked by our code or by the painter's strokePath.
Draw Stroked(const QPainterPath& path, const QPen& pen, OurStroke ours)
{
    // Path and pen are captured by reference, so the returned Draw must be used while the caller's
    // path and pen are still alive, as every test here does within one statement or loop body.
    return [&path, &pen, ours](QPainter& p, bool useOurs) {
        if (useOurs)
            return ours(p, path, pen);
        p.strokePath(path, pen);
        return true;
    };
}

// The polyline stroked by our code or drawn by the painter.
Draw PolylineDrawn(const QPolygonF& line, const QPen& pen)
{
    // The painter side uses drawPolyline with the pen set, not strokePath, so our polyline stroke
    // is held to what the painter itself draws for a polyline.
    return [&line, &pen](QPainter& p, bool ours) {
        if (ours)
            return tarnwick::StrokePolylineOnImage(p, line, pen);
        p.setPen(pen);
        p.drawPolyline(line);
        return true;
    };
}

QPolygonF RandomPolygon(std::mt19937& random, double low, double high)
{
    std::uniform_real_distribution<double> coordinate(low, high);
    QPolygonF polygon;
    // The polygon has from 3 to 10 corners, each coordinate uniform in [low, high).
    const int corners = 3 + static_cast<int>(random() % 8);
    for (int i = 0; i < corners; ++i)
        polygon << QPointF(coordinate(random), coordinate(random));
    return polygon;
}

QPolygonF Wander(std::mt19937& random, int points, double step)
{
    std::uniform_real_distribution<double> move(-step, step);
    QPolygonF line;
    // The walk starts a fraction of a pixel off the centre, so its points do not fall on whole
    // coordinates. Each step moves up to step in each axis, which may take the line past the image
    // edges.
    QPointF at(kSize / 2.0 + 0.37, kSize / 2.0 + 0.21);
    for (int i = 0; i < points; ++i) {
        line << at;
        at += QPointF(move(random), move(random));
    }
    return line;
}

} // namespace

TEST(ImageRaster, PolygonFillsMatchThePainterToTheBit)
{
    // A fixed seed keeps every round the same from run to run, so a failing round number can be
    // reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        QPainterPath path;
        // Odd rounds use odd-even filling and even rounds use winding, so overlapping figures test
        // both rules.
        path.setFillRule(round % 2 ? Qt::OddEvenFill : Qt::WindingFill);
        const int figures = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < figures; ++i)
            path.addPolygon(RandomPolygon(random, -20, kSize + 20)); // some reach past every edge
        // Two rounds in three are opaque; rounds divisible by three take a random alpha, so
        // blending is compared too.
        const QColor colour(random() % 256, random() % 256, random() % 256, round % 3 ? 255 : random() % 256);
        // One round in four draws into premultiplied ARGB and the rest into RGB32.
        const auto format = round % 4 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
        const std::string problem = CompareWithPainter(
            [&](QPainter& p, bool ours) {
                if (ours)
                    return tarnwick::FillOnImage(p, path, colour);
                p.fillPath(path, colour);
                return true;
            },
            {}, format);
        // ASSERT stops at the first mismatching round, and the message names that round.
        ASSERT_TRUE(problem.empty()) << "round " << round << ": " << problem;
    }
}

TEST(ImageRaster, GlyphsThroughTurnedAndFlippedTransformsMatchThePainter)
{
    // The test depends on this font being installed; without it the raw font is invalid and the
    // assertion below stops the test.
    QFont font("DejaVu Sans Condensed");
    font.setPixelSize(64);
    font.setBold(true);
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    const QString text = QStringLiteral("Mount Aspiring &@%Qgj");
    const QList<quint32> glyphs = raw.glyphIndexesForString(text);
    struct Case {
        double scale, turn, xStretch;
    } cases[] = {{0.1, 0, 1}, {0.15, 30, 1}, {0.4, -75, 1}, {1.2, 200, 1}, {0.12, 12, 1.07}};
    for (const Case& c : cases) {
        // The negative y scale flips the glyphs as the maps' north-up transforms do, and the last
        // case stretches x by 1.07, so the scale is not uniform.
        QTransform transform = QTransform::fromScale(c.scale * c.xStretch, -c.scale);
        // Each *= applies after what is already there, so points are scaled first, then turned,
        // then moved to (20.3, 70.6).
        transform *= QTransform().rotate(c.turn);
        transform *= QTransform::fromTranslate(20.3, 70.6);
        for (quint32 glyph : glyphs) {
            // The outline is shifted before the transform so that the glyph lands inside the image
            // at these scales. Each glyph is compared on its own.
            const QPainterPath outline = raw.pathForGlyph(glyph).translated(-20, -40);
            const std::string problem = CompareWithPainter(
                [&](QPainter& p, bool ours) {
                    if (ours)
                        return tarnwick::FillOnImage(p, outline, QColor(20, 80, 130));
                    p.fillPath(outline, QColor(20, 80, 130));
                    return true;
                },
                transform);
            ASSERT_TRUE(problem.empty()) << "scale " << c.scale << " turn " << c.turn << ": " << problem;
        }
    }
}

TEST(ImageRaster, StrokesMatchThePainterForEveryJoinCapAndDash)
{
    struct Case {
        double width;
        Qt::PenCapStyle cap;
        Qt::PenJoinStyle join;
        bool dashed;
        int alpha;
    } cases[] = {
        {1.6, Qt::RoundCap, Qt::RoundJoin, false, 255}, {2.5, Qt::FlatCap, Qt::RoundJoin, false, 255},
        {4.2, Qt::SquareCap, Qt::MiterJoin, false, 255}, {3.3, Qt::FlatCap, Qt::BevelJoin, false, 255},
        {2.2, Qt::FlatCap, Qt::RoundJoin, true, 255},   {7.5, Qt::RoundCap, Qt::RoundJoin, false, 140},
        {1.01, Qt::FlatCap, Qt::MiterJoin, true, 255},
    };
    std::mt19937 random(11);
    for (const Case& c : cases) {
        // Seven pens cover the three caps and three joins, dashes, a translucent pen and a width
        // just over one pixel.
        QPen pen(QColor(64, 40, 30, c.alpha), c.width, Qt::SolidLine, c.cap, c.join);
        // A miter limit of 5 lets sharp turns of the wandering line fall back to bevels.
        pen.setMiterLimit(5);
        if (c.dashed)
            pen.setDashPattern({3.0, 1.5});
        for (int round = 0; round < 20; ++round) {
            // Line length grows with the round, from 2 points to 21.
            const QPolygonF line = Wander(random, 2 + round, 18);
            const std::string problem = CompareWithPainter(PolylineDrawn(line, pen));
            ASSERT_TRUE(problem.empty()) << "width " << c.width << " round " << round << ": " << problem;
        }
    }
}

TEST(ImageRaster, PathsOfLoneLinesMatchThePainterWithEveryCap)
{
    QPainterPath cross;
    // Cross is two separate one-segment subpaths, so each has caps at both ends and no join.
    cross.moveTo(10.3, 40.2);
    cross.lineTo(50.7, 10.1);
    cross.moveTo(50.3, 40.2);
    cross.lineTo(10.7, 10.1);
    QPainterPath bent = cross;
    // This extends the second subpath, so bent also has a join where that subpath turns.
    bent.lineTo(30.2, 5.5);
    for (const QPainterPath& path : {cross, bent})
        for (Qt::PenCapStyle cap : {Qt::FlatCap, Qt::SquareCap, Qt::RoundCap}) {
            const QPen pen(Qt::red, 3.3, Qt::SolidLine, cap, Qt::MiterJoin);
            const std::string problem = CompareWithPainter(Stroked(path, pen, tarnwick::StrokeOnImage));
            // EXPECT rather than ASSERT, so every cap and path pair is reported even after one
            // fails.
            EXPECT_TRUE(problem.empty()) << "cap " << cap << ", " << path.elementCount() << " elements: " << problem;
        }
}

TEST(ImageRaster, HairlinesMatchThePainterUnderScalesForEveryCapWidthAndDash)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<double> place(-10, kSize + 10), step(-30, 30);
    for (int round = 0; round < 600; ++round) {
        // The figures are first made in device pixels and mapped back to ground below, so they
        // land inside the image whatever the transform.
        QPainterPath device;
        const int figures = 1 + static_cast<int>(random() % 3);
        for (int figure = 0; figure < figures; ++figure) {
            QPointF at(place(random), place(random));
            const QPointF start = at;
            device.moveTo(at);
            const int lines = 1 + static_cast<int>(random() % 10);
            for (int i = 0; i < lines; ++i) {
                at += QPointF(step(random), step(random));
                device.lineTo(at);
            }
            // Only the second figure is closed, so one round can hold open and closed figures
            // together.
            if (figure == 1)
                device.lineTo(start); // a closed figure has no caps
        }
        // Ground north up, as the maps draw, or pixels as they are.
        const double scale = round % 3 == 0 ? 1 : 0.05 + (random() % 100) / 40.0;
        const QTransform transform = round % 3 == 0 ? QTransform()
                                                    : QTransform::fromTranslate(-100, -900) * QTransform::fromScale(scale, -scale);
        // Mapping through the inverse gives ground coordinates that the painter's transform
        // carries back onto the device path.
        const QPainterPath ground = transform.inverted().map(device);
        // The wanted device width is 0.005 to 0.995 pixels; dividing by scale below keeps it that
        // width on the image under any scale.
        const double width = (random() % 100) / 100.0 + 0.005;
        const Qt::PenCapStyle caps[] = {Qt::FlatCap, Qt::SquareCap, Qt::RoundCap};
        QPen pen(QColor(random() % 256, random() % 256, random() % 256, round % 4 ? 255 : random() % 256),
                 width / scale, Qt::SolidLine, caps[round % 3], Qt::RoundJoin);
        // Dashes of the pen's styles and of the maps' own lengths, now and then starting part way.
        const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine};
        // Four rounds in five use a pen style in turn, and the fifth builds a pattern of 2 or 4
        // lengths, each from 0.5 to 40.4.
        if (round % 5 < 4) {
            pen.setStyle(styles[round % 5]);
        } else {
            QList<qreal> pattern;
            for (int i = 0; i < 2 + 2 * (round % 2); ++i)
                pattern << 0.5 + (random() % 400) / 10.0;
            pen.setDashPattern(pattern);
        }
        // Every seventh round starts the dashes part way in, with an offset of up to about 14.
        if (round % 7 == 0)
            pen.setDashOffset((random() % 100) / 7.0);
        const std::string problem =
            CompareWithPainter(Stroked(ground, pen, tarnwick::StrokeHairlinesOnImage), transform);
        ASSERT_TRUE(problem.empty()) << "round " << round << ", width " << width << ": " << problem;
    }
}

TEST(ImageRaster, HairlinesAroundGlyphsMatchThePainterUnderTurns)
{
    QFont font("DejaVu Sans Condensed");
    font.setPixelSize(64);
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    const QList<quint32> glyphs = raw.glyphIndexesForString(QStringLiteral("Wānaka &@8gQS"));
    std::mt19937 random(9);
    // Each round picks one glyph in turn and a scale of 0.05 to 1.7, flipped in y on odd rounds
    // and turned by a whole number of degrees.
    for (int round = 0; round < 60; ++round) {
        const double scale = 0.05 + (random() % 100) / 60.0;
        QTransform transform = QTransform::fromScale(scale, round % 2 ? -scale : scale);
        transform *= QTransform().rotate(static_cast<double>(random() % 360));
        transform *= QTransform::fromTranslate(kSize / 2.0 + 0.3, kSize / 2.0 + 0.6);
        const QPainterPath outline = raw.pathForGlyph(glyphs[round % glyphs.size()]).translated(-20, 30);
        // The pen's device width is 0.1 to 0.99 pixels, divided by scale as in the hairline test.
        // Every third round the halo is translucent.
        const QPen pen(QColor(255, 255, 255, round % 3 ? 255 : 120), (0.1 + (random() % 90) / 100.0) / scale,
                       Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        const Draw halo = Stroked(outline, pen, tarnwick::StrokeHairlinesOnImage);
        const std::string problem = CompareWithPainter(
            [&](QPainter& p, bool ours) {
                // The rectangle is large enough to cover the image under any of these transforms;
                // the painter draws it into both images, so only the halo can differ.
                p.fillRect(QRectF(-1e4, -1e4, 2e4, 2e4), QColor(40, 40, 60)); // white halos show on dark ground
                return halo(p, ours);
            },
            transform);
        ASSERT_TRUE(problem.empty()) << "round " << round << ", scale " << scale << ": " << problem;
    }
}

TEST(ImageRaster, ThinPolylinesMatchThePainterOnes)
{
    std::mt19937 random(5);
    for (int round = 0; round < 100; ++round) {
        // Thin pens of 0.1 to 0.9 pixels, dashed on even rounds, check the fine-width path of our
        // polyline stroke.
        const QPolygonF line = Wander(random, 2 + round % 12, 15);
        const QPen pen(QColor(30, 60, 90), 0.1 + (round % 9) / 10.0, round % 2 ? Qt::SolidLine : Qt::DashLine,
                       Qt::FlatCap, Qt::RoundJoin);
        const std::string problem = CompareWithPainter(PolylineDrawn(line, pen));
        ASSERT_TRUE(problem.empty()) << "round " << round << ": " << problem;
    }
}

// Tiles whose texels can be told apart: each opaque texel holds its own
// place, so a texel taken one off shows; the other has alpha and an odd size.
QImage PlacedTexels()
{
    // Red is the column and green the row, both within one byte at 256 by 256, so a texel taken
    // one place off gives a different colour.
    QImage tile(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            tile.setPixel(x, y, qRgb(x, y, (x * 7 + y) % 256));
    return tile;
}

QImage SpeckledAlpha(std::mt19937& random)
{
    // At 37 by 23 the tile does not divide evenly into the image, and about one texel in four is
    // fully transparent.
    QImage tile(37, 23, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < tile.height(); ++y)
        for (int x = 0; x < tile.width(); ++x) {
            const int alpha = random() % 4 ? static_cast<int>(random() % 256) : 0;
            tile.setPixelColor(x, y, QColor(random() % 256, random() % 256, random() % 256, alpha));
        }
    return tile;
}

// A ring of points around a centre at jittered distances, as the maps' areas are.
QPolygonF Ring(std::mt19937& random, QPointF centre, double radius)
{
    std::uniform_real_distribution<double> jitter(0.8, 1.2);
    // Each ring has 24 to 80 points, each at 0.8 to 1.2 times the radius.
    const int points = 24 + static_cast<int>(random() % 57);
    QPolygonF ring;
    for (int i = 0; i < points; ++i) {
        const double a = 2 * 3.14159265358979 * i / points;
        ring << centre + radius * jitter(random) * QPointF(std::cos(a), std::sin(a));
    }
    return ring;
}

// Areas (rings with a hole) and random polygons filled with tiled images
// under the maps' transforms by our raster and by the painter, band by band
// as the maps fill them (in one go the painter shares a fill out between
// threads and starts the texels afresh where each share begins). The areas
// must match to the bit. Random polygons with long shallow edges make runs of
// hundreds of partly covered pixels, which the painter's own span batches can
// cut where ours do not; a few pixels in a million may take the next texel.
TEST(ImageRaster, TiledImageFillsMatchThePainterToTheBit)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0, 1);
    const QImage placed = PlacedTexels();
    const QImage speckled = SpeckledAlpha(random);
    // Declined counts rounds where our texture fill refused and the painter drew instead.
    int declined = 0;
    long polygonPixels = 0;
    long polygonDifferences = 0;
    for (int round = 0; round < 300; ++round) {
        // Ground units flipped north-up, at nice and awkward scales, the
        // brush anchored at a point and flipped back.
        const double left = std::floor(unit(random) * 5e5);
        const double top = std::floor(unit(random) * 5e5) + 1e4;
        // One round in three uses a scale of 0.05; the rest use 0.01 plus up to 0.3, or plus up to
        // 3.
        const double scale = random() % 3 == 0 ? 0.05 : 0.01 + unit(random) * (random() % 3 ? 0.3 : 3);
        // World maps ground units to pixels: move the image's top-left corner to the origin, then
        // scale with y flipped so north is up.
        const QTransform world = QTransform::fromTranslate(-left, -top) * QTransform::fromScale(scale, -scale);
        const double brushScales[] = {1, 0.5, 5, 0.2 + unit(random) * 4};
        const double tileScale = brushScales[random() % 4];
        // Whole ground units as in the map's data, or anywhere, up to far
        // enough off that texels are found in floating point.
        const double reach = random() % 5 == 0 ? 4e6 : 2e4;
        double ax = left + (unit(random) - 0.3) * reach;
        double ay = top - (unit(random) - 0.3) * reach;
        // Half the rounds keep the anchor at whole ground units, as the map's data has them.
        if (random() % 2) {
            ax = std::floor(ax);
            ay = std::floor(ay);
        }
        QBrush brush(random() % 3 == 2 ? speckled : placed);
        // The brush transform flips y back and places the tile's origin at the anchor, scaled by
        // tileScale.
        brush.setTransform(QTransform(tileScale, 0, 0, -tileScale, ax, ay));
        const bool area = round % 2 == 0;
        QPainterPath path;
        // One round in four uses winding filling. Under odd-even filling the inner ring of an area
        // cuts a hole.
        path.setFillRule(random() % 4 == 3 ? Qt::WindingFill : Qt::OddEvenFill);
        const QTransform toGround = world.inverted();
        if (area) {
            // The centre is chosen in device pixels across the wide image, and both rings are
            // mapped to ground so they land there.
            const QPointF centre(unit(random) * 5 * kSize, unit(random) * kSize);
            const double radius = 5 + unit(random) * 60;
            path.addPolygon(toGround.map(Ring(random, centre, radius)));
            path.addPolygon(toGround.map(Ring(random, centre, radius / 3)));
        } else {
            // The x scale of 5 spreads the polygons, made for a kSize square, over the 5 * kSize
            // image before mapping them to ground.
            const QTransform across = QTransform::fromScale(5, 1) * toGround; // polygons over the wide image
            for (int i = 0, figures = 1 + static_cast<int>(random() % 3); i < figures; ++i)
                path.addPolygon(across.map(RandomPolygon(random, -30, kSize + 30)));
        }
        const auto format = random() % 4 == 1 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
        QImage ours(5 * kSize, kSize, format); // wide, for long runs
        ours.fill(qRgb(200, 220, 240));
        // The painter's image starts from the same pixels as ours.
        QImage painters = ours;
        for (QImage* image : {&ours, &painters}) {
            QPainter painter(image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setTransform(world);
            // If our fill takes the brush, the pass for our image ends here. Otherwise it falls
            // through, so that image is also filled band by band by the painter, and the round is
            // counted.
            if (image == &ours && tarnwick::FillTextureOnImage(painter, path, brush))
                continue;
            declined += image == &ours;
            // The painter's image is always filled in row bands, as the maps fill, so that the
            // painter's texels restart at the same places as ours.
            tarnwick::FillInRowBands(painter, path, brush);
        }
        // Areas must match to the bit, and the first mismatch ends the test.
        if (area) {
            const std::string problem = Differences(ours, painters);
            ASSERT_TRUE(problem.empty()) << "round " << round << ": " << problem;
            continue;
        }
        for (int y = 0; y < ours.height(); ++y)
            for (int x = 0; x < ours.width(); ++x) {
                // Painted pixels are counted on the painter's image as those no longer the
                // background colour.
                polygonPixels += painters.pixel(x, y) != qRgb(200, 220, 240);
                polygonDifferences += ours.pixel(x, y) != painters.pixel(x, y);
            }
    }
    // Our fill may decline in fewer than 10 of the 300 rounds.
    EXPECT_LT(declined, 10);
    // At least a million painted polygon pixels make the ratio below meaningful.
    EXPECT_GT(polygonPixels, 1000000);
    // Polygon pixels may differ at no more than one in a hundred thousand of those painted.
    EXPECT_LT(polygonDifferences * 100000, polygonPixels) << polygonDifferences << " of " << polygonPixels;
}

TEST(ImageRaster, WhatThePainterMustDrawIsLeftToIt)
{
    QPainterPath square;
    square.addRect(10, 10, 50, 50);
    QImage image = Background();
    QImage picture(kSize, kSize, QImage::Format_RGB888);
    struct Case {
        const char* what;
        std::function<void(QPainter&)> set;
    } cases[] = {
        {"a clip", [](QPainter& p) { p.setClipRect(0, 0, 30, 30); }},
        {"aliased", [](QPainter& p) { p.setRenderHint(QPainter::Antialiasing, false); }},
        {"half opacity", [](QPainter& p) { p.setOpacity(0.5); }},
        {"another mode", [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Multiply); }},
    };
    // Each case changes one piece of painter state that FillOnImage must refuse, so the drawing is
    // left to the painter.
    for (const Case& c : cases) {
        // A new painter is made for each case and is destroyed at the end of its pass, so the next
        // one can begin on the same image.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        c.set(painter);
        EXPECT_FALSE(tarnwick::FillOnImage(painter, square, Qt::black)) << c.what;
    }
    QPainter other(&picture);
    other.setRenderHint(QPainter::Antialiasing);
    // A 24-bit image is refused, whatever the painter's state.
    EXPECT_FALSE(tarnwick::FillOnImage(other, square, Qt::black)) << "a 24-bit image";
    QPainter thin(&image);
    thin.setRenderHint(QPainter::Antialiasing);
    // A pen one pixel wide is refused by StrokeOnImage.
    EXPECT_FALSE(tarnwick::StrokeOnImage(thin, square, QPen(Qt::black, 1))) << "a pen of a pixel";
    thin.scale(2, 2);
    // StrokeOnImage refuses any transform on the painter; the reset below clears the scale for the
    // following checks.
    EXPECT_FALSE(tarnwick::StrokeOnImage(thin, square, QPen(Qt::black, 3))) << "a stroke under a transform";
    thin.resetTransform();
    const QPen hairline(Qt::black, 0.5);
    // StrokeHairlinesOnImage refuses a pen 1.5 pixels wide.
    EXPECT_FALSE(tarnwick::StrokeHairlinesOnImage(thin, square, QPen(Qt::black, 1.5))) << "a wide pen";
    QPen endless(Qt::black, 0.5);
    endless.setDashPattern({1e9, 1});
    // A 1e9-long dash is refused.
    EXPECT_FALSE(tarnwick::StrokeHairlinesOnImage(thin, square, endless)) << "dashes too long to count";
    thin.scale(1, 1.5);
    // A uniform scale with a flip is accepted in the hairline tests, but the unequal x and y
    // scales here are refused.
    EXPECT_FALSE(tarnwick::StrokeHairlinesOnImage(thin, square, hairline)) << "a transform that stretches";
    thin.resetTransform();
    QPen dashes(Qt::black, 3, Qt::DashLine);
    // Shifted by 100, the square runs past the 120-pixel edge, and dashes there are refused;
    // inside the image the same pen is accepted and draws.
    EXPECT_FALSE(tarnwick::StrokeOnImage(thin, square.translated(100, 0), dashes)) << "dashes beyond the edge";
    EXPECT_TRUE(tarnwick::StrokeOnImage(thin, square, dashes)) << "dashes within the image";
    // The snapshot is taken after the one accepted stroke, so every call from here on must decline
    // without touching the image.
    const QImage before = image;
    QPainterPath far;
    far.addRect(1e6, 1e6, 10, 10);
    // A rectangle a million units out lies beyond the fixed-point grid, so the fill is refused.
    EXPECT_FALSE(tarnwick::FillOnImage(thin, far, Qt::black)) << "points beyond the fixed grid";
    QBrush turned(PlacedTexels());
    turned.setTransform(QTransform().rotate(30));
    EXPECT_FALSE(tarnwick::FillTextureOnImage(thin, square, turned)) << "a turned image";
    EXPECT_FALSE(tarnwick::FillTextureOnImage(thin, square, QBrush(Qt::black))) << "a colour";
    thin.setRenderHint(QPainter::SmoothPixmapTransform);
    EXPECT_FALSE(tarnwick::FillTextureOnImage(thin, square, QBrush(PlacedTexels()))) << "a smoothed image";
    // Ending the painter finishes all painting before the image is compared with the snapshot.
    thin.end();
    EXPECT_EQ(image, before);
}

} // namespace image_raster_test
