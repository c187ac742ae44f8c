// Runs a draw order over a segment's features: an index of the features by
// code (chains through m_pNextOfCode, the feature read last first), and the
// steps that draw each code singly or in batches of shared paths.
#pragma once

#include "geodata/vector/DigitalMapFeatureArray.h"
#include "geodata/vector/ElementPath.h"
#include "geodata/vector/VectorDrawOrders.h"

#include <functional>
#include <unordered_map>

class QPainter;

namespace tarnwick {

// A batch is styled after this many features joined it, and at the end.
constexpr int kFeaturesPerBatch = 10;

class VectorFeatureIndex {
public:
    // Chains the feature in front of the others of its code.
    void Add(CDigitalMapFeature* feature);
    // Every feature of the array, in order.
    void AddAll(const CDigitalMapFeatureArray& features);
    // The feature of the code read last, or null.
    CDigitalMapFeature* First(int code) const;
    void Clear() { m_heads.clear(); }
    size_t CodeCount() const { return m_heads.size(); }

private:
    std::unordered_map<int, CDigitalMapFeature*> m_heads;
};

// What the steps ask for. The painter's sink draws; tests record.
class IVectorStepSink {
public:
    virtual ~IVectorStepSink() = default;
    virtual void DrawFeature(const CDigitalMapFeature& feature, int variant, int zoom) = 0;
    // Whether the feature counts towards the batch.
    virtual bool AddToBatch(const CDigitalMapFeature& feature, int variant, int zoom) = 0;
    // Draws the batch in the code's style and starts a new one.
    virtual void StyleBatch(int code, int variant, int zoom) = 0;
    virtual void DrawGrid() = 0;
};

// Runs the steps; grid steps only when the series has its own grid.
void RunVectorDrawSteps(const VectorDrawOrder& order, const VectorFeatureIndex& index, int zoom,
                        bool seriesHasGrid, IVectorStepSink& sink);

// Draws through a painter whose world transform maps ground to pixels.
// Features wholly outside the ground the painter can reach are skipped before
// their paths are built; a skipped feature still counts in its batch, so that
// the batches, and so the picture, stay as they would be.
class PainterStepSink : public IVectorStepSink {
public:
    // skipUnreachable false draws every feature (for comparisons).
    PainterStepSink(QPainter& painter, std::function<void()> drawGrid = {}, bool skipUnreachable = true);
    void DrawFeature(const CDigitalMapFeature& feature, int variant, int zoom) override;
    bool AddToBatch(const CDigitalMapFeature& feature, int variant, int zoom) override;
    void StyleBatch(int code, int variant, int zoom) override;
    void DrawGrid() override;

    // Ground units a drawn stroke, symbol or pattern reaches past its feature's
    // bounds at most; texts, roads and shadows reach as far as their
    // attributes say and are never skipped.
    static constexpr double kReachBeyondBounds = 2000;

private:
    bool Outside(const CDigitalMapFeature& feature) const;

    QPainter& m_painter;
    std::function<void()> m_drawGrid;
    ElementPath m_batch;
    // The ground the painter reaches (x east, y north), when it has bounds.
    bool m_culling = false;
    QRectF m_reach;
};

// The drawing context of a vector segment: antialiasing, and a world
// transform from ground (x east, y north) to pixels composed onto the
// painter's own: translate by (-left, -top), then scale by (xScale, -yScale).
void SetVectorWorldTransform(QPainter& painter, double left, double top, double xScale, double yScale);

// Sets the context, runs the order with the painter and restores the painter.
void DrawVectorFeatures(QPainter& painter, const VectorDrawOrder& order, const VectorFeatureIndex& index, int zoom,
                        bool seriesHasGrid, double left, double top, double xScale, double yScale,
                        const std::function<void()>& drawGrid = {});

} // namespace tarnwick
