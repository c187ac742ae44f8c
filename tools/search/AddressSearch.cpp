// One keystroke's street-address search: the streets selected by name, the
// widening passes over their addresses, the list's order and the choice.
#include "tools/search/AddressSearch.h"

#include "foundation/Collation.h"
#include "geodata/tables/MemoryTable.h"
#include "geodata/tables/Query.h"
#include "geodata/tables/SelectCriteria.h"
#include "tools/search/PlaceSearch.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

namespace {

// Runs one keystroke's address search. Run selects the streets by the text after the house number,
// then walks every stored address once to learn at which widening levels any may answer. It runs
// RunPass only for those levels and stops at the first level that lists something. WalkAddresses
// reads each street's blob in place, as NUL-ended texts each followed by eight bytes of position.
// RunPass parses only the addresses whose first pass is its own level or is undecided. m_items and
// m_keys run in parallel, and SortList permutes them together. m_streets is set only within Run,
// so both walks must happen there.
constexpr const char* kHeaders[] = {"Address", "East", "North", "Dist"};
// Column numbers start at 1 so that a sort type's sign can carry the direction: GetCellText adds
// one to its zero-based column, and ItemBefore switches on the absolute sort type.
enum { kAddressColumn = 1, kEastColumn, kNorthColumn, kDistColumn };

bool StartsWithDigit(std::string_view text)
{
    return !text.empty() && text.front() >= '0' && text.front() <= '9';
}

// Each byte is widened as unsigned before shifting so that a high byte does not sign-extend into
// the others; bytes 01 00 00 80 give 0x80000001, which comes back as a negative value.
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
    // A failed conversion, or one that yields grid kind 0, counts as outside the grid and leaves
    // both outputs zero.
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
    // A column outside 0..3 gives an empty header instead of reading past kHeaders.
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
    // Mirrors CAddressRecord::ParseHouseNumber. A leading "unit/" is dropped only when the text
    // starts with a digit, and then a leading number is dropped up to the first blank. "3/12 High
    // St" gives "High St", "12" alone gives no street, and "High St" is kept whole.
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
    // The proximity and grid kind are stored before any early return, so GetProximity and
    // UpdateSelection follow this keystroke even when nothing is listed.
    m_proximity = PlaceSearch::ParseProximity(proximityText);
    m_gridKind = centre.gridKind;
    CStringX text = NormaliseText(typedText);
    ClearList();
    m_keys.clear();
    // The address chosen went with the list it was chosen from.
    m_choice = SearchChoice();
    if (!m_table)
        return;
    m_nameColumn = m_table->GetColumnIndex("Name");
    m_blobColumn = m_table->GetColumnIndex("Addresses");

    CStringX street = GetStreetText(text);
    // A street text of at most one character is refused unless a proximity limits the distance.
    if (PlaceSearch::CountCharacters(street) <= 1 && m_proximity == 0) {
        m_status = "More text needed";
        return;
    }
    CQuery* streets = m_table->Select(std::make_unique<CSelectCriteria>("Name", street.c_str(), TwoPartWordStart));
    // The count is tested before m_streets is set, so a refused selection is never walked.
    if (streets->GetCount() >= kMaxStreets) {
        m_status = "Too many possible streets - try more text";
        return;
    }
    m_streets = streets;
    SearchedHouseNumber searched = CAddressRecord::ParseSearched(text);
    // One walk finds the passes in which some address may answer; only
    // those walk the addresses again. The rest list nothing.
    std::array<int, kLevels + 1> firstPasses{};
    // Any address whose level only parsing can tell forces every pass to run; firstPasses[kLevels]
    // gathers the addresses that no run pass can list.
    bool undecided = false;
    WalkAddresses([&](const StoredAddress& address) {
        int pass = FirstPass(address.text, searched);
        if (pass < 0)
            undecided = true;
        else
            ++firstPasses[static_cast<size_t>(pass)];
        return true;
    });

    // Level kLevels itself is never run, so an address ten or more steps away is never listed.
    // When every pass lists nothing, the status left is the last pass's "Found 0".
    for (int level = 0; level < kLevels; ++level) {
        bool truncated = (undecided || firstPasses[static_cast<size_t>(level)] > 0) && RunPass(level, searched, centre);
        SortList(m_sortType);
        m_status = truncated ? CStringX::Formatted("Search truncated after %d addresses", GetItemCount())
                             : CStringX::Formatted("Found %d matching addresses", GetItemCount());
        if (!m_items.empty())
            break;
    }
    m_streets = nullptr;
}

