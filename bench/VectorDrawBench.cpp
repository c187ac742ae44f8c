// Drawing a dense invented 1:50,000 vector segment (about 20,000 features:
// contours, roads, tracks, areas with holes, patterns, names) through the real
// draw order at detail levels 0, 2 and 4 into a 1000 x 1000 32-bit image,
// beside a plain QPainter loop drawing the same parts as polylines and
// polygons with pens made first (hairlines at this scale), beside the same
// loop with lines as wide as the level's contours; and four threads drawing
// at once.
#include "geodata/vector/DigitalFeatureBody.h"
#include "geodata/vector/VectorStepRunner.h"
#include "support/SampleVectorSegment.h"

#include "GuiApplication.h"
#include "PaintRecording.h"

#include <QPainter>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kPixels = 1000;

struct Segment {
    SampleSegmentShape shape = DenseSampleSegmentShape();
    CDigitalMapFeatureArray features;
    tarnwick::VectorFeatureIndex index;
    double scale = 0;

    Segment()
    {
        CByteStream body;
        body.WriteText(VectorBodyBytes(SampleVectorFeatures(shape), 1));
        body.SetPosition(0);
        tarnwick::ReadDigitalFeatureBody(body, 1, features);
        index.AddAll(features);
        scale = double(kPixels) / shape.size;
    }
};

const Segment& TheSegment()
{
    static const Segment segment;
    return segment;
}

QImage NewImage()
{
    QImage image(kPixels, kPixels, QImage::Format_RGB32);
    image.fill(qRgb(224, 240, 248));
    return image;
}

void DrawOurs(QImage& image, int detailLevel)
{
    const Segment& s = TheSegment();
    QPainter painter(&image);
    tarnwick::DrawVectorFeatures(painter, tarnwick::FolderSeriesDrawOrder(50000, detailLevel), s.index, detailLevel,
                                 false, s.shape.left, s.shape.bottom + s.shape.size, s.scale, s.scale);
}

void BM_DrawSegment(benchmark::State& state)
{
    EnsureGuiApplication();
    const Segment& s = TheSegment();
    const int level = static_cast<int>(state.range(0));
    for (auto _ : state) {
        QImage image = NewImage();
        DrawOurs(image, level);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * s.features.GetSize());
}
BENCHMARK(BM_DrawSegment)->Arg(0)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The plain loop: every part of every feature, lines as polylines and the
// rings of areas as polygons, through the painter's transform after `map`.
template <typename Map>
void DrawPlainParts(QPainter& painter, const QPen& linePen, const QPen& outlinePen, const QBrush& fill, Map map)
{
    for (const auto& f : TheSegment().features) {
        const bool area = f->m_bHitTestable != 0;
        painter.setPen(area ? outlinePen : linePen);
        painter.setBrush(area ? fill : Qt::NoBrush);
        for (const CDigitalMapPart& part : f->m_pParts) {
            QPolygonF polygon;
            polygon.reserve(part.GetCount());
            for (int32_t i = 0; i < part.GetCount(); ++i)
                polygon << map(QPointF(part[i].x, part[i].y));
            if (area)
                painter.drawPolygon(polygon);
            else
                painter.drawPolyline(polygon);
        }
    }
}

