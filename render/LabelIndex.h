// The index that label placement asks whether a box is free and how many
// obstacle points it covers: label boxes and points filed by square ground
// cells, so that a query tests only what lies near it. The exact rotated
// rectangle tests decide, so answers equal those of a walk over everything.
#pragma once

#include "geodata/geometry/Geometry.h"
#include "geodata/geometry/MapRect.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class CMapLabel;
class CRotatedRect;

namespace tarnwick {

class CLabelIndex {
public:
    explicit CLabelIndex(int cellSize = 1024);
    CLabelIndex(const CLabelIndex&) = delete;
    CLabelIndex& operator=(const CLabelIndex&) = delete;

    // Empties the index and files by cells of the given side (at least 1 m).
    void Reset(int cellSize);
    int GetCellSize() const { return m_cellSize; }

    // Labels are filed by the bounds of their boxes, which must not change
    // while they are filed. Inserting a filed label or removing one that is
    // not filed does nothing.
    void InsertLabel(const CMapLabel* label);
    void RemoveLabel(const CMapLabel* label);
    void ClearLabels();
    size_t GetLabelCount() const { return m_all.size(); }
    // Whether a filed label's box overlaps the rectangle; each exact test made
    // adds one to tests.
    bool AnyLabelIntersects(const CRotatedRect& rect, uint64_t& tests) const;

    // The obstacle points replace those filed before.
    void SetPoints(const std::vector<CGroundPoint>& points);
    // How many obstacle points the rectangle contains (edges included).
    int CountPointsInside(const CRotatedRect& rect) const;

private:
    struct CellRange {
        int64_t x0 = 0;
        int64_t y0 = 0;
        int64_t x1 = 0;
        int64_t y1 = 0;
        // As a double: a box across the whole int32 plane covers more cells than int64 counts.
        double Count() const { return double(x1 - x0 + 1) * double(y1 - y0 + 1); }
    };
    struct Item {
        const CMapLabel* label = nullptr;
        CellRange cells;
        bool wide = false; // kept apart from the cells: it covers too many
        size_t position = 0; // in m_all
        mutable uint32_t stamp = 0;
    };

    int64_t CellOf(int64_t coordinate) const;
    CellRange CellsOf(const CRotatedRect& rect) const;
    static uint64_t CellKey(int64_t x, int64_t y);
    bool TestItem(const Item& item, const CRotatedRect& rect, uint64_t& tests) const;

    int m_cellSize = 1024;
    std::unordered_map<uint64_t, std::vector<Item*>> m_cells;
    std::unordered_map<const CMapLabel*, std::unique_ptr<Item>> m_items;
    // Every filed item in a stable order, and those covering too many cells.
    std::vector<Item*> m_all;
    std::vector<Item*> m_wide;
    mutable uint32_t m_stamp = 0;

    std::unordered_map<uint64_t, std::vector<CGroundPoint>> m_pointCells;
    std::vector<CGroundPoint> m_points;
};

} // namespace tarnwick
