/*
 * Collects lines into a list with overall bounds, clips every line against half-planes and so
 * against a rectangle, and joins lines whose ends meet. Clip walks each line segment by segment.
 * It splits the line into pieces where it leaves the kept side and adds the point where each
 * segment meets the cut. ClipToRect runs four such cuts in turn. JoinAll keeps merging the first
 * touching pair through JoinLines and then drops very short lines.
 */
#include "geodata/vector/DigitalMapLineList.h"

#include "geodata/geometry/Geometry.h"
#include "geodata/vector/JoinLines.h"

#include <algorithm>
#include <cmath>

namespace {

// A line's coordinates along the cut axis (a) and across it (b).
struct AxisView {
    bool alongX;
    int32_t A(const CDigitalMapPoint& p) const { return alongX ? p.x : p.y; }
    int32_t B(const CDigitalMapPoint& p) const { return alongX ? p.y : p.x; }
    int32_t Low(const CMapRect& r) const { return alongX ? r.left : r.bottom; }
    int32_t High(const CMapRect& r) const { return alongX ? r.right : r.top; }
    void Add(CDigitalMapLine& line, int32_t a, int32_t b) const
    {
        if (alongX)
            line.AddPoint(a, b);
        else
            line.AddPoint(b, a);
    }
};

// The cross coordinate where the segment from the inside point to the outside
// point meets the cut, rounded half up, formed in doubles. Rounding down after
// adding a half (not toward zero) keeps crossings of negative coordinates
// between the segment's ends too.
int32_t Crossing(const AxisView& axis, const CDigitalMapPoint& inside, const CDigitalMapPoint& outside, int cut)
{
    const double aI = axis.A(inside), bI = axis.B(inside);
    const double aO = axis.A(outside), bO = axis.B(outside);
    // Inside (0, 0), outside (10, 5) and cut 4 give 5 * 4 / 10 = 2, plus 0.5, floored to 2. The
    // two a values always differ because the outside point lies strictly past the cut.
    return tarnwick::TruncateToInt(std::floor(bI + (bO - bI) * (cut - aI) / (aO - aI) + 0.5));
}

} // namespace

void CDigitalMapLineList::Append(CDigitalMapLine line)
{
    const CMapRect& b = line.GetBounds();
    // The flag makes the first line's bounds replace the default rectangle instead of widening it.
    if (!m_hasBounds) {
        m_bounds = b;
        m_hasBounds = true;
    } else {
        m_bounds.Widen(b);
    }
    m_lines.push_back(std::move(line));
}

void CDigitalMapLineList::AddClosedPart(const CDigitalMapPart& part)
{
    Append(CDigitalMapLine(part));
}

void CDigitalMapLineList::AddOpenPart(const CDigitalMapPart& part)
{
    Append(CDigitalMapLine::FromOpenPart(part));
}

void CDigitalMapLineList::AddLineCopy(const CDigitalMapLine& line)
{
    Append(line);
}

void CDigitalMapLineList::ClipAtX(int x0, bool keepEast)
{
    Clip(true, x0, !keepEast);
}

void CDigitalMapLineList::ClipAtY(int y0, bool keepSouth)
{
    Clip(false, y0, keepSouth);
}

void CDigitalMapLineList::Clip(bool alongX, int cut, bool keepLow)
{
    const AxisView axis{alongX};
    auto inside = [&](const CDigitalMapPoint& p) { return keepLow ? axis.A(p) <= cut : axis.A(p) >= cut; };
    std::vector<CDigitalMapLine> result;
    for (auto it = m_lines.rbegin(); it != m_lines.rend(); ++it) {
        CDigitalMapLine& line = *it;
        const CMapRect& b = line.GetBounds();
        const bool whollyKept = keepLow ? axis.High(b) <= cut : axis.Low(b) >= cut;
        if (whollyKept) {
            result.push_back(std::move(line));
            continue;
        }
        // Keeping the south side asks for a part strictly below the cut.
        const bool partKept = keepLow ? (alongX ? axis.Low(b) <= cut : axis.Low(b) < cut) : axis.High(b) >= cut;
        // A line with fewer than two points that is not wholly kept is dropped, as is a line with
        // no part on the kept side.
        if (line.GetCount() < 2 || !partKept)
            continue;
        CDigitalMapLine piece;
        if (inside(line.First()))
            piece.AddPoint(line.First().x, line.First().y);
        for (int32_t i = 1; i < line.GetCount(); ++i) {
            const CDigitalMapPoint& q = line.GetAt(i - 1);
            const CDigitalMapPoint& p = line.GetAt(i);
            const bool pIn = inside(p), qIn = inside(q);
            if (pIn) {
                // Re-entering adds the crossing point first, unless p lies on the cut itself,
                // where the crossing would repeat p.
                if (!qIn && axis.A(p) != cut)
                    axis.Add(piece, cut, Crossing(axis, p, q, cut));
                piece.AddPoint(p.x, p.y);
            } else if (qIn) {
                // Leaving the kept side ends the piece at the crossing; a later re-entry starts a
                // new piece.
                axis.Add(piece, cut, Crossing(axis, q, p, cut));
                result.push_back(std::move(piece));
                piece = CDigitalMapLine();
            }
        }
        if (!piece.IsEmpty())
            result.push_back(std::move(piece));
    }
    m_lines = std::move(result);
}

bool CDigitalMapLineList::ClipToRect(const CMapRect& rect)
{
    if (m_bounds.left >= rect.left && m_bounds.right <= rect.right && m_bounds.top <= rect.top &&
        m_bounds.bottom >= rect.bottom)
        return false;
    // Two y cuts and then two x cuts keep y from rect.bottom to rect.top and x from rect.left to
    // rect.right.
    ClipAtY(rect.top, true);
    ClipAtY(rect.bottom, false);
    ClipAtX(rect.left, true);
    ClipAtX(rect.right, false);
    return true;
}

bool CDigitalMapLineList::JoinFirstTouchingPair(int tolerance)
{
    for (size_t i = 0; i < m_lines.size(); ++i) {
        for (size_t j = i + 1; j < m_lines.size(); ++j) {
            if (!m_lines[i].EndsTouch(m_lines[j], tolerance))
                continue;
            std::unique_ptr<CDigitalMapLine> joined = JoinLines(m_lines[i], m_lines[j], tolerance);
            // j is erased before i because j > i; erasing i first would shift j down by one.
            m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(j));
            m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(i));
            // The joined line goes to the end, and the next search starts again from the front.
            m_lines.push_back(std::move(*joined));
            return true;
        }
    }
    return false;
}

void CDigitalMapLineList::JoinAll()
{
    while (JoinFirstTouchingPair(0)) {
    }
    while (JoinFirstTouchingPair(1)) {
    }
    // Walking backwards keeps the indices still to visit valid while erasing. A single point sums
    // to 0 and is dropped; one segment from (0,0) to (3,0) sums to 9 and stays.
    for (size_t i = m_lines.size(); i-- > 0;)
        if (m_lines[i].GetSquaredLengthSum() < 9)
            m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(i));
}
