// TextColumnIndex: the rows of a memory table by the text of one column,
// folded as the table's equality search folds it (every letter), kept up to date
// as rows are stored and deleted. A look-up costs no scan of the table.
#pragma once

#include "geodata/tables/MemoryTable.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarnwick {

class TextColumnIndex : public ITableRowListener {
public:
    TextColumnIndex(CMemoryTable& table, std::string column);
    ~TextColumnIndex() override;
    TextColumnIndex(const TextColumnIndex&) = delete;
    TextColumnIndex& operator=(const TextColumnIndex&) = delete;

    // The rows whose cell equals the text with every letter folded, in table order;
    // empty when none (or the table lacks the column). Valid until the table changes.
    const std::vector<int>& Find(std::string_view text);

    void OnRowAdded(int row) override;
    void OnRowChanged(int row) override;
    void OnRowDeleted(int row) override;
    void OnRowsReset() override { m_built = false; }

private:
    void Build();
    std::string KeyOf(int row) const;
    void Insert(const std::string& key, int row);
    void Erase(const std::string& key, int row);

    CMemoryTable& m_table;
    std::string m_columnName;
    int m_column = -1;
    bool m_built = false;
    std::unordered_map<std::string, std::vector<int>> m_rows;
    // The key each row is filed under, so that a changed row leaves its old place.
    std::vector<std::string> m_keys;
};

} // namespace tarnwick
