/*
 * Links each segment's features into per-code chains, then walks a draw order over them and passes
 * each request to a sink. RunVectorDrawSteps decides what happens and when: single draws, batches
 * styled every ten counted features, grid calls. PainterStepSink decides how, through a QPainter,
 * and skips features whose bounds lie outside the ground the painter can reach. DrawVectorFeatures
 * sets the ground-to-pixel transform before building the sink, because the sink computes its reach
 * from the painter's transform at construction.
 */
#include "geodata/vector/VectorStepRunner.h"

#include <QPainter>

namespace tarnwick {

// Rewrites the feature's own m_pNextOfCode. So a feature should be in one index at a time, and
// Clear does not undo the links. The index holds raw pointers; the features must outlive it.
void VectorFeatureIndex::Add(CDigitalMapFeature* feature)
{
    CDigitalMapFeature*& head = m_heads[feature->m_nCode];
    feature->m_pNextOfCode = head;
    head = feature;
}

void VectorFeatureIndex::AddAll(const CDigitalMapFeatureArray& features)
{
    for (const auto& feature : features)
        Add(feature.get());
}

CDigitalMapFeature* VectorFeatureIndex::First(int code) const
{
    const auto it = m_heads.find(code);
    return it == m_heads.end() ? nullptr : it->second;
}

void RunVectorDrawSteps(const VectorDrawOrder& order, const VectorFeatureIndex& index, int zoom,
                        bool seriesHasGrid, IVectorStepSink& sink)
{
    for (const VectorDrawStep& step : order) {
        if (step.mode == VectorDrawStep::Grid) {
            if (seriesHasGrid)
                sink.DrawGrid();
            continue;
        }
        const CDigitalMapFeature* head = index.First(step.code);
        if (step.mode == VectorDrawStep::Single) {
            for (const CDigitalMapFeature* f = head; f; f = f->m_pNextOfCode)
                sink.DrawFeature(*f, step.variant, zoom);
            continue;
        }
        // Counts only features the sink accepts. For example, 23 accepted features are styled as
        // batches of 10, 10 and then 3 after the loop.
        int added = 0;
        for (const CDigitalMapFeature* f = head; f; f = f->m_pNextOfCode) {
            if (sink.AddToBatch(*f, step.variant, zoom) && ++added == kFeaturesPerBatch) {
                sink.StyleBatch(step.code, step.variant, zoom);
                added = 0;
            }
        }
        // Styles the remainder of the batch. This runs only when at least one feature was counted
        // since the last StyleBatch call.
        if (added > 0)
            sink.StyleBatch(step.code, step.variant, zoom);
    }
}

namespace {

// Features whose drawn size comes from their attributes: named features
// (texts), roads (their width) and shadows (their ellipse).
bool ReachFollowsAttributes(const CDigitalMapFeature& feature)
{
    switch (feature.m_nCode) {
    case 2014:
    case 2023:
    case 2051:
    case 2070:
    case 2090:
    case 2120:
    case 2140:
        return true;
    default:
        return feature.GetName() != nullptr;
    }
}

} // namespace

PainterStepSink::PainterStepSink(QPainter& painter, std::function<void()> drawGrid, bool skipUnreachable)
    : m_painter(painter), m_drawGrid(std::move(drawGrid))
{
    if (!skipUnreachable)
        return;
    // A recorded picture has no edges of its own; an image or a clip has.
    QRectF device;
    // The clip rectangle is in logical coordinates, so it is mapped to device pixels first. An
    // image uses its whole pixel size. Any other unclipped device leaves device empty, and culling
    // stays off.
    if (painter.hasClipping())
        device = painter.transform().mapRect(painter.clipBoundingRect());
    else if (painter.device() && painter.device()->devType() == QInternal::Image)
        device = QRectF(0, 0, painter.device()->width(), painter.device()->height());
    bool invertible = false;
    const QTransform toGround = painter.transform().inverted(&invertible);
    if (device.isEmpty() || !invertible)
        return;
    // Maps the device rectangle back to ground and widens each side by kReachBeyondBounds ground
    // units.
    m_reach = toGround.mapRect(device).adjusted(-kReachBeyondBounds, -kReachBeyondBounds, kReachBeyondBounds,
                                                kReachBeyondBounds);
    m_culling = true;
}

bool PainterStepSink::Outside(const CDigitalMapFeature& feature) const
{
    const CMapRect& b = feature.m_rcBounds;
    // Bounds never set (all zero) say nothing.
    if (!m_culling || (b.left == 0 && b.right == 0 && b.top == 0 && b.bottom == 0))
        return false;
    // Treats b.top as the greater y and b.bottom as the lesser, against QRectF, whose top() is the
    // least y. A feature is outside only when it misses the reach entirely on one side.
    return b.right < m_reach.left() || b.left > m_reach.right() || b.top < m_reach.top() ||
           b.bottom > m_reach.bottom();
}

void PainterStepSink::DrawFeature(const CDigitalMapFeature& feature, int variant, int zoom)
{
    if (Outside(feature) && !ReachFollowsAttributes(feature))
        return;
    feature.DrawByCode(m_painter, variant, zoom);
}

bool PainterStepSink::AddToBatch(const CDigitalMapFeature& feature, int variant, int zoom)
{
    // Outside features build no path, but still report whether they count.
    if (Outside(feature))
        return feature.JoinsBatches();
    return feature.AddToPathIfMatches(m_batch, variant, zoom);
}

void PainterStepSink::StyleBatch(int code, int variant, int zoom)
{
    CDigitalMapFeature::StylePathByCode(m_painter, m_batch, code, variant, zoom);
    // Cleared after styling, so the next batch starts empty.
    m_batch.Clear();
}

void PainterStepSink::DrawGrid()
{
    if (m_drawGrid)
        m_drawGrid();
}

void SetVectorWorldTransform(QPainter& painter, double left, double top, double xScale, double yScale)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Composed onto the painter's transform: (x, y) goes to ((x − left)·xScale, −(y −
    // top)·yScale). With left 1000, top 5000 and both scales 0.5, ground point (1200, 4800) lands
    // on pixel (100, 100).
    painter.setTransform(QTransform::fromTranslate(-left, -top) * QTransform::fromScale(xScale, -yScale), true);
}

void DrawVectorFeatures(QPainter& painter, const VectorDrawOrder& order, const VectorFeatureIndex& index, int zoom,
                        bool seriesHasGrid, double left, double top, double xScale, double yScale,
                        const std::function<void()>& drawGrid)
{
    painter.save();
    SetVectorWorldTransform(painter, left, top, xScale, yScale);
    // Built after the transform is set, so the reach the sink computes is in ground units.
    PainterStepSink sink(painter, drawGrid);
    RunVectorDrawSteps(order, index, zoom, seriesHasGrid, sink);
    painter.restore();
}

} // namespace tarnwick
