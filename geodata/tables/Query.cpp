// Result sets over memory tables.
#include "geodata/tables/Query.h"

#include "foundation/CaseFold.h"
#include "foundation/Collation.h"
#include "geodata/tables/MemoryTable.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>

// The last-used time starts at construction. The query owns no criteria until Refine gives the
// result set one.
CQuery::CQuery(CMemoryTable* table) : m_lastUsed(TickCount()), m_table(table) {}

CQuery::~CQuery() = default;

uint32_t CQuery::TickCount()
{
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The millisecond count is truncated to 32 bits, so it wraps about every 49.7 days (2^32 ms).
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void CQuery::Touch()
{
    m_lastUsed = TickCount();
}

std::unique_ptr<CQuery> CQuery::Clone() const
{
    // The copy gets a fresh last-used time and default flags. Neither the row test nor the
    // position index is carried over, so the clone rebuilds its index when it first needs one.
    auto copy = std::make_unique<CQuery>(m_table);
    copy->m_rows = m_rows;
    if (m_criteria)
        copy->m_criteria = m_criteria->Clone();
    return copy;
}

std::unique_ptr<CQuery> CQuery::Refine(std::unique_ptr<CSelectCriteria> criteria)
{
    auto result = std::make_unique<CQuery>(m_table);
    // A null criteria gives an empty query with no criteria, not a copy of this one.
    if (!criteria)
        return result;
    // The column name is resolved once, before the loop, so each Matches call reads the index the
    // criteria carry.
    criteria->SetColumnIndex(m_table->GetColumnIndex(criteria->GetColumnName()));
    // Room for every row at once: a criterion often keeps most of them, and
    // growing by doubling copies and faults in twice the memory.
    result->m_rows.reserve(m_rows.size());
    for (int32_t row : m_rows) {
        if (m_table->Matches(row, criteria.get()))
            result->m_rows.push_back(row);
    }
    result->m_criteria = std::move(criteria);
    return result;
}

void CQuery::Sort(int column, int direction)
{
    // The query counts as sorted even when nothing is reordered: a bad column, fewer than two
    // rows, or a type that is neither Text nor Int32. The index is dropped first because positions
    // may move.
    m_sorted = true;
    m_positions.clear();
    if (column < 0 || column >= m_table->GetColumnCount() || m_rows.size() < 2)
        return;
    bool descending = direction < 0;
    CMemoryTable* table = m_table;
    int type = table->GetColumnType(column);
    if (type == MemoryColumnText) {
        SortText(column, descending);
    } else if (type == MemoryColumnInt32) {
        // stable_sort with x > y for descending keeps rows with equal values in their previous
        // order in both directions.
        std::stable_sort(m_rows.begin(), m_rows.end(), [&](int32_t a, int32_t b) {
            int x = table->GetInt(a, column);
            int y = table->GetInt(b, column);
            return descending ? x > y : x < y;
        });
    }
}

void CQuery::SortText(int column, bool descending)
{
    std::vector<std::string_view> texts;
    texts.reserve(m_rows.size());
    for (int32_t row : m_rows)
        texts.push_back(CellText(row, column));
    // There is one rank per text, in input order, so ranks[i] belongs to m_rows[i]. The sort then
    // compares integers and no strings.
    const std::vector<int32_t> ranks = tarnwick::CollationRanks(texts);
    std::vector<std::pair<int32_t, int32_t>> ranked(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i)
        ranked[i] = {descending ? -ranks[i] : ranks[i], m_rows[i]};
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i] = ranked[i].second;
}

void CQuery::SortByName(std::string_view column, int direction)
{
    Sort(m_table->GetColumnIndex(column), direction);
}

std::string_view CQuery::CellText(int row, int column) const
{
    // A query that is not registered keeps rows that were deleted since; they
    // read as empty texts.
    const char* text = m_table->GetStringCell(row, column);
    return text != nullptr ? std::string_view(text) : std::string_view();
}

