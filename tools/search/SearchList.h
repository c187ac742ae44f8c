// What the search dialogs' form, list model and buttons ask of a search:
// its columns, the rows one keystroke listed, their order and the row chosen.
// The place search and the street-address search both answer it.
#pragma once

#include "foundation/StringX.h"
#include "geodata/geometry/GeoPoint.h"

#include <cstdint>
#include <string_view>

class CMemoryTable;

namespace tarnwick {

// The row chosen from a search's list: its position in the current map's grid
// (0 and 0 when it lies outside that grid) and its name.
struct SearchChoice {
    bool valid = false;
    int north = 0;
    int east = 0;
    CStringX name;
};

class ISearchList {
public:
    virtual ~ISearchList() = default;

    virtual void SetTable(CMemoryTable* table) = 0;

    virtual int GetColumnCount() const = 0;
    virtual CStringX GetColumnHeader(int column) const = 0;
    virtual bool IsRightAligned(int column) const = 0;
    // The column's width in pixels when the list is set up.
    virtual int GetColumnWidth(int column) const = 0;

    // One search: the typed text (UTF-8), the proximity box's text, and the map
    // centre holding the grid coordinates of the current map's grid.
    virtual void Run(std::string_view typedText, std::string_view proximityText, const CGeoPoint& centre) = 0;
    virtual void ClearList() = 0;
    virtual const CStringX& GetStatus() const = 0;
    virtual int GetItemCount() const = 0;
    virtual CStringX GetCellText(int item, int column) const = 0;
    // What stays the same for a listed item when the list is sorted anew.
    virtual int64_t GetItemKey(int item) const = 0;
    // The proximity of the last search, in kilometres (0: none).
    virtual uint32_t GetProximity() const = 0;
    virtual int GetGridKind() const = 0;

    // The order: the 1-based list column, negative for descending.
    virtual int GetSortType() const = 0;
    virtual void SortList(int sortType) = 0;
    virtual void OnColumnClick(int column) = 0;

    // The chosen item; an item out of range changes nothing. A search
    // forgets the item chosen from the list before it.
    virtual void UpdateSelection(int item) = 0;
    virtual bool IsSelectionValid() const = 0;
    virtual int GetSelectedNorth() const = 0;
    virtual int GetSelectedEast() const = 0;
    virtual const CStringX& GetSelectedName() const = 0;
};

} // namespace tarnwick
