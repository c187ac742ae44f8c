// The place, road and user-feature search without its window: one keystroke's
// query over a memory table, the rows listed with their grid positions and
// distances, their order, and the row chosen. The dialog, the tests and the
// benchmark all drive it.
#pragma once

#include "foundation/StringX.h"
#include "geodata/geometry/GeoPoint.h"
#include "tools/search/SearchList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

class CMemoryTable;
class CQuery;

// One listed row.
struct PlaceSearchItem {
    int32_t distance = 0; // whole kilometres from the map centre
    int32_t row = 0;      // row index in the table
    int32_t east = 0;     // in the current map's grid; 0 when the row lies outside it
    int32_t north = 0;
    bool inGrid = false;  // east and north hold a position (else their cells are blank)
};

// What the list's order compares.
struct SearchSortInfo {
    int32_t direction = 1; // +1 or -1
    int32_t column = -1;   // table column of a text sort
    bool byDistance = false;
    bool byEast = false;
    bool byNorth = false;
    const CMemoryTable* table = nullptr;
};

namespace tarnwick {

class PlaceSearch : public ISearchList {
public:
    // Below this many rows a table is searched even for an empty text.
    static constexpr int kSmallTable = 1000;
    // From this many matches on nothing is listed.
    static constexpr int kMaxListed = 2500;

    explicit PlaceSearch(CMemoryTable* table = nullptr);
    ~PlaceSearch() override;
    PlaceSearch(const PlaceSearch&) = delete;
    PlaceSearch& operator=(const PlaceSearch&) = delete;

    // The table searched; its display columns become the list's columns.
    void SetTable(CMemoryTable* table) override;
    CMemoryTable* GetTable() const { return m_table; }

    // Metres from the centre to each of the rows, for a table whose rows are
    // not measured from the middle of their extents: the user features, whose
    // extents the name labels widen, measure as the management list does.
    using RowDistances = std::function<std::vector<double>(const std::vector<int32_t>& rows, const CGeoPoint& centre)>;
    void SetRowDistances(RowDistances distances) { m_rowDistances = std::move(distances); }

    // The list's columns: the table's display columns in table order, then "Dist".
    int GetColumnCount() const override { return static_cast<int>(m_displayColumns.size()) + 1; }
    int GetDisplayColumnCount() const { return static_cast<int>(m_displayColumns.size()); }
    CStringX GetColumnHeader(int column) const override;
    bool IsDistanceColumn(int column) const { return column == GetDisplayColumnCount(); }
    bool IsRightAligned(int column) const override { return IsDistanceColumn(column); }
    int GetColumnWidth(int column) const override { return IsDistanceColumn(column) ? 50 : 100; }

    // One search: the typed text (UTF-8), the proximity box's text, and the map
    // centre holding the grid coordinates of the current map's grid.
    void Run(std::string_view typedText, std::string_view proximityText, const CGeoPoint& centre) override;
    // Empties the list (the selection stays as it was).
    void ClearList() override;

    const CStringX& GetStatus() const override { return m_status; }
    const std::vector<PlaceSearchItem>& GetItems() const { return m_items; }
    int GetItemCount() const override { return static_cast<int>(m_items.size()); }
    // A list cell: East and North show the converted position (blank outside
    // the grid), "Dist" the distance, every other column the table's cell.
    CStringX GetCellText(int item, int column) const override;
    int64_t GetItemKey(int item) const override { return m_items[static_cast<size_t>(item)].row; }
    // The proximity of the last search, in kilometres (0: none).
    uint32_t GetProximity() const override { return m_proximity; }
    // The grid kind of the last search's centre: the current map's grid.
    int GetGridKind() const override { return m_gridKind; }
    const CQuery* GetProximityQuery() const { return m_proximityQuery.get(); }

    // The order: the 1-based list column, negative for descending.
    int GetSortType() const override { return m_sortType; }
    // Sorts the list; a sort type naming no column counts as 1.
    void SortList(int sortType) override;
    // A click on a header: that column ascending, or reversed when it is the
    // column sorted by already.
    void OnColumnClick(int column) override;
    // The sort type a stored value stands for, with this many list columns:
    // 0, the most negative int and any beyond the last column give 1.
    static int ValidSortType(int sortType, int columnCount);
    // The sort type after a click on the column, from the current one.
    static int ClickedSortType(int sortType, int column);

    // The chosen row: its position in the grid of the last search's centre and
    // its name. An item out of range changes nothing.
    void UpdateSelection(int item) override;
    bool IsSelectionValid() const override { return m_choice.valid; }
    int GetSelectedNorth() const override { return m_choice.north; }
    int GetSelectedEast() const override { return m_choice.east; }
    const CStringX& GetSelectedName() const override { return m_choice.name; }

    // The typed text as it is searched: "'s" and "'S" lose their apostrophe,
    // blanks beside "/" are dropped, and the result is in NFC.
    static CStringX NormaliseText(std::string_view typedText);
    // The proximity in kilometres a box's text stands for; negative counts as 0.
    static uint32_t ParseProximity(std::string_view text);
    // The typed text in NFC.
    static CStringX ToNfc(std::string_view typedText);
    // Characters, not bytes: a lone "Ō" is as little text as a lone "o".
    static int CountCharacters(std::string_view utf8);
    // Whole kilometres between the points (a chord of the sphere), rounded.
    static int32_t DistanceKm(const CGeoPoint& point, const CGeoPoint& centre);
    // Whole kilometres of a distance in metres, rounded half up.
    static int32_t WholeKm(double metres);

private:
    struct Columns {
        int east = -1, north = -1, left = -1, top = -1, right = -1, bottom = -1;
    };
    Columns FindColumns() const;
    void ListRows(const CQuery& query, const Columns& columns, const CGeoPoint& centre);
    SearchSortInfo MakeSortInfo(int sortType) const;
    // The listed rows' places in the order of the column's texts.
    std::vector<int32_t> TextRanks(int column) const;
    bool ItemBefore(const SearchSortInfo& info, const std::vector<int32_t>& textRanks, size_t a, size_t b) const;

    CMemoryTable* m_table = nullptr;
    std::vector<int> m_displayColumns;
    std::vector<PlaceSearchItem> m_items;
    std::unique_ptr<CQuery> m_proximityQuery;
    RowDistances m_rowDistances;
    CStringX m_status;
    int m_sortType = 1;
    uint32_t m_proximity = 0;
    int m_gridKind = 0;
    SearchChoice m_choice;
};

} // namespace tarnwick
