/*
 * Builds a path as a plain vector of QPainterPath elements, remembering where the current figure
 * began and whether the next line must open a new figure after a close. Every change clears the
 * cached rectangle that ControlPointRect fills on demand, and ToPath replays the elements into a
 * QPainterPath. MoveTo and LineTo drop points that are not finite or lie at or beyond kFar.
 */
#include "geodata/vector/ElementPath.h"

#include <algorithm>
#include <cmath>

namespace tarnwick {

namespace {

// Points QPainterPath takes: finite, and not absurdly far out.
bool Valid(QPointF p)
{
    constexpr double kFar = 1e128;
    return std::isfinite(p.x()) && std::isfinite(p.y()) && std::fabs(p.x()) < kFar && std::fabs(p.y()) < kFar;
}

} // namespace

ElementPath::ElementPath(const QPainterPath& path)
{
    const int count = path.elementCount();
    m_elements.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        // m_figureStart ends on the path's last MoveTo, so a later CloseFigure joins back to that
        // figure's first point.
        if (e.isMoveTo())
            m_figureStart = m_elements.size();
        m_elements.push_back(e);
    }
}

void ElementPath::Push(double x, double y, QPainterPath::ElementType type)
{
    QPainterPath::Element e;
    e.x = x;
    e.y = y;
    e.type = type;
    m_elements.push_back(e);
}

void ElementPath::MoveTo(QPointF point)
{
    m_boundsKnown = false;
    if (!Valid(point))
        return;
    m_requireMoveTo = false;
    if (!m_elements.empty() && m_elements.back().isMoveTo()) {
        m_elements.back().x = point.x();
        m_elements.back().y = point.y();
    } else {
        Push(point.x(), point.y(), QPainterPath::MoveToElement);
    }
    m_figureStart = m_elements.size() - 1;
}

void ElementPath::LineTo(QPointF point)
{
    m_boundsKnown = false;
    if (!Valid(point))
        return;
    // A line on an empty path starts from the origin: LineTo((5,5)) gives MoveTo(0,0),
    // LineTo(5,5).
    if (m_elements.empty())
        Push(0, 0, QPainterPath::MoveToElement);
    if (m_requireMoveTo) {
        // A line after a closed figure starts a new one where that ended.
        const QPainterPath::Element last = m_elements.back();
        Push(last.x, last.y, QPainterPath::MoveToElement);
        m_requireMoveTo = false;
    }
    // When the last element is the MoveTo, a line to the same point is dropped, so no zero-length
    // segment starts a figure.
    if (point == QPointF(m_elements.back()))
        return;
    Push(point.x(), point.y(), QPainterPath::LineToElement);
}

void ElementPath::CloseFigure()
{
    m_boundsKnown = false;
    if (IsEmpty())
        return;
    // Set before the checks below, so even an already closed figure makes the next LineTo start
    // anew.
    m_requireMoveTo = true;
    const QPainterPath::Element first = m_elements[m_figureStart];
    QPainterPath::Element& last = m_elements.back();
    if (first.x == last.x && first.y == last.y)
        return;
    // A last point that only rounds away from the first is moved onto it rather than joined by a
    // tiny segment.
    if (qFuzzyCompare(first.x, last.x) && qFuzzyCompare(first.y, last.y)) {
        last.x = first.x;
        last.y = first.y;
    } else {
        Push(first.x, first.y, QPainterPath::LineToElement);
    }
}

void ElementPath::AddEllipse(QPointF centre, double rx, double ry)
{
    m_boundsKnown = false;
    QPainterPath ellipse;
    ellipse.addEllipse(centre, rx, ry);
    if (ellipse.isEmpty())
        return;
    // A pending MoveTo with no lines is dropped, as the ellipse brings its own.
    if (!m_elements.empty() && m_elements.back().isMoveTo())
        m_elements.pop_back();
    m_figureStart = m_elements.size();
    for (int i = 0; i < ellipse.elementCount(); ++i)
        m_elements.push_back(ellipse.elementAt(i));
    // The next LineTo then starts a figure at the ellipse's end point.
    m_requireMoveTo = true;
}

void ElementPath::Clear()
{
    m_boundsKnown = false;
    m_elements.clear();
    m_figureStart = 0;
    m_requireMoveTo = false;
}

bool ElementPath::IsEmpty() const
{
    return m_elements.empty() || (m_elements.size() == 1 && m_elements.front().isMoveTo());
}

QRectF ElementPath::ControlPointRect() const
{
    if (m_boundsKnown)
        return m_bounds;
    m_boundsKnown = true;
    m_bounds = QRectF();
    if (m_elements.empty())
        return m_bounds;
    // MoveTo points and curve control points count too; a path of one point gives zero width and
    // height.
    double left = m_elements.front().x, right = left;
    double top = m_elements.front().y, bottom = top;
    for (const QPainterPath::Element& e : m_elements) {
        left = std::min(left, e.x);
        right = std::max(right, e.x);
        top = std::min(top, e.y);
        bottom = std::max(bottom, e.y);
    }
    m_bounds = QRectF(left, top, right - left, bottom - top);
    return m_bounds;
}

QPainterPath ElementPath::ToPath() const
{
    QPainterPath path;
    const size_t count = m_elements.size();
    for (size_t i = 0; i < count; ++i) {
        const QPainterPath::Element& e = m_elements[i];
        if (e.isMoveTo()) {
            path.moveTo(e.x, e.y);
        } else if (e.isLineTo()) {
            path.lineTo(e.x, e.y);
        } else if (e.isCurveTo() && i + 2 < count) {
            path.cubicTo(e.x, e.y, m_elements[i + 1].x, m_elements[i + 1].y, m_elements[i + 2].x, m_elements[i + 2].y);
            i += 2;
        }
    }
    return path;
}

} // namespace tarnwick
