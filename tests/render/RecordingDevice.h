// A paint device that records what is drawn on it: each text with its
// position and font, each line, each filled rectangle, each polyline, polygon,
// path and ellipse. Grid-label and caption tests read the texts back instead
// of guessing them from pixels; drawing tests see what is stroked.
#pragma once

#include <QFont>
#include <QColor>
#include <QLine>
#include <QPainter>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPolygonF>
#include <QRect>
#include <QString>
#include <QTextItem>

#include <memory>
#include <vector>

// Records drawing calls instead of rasterising them, so tests can read back exactly what was
// drawn. A QPainter begun on a RecordingDevice gets the device's RecordingEngine through
// paintEngine(). Each draw call then appends its arguments to one of the engine's public vectors,
// in call order. RecordedText keeps one drawn text item together with the painter's pen colour at
// that moment. begin() and end() clear nothing, so records build up across painter sessions until
// a test empties the vectors.
struct RecordedText {
    QPointF baseline;
    QString text;
    QFont font;
    QColor colour;
};

class RecordingEngine : public QPaintEngine {
public:
    // Claiming every feature keeps QPainter from emulating any of them through other calls, so
    // each primitive reaches the override that matches it.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // State changes are ignored; the text colour is read from the painter when the text is drawn.
    void updateState(const QPaintEngineState&) override {}
    // Pixmaps are accepted but not recorded.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        // When the engine has no painter, the colour is an invalid QColor().
        texts.push_back({p, item.text(), item.font(), painter() ? painter()->pen().color() : QColor()});
    }
    void drawLines(const QLineF* drawn, int count) override
    {
        for (int i = 0; i < count; ++i)
            lines.push_back(drawn[i]);
    }
    // The integer overloads convert to floating point, so each kind has one vector.
    void drawLines(const QLine* drawn, int count) override
    {
        for (int i = 0; i < count; ++i)
            lines.push_back(QLineF(drawn[i]));
    }
    void drawRects(const QRectF* drawn, int count) override
    {
        for (int i = 0; i < count; ++i)
            rects.push_back(drawn[i]);
    }
    void drawRects(const QRect* drawn, int count) override
    {
        for (int i = 0; i < count; ++i)
            rects.push_back(QRectF(drawn[i]));
    }
    // PolylineMode goes to polylines; every other mode, filled or not, goes to polygons.
    void drawPolygon(const QPointF* drawn, int count, PolygonDrawMode mode) override
    {
        (mode == PolylineMode ? polylines : polygons).push_back(QPolygonF(QList<QPointF>(drawn, drawn + count)));
    }
    void drawPolygon(const QPoint* drawn, int count, PolygonDrawMode mode) override
    {
        QPolygonF points;
        for (int i = 0; i < count; ++i)
            points.append(QPointF(drawn[i]));
        (mode == PolylineMode ? polylines : polygons).push_back(points);
    }
    void drawPath(const QPainterPath& path) override { paths.push_back(path); }
    void drawEllipse(const QRectF& box) override { ellipses.push_back(box); }
    void drawEllipse(const QRect& box) override { ellipses.push_back(QRectF(box)); }
    Type type() const override { return QPaintEngine::User; }

    // The ends of the lines and the points of the polylines stroked.
    std::vector<QPointF> StrokedPoints() const
    {
        std::vector<QPointF> points;
        for (const QLineF& line : lines) {
            points.push_back(line.p1());
            points.push_back(line.p2());
        }
        for (const QPolygonF& polyline : polylines)
            points.insert(points.end(), polyline.begin(), polyline.end());
        return points;
    }

    std::vector<RecordedText> texts;
    std::vector<QLineF> lines;
    std::vector<QRectF> rects;
    std::vector<QPolygonF> polylines;
    std::vector<QPolygonF> polygons;
    std::vector<QPainterPath> paths;
    std::vector<QRectF> ellipses;
};

class RecordingDevice : public QPaintDevice {
public:
    RecordingDevice(int width, int height, int dpi = 96) : m_width(width), m_height(height), m_dpi(dpi) {}

    // The engine is mutable, so this const override can hand out a writable pointer.
    QPaintEngine* paintEngine() const override { return &m_engine; }
    RecordingEngine& Engine() { return m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_width;
        case PdmHeight: return m_height;
        // Millimetres are pixels × 25.4 / dpi in integer arithmetic, truncated: 800 pixels at 96
        // dpi gives 203200 / 960, which is 211.
        case PdmWidthMM: return m_width * 254 / (10 * m_dpi);
        case PdmHeightMM: return m_height * 254 / (10 * m_dpi);
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return m_dpi;
        case PdmDevicePixelRatio: return 1;
        // Scaled ratio is the ratio (1) times the device-pixel-ratio scale.
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        // Any other metric reads as 0.
        default: return 0;
        }
    }

private:
    int m_width;
    int m_height;
    int m_dpi;
    mutable RecordingEngine m_engine;
};
