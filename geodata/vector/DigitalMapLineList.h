// CDigitalMapLineList: the lines of one kind of feature gathered over many
// segments: clipped to a rectangle piece by piece, then joined end to end.
#pragma once

#include "geodata/geometry/MapRect.h"
#include "geodata/vector/DigitalMapLine.h"
#include "geodata/vector/DigitalMapPart.h"

#include <cstdint>
#include <vector>

class CDigitalMapLineList {
public:
    CDigitalMapLineList() = default;
    virtual ~CDigitalMapLineList() = default;

    // Each add appends one line and widens the bounds (the first line sets them).
    void AddClosedPart(const CDigitalMapPart& part);
    void AddOpenPart(const CDigitalMapPart& part);
    void AddLineCopy(const CDigitalMapLine& line);

    // Cut every line at x = x0, keeping x >= x0 (keepEast) or x <= x0. Lines
    // are taken from the last to the first, so each clip reverses the list.
    void ClipAtX(int x0, bool keepEast);
    // Cut every line at y = y0, keeping y <= y0 (keepSouth) or y >= y0.
    void ClipAtY(int y0, bool keepSouth);
    // Clips to the rectangle; false (and nothing done) when the list's bounds
    // already lie inside it.
    bool ClipToRect(const CMapRect& rect);
    // Joins lines whose ends meet exactly, then within one unit, restarting
    // after each join; then drops lines whose squared length sum is below 9.
    void JoinAll();

    int32_t GetCount() const { return static_cast<int32_t>(m_lines.size()); }
    const CDigitalMapLine& GetAt(int32_t i) const { return m_lines.at(static_cast<size_t>(i)); }
    const std::vector<CDigitalMapLine>& Lines() const { return m_lines; }
    // Union of the bounds of the lines added (clipping and joining leave it).
    const CMapRect& GetBounds() const { return m_bounds; }

private:
    void Append(CDigitalMapLine line);
    void Clip(bool alongX, int cut, bool keepLow);
    bool JoinFirstTouchingPair(int tolerance);

    std::vector<CDigitalMapLine> m_lines;
    CMapRect m_bounds;
    bool m_hasBounds = false;
};
