#include "geodata/vector/VectorStepRunner.h"

#include <QPainter>

namespace tarnwick {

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
        int added = 0;
        for (const CDigitalMapFeature* f = head; f; f = f->m_pNextOfCode) {
            if (sink.AddToBatch(*f, step.variant, zoom) && ++added == kFeaturesPerBatch) {
                sink.StyleBatch(step.code, step.variant, zoom);
                added = 0;
            }
        }
        if (added > 0)
            sink.StyleBatch(step.code, step.variant, zoom);
    }
}

void PainterStepSink::DrawFeature(const CDigitalMapFeature& feature, int variant, int zoom)
{
    feature.DrawByCode(m_painter, variant, zoom);
}

bool PainterStepSink::AddToBatch(const CDigitalMapFeature& feature, int variant, int zoom)
{
    return feature.AddToPathIfMatches(m_batch, variant, zoom);
}

void PainterStepSink::StyleBatch(int code, int variant, int zoom)
{
    CDigitalMapFeature::StylePathByCode(m_painter, m_batch, code, variant, zoom);
    m_batch.clear();
}

void PainterStepSink::DrawGrid()
{
    if (m_drawGrid)
        m_drawGrid();
}

void SetVectorWorldTransform(QPainter& painter, double left, double top, double xScale, double yScale)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setTransform(QTransform::fromTranslate(-left, -top) * QTransform::fromScale(xScale, -yScale), true);
}

void DrawVectorFeatures(QPainter& painter, const VectorDrawOrder& order, const VectorFeatureIndex& index, int zoom,
                        bool seriesHasGrid, double left, double top, double xScale, double yScale,
                        const std::function<void()>& drawGrid)
{
    painter.save();
    SetVectorWorldTransform(painter, left, top, xScale, yScale);
    PainterStepSink sink(painter, drawGrid);
    RunVectorDrawSteps(order, index, zoom, seriesHasGrid, sink);
    painter.restore();
}

} // namespace tarnwick
