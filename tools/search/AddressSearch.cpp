// One keystroke's street-address search: the streets selected by name, their
// addresses read once, the widening passes, the list's order and the choice.
#include "tools/search/AddressSearch.h"

#include "geodata/tables/MemoryTable.h"
#include "geodata/tables/Query.h"
#include "geodata/tables/SelectCriteria.h"
#include "tools/search/PlaceSearch.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

constexpr const char* kHeaders[] = {"Address", "East", "North", "Dist"};
enum { kAddressColumn = 1, kEastColumn, kNorthColumn, kDistColumn };

bool StartsWithDigit(std::string_view text)
{
    return !text.empty() && text.front() >= '0' && text.front() <= '9';
}

int32_t ReadInt32(const char* at)
{
    uint32_t value = static_cast<uint8_t>(at[0]) | static_cast<uint32_t>(static_cast<uint8_t>(at[1])) << 8 |
                     static_cast<uint32_t>(static_cast<uint8_t>(at[2])) << 16 |
                     static_cast<uint32_t>(static_cast<uint8_t>(at[3])) << 24;
    return static_cast<int32_t>(value);
}

// The position in the current map's grid, when it lies in that grid.
bool ToGrid(const CAddressRecord& record, int gridKind, int& north, int& east)
{
    CGeoPoint position(record.latitude, record.longitude, 0, 0.0);
    if (position.EnsureGrid(gridKind) && position.gridKind != 0) {
        north = position.north;
        east = position.east;
        return true;
    }
    north = 0;
    east = 0;
    return false;
}

} // namespace