int CQuery::FindFirst(int column, std::string_view text) const
{
    // Columns out of range and non-text columns give -1 before any search.
    if (column < 0 || column >= m_table->GetColumnCount() || m_table->GetColumnType(column) != MemoryColumnText)
        return -1;
    // Searched in the order Sort put the rows in, which keeps the texts equal
    // to this one together.
    auto cellText = [&](int32_t row) { return CellText(row, column); };
    // lower_bound requires every row that collates below the text to come before every other row.
    // An ascending Sort on this column provides that order.
    auto first = std::lower_bound(m_rows.begin(), m_rows.end(), text, [&](int32_t row, std::string_view wanted) {
        return tarnwick::CollateNoCase(cellText(row), wanted) < 0;
    });
    // The first row not collating below the text is a hit only if it equals the text ignoring
    // case.
    if (first == m_rows.end() || !tarnwick::EqualsNoCase(cellText(*first), text))
        return -1;
    return static_cast<int>(first - m_rows.begin());
}

int CQuery::FindFirst(std::string_view column, std::string_view text) const
{
    return FindFirst(m_table->GetColumnIndex(column), text);
}

// Positions past the end become row -1, for which the table gives each
// accessor's default.
int CQuery::RowAt(int position) const
{
    // Negative positions also give -1.
    if (position < 0 || position >= GetCount())
        return -1;
    return m_rows[static_cast<size_t>(position)];
}

CStringX CQuery::GetString(int position, int column) const
{
    return m_table->FormatCell(RowAt(position), column);
}

CStringX CQuery::GetStringByName(int position, std::string_view column) const
{
    return m_table->GetString(RowAt(position), column);
}

int CQuery::GetInt(int position, int column) const
{
    return m_table->GetInt(RowAt(position), column);
}

int CQuery::GetIntByName(int position, std::string_view column) const
{
    return m_table->GetIntByName(RowAt(position), column);
}

double CQuery::GetDouble(int position, int column) const
{
    return m_table->GetDouble(RowAt(position), column);
}

double CQuery::GetDoubleByName(int position, std::string_view column) const
{
    return m_table->GetDoubleByName(RowAt(position), column);
}

std::unique_ptr<CByteStream> CQuery::GetBlob(int position, int column) const
{
    return m_table->GetBlob(RowAt(position), column);
}

std::unique_ptr<CByteStream> CQuery::GetBlobByName(int position, std::string_view column) const
{
    return m_table->GetBlobByName(RowAt(position), column);
}

void CQuery::Union(const CQuery& other)
{
    m_positions.clear();
    // The set makes each membership test constant time. Inserting the other query's rows as they
    // are appended also drops its own repeats. For example, this {3,5} with other {5,7,7} becomes
    // {3,5,7}.
    std::unordered_set<int32_t> held(m_rows.begin(), m_rows.end());
    for (int32_t row : other.m_rows) {
        if (held.insert(row).second)
            m_rows.push_back(row);
    }
}

void CQuery::Subtract(const CQuery& other)
{
    m_positions.clear();
    // One pass that drops, for each row, as many of its first occurrences as
    // the other query names it.
    std::unordered_map<int32_t, int> toRemove;
    for (int32_t row : other.m_rows)
        ++toRemove[row];
    // The list is compacted in place: out trails the loop, so kept entries stay in their order.
    // For example, this {4,2,4,9} minus other {4,9,9} drops the first 4 and the 9, which leaves
    // {2,4}.
    auto out = m_rows.begin();
    for (int32_t row : m_rows) {
        auto it = toRemove.find(row);
        if (it != toRemove.end() && it->second > 0) {
            --it->second;
            continue;
        }
        *out++ = row;
    }
    m_rows.erase(out, m_rows.end());
}

bool CQuery::Qualifies(int row) const
{
    // A row test set by the holder replaces the criteria entirely. With neither a test nor
    // criteria, every row qualifies.
    if (m_rowTest)
        return m_rowTest(row);
    return !m_criteria || m_table->Matches(row, m_criteria.get());
}

void CQuery::RebuildPositions()
{
    int32_t highest = -1;
    for (int32_t row : m_rows)
        highest = std::max(highest, row);
    // The index is sized by the highest row held, so PositionOf answers -1 for any row above it.
    // An empty list gives an empty index.
    m_positions.assign(static_cast<size_t>(highest) + 1, -1);
    // Walking backwards lets each earlier occurrence overwrite a later one, so every slot ends at
    // the row's lowest position. Negative entries get no slot.
    for (size_t i = m_rows.size(); i-- > 0;) {
        if (m_rows[i] >= 0)
            m_positions[static_cast<size_t>(m_rows[i])] = static_cast<int32_t>(i);
    }
}