template <typename Visit> void AddressSearch::WalkAddresses(Visit&& visit) const
{
    // The index starts at zero and counts across all streets, so it is the same for an address in
    // every walk of one keystroke and serves as its key.
    StoredAddress address{};
    for (int position = 0; position < m_streets->GetCount(); ++position) {
        std::unique_ptr<CByteStream> blob = m_streets->GetBlob(position, m_blobColumn);
        if (!blob || blob->GetSize() <= 0)
            continue;
        const char* at = reinterpret_cast<const char*>(blob->GetData());
        const char* end = at + blob->GetSize();
        address.street = position;
        // A text without its NUL, or without a whole position after it, ends
        // the walk: what was read before it stands, nothing past the blob is read.
        while (at < end) {
            const char* nul = static_cast<const char*>(std::memchr(at, 0, static_cast<size_t>(end - at)));
            // Eight bytes must follow the NUL. For a blob "12\0" plus eight bytes (11 in all), the
            // NUL is at 2, 11 - 3 = 8 passes, and the next text starts at 11, which ends the loop.
            // The break leaves only this street's blob; the next street is still read.
            if (nul == nullptr || end - (nul + 1) < 8)
                break;
            address.text = std::string_view(at, static_cast<size_t>(nul - at));
            address.position = nul + 1;
            // A false return stops the whole walk, not only this street.
            if (!visit(address))
                return;
            ++address.index;
            at = nul + 9;
        }
    }
}

int AddressSearch::FirstPass(std::string_view text, const SearchedHouseNumber& searched)
{
    // A searched unit cannot be answered by a stored text without '/', so such an address goes to
    // kLevels and is never parsed.
    if (!searched.unit.empty() && !CAddressRecord::MayHaveUnit(text))
        return kLevels;
    int64_t level = 0;
    if (!CAddressRecord::NumberLevel(text, searched, level))
        return -1;
    // Searched 12 and stored "15" give level 3, so pass 3. Stored "40" gives 28, capped to
    // kLevels, and is never listed.
    return static_cast<int>(std::min<int64_t>(level, kLevels));
}

