// A whole invented segment drawn through the 1:50,000 order: its control
// image, four threads drawing it at once, each matching one thread's image,
// and a clipped drawing, which skips the features it cannot reach.
#include "geodata/vector/DigitalFeatureBody.h"
#include "geodata/vector/VectorStepRunner.h"
#include "support/ByteStreams.h"
#include "support/ControlImage.h"
#include "support/SampleVectorSegment.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <thread>

namespace vector_segment_draw_test {

namespace {

// A small sample segment. Its size is used as both the width and the height of the ground drawn
// (see the scale and the top edge below), and the counts set how many features of each kind the
// sample generator makes. The clipping test copies it and changes only the size.
SampleSegmentShape SmallShape()
{
    SampleSegmentShape shape;
    shape.size = 6000;
    shape.contours = 300;
    shape.contourPoints = 40;
    shape.roads = 60;
    shape.tracks = 60;
    shape.rivers = 100;
    shape.areas = 100;
    shape.patterns = 40;
    shape.names = 60;
    shape.symbols = 100;
    return shape;
}

// Builds the features once from a shape and indexes them. Both renderers read only the index and
// the shape, and are const, which lets the four-thread test share one instance by reference.
struct LoadedSegment {
    SampleSegmentShape shape = SmallShape();
    CDigitalMapFeatureArray features;
    tarnwick::VectorFeatureIndex index;

    explicit LoadedSegment(const SampleSegmentShape& made = SmallShape()) : shape(made)
    {
        // The generated features are written out as body bytes and read back, so drawing sees what
        // the body reader produces. The same 1 goes to VectorBodyBytes and to
        // ReadDigitalFeatureBody.
        CByteStream body = StreamOf(VectorBodyBytes(SampleVectorFeatures(shape), 1));
        std::string reason;
        // A failed read is reported with its reason, but the constructor goes on and indexes
        // whatever the array holds.
        EXPECT_TRUE(tarnwick::ReadDigitalFeatureBody(body, 1, features, &reason)) << reason;
        index.AddAll(features);
    }

    // Clipped to the band, every feature drawn or those it can reach.
    QImage RenderBand(int pixels, const QRect& band, bool skipUnreachable) const
    {
        // The same background as Render and as the pixel checks in the clipping test, so "not
        // drawn" means exactly this colour.
        QImage image(pixels, pixels, QImage::Format_RGB32);
        image.fill(qRgb(224, 240, 248));
        QPainter painter(&image);
        // The clip is set before the world transform, so the band is in pixels: with a 400-pixel
        // image, QRect(0, 180, 400, 40) is rows 180 to 219 across the full width.
        painter.setClipRect(band);
        // Pixels per ground unit. For example, 400 pixels over a size of 20000 gives 0.02, so the
        // 40-row band covers 2000 ground units.
        const double scale = double(pixels) / shape.size;
        painter.save();
        // The top edge passed is bottom + size, the same as in Render, so both renderers place the
        // segment identically.
        tarnwick::SetVectorWorldTransform(painter, shape.left, shape.bottom + shape.size, scale, scale);
        // skipUnreachable is the only argument that differs between the two band renders compared
        // in the clipping test.
        tarnwick::PainterStepSink sink(painter, {}, skipUnreachable);
        tarnwick::RunVectorDrawSteps(tarnwick::FolderSeriesDrawOrder(50000, 2), index, 2, false, sink);
        // Restores the state saved before the world transform was set. The clip was set before the
        // save, so it stays in force.
        painter.restore();
        return image;
    }

    QImage Render(int pixels) const
    {
        QImage image(pixels, pixels, QImage::Format_RGB32);
        image.fill(qRgb(224, 240, 248));
        QPainter painter(&image);
        const double scale = double(pixels) / shape.size;
        tarnwick::DrawVectorFeatures(painter, tarnwick::FolderSeriesDrawOrder(50000, 2), index, 2, true, shape.left,
                                     shape.bottom + shape.size, scale, scale, [&painter] {
                                         painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 9));
                                         for (int k = 1; k < 6; ++k)
                                             painter.drawLine(QPointF(1570000 + k * 1000, 5170000),
                                                              QPointF(1570000 + k * 1000, 5176000));
                                     });
        return image;
    }
};

TEST(VectorSegmentDraw, ControlImage)
{
    LoadedSegment segment;
    // An empty string means the render matched the stored control image "vector_segment" under
    // tests/geodata/data. Otherwise the text says what differed and is printed with the failure.
    const std::string problem = CompareWithControlImage(segment.Render(300), "tests/geodata/data", "vector_segment");
    EXPECT_TRUE(problem.empty()) << problem;
}

TEST(VectorSegmentDraw, FourThreadsAtOnceMatchOneThread)
{
    const LoadedSegment segment;
    // The reference is rendered on this thread before any worker starts. It is the same 256-pixel
    // render each worker makes.
    const QImage expected = segment.Render(256);
    std::vector<QImage> images(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < images.size(); ++t)
        threads.emplace_back([&segment, &images, t] { images[t] = segment.Render(256); });
    for (std::thread& thread : threads)
        thread.join();
    for (size_t t = 0; t < images.size(); ++t)
        EXPECT_TRUE(images[t] == expected) << "thread " << t;
}

TEST(VectorSegmentDraw, SkippingFeaturesBeyondTheClipChangesNoPixel)
{
    // Features over 20 km, a band of 2 km drawn: most lie beyond the band's
    // reach and are skipped, and the picture must not tell.
    SampleSegmentShape shape = SmallShape();
    // At 400 pixels this gives a scale of 0.02, so the 2 km band is a tenth of the image height
    // and most features fall outside it.
    shape.size = 20000;
    const LoadedSegment segment(shape);
    // Qt's bottom() and right() are the last row and column inside the rectangle, 219 and 399
    // here, which is why the loops below use <=.
    const QRect band(0, 180, 400, 40);
    const QImage whole = segment.RenderBand(400, band, false);
    const QImage skipping = segment.RenderBand(400, band, true);
    EXPECT_TRUE(skipping == whole);
    // Pixel (200, 20) lies above the band, so it stays background however much is drawn. This
    // shows the clip is holding.
    EXPECT_EQ(skipping.pixel(200, 20), qRgb(224, 240, 248));
    int drawn = 0; // the band holds drawing
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            drawn += skipping.pixel(x, y) != qRgb(224, 240, 248) ? 1 : 0;
    // More than a quarter of the 16000 band pixels, that is over 4000, must be drawn. Otherwise
    // the equality above could pass with both renders blank.
    EXPECT_GT(drawn, band.width() * band.height() / 4);
}

} // namespace

} // namespace vector_segment_draw_test
