/*
 * Maps each folded text of one column to the table rows that hold it, built on the first Find
 * after construction or after any change it cannot follow. It registers itself as a row listener
 * for its whole lifetime. Appended rows and changed cells are filed in place, while deletions,
 * resets and out-of-sequence appends only mark it unbuilt, so the next Find rebuilds it from the
 * table. m_keys records the key of every row, so a changed row can leave its old list.
 */
#include "geodata/tables/TextColumnIndex.h"

#include "foundation/CaseFold.h"

#include <algorithm>

namespace tarnwick {

namespace {

const std::vector<int>& NoRows()
{
    static const std::vector<int> none;
    // One shared empty list lets Find return a reference even when no key matches.
    return none;
}

} // namespace

TextColumnIndex::TextColumnIndex(CMemoryTable& table, std::string column)
    : m_table(table), m_columnName(std::move(column))
{
    m_table.AddRowListener(this);
}

TextColumnIndex::~TextColumnIndex()
{
    m_table.RemoveRowListener(this);
}

const std::vector<int>& TextColumnIndex::Find(std::string_view text)
{
    if (!m_built)
        Build();
    auto found = m_rows.find(FoldUtf8(text));
    return found == m_rows.end() ? NoRows() : found->second;
}

void TextColumnIndex::Build()
{
    m_rows.clear();
    m_keys.clear();
    // The column is looked up again on each build. When it is missing, every key is empty and no
    // row is filed, so every Find returns no rows.
    m_column = m_table.GetColumnIndex(m_columnName);
    const int count = m_table.GetRowCount();
    m_keys.reserve(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        m_keys.push_back(KeyOf(row));
        if (m_column >= 0)
            m_rows[m_keys.back()].push_back(row);
    }
    m_built = true;
}

std::string TextColumnIndex::KeyOf(int row) const
{
    const char* text = m_column >= 0 ? m_table.GetStringCell(row, m_column) : nullptr;
    return text != nullptr ? FoldUtf8(text) : std::string();
}

void TextColumnIndex::Insert(const std::string& key, int row)
{
    std::vector<int>& rows = m_rows[key];
    // The row goes into its sorted place, which keeps each list in table order for the binary
    // search in Erase.
    rows.insert(std::upper_bound(rows.begin(), rows.end(), row), row);
}

void TextColumnIndex::Erase(const std::string& key, int row)
{
    auto found = m_rows.find(key);
    if (found == m_rows.end())
        return;
    std::vector<int>& rows = found->second;
    auto at = std::lower_bound(rows.begin(), rows.end(), row);
    if (at != rows.end() && *at == row)
        rows.erase(at);
    if (rows.empty())
        m_rows.erase(found);
}

void TextColumnIndex::OnRowAdded(int row)
{
    if (!m_built)
        return;
    // Only the row right after the last known one can be filed in place; any other number means
    // the index no longer matches the table.
    if (row != static_cast<int>(m_keys.size())) {
        m_built = false; // not the append the table promises: start again
        return;
    }
    m_keys.push_back(KeyOf(row));
    if (m_column >= 0)
        m_rows[m_keys.back()].push_back(row);
}

void TextColumnIndex::OnRowChanged(int row)
{
    if (!m_built || m_column < 0)
        return;
    if (row < 0 || row >= static_cast<int>(m_keys.size())) {
        m_built = false;
        return;
    }
    std::string key = KeyOf(row);
    std::string& old = m_keys[static_cast<size_t>(row)];
    // An unchanged key leaves every list as it is.
    if (key == old)
        return;
    Erase(old, row);
    Insert(key, row);
    old = std::move(key);
}

void TextColumnIndex::OnRowDeleted(int row)
{
    // Every later row moves up one: renumbering costs as much as rebuilding,
    // which the next look-up does.
    (void)row;
    m_built = false;
}

} // namespace tarnwick