int CQuery::PositionOf(int row)
{
    // An empty index over a non-empty list means the index was dropped. Over an empty list it
    // stays empty and every lookup gives -1.
    if (m_positions.empty() && !m_rows.empty())
        RebuildPositions();
    return row >= 0 && static_cast<size_t>(row) < m_positions.size() ? m_positions[static_cast<size_t>(row)] : -1;
}

void CQuery::OnRowChanged(int row)
{
    const bool qualifies = Qualifies(row);
    const int position = PositionOf(row);
    if (position >= 0) {
        if (qualifies) {
            // The row keeps its place.
            m_sorted = false;
            return;
        }
        // A list changed by hand may hold the row more than once: every entry
        // from the first one on goes.
        m_rows.erase(std::remove(m_rows.begin() + position, m_rows.end(), row), m_rows.end());
        // Every entry after the removed ones moved up, so all later positions changed.
        RebuildPositions();
        return;
    }
    if (qualifies)
        OnRowAdded(row);
}

void CQuery::OnRowAdded(int row)
{
    if (!Qualifies(row))
        return;
    m_rows.push_back(row);
    m_sorted = false;
    // The index is patched only if it exists; otherwise it is rebuilt from the list when next
    // needed. A row already indexed keeps its earlier first position.
    if (!m_positions.empty() && row >= 0) {
        if (static_cast<size_t>(row) >= m_positions.size())
            m_positions.resize(static_cast<size_t>(row) + 1, -1);
        if (m_positions[static_cast<size_t>(row)] < 0)
            m_positions[static_cast<size_t>(row)] = static_cast<int32_t>(m_rows.size() - 1);
    }
}

void CQuery::OnRowDeleted(int row)
{
    // Rows past the deleted one move down by one, and so do their positions:
    // the index is rebuilt in the same pass that compacts the list.
    const bool indexed = !m_positions.empty();
    if (indexed)
        std::fill(m_positions.begin(), m_positions.end(), -1);
    auto out = m_rows.begin();
    for (int32_t entry : m_rows) {
        if (entry == row)
            continue;
        // For example, deleting row 5 from {7,5,2} leaves {6,2}.
        const int32_t moved = entry > row ? entry - 1 : entry;
        // A moved row number never exceeds its old one, and the index spans the highest old entry,
        // so every slot exists. Only the first write counts because out only grows.
        if (indexed && moved >= 0 && m_positions[static_cast<size_t>(moved)] < 0)
            m_positions[static_cast<size_t>(moved)] = static_cast<int32_t>(out - m_rows.begin());
        *out++ = moved;
    }
    m_rows.erase(out, m_rows.end());
}

void CQuery::OnRowsDeleted(const std::vector<int>& rows)
{
    // One pass, as for a single row: each entry moves down by the number of
    // deleted rows before it.
    const bool indexed = !m_positions.empty();
    if (indexed)
        std::fill(m_positions.begin(), m_positions.end(), -1);
    auto out = m_rows.begin();
    for (int32_t entry : m_rows) {
        // lower_bound relies on the deleted rows being ascending. For example, with deleted rows
        // {2,5}, entry 7 has two deleted rows below it and becomes 5, entry 3 becomes 2, and entry
        // 5 is dropped.
        const auto below = std::lower_bound(rows.begin(), rows.end(), entry);
        if (below != rows.end() && *below == entry)
            continue;
        const int32_t moved = entry - static_cast<int32_t>(below - rows.begin());
        if (indexed && moved >= 0 && m_positions[static_cast<size_t>(moved)] < 0)
            m_positions[static_cast<size_t>(moved)] = static_cast<int32_t>(out - m_rows.begin());
        *out++ = moved;
    }
    m_rows.erase(out, m_rows.end());
}

bool CQuery::CanRefine(const CSelectCriteria& criteria) const
{
    // A fixed query, or one without criteria, never serves as a base. Otherwise the new criteria
    // must narrow this query's criteria.
    return !m_fixed && m_criteria && m_criteria->IsNarrowedBy(criteria);
}
