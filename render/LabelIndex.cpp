/*
 * Files label boxes and obstacle points in a hash map of square ground cells, keyed by cell column
 * and row. A query walks only the cells under its rectangle's bounds, plus the labels that cover
 * too many cells to file, then makes the exact rotated test. A per-query stamp keeps a label that
 * sits in several cells from being tested twice. m_items owns the items, m_all lists them for
 * whole-index walks, and a removal swaps the last entry of m_all into the freed slot.
 */
#include "render/LabelIndex.h"

#include "geodata/geometry/RotatedRect.h"
#include "render/MapLabel.h"

#include <algorithm>

namespace tarnwick {

namespace {

// An item covering more cells than this is tested by every query instead.
constexpr double kMostCellsPerItem = 64;

} // namespace

CLabelIndex::CLabelIndex(int cellSize)
{
    Reset(cellSize);
}

void CLabelIndex::Reset(int cellSize)
{
    // The cell side is clamped to at least 1. Labels and points are dropped because cells of the
    // old side mean nothing under the new one.
    m_cellSize = std::max(cellSize, 1);
    ClearLabels();
    SetPoints({});
}

int64_t CLabelIndex::CellOf(int64_t coordinate) const
{
    // Floor division, so that cells meet at multiples of the side on both sides of 0.
    const int64_t quotient = coordinate / m_cellSize;
    // Division truncates toward zero, so negative coordinates that are not exact multiples move
    // one cell down: with side 1024, -1 gives quotient 0, which becomes cell -1, and 1023 gives
    // cell 0.
    return (coordinate % m_cellSize != 0 && coordinate < 0) ? quotient - 1 : quotient;
}

CLabelIndex::CellRange CLabelIndex::CellsOf(const CRotatedRect& rect) const
{
    int64_t left = rect.GetX(0);
    int64_t right = left;
    int64_t bottom = rect.GetY(0);
    int64_t top = bottom;
    for (int i = 1; i < 4; ++i) {
        left = std::min<int64_t>(left, rect.GetX(i));
        right = std::max<int64_t>(right, rect.GetX(i));
        bottom = std::min<int64_t>(bottom, rect.GetY(i));
        top = std::max<int64_t>(top, rect.GetY(i));
    }
    // The cells cover the axis-aligned bounds of the four corners, so every point of the rotated
    // box lies in one of them.
    return {CellOf(left), CellOf(bottom), CellOf(right), CellOf(top)};
}

uint64_t CLabelIndex::CellKey(int64_t x, int64_t y)
{
    // Only the low 32 bits of each cell index are packed, x high and y low. Cells that share a key
    // only add candidates, because the exact test still decides.
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
}

void CLabelIndex::InsertLabel(const CMapLabel* label)
{
    if (!label || m_items.count(label) != 0)
        return;
    auto item = std::make_unique<Item>();
    item->label = label;
    item->cells = CellsOf(label->GetRect());
    // For example, a box spanning 9 by 8 cells covers 72 and is kept in m_wide, so it is tested by
    // every query.
    item->wide = item->cells.Count() > kMostCellsPerItem;
    item->position = m_all.size();
    if (item->wide) {
        m_wide.push_back(item.get());
    } else {
        for (int64_t x = item->cells.x0; x <= item->cells.x1; ++x)
            for (int64_t y = item->cells.y0; y <= item->cells.y1; ++y)
                m_cells[CellKey(x, y)].push_back(item.get());
    }
    m_all.push_back(item.get());
    m_items.emplace(label, std::move(item));
}

void CLabelIndex::RemoveLabel(const CMapLabel* label)
{
    const auto found = m_items.find(label);
    if (found == m_items.end())
        return;
    Item* item = found->second.get();
    if (item->wide) {
        m_wide.erase(std::find(m_wide.begin(), m_wide.end(), item));
    } else {
        for (int64_t x = item->cells.x0; x <= item->cells.x1; ++x) {
            for (int64_t y = item->cells.y0; y <= item->cells.y1; ++y) {
                const auto cell = m_cells.find(CellKey(x, y));
                std::vector<Item*>& entries = cell->second;
                // Each unfiled item is in the list of every cell of its range, so the cell and the
                // entry are always found. Empty lists are erased to keep the map small.
                entries.erase(std::find(entries.begin(), entries.end(), item));
                if (entries.empty())
                    m_cells.erase(cell);
            }
        }
    }
    // The last item moves into the freed slot and takes its position, so the removal costs no
    // shift. This also holds when the item is itself the last one.
    Item* last = m_all.back();
    m_all[item->position] = last;
    last->position = item->position;
    m_all.pop_back();
    m_items.erase(found);
}

void CLabelIndex::ClearLabels()
{
    m_cells.clear();
    m_all.clear();
    m_wide.clear();
    m_items.clear();
}

bool CLabelIndex::TestItem(const Item& item, const CRotatedRect& rect, uint64_t& tests) const
{
    // An item already reached through another cell during this query counts as no hit and no test.
    if (item.stamp == m_stamp)
        return false;
    item.stamp = m_stamp;
    ++tests;
    return item.label->GetRect().Intersects(rect);
}

bool CLabelIndex::AnyLabelIntersects(const CRotatedRect& rect, uint64_t& tests) const
{
    if (m_all.empty())
        return false;
    // After 2^32 queries the stamp returns to 0. Every item is reset and the count restarts at 1,
    // so no old mark equals the new stamp.
    if (++m_stamp == 0) {
        // The stamps wrapped: forget every earlier query's marks.
        for (Item* item : m_all)
            item->stamp = 0;
        m_stamp = 1;
    }
    const CellRange cells = CellsOf(rect);
    // The scan stops at the first overlap, so tests counts only the comparisons actually made.
    if (cells.Count() > static_cast<double>(m_all.size())) {
        // A query wider than the index holds items: testing each item once is cheaper.
        for (const Item* item : m_all)
            if (TestItem(*item, rect, tests))
                return true;
        return false;
    }
    for (const Item* item : m_wide)
        if (TestItem(*item, rect, tests))
            return true;
    for (int64_t x = cells.x0; x <= cells.x1; ++x) {
        for (int64_t y = cells.y0; y <= cells.y1; ++y) {
            const auto cell = m_cells.find(CellKey(x, y));
            if (cell == m_cells.end())
                continue;
            for (const Item* item : cell->second)
                if (TestItem(*item, rect, tests))
                    return true;
        }
    }
    return false;
}

void CLabelIndex::SetPoints(const std::vector<CGroundPoint>& points)
{
    m_points = points;
    m_pointCells.clear();
    for (const CGroundPoint& point : m_points)
        m_pointCells[CellKey(CellOf(point.east), CellOf(point.north))].push_back(point);
}

int CLabelIndex::CountPointsInside(const CRotatedRect& rect) const
{
    int count = 0;
    const CellRange cells = CellsOf(rect);
    // For example, with 10 points, a rectangle over 12 cells checks the 10 points directly.
    if (cells.Count() > static_cast<double>(m_points.size())) {
        for (const CGroundPoint& point : m_points)
            count += rect.Contains(point.east, point.north) ? 1 : 0;
        return count;
    }
    for (int64_t x = cells.x0; x <= cells.x1; ++x) {
        for (int64_t y = cells.y0; y <= cells.y1; ++y) {
            const auto cell = m_pointCells.find(CellKey(x, y));
            if (cell == m_pointCells.end())
                continue;
            for (const CGroundPoint& point : cell->second)
                count += rect.Contains(point.east, point.north) ? 1 : 0;
        }
    }
    return count;
}

} // namespace tarnwick