// The same parts in plain Qt: lines as polylines, rings as polygons, pens made first.
void BM_PlainQPainterParts(benchmark::State& state)
{
    EnsureGuiApplication();
    const Segment& s = TheSegment();
    const QPen linePen(QColor(0xC8, 0x96, 0x3C), 8, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    const QPen outlinePen(QColor(0x40, 0x40, 0xFF), 1);
    const QBrush fill(QColor(0x64, 0x64, 0xFF));
    for (auto _ : state) {
        QImage image = NewImage();
        QPainter painter(&image);
        tarnwick::SetVectorWorldTransform(painter, s.shape.left, s.shape.bottom + s.shape.size, s.scale, s.scale);
        DrawPlainParts(painter, linePen, outlinePen, fill, [](QPointF ground) { return ground; });
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * s.features.GetSize());
}
BENCHMARK(BM_PlainQPainterParts)->Unit(benchmark::kMillisecond);

// Beside it, for what wide lines cost Qt itself: the same parts with the
// lines as wide as the index contours' pen at the detail level (W(14) ground
// units with round joins: 4.2 pixels at level 0, 0.2 at level 4), mapped to
// pixels first as the drawing code does.
void BM_PlainQPainterPartsAtLevelWidth(benchmark::State& state)
{
    EnsureGuiApplication();
    const Segment& s = TheSegment();
    const int level = static_cast<int>(state.range(0));
    const QPen linePen(QColor(0xC8, 0x96, 0x3C), CDigitalMapFeature::ScaleWidth(level, 14) * s.scale, Qt::SolidLine,
                       Qt::FlatCap, Qt::RoundJoin);
    const QPen outlinePen(QColor(0x40, 0x40, 0xFF), CDigitalMapFeature::ScaleWidth(level, 1) * s.scale);
    const QBrush fill(QColor(0x64, 0x64, 0xFF));
    const QTransform world = QTransform::fromTranslate(-s.shape.left, -(s.shape.bottom + s.shape.size)) *
                             QTransform::fromScale(s.scale, -s.scale);
    for (auto _ : state) {
        QImage image = NewImage();
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        DrawPlainParts(painter, linePen, outlinePen, fill, [&world](QPointF ground) { return world.map(ground); });
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * s.features.GetSize());
}
BENCHMARK(BM_PlainQPainterPartsAtLevelWidth)->Arg(0)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// What our drawing at the level puts on a painter, recorded once. The
// segment lies inside the image, so no feature is skipped for lying beyond
// it, on the image or on the recording.
const bench::RecordingPaintEngine& RecordedLevel(int level)
{
    static std::map<int, std::unique_ptr<bench::RecordingPaintDevice>> recordings;
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    auto& device = recordings[level];
    if (!device) {
        const Segment& s = TheSegment();
        device = std::make_unique<bench::RecordingPaintDevice>(kPixels, kPixels);
        QPainter painter(device.get());
        tarnwick::DrawVectorFeatures(painter, tarnwick::FolderSeriesDrawOrder(50000, level), s.index, level, false,
                                     s.shape.left, s.shape.bottom + s.shape.size, s.scale, s.scale);
    }
    return device->Recording();
}

// The same lines, areas, names and symbols with the same pens as our drawing
// at the level, drawn by a plain loop over the recorded operations (the
// state set only where it changes); its picture must be ours to the pixel.
void BM_PlainQPainterSameOperations(benchmark::State& state)
{
    EnsureGuiApplication();
    const Segment& s = TheSegment();
    const int level = static_cast<int>(state.range(0));
    const bench::RecordingPaintEngine& recording = RecordedLevel(level);
    if (recording.clipped || recording.unrecorded != 0) {
        state.SkipWithError("the drawing used clips, images or texts that the loop does not draw");
        return;
    }
    QImage ours = NewImage();
    DrawOurs(ours, level);
    QImage replayed = NewImage();
    {
        QPainter painter(&replayed);
        bench::ReplayOperations(painter, recording);
    }
    if (replayed != ours) {
        state.SkipWithError("the loop's picture differs from ours");
        return;
    }
    for (auto _ : state) {
        QImage image = NewImage();
        QPainter painter(&image);
        bench::ReplayOperations(painter, recording);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * s.features.GetSize());
    state.counters["operations"] = static_cast<double>(recording.operations.size());
}
BENCHMARK(BM_PlainQPainterSameOperations)->Arg(0)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// Four loader threads, each with its own image and painter, drawing the segment at once.
void BM_DrawSegmentFourThreads(benchmark::State& state)
{
    EnsureGuiApplication();
    const Segment& s = TheSegment();
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([] {
                QImage image = NewImage();
                DrawOurs(image, 2);
                benchmark::DoNotOptimize(image.constBits());
            });
        for (std::thread& thread : threads)
            thread.join();
    }
    state.SetItemsProcessed(state.iterations() * 4 * s.features.GetSize());
    state.counters["cores"] = std::thread::hardware_concurrency();
}
BENCHMARK(BM_DrawSegmentFourThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