namespace tarnwick {

AddressSearch::AddressSearch(CMemoryTable* table) : m_table(table) {}

CStringX AddressSearch::GetColumnHeader(int column) const
{
    return column >= 0 && column < GetColumnCount() ? CStringX(kHeaders[column]) : CStringX();
}

CStringX AddressSearch::NormaliseText(std::string_view typedText)
{
    // Unlike places, addresses keep "'s" and the blanks around "/": a unit
    // is what stands before the "/", as typed.
    return PlaceSearch::ToNfc(typedText);
}

CStringX AddressSearch::GetStreetText(std::string_view text)
{
    std::string_view rest = TrimSpaces(text);
    if (rest.empty())
        return CStringX();
    size_t slash = rest.find('/');
    if (StartsWithDigit(rest) && slash != std::string_view::npos) {
        rest = TrimSpaces(rest.substr(slash + 1));
        if (rest.empty())
            return CStringX();
    }
    if (StartsWithDigit(rest)) {
        size_t blank = rest.find(' ');
        if (blank == std::string_view::npos)
            return CStringX();
        rest = TrimSpaces(rest.substr(blank + 1));
    }
    return CStringX(rest);
}

void AddressSearch::Run(std::string_view typedText, std::string_view proximityText, const CGeoPoint& centre)
{
    m_proximity = PlaceSearch::ParseProximity(proximityText);
    m_gridKind = centre.gridKind;
    CStringX text = NormaliseText(typedText);
    ClearList();
    m_keys.clear();
    m_parsed.clear();
    m_parsedStreet.clear();
    if (!m_table)
        return;
    m_nameColumn = m_table->GetColumnIndex("Name");

    CStringX street = GetStreetText(text);
    if (PlaceSearch::CountCharacters(street) <= 1 && m_proximity == 0) {
        m_status = "More text needed";
        return;
    }
    CQuery* streets = m_table->Select(std::make_unique<CSelectCriteria>("Name", street.c_str(), TwoPartWordStart));
    if (streets->GetCount() >= kMaxStreets) {
        m_status = "Too many possible streets - try more text";
        return;
    }
    m_streets = streets;
    ReadStreets(*streets);

    SearchedHouseNumber searched = CAddressRecord::ParseSearched(text);
    for (int level = 0; level < kLevels; ++level) {
        bool truncated = RunPass(level, searched, centre);
        SortList(m_sortType);
        m_status = truncated ? CStringX::Formatted("Search truncated after %d addresses", GetItemCount())
                             : CStringX::Formatted("Found %d matching addresses", GetItemCount());
        if (!m_items.empty())
            break;
    }
    m_streets = nullptr;
}

void AddressSearch::ReadStreets(const CQuery& streets)
{
    int blobColumn = m_table->GetColumnIndex("Addresses");
    CAddressRecord record;
    for (int position = 0; position < streets.GetCount(); ++position) {
        std::unique_ptr<CByteStream> blob = streets.GetBlob(position, blobColumn);
        if (!blob || blob->GetSize() <= 0)
            continue;
        const char* at = reinterpret_cast<const char*>(blob->GetData());
        const char* end = at + blob->GetSize();
        // A text without its NUL, or without a whole position after it, ends
        // the walk: what was read before it stands, nothing past the blob is read.
        while (at < end) {
            const char* nul = static_cast<const char*>(std::memchr(at, 0, static_cast<size_t>(end - at)));
            if (nul == nullptr || end - (nul + 1) < 8)
                break;
            record.Parse(std::string_view(at, static_cast<size_t>(nul - at)));
            record.latitude = ReadInt32(nul + 1);
            record.longitude = ReadInt32(nul + 5);
            m_parsed.push_back(record);
            m_parsedStreet.push_back(position);
            at = nul + 9;
        }
    }
}

bool AddressSearch::RunPass(int level, const SearchedHouseNumber& searched, const CGeoPoint& centre)
{
    CAddressCandidates candidates(searched, level);
    for (size_t i = 0; i < m_parsed.size(); ++i) {
        const CAddressRecord& record = m_parsed[i];
        if (!record.Matches(candidates))
            continue;
        int32_t distance = PlaceSearch::DistanceKm(CGeoPoint(record.latitude, record.longitude, 0, 0.0), centre);
        if (m_proximity != 0 && static_cast<int64_t>(distance) > static_cast<int64_t>(m_proximity))
            continue;
        CAddressRecord& item = m_items.emplace_back(record);
        item.distance = distance;
        item.street = m_streets->GetString(m_parsedStreet[i], m_nameColumn);
        item.inGrid = ToGrid(item, centre.gridKind, item.north, item.east);
        m_keys.push_back(static_cast<int64_t>(i));
        if (GetItemCount() >= kMaxListed)
            return true;
    }
    return false;
}

CStringX AddressSearch::GetCellText(int item, int column) const
{
    if (item < 0 || item >= GetItemCount())
        return CStringX();
    const CAddressRecord& record = m_items[static_cast<size_t>(item)];
    switch (column + 1) {
    case kAddressColumn:
        return record.address + " " + record.street;
    case kEastColumn:
        return record.inGrid ? CStringX(record.east) : CStringX();
    case kNorthColumn:
        return record.inGrid ? CStringX(record.north) : CStringX();
    case kDistColumn:
        return CStringX(record.distance);
    default:
        return CStringX();
    }
}

bool AddressSearch::ItemBefore(int sortType, size_t a, size_t b) const
{
    const CAddressRecord& x = m_items[a];
    const CAddressRecord& y = m_items[b];
    int64_t order = 0;
    switch (std::abs(sortType)) {
    case kEastColumn:
        order = int64_t(x.east) - y.east;
        break;
    case kNorthColumn:
        order = int64_t(x.north) - y.north;
        break;
    case kDistColumn:
        order = int64_t(x.distance) - y.distance;
        break;
    default:
        order = CompareNoCase(x.street, y.street);
        if (order == 0)
            order = CompareNoCase(x.numberFrom, y.numberFrom);
        if (order == 0)
            order = CompareNoCase(x.unitFrom, y.unitFrom);
        if (order == 0)
            order = int64_t(x.distance) - y.distance;
        break;
    }
    return order * (sortType < 0 ? -1 : 1) < 0;
}

void AddressSearch::SortList(int sortType)
{
    m_sortType = PlaceSearch::ValidSortType(sortType, GetColumnCount());
    if (m_items.size() < 2)
        return;
    std::vector<size_t> order(m_items.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ItemBefore(m_sortType, a, b); });
    std::vector<CAddressRecord> items;
    std::vector<int64_t> keys;
    items.reserve(order.size());
    keys.reserve(order.size());
    for (size_t i : order) {
        items.push_back(std::move(m_items[i]));
        keys.push_back(m_keys[i]);
    }
    m_items = std::move(items);
    m_keys = std::move(keys);
}

void AddressSearch::OnColumnClick(int column)
{
    SortList(PlaceSearch::ClickedSortType(m_sortType, column));
}

void AddressSearch::UpdateSelection(int item)
{
    if (item < 0 || item >= GetItemCount())
        return;
    m_selectedText = GetCellText(item, 0);
    ToGrid(m_items[static_cast<size_t>(item)], m_gridKind, m_selectedNorth, m_selectedEast);
    m_selectionValid = true;
}

void AddressSearch::RecalcDistances(const CGeoPoint& centre)
{
    for (CAddressRecord& item : m_items)
        item.distance = PlaceSearch::DistanceKm(CGeoPoint(item.latitude, item.longitude, 0, 0.0), centre);
}

} // namespace tarnwick
