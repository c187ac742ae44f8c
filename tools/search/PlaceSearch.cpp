// One keystroke's search over a gazetteer or the user-feature table, the
// listed rows' order and the chosen row.
#include "tools/search/PlaceSearch.h"

#include "foundation/Collation.h"
#include "geodata/tables/MemoryTable.h"
#include "geodata/tables/Query.h"
#include "geodata/tables/SelectCriteria.h"

#include <QString>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <numeric>

namespace {

constexpr const char* kDistHeader = "Dist";

// Widened to 64 bits, so two large coordinates cannot overflow when summed. For example,
// Middle(-3, 0) gives -1 and Middle(3, 0) gives 1.
int64_t Middle(int a, int b)
{
    // Halved with truncation toward zero, as the proximity test forms a row's centre.
    return (static_cast<int64_t>(a) + b) / 2;
}

// Run writes this text into the status twice: once with the query's count, and again with the
// number of listed items.
CStringX FoundText(int count)
{
    return CStringX::Formatted("Found %d place(s)", count);
}

} // namespace

namespace tarnwick {

// Goes through SetTable, so a table given here builds its display columns the same way a later
// change of table does.
PlaceSearch::PlaceSearch(CMemoryTable* table)
{
    SetTable(table);
}

PlaceSearch::~PlaceSearch() = default;

void PlaceSearch::SetTable(CMemoryTable* table)
{
    // Changing the table drops the list, the proximity query and the column map, but leaves the
    // status and the chosen row as they were. With a null table the list has only the "Dist"
    // column.
    m_table = table;
    m_items.clear();
    m_proximityQuery.reset();
    m_displayColumns.clear();
    if (!table)
        return;
    // List column i shows table column m_displayColumns[i], in table order. The "Dist" column
    // comes after the last of them.
    for (int c = 0; c < table->GetColumnCount(); ++c) {
        if (table->GetColumn(c).display)
            m_displayColumns.push_back(c);
    }
}

CStringX PlaceSearch::GetColumnHeader(int column) const
{
    if (column >= 0 && column < GetDisplayColumnCount())
        return m_table->GetColumnName(m_displayColumns[static_cast<size_t>(column)]);
    return IsDistanceColumn(column) ? CStringX(kDistHeader) : CStringX();
}

CStringX PlaceSearch::NormaliseText(std::string_view typedText)
{
    // Each replace is a single pass, so "a  / b" becomes "a /b": only one blank on each side of
    // the slash goes. The NFC step comes last, after the replacements.
    QString text = QString::fromUtf8(typedText.data(), static_cast<qsizetype>(typedText.size()));
    text.replace(QStringLiteral("'s"), QStringLiteral("s"));
    text.replace(QStringLiteral("'S"), QStringLiteral("S"));
    text.replace(QStringLiteral(" /"), QStringLiteral("/"));
    text.replace(QStringLiteral("/ "), QStringLiteral("/"));
    return CStringX(text.normalized(QString::NormalizationForm_C).toStdString());
}

// Returns the bytes unchanged when none has its top bit set. Only other text goes through QString
// and normalisation.
CStringX PlaceSearch::ToNfc(std::string_view typedText)
{
    // Plain ASCII is in NFC already.
    if (std::all_of(typedText.begin(), typedText.end(), [](char ch) { return (ch & 0x80) == 0; }))
        return CStringX(typedText);
    QString text = QString::fromUtf8(typedText.data(), static_cast<qsizetype>(typedText.size()));
    return CStringX(text.normalized(QString::NormalizationForm_C).toStdString());
}

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx). A two-byte character such as
// "Ō" therefore counts once.
int PlaceSearch::CountCharacters(std::string_view utf8)
{
    int count = 0;
    for (char ch : utf8) {
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

int32_t PlaceSearch::DistanceKm(const CGeoPoint& point, const CGeoPoint& centre)
{
    // The square root of the squared chord gives the distance that WholeKm turns into kilometres.
    return WholeKm(std::sqrt(point.SquaredChordTo(centre)));
}

int32_t PlaceSearch::WholeKm(double metres)
{
    // Adds 0.5 and then truncates. For example, 1499 m gives 1 km and 1500 m gives 2 km.
    return static_cast<int32_t>(metres / 1000.0 + 0.5);
}

uint32_t PlaceSearch::ParseProximity(std::string_view text)
{
    // A negative proximity would wrap into an arbitrary radius.
    int value = CStringX(text).ToInt();
    // Run treats 0 as no proximity at all.
    return value > 0 ? static_cast<uint32_t>(value) : 0;
}

PlaceSearch::Columns PlaceSearch::FindColumns() const
{
    Columns columns;
    // A negative index means the table has no such column.
    columns.east = m_table->GetColumnIndex("East");
    columns.north = m_table->GetColumnIndex("North");
    int left = m_table->GetColumnIndex("Left");
    int top = m_table->GetColumnIndex("Top");
    int right = m_table->GetColumnIndex("Right");
    int bottom = m_table->GetColumnIndex("Bottom");
    // A table of points has no extent: its position stands in for each edge.
    columns.left = left >= 0 ? left : columns.east;
    columns.right = right >= 0 ? right : columns.east;
    columns.top = top >= 0 ? top : columns.north;
    columns.bottom = bottom >= 0 ? bottom : columns.north;
    return columns;
}

void PlaceSearch::ClearList()
{
    m_items.clear();
}

void PlaceSearch::Run(std::string_view typedText, std::string_view proximityText, const CGeoPoint& centre)
{
    // The proximity and grid kind are stored before any early return, so GetProximity and
    // SaveSettings follow the box even when nothing is searched.
    m_proximity = ParseProximity(proximityText);
    m_gridKind = centre.gridKind;
    CStringX text = NormaliseText(typedText);
    ClearList();
    // The row chosen went with the list it was chosen from.
    m_choice = SearchChoice();
    if (!m_table)
        return;
    Columns columns = FindColumns();

    // Nothing is queried for one character or none when the table has at least kSmallTable rows
    // and no proximity is set. For example, "a" is searched in a table of 999 rows but not in one
    // of 1000.
    if (CountCharacters(text) <= 1 && m_table->GetRowCount() >= kSmallTable && m_proximity == 0) {
        m_status = "More text needed";
        return;
    }

    // Matches the start of words against the normalised text.
    CQuery* query = m_table->Select(std::make_unique<CSelectCriteria>("", text.c_str(), WordStart));
    // The refined query is kept in m_proximityQuery, where GetProximityQuery can reach it after
    // this call. Any previous refinement is dropped first.
    m_proximityQuery.reset();
    if (m_proximity != 0) {
        // Kilometres to metres: a proximity of 5 gives a radius of 5000.
        double radius = static_cast<double>(m_proximity) * 1000.0;
        m_proximityQuery = query->Refine(std::make_unique<CSelectCriteria>(columns.left, columns.top, columns.right,
                                                                           columns.bottom, centre, radius));
        query = m_proximityQuery.get();
    }

    int found = query->GetCount();
    // At kMaxListed matches or more, the list stays empty and only the status is set. 2499 matches
    // are still listed.
    if (found >= kMaxListed) {
        m_status = FoundText(found) + " - enter more text or set proximity";
        return;
    }
    m_status = FoundText(found);
    // The name order set here is what SortList's stable sort leaves in place for rows equal in
    // every key.
    if (!query->IsSorted()) {
        // The name column exactly as written; another spelling is not the name.
        for (int c = 0; c < m_table->GetColumnCount(); ++c) {
            if (m_table->GetColumnName(c) == "Name") {
                query->Sort(c, 1);
                break;
            }
        }
    }
    ListRows(*query, columns, centre);
    SortList(m_sortType);
    m_status = FoundText(GetItemCount());
}

void PlaceSearch::ListRows(const CQuery& query, const Columns& columns, const CGeoPoint& centre)
{
    // Items follow the query's row order. The distances from m_rowDistances, when they are set,
    // are taken to follow the same order.
    m_items.resize(static_cast<size_t>(query.GetCount()));
    std::vector<double> metres;
    if (m_rowDistances)
        metres = m_rowDistances(query.GetRows(), centre);
    for (int i = 0; i < query.GetCount(); ++i) {
        int row = query.GetRow(i);
        PlaceSearchItem& item = m_items[static_cast<size_t>(i)];
        item.row = row;
        // Rows past the end of the returned distances, or every row when no callback is set, are
        // measured from the middle of their extents. For a table of points, that middle is the
        // point itself.
        if (static_cast<size_t>(i) < metres.size()) {
            item.distance = WholeKm(metres[static_cast<size_t>(i)]);
        } else {
            CGeoPoint middle(
                static_cast<int>(Middle(m_table->GetInt(row, columns.top), m_table->GetInt(row, columns.bottom))),
                static_cast<int>(Middle(m_table->GetInt(row, columns.left), m_table->GetInt(row, columns.right))), 0,
                0.0);
            item.distance = DistanceKm(middle, centre);
        }
        CGeoPoint position(m_table->GetInt(row, columns.north), m_table->GetInt(row, columns.east), 0, 0.0);
        // The position is listed only when it converts into the centre's grid and the grid kind is
        // nonzero. Otherwise east and north are 0 and their cells are shown blank.
        item.inGrid = position.EnsureGrid(centre.gridKind) && position.gridKind != 0;
        item.east = item.inGrid ? position.east : 0;
        item.north = item.inGrid ? position.north : 0;
    }
}

CStringX PlaceSearch::GetCellText(int item, int column) const
{
    // A cell out of range reads as an empty string.
    if (item < 0 || item >= GetItemCount() || column < 0 || column >= GetColumnCount())
        return CStringX();
    const PlaceSearchItem& entry = m_items[static_cast<size_t>(item)];
    if (IsDistanceColumn(column))
        return CStringX(entry.distance);
    int tableColumn = m_displayColumns[static_cast<size_t>(column)];
    CStringX name = m_table->GetColumnName(tableColumn);
    // East and North are found by name, ignoring case. They show the converted grid position, not
    // the table's stored value.
    if (EqualsNoCase(name, "East"))
        return entry.inGrid ? CStringX(entry.east) : CStringX();
    if (EqualsNoCase(name, "North"))
        return entry.inGrid ? CStringX(entry.north) : CStringX();
    return m_table->FormatCell(entry.row, tableColumn);
}

int PlaceSearch::ValidSortType(int sortType, int columnCount)
{
    // The most negative int has no magnitude, and a column past the last has no header.
    if (sortType == 0 || sortType == INT_MIN || std::abs(sortType) > columnCount)
        return 1;
    return sortType;
}

SearchSortInfo PlaceSearch::MakeSortInfo(int sortType) const
{
    SearchSortInfo info;
    info.table = m_table;
    // A sort type of -3, for instance, sorts descending by list column 2.
    info.direction = sortType < 0 ? -1 : 1;
    int column = std::abs(sortType) - 1;
    CStringX header = GetColumnHeader(column);
    // The kind of sort is chosen by the header's text. A display column named "East" or "North"
    // therefore sorts by the converted position, not by the cell.
    if (EqualsNoCase(header, kDistHeader))
        info.byDistance = true;
    else if (EqualsNoCase(header, "East"))
        info.byEast = true;
    else if (EqualsNoCase(header, "North"))
        info.byNorth = true;
    else if (column < GetDisplayColumnCount())
        info.column = m_displayColumns[static_cast<size_t>(column)];
    return info;
}

std::vector<int32_t> PlaceSearch::TextRanks(int column) const
{
    // Cells of other kinds are compared as they are shown.
    std::deque<CStringX> formatted;
    std::vector<std::string_view> texts;
    texts.reserve(m_items.size());
    for (const PlaceSearchItem& item : m_items) {
        // String cells are used directly. Other cells are formatted into a deque, whose elements
        // do not move as it grows, so the views kept in texts stay valid.
        if (const char* text = m_table->GetStringCell(item.row, column)) {
            texts.emplace_back(text);
        } else {
            formatted.push_back(m_table->FormatCell(item.row, column));
            texts.emplace_back(formatted.back());
        }
    }
    return CollationRanks(texts);
}

bool PlaceSearch::ItemBefore(const SearchSortInfo& info, const std::vector<int32_t>& textRanks, size_t a,
                             size_t b) const
{
    const PlaceSearchItem& x = m_items[a];
    const PlaceSearchItem& y = m_items[b];
    // The differences are taken in 64 bits, so subtracting two 32-bit values cannot overflow.
    int64_t order = 0;
    if (info.byDistance) {
        order = int64_t(x.distance) - y.distance;
    } else if (info.byEast) {
        order = int64_t(x.east) - y.east;
    } else if (info.byNorth) {
        order = int64_t(x.north) - y.north;
    } else {
        order = int64_t(textRanks[a]) - textRanks[b];
        // Equal texts fall back on distance. The direction applies to this fallback too, so a
        // descending sort also puts the farther row first among equal texts.
        if (order == 0)
            order = int64_t(x.distance) - y.distance;
    }
    // For example, with distances 3 and 7 and direction -1, the product is (3-7)*-1 = 4, so the
    // item at 7 comes first.
    return order * info.direction < 0;
}

void PlaceSearch::SortList(int sortType)
{
    // The validated type is stored even when there is nothing to sort, so it is what gets saved.
    m_sortType = ValidSortType(sortType, GetColumnCount());
    if (!m_table || m_items.size() < 2)
        return;
    SearchSortInfo info = MakeSortInfo(m_sortType);
    // A text column's texts are put in order once; the sort compares their places.
    std::vector<int32_t> textRanks;
    if (!info.byDistance && !info.byEast && !info.byNorth)
        textRanks = TextRanks(info.column);
    // Indices are sorted rather than items, because textRanks is indexed by each item's place
    // before the sort. The items are then rebuilt in the new order.
    std::vector<size_t> order(m_items.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Stable, so rows equal in every key keep the order of the names.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return ItemBefore(info, textRanks, a, b); });
    std::vector<PlaceSearchItem> sorted;
    sorted.reserve(m_items.size());
    for (size_t position : order)
        sorted.push_back(m_items[position]);
    m_items = std::move(sorted);
}

int PlaceSearch::ClickedSortType(int sortType, int column)
{
    // For example, clicking column 2 gives 3. When the current type is already 3 the click gives
    // -3, and when it is -3 it gives 3.
    int clicked = column + 1;
    return std::abs(sortType) == clicked ? -sortType : clicked;
}

void PlaceSearch::OnColumnClick(int column)
{
    SortList(ClickedSortType(m_sortType, column));
}

void PlaceSearch::UpdateSelection(int item)
{
    // An index out of range, or no table, leaves the previous choice as it was, including its
    // valid flag. Run clears that flag.
    if (item < 0 || item >= GetItemCount() || !m_table)
        return;
    int row = m_items[static_cast<size_t>(item)].row;
    // Reads the table's North and East cells by name and converts them into the grid of the last
    // Run's centre.
    CGeoPoint position(m_table->GetIntByName(row, "North"), m_table->GetIntByName(row, "East"), 0, 0.0);
    if (position.EnsureGrid(m_gridKind) && position.gridKind != 0) {
        m_choice.north = position.north;
        m_choice.east = position.east;
    } else {
        m_choice.north = 0;
        m_choice.east = 0;
    }
    m_choice.name = m_table->GetString(row, "Name");
    // For example, a road "Main St" with crossroad "High St" is chosen as "Main St High St".
    if (m_table->GetColumnIndex("Crossroad") >= 0) {
        // A road without a crossroad keeps its name as it is, with no blank after it.
        CStringX crossroad = m_table->GetString(row, "Crossroad");
        if (!crossroad.IsEmpty())
            m_choice.name += " " + crossroad;
    }
    m_choice.valid = true;
}

} // namespace tarnwick