bool AddressSearch::RunPass(int level, const SearchedHouseNumber& searched, const CGeoPoint& centre)
{
    CAddressCandidates candidates(searched, level);
    CAddressRecord record;
    bool truncated = false;
    WalkAddresses([&](const StoredAddress& address) {
        // An address whose number answered at an earlier level failed there
        // on its unit or its distance, neither of which widening changes.
        int pass = FirstPass(address.text, searched);
        // Undecided addresses (-1) are parsed in every pass, since only Matches can tell.
        if (pass >= 0 && pass != level)
            return true;
        const CGeoPoint position(ReadInt32(address.position), ReadInt32(address.position + 4), 0, 0.0);
        // With a proximity the distance, the cheaper test, goes first.
        const int32_t distance = m_proximity != 0 ? PlaceSearch::DistanceKm(position, centre) : -1;
        // Both sides are widened to int64 so that the unsigned proximity is not compared with a
        // signed distance.
        if (m_proximity != 0 && static_cast<int64_t>(distance) > static_cast<int64_t>(m_proximity))
            return true;
        record.Parse(address.text);
        record.latitude = position.latitude;
        record.longitude = position.longitude;
        if (!record.Matches(candidates))
            return true;
        // Reserved once on the first match, so a pass listing up to kMaxListed items does not
        // reallocate.
        if (m_items.empty())
            m_items.reserve(kMaxListed);
        // The reused record is reset by Parse in its address, units and numbers, and each listed
        // item is copied from it.
        CAddressRecord& item = m_items.emplace_back(record);
        // Without a proximity, the distance is measured only for the addresses that are listed.
        item.distance = distance >= 0 ? distance : PlaceSearch::DistanceKm(position, centre);
        item.street = m_streets->GetString(address.street, m_nameColumn);
        item.inGrid = ToGrid(item, centre.gridKind, item.north, item.east);
        m_keys.push_back(address.index);
        // Reaching kMaxListed returns false and ends the walk.
        truncated = GetItemCount() >= kMaxListed;
        return !truncated;
    });
    return truncated;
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

AddressSearch::TextRanks AddressSearch::RankTexts() const
{
    // The views point into m_items' strings, so the ranks hold only while the list is unchanged.
    // They are indexed by each item's position before sorting.
    std::vector<std::string_view> streets, numbers, units;
    for (const CAddressRecord& item : m_items) {
        streets.emplace_back(item.street);
        numbers.emplace_back(item.numberFrom);
        units.emplace_back(item.unitFrom);
    }
    return {CollationRanks(streets), CollationRanks(numbers), CollationRanks(units)};
}

bool AddressSearch::ItemBefore(int sortType, const TextRanks& ranks, size_t a, size_t b) const
{
    const CAddressRecord& x = m_items[a];
    const CAddressRecord& y = m_items[b];
    int64_t order = 0;
    switch (std::abs(sortType)) {
    case kEastColumn:
        // The difference is taken in 64 bits, so subtracting two int32 values cannot overflow.
        order = int64_t(x.east) - y.east;
        break;
    case kNorthColumn:
        order = int64_t(x.north) - y.north;
        break;
    case kDistColumn:
        order = int64_t(x.distance) - y.distance;
        break;
    default:
        // The Address column and any other sort type order by street, then number, then unit, then
        // distance.
        order = int64_t(ranks.street[a]) - ranks.street[b];
        if (order == 0)
            order = int64_t(ranks.number[a]) - ranks.number[b];
        if (order == 0)
            order = int64_t(ranks.unit[a]) - ranks.unit[b];
        if (order == 0)
            order = int64_t(x.distance) - y.distance;
        break;
    }
    // A negative sort type reverses the order: -4 puts the farthest first. Ties give false both
    // ways, so stable_sort keeps the walk order.
    return order * (sortType < 0 ? -1 : 1) < 0;
}

void AddressSearch::SortList(int sortType)
{
    m_sortType = PlaceSearch::ValidSortType(sortType, GetColumnCount());
    // The sort type is recorded even when there is nothing to reorder.
    if (m_items.size() < 2)
        return;
    std::vector<size_t> order(m_items.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // The texts are put in order once; the sort compares their places.
    const int column = std::abs(m_sortType);
    // The numeric columns never read the ranks, so collating is skipped for them.
    const TextRanks ranks = column == kEastColumn || column == kNorthColumn || column == kDistColumn ? TextRanks()
                                                                                                     : RankTexts();
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return ItemBefore(m_sortType, ranks, a, b); });
    // In place, one cycle of the order at a time: a keystroke touches no
    // fresh memory to sort, which costs more than the sort itself.
    for (size_t start = 0; start < order.size(); ++start) {
        // order[i] is the item that belongs at i; each placed position is marked with its own
        // index so later starts skip it. For [2,0,1], item 0 is saved, item 2 moves to 0, item 1
        // moves to 2, and the saved item lands at 1.
        if (order[start] == start)
            continue;
        CAddressRecord item = std::move(m_items[start]);
        const int64_t key = m_keys[start];
        size_t at = start;
        for (size_t from = order[at]; from != start; from = order[at]) {
            m_items[at] = std::move(m_items[from]);
            m_keys[at] = m_keys[from];
            order[at] = at;
            at = from;
        }
        m_items[at] = std::move(item);
        m_keys[at] = key;
        order[at] = at;
    }
}

void AddressSearch::OnColumnClick(int column)
{
    SortList(PlaceSearch::ClickedSortType(m_sortType, column));
}

void AddressSearch::UpdateSelection(int item)
{
    // An out-of-range item leaves the previous choice as it was.
    if (item < 0 || item >= GetItemCount())
        return;
    m_choice.name = GetCellText(item, 0);
    // The grid kind is the one stored by Run. The choice is valid even when the address lies
    // outside the grid and its north and east are zero.
    ToGrid(m_items[static_cast<size_t>(item)], m_gridKind, m_choice.north, m_choice.east);
    m_choice.valid = true;
}

void AddressSearch::RecalcDistances(const CGeoPoint& centre)
{
    // A list sorted by Dist keeps its old order until SortList runs again.
    for (CAddressRecord& item : m_items)
        item.distance = PlaceSearch::DistanceKm(CGeoPoint(item.latitude, item.longitude, 0, 0.0), centre);
}

} // namespace tarnwick
