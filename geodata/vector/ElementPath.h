// A path kept as a plain array of QPainterPath elements. It is built as
// QPainterPath builds one, so the same calls give the same elements, but
// without QPainterPath's checks and bookkeeping on every point, and our
// rasterisers read it without a call per element. The painter, where it
// draws instead, gets it as a QPainterPath.
#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <span>
#include <vector>

namespace tarnwick {

class ElementPath {
public:
    ElementPath() = default;
    // The path's elements, as they stand.
    explicit ElementPath(const QPainterPath& path);

    // Starts a figure; a figure started and left empty is replaced.
    void MoveTo(QPointF point);
    // A point equal to the last one (as QPointF compares them) adds nothing.
    void LineTo(QPointF point);
    // Joins the figure's last point to its first.
    void CloseFigure();
    // An ellipse as a figure of its own, as QPainterPath::addEllipse makes it.
    void AddEllipse(QPointF centre, double rx, double ry);
    void Clear();

    bool IsEmpty() const;
    std::span<const QPainterPath::Element> Elements() const { return m_elements; }
    // The rectangle of all points, curves' control points among them; worked
    // out once for a path drawn many times, as QPainterPath keeps its own.
    QRectF ControlPointRect() const;
    // The same elements as a QPainterPath with its default (odd-even) fill rule.
    QPainterPath ToPath() const;

private:
    void Push(double x, double y, QPainterPath::ElementType type);

    std::vector<QPainterPath::Element> m_elements;
    size_t m_figureStart = 0;
    bool m_requireMoveTo = false;
    mutable bool m_boundsKnown = false; // cleared by every change
    mutable QRectF m_bounds;
};

// A QPainterPath's elements read as an ElementPath's are, a call each.
struct PainterPathElements {
    const QPainterPath& path;
    size_t size() const { return static_cast<size_t>(path.elementCount()); }
    QPainterPath::Element operator[](size_t i) const { return path.elementAt(static_cast<int>(i)); }
};

} // namespace tarnwick
