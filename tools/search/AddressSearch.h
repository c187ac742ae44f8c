// The street-address search without its window: one keystroke selects the
// streets by the text after the house number and widens the number step by
// step until some address answers, parsing only the addresses whose numbers
// may answer at that step; the listed addresses, their order and the one
// chosen. The dialog, the tests and the benchmark all drive it.
#pragma once

#include "foundation/StringX.h"
#include "geodata/geometry/GeoPoint.h"
#include "tools/search/AddressRecord.h"
#include "tools/search/SearchList.h"

#include <cstdint>
#include <string_view>
#include <vector>

class CMemoryTable;
class CQuery;

namespace tarnwick {

class AddressSearch : public ISearchList {
public:
    // From this many streets on nothing is read.
    static constexpr int kMaxStreets = 2000;
    // A pass stops reading once this many addresses are listed.
    static constexpr int kMaxListed = 1000;
    // Widening levels: the number and up to this many steps either side.
    static constexpr int kLevels = 10;

    explicit AddressSearch(CMemoryTable* table = nullptr);

    void SetTable(CMemoryTable* table) override { m_table = table; ClearList(); }
    CMemoryTable* GetTable() const { return m_table; }

    // "Address", "East", "North", "Dist".
    int GetColumnCount() const override { return 4; }
    CStringX GetColumnHeader(int column) const override;
    bool IsRightAligned(int column) const override { return column > 0; }
    int GetColumnWidth(int column) const override { return column == 0 ? 100 : 50; }

    void Run(std::string_view typedText, std::string_view proximityText, const CGeoPoint& centre) override;
    void ClearList() override { m_items.clear(); }
    const CStringX& GetStatus() const override { return m_status; }
    int GetItemCount() const override { return static_cast<int>(m_items.size()); }
    const std::vector<CAddressRecord>& GetItems() const { return m_items; }
    CStringX GetCellText(int item, int column) const override;
    int64_t GetItemKey(int item) const override { return m_keys[static_cast<size_t>(item)]; }
    uint32_t GetProximity() const override { return m_proximity; }
    int GetGridKind() const override { return m_gridKind; }

    int GetSortType() const override { return m_sortType; }
    void SortList(int sortType) override;
    void OnColumnClick(int column) override;

    void UpdateSelection(int item) override;
    bool IsSelectionValid() const override { return m_choice.valid; }
    int GetSelectedNorth() const override { return m_choice.north; }
    int GetSelectedEast() const override { return m_choice.east; }
    const CStringX& GetSelectedName() const override { return m_choice.name; }

    // Every listed address's distance from a new centre; the order stays.
    void RecalcDistances(const CGeoPoint& centre);

    // The street part of a search text: what follows the unit and the number.
    static CStringX GetStreetText(std::string_view text);
    // The typed text as it is searched: in NFC.
    static CStringX NormaliseText(std::string_view typedText);

private:
    // One address of a selected street as a keystroke walks them, read in
    // place in the table: parsed only in the pass where it may answer.
    struct StoredAddress {
        std::string_view text;
        const char* position; // latitude and longitude, little-endian
        int32_t street;       // the position in the street query
        int64_t index;        // in the walk over every address of the streets
    };

    // Every address of the selected streets in order, until the visitor returns false.
    template <typename Visit> void WalkAddresses(Visit&& visit) const;
    // The pass in which the address may answer, from its text alone: the
    // widening level, kLevels for none, -1 when only parsing can tell.
    static int FirstPass(std::string_view text, const SearchedHouseNumber& searched);
    // One widening level over the addresses that may answer in it; true when
    // it stopped at the limit.
    bool RunPass(int level, const SearchedHouseNumber& searched, const CGeoPoint& centre);
    // Per listed item, the places of its street, its number from and its unit
    // from in the order of those texts.
    struct TextRanks {
        std::vector<int32_t> street, number, unit;
    };
    TextRanks RankTexts() const;
    bool ItemBefore(int sortType, const TextRanks& ranks, size_t a, size_t b) const;

    CMemoryTable* m_table = nullptr;
    const CQuery* m_streets = nullptr;
    int m_nameColumn = -1;
    int m_blobColumn = -1;
    std::vector<CAddressRecord> m_items;
    // Per listed item, the address read it came from: it stays the item's key.
    std::vector<int64_t> m_keys;
    CStringX m_status;
    int m_sortType = 1;
    uint32_t m_proximity = 0;
    int m_gridKind = 0;
    SearchChoice m_choice;
};

} // namespace tarnwick
