// What a drawing puts on a painter, kept so that a plain QPainter loop can
// draw it again: every path, polygon and polyline with the pen, brush,
// transform and render hints it was drawn with. Benchmarks use it as the
// reference that draws exactly the same lines and areas with the same pens.
#pragma once

#include "geodata/vector/BandedFill.h"
#include "render/RecordingDevice.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <memory>
#include <vector>

namespace bench {

// What differs from the state before: only that is set again.
enum PaintStateChange {
    kPenChanged = 1, kBrushChanged = 2, kTransformChanged = 4, kBrushOriginChanged = 8, kHintsChanged = 16,
    kCompositionChanged = 32, kOpacityChanged = 64, kEverything = 127
};

struct PaintState {
    QPen pen;
    QBrush brush;
    QTransform transform;
    QPointF brushOrigin;
    bool antialiased = false;
    QPainter::CompositionMode composition = QPainter::CompositionMode_SourceOver;
    qreal opacity = 1;
    int changes = kEverything;

    int ChangesFrom(const PaintState& before) const
    {
        return (pen != before.pen ? kPenChanged : 0) | (brush != before.brush ? kBrushChanged : 0) |
               (transform != before.transform ? kTransformChanged : 0) |
               (brushOrigin != before.brushOrigin ? kBrushOriginChanged : 0) |
               (antialiased != before.antialiased ? kHintsChanged : 0) |
               (composition != before.composition ? kCompositionChanged : 0) |
               (opacity != before.opacity ? kOpacityChanged : 0);
    }
};

struct PaintOperation {
    enum Kind { Path, Polyline, OddEvenPolygon, WindingPolygon, ConvexPolygon };
    Kind kind = Path;
    QPainterPath path;
    QPolygonF points;
    int state = 0; // index into the recording's states
};

class RecordingPaintEngine : public QPaintEngine {
public:
    RecordingPaintEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& state) override
    {
        const QPaintEngine::DirtyFlags flags = state.state();
        if (flags & DirtyPen)
            m_current.pen = state.pen();
        if (flags & DirtyBrush)
            m_current.brush = state.brush();
        if (flags & DirtyBrushOrigin)
            m_current.brushOrigin = state.brushOrigin();
        if (flags & DirtyTransform)
            m_current.transform = state.transform();
        if (flags & DirtyHints)
            m_current.antialiased = state.renderHints().testFlag(QPainter::Antialiasing);
        if (flags & DirtyCompositionMode)
            m_current.composition = state.compositionMode();
        if (flags & DirtyOpacity)
            m_current.opacity = state.opacity();
        if (flags & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled))
            clipped |= state.isClipEnabled() && state.clipOperation() != Qt::NoClip;
        if (flags & ~(DirtyClipPath | DirtyClipRegion | DirtyClipEnabled))
            m_changed = true;
    }

    void drawPath(const QPainterPath& path) override { Add(PaintOperation::Path).path = path; }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        static constexpr PaintOperation::Kind kKinds[] = {PaintOperation::OddEvenPolygon, PaintOperation::WindingPolygon,
                                                          PaintOperation::ConvexPolygon, PaintOperation::Polyline};
        Add(kKinds[mode]).points = QPolygonF(QList<QPointF>(points, points + count));
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { ++unrecorded; }
    void drawTextItem(const QPointF&, const QTextItem&) override { ++unrecorded; }
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { ++unrecorded; }

    std::vector<PaintState> states;
    std::vector<PaintOperation> operations;
    bool clipped = false; // a clip was set: replaying does not redo clips
    int unrecorded = 0;   // images and texts, which replaying leaves out

private:
    PaintOperation& Add(PaintOperation::Kind kind)
    {
        // Saving and restoring marks the state dirty without changing it.
        if (states.empty()) {
            states.push_back(m_current);
        } else if (m_changed) {
            const int changes = m_current.ChangesFrom(states.back());
            if (changes != 0) {
                states.push_back(m_current);
                states.back().changes = changes;
            }
        }
        m_changed = false;
        PaintOperation& operation = operations.emplace_back();
        operation.kind = kind;
        operation.state = static_cast<int>(states.size()) - 1;
        return operation;
    }

    PaintState m_current;
    bool m_changed = true;
};

// A device the size of the image a drawing is meant for, its operations kept.
class RecordingPaintDevice : public RecordingDevice {
public:
    RecordingPaintDevice(int width, int height) : RecordingDevice(width, height) {}
    QPaintEngine* paintEngine() const override { return &m_recording; }
    RecordingPaintEngine& Recording() const { return m_recording; }

private:
    mutable RecordingPaintEngine m_recording;
};

// Draws the recorded operations with a plain painter: the state is set only
// where it changed, then each path, polygon or polyline is drawn (a recording
// device is not a raster one, so its textured fills come as single paths).
inline void ReplayOperations(QPainter& painter, const RecordingPaintEngine& recording)
{
    int current = -1;
    for (const PaintOperation& operation : recording.operations) {
        if (operation.state != current) {
            current = operation.state;
            const PaintState& state = recording.states[static_cast<size_t>(current)];
            if (state.changes & kHintsChanged)
                painter.setRenderHint(QPainter::Antialiasing, state.antialiased);
            if (state.changes & kCompositionChanged)
                painter.setCompositionMode(state.composition);
            if (state.changes & kOpacityChanged)
                painter.setOpacity(state.opacity);
            if (state.changes & kTransformChanged)
                painter.setTransform(state.transform);
            if (state.changes & kBrushOriginChanged)
                painter.setBrushOrigin(state.brushOrigin);
            if (state.changes & kPenChanged)
                painter.setPen(state.pen);
            if (state.changes & kBrushChanged)
                painter.setBrush(state.brush);
        }
        switch (operation.kind) {
        case PaintOperation::Path:
            // Textured fills as our drawing makes them, in bands kept on this thread.
            if (painter.pen().style() == Qt::NoPen && painter.brush().style() == Qt::TexturePattern)
                tarnwick::FillInRowBands(painter, operation.path, painter.brush());
            else
                painter.drawPath(operation.path);
            break;
        case PaintOperation::Polyline: painter.drawPolyline(operation.points); break;
        case PaintOperation::OddEvenPolygon: painter.drawPolygon(operation.points, Qt::OddEvenFill); break;
        case PaintOperation::WindingPolygon: painter.drawPolygon(operation.points, Qt::WindingFill); break;
        case PaintOperation::ConvexPolygon: painter.drawConvexPolygon(operation.points); break;
        }
    }
}

} // namespace bench
