// CQuery: a result set over one CMemoryTable: row indexes in result order and
// the criteria that produced them; refined, sorted, searched, joined and
// subtracted, and kept up to date by the table while registered.
#pragma once

#include "foundation/ByteStream.h"
#include "foundation/StringX.h"
#include "geodata/tables/SelectCriteria.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class CMemoryTable;

class CQuery {
public:
    explicit CQuery(CMemoryTable* table);
    CQuery(const CQuery&) = delete;
    CQuery& operator=(const CQuery&) = delete;
    virtual ~CQuery();

    // A copy of the row list over the same table, not registered.
    std::unique_ptr<CQuery> Clone() const;
    // The rows of this query, in its order, that match the criteria; the new
    // query owns the criteria and is not registered.
    std::unique_ptr<CQuery> Refine(std::unique_ptr<CSelectCriteria> criteria);

    // direction +1 ascending, -1 descending. Text columns sort by their text
    // in the order of lists (CollateDistinct), Int32 columns by value; other
    // columns keep their order.
    void Sort(int column, int direction);
    void SortByName(std::string_view column, int direction);
    // Position of the first row whose text equals the text ignoring case, -1 when
    // none; the query must be sorted ascending by that Text column.
    int FindFirst(int column, std::string_view text) const;
    int FindFirst(std::string_view column, std::string_view text) const;

    // Cells by position in the row list; positions past the end give the defaults.
    CStringX GetString(int position, int column) const;
    CStringX GetStringByName(int position, std::string_view column) const;
    int GetInt(int position, int column) const;
    int GetIntByName(int position, std::string_view column) const;
    double GetDouble(int position, int column) const;
    double GetDoubleByName(int position, std::string_view column) const;
    std::unique_ptr<CByteStream> GetBlob(int position, int column) const;
    std::unique_ptr<CByteStream> GetBlobByName(int position, std::string_view column) const;

    // Appends the other query's rows that this one lacks, in the other's order.
    void Union(const CQuery& other);
    // Removes the first occurrence of each of the other query's rows.
    void Subtract(const CQuery& other);

    // Live updates from the table after a row was stored or deleted.
    void OnRowChanged(int row);
    void OnRowDeleted(int row);
    // Several rows at once: ascending and distinct, numbered as before.
    void OnRowsDeleted(const std::vector<int>& rows);
    // A row the table added past every row it had: appended when it qualifies,
    // without looking for it in the list.
    void OnRowAdded(int row);

    // Whether this registered query may be the base of a selection with the
    // criteria: it holds every row that could match them.
    bool CanRefine(const CSelectCriteria& criteria) const;

    int GetCount() const { return static_cast<int>(m_rows.size()); }
    // The table row at a position (the position must be valid).
    int GetRow(int position) const { return m_rows[static_cast<size_t>(position)]; }
    const std::vector<int32_t>& GetRows() const { return m_rows; }
    // For changing the rows by hand; the position index is rebuilt when next needed.
    std::vector<int32_t>& Rows()
    {
        m_positions.clear();
        return m_rows;
    }
    CMemoryTable* GetTable() const { return m_table; }
    const CSelectCriteria* GetCriteria() const { return m_criteria.get(); }
    // Which rows belong, judged by the query's holder in place of the
    // criteria: a list chosen step by step, some steps beyond what the table
    // can test, takes in and keeps a stored row only as its choice would.
    // Not cloned: it is the holder's. Empty: the criteria judge.
    using RowTest = std::function<bool(int row)>;
    void SetRowTest(RowTest test) { m_rowTest = std::move(test); }

    bool IsInUse() const { return m_inUse; }
    void SetInUse(bool inUse) { m_inUse = inUse; }
    bool IsFixed() const { return m_fixed; }
    void SetFixed(bool fixed) { m_fixed = fixed; }
    bool IsSorted() const { return m_sorted; }
    uint32_t GetLastUsed() const { return m_lastUsed; }
    void SetLastUsed(uint32_t ticks) { m_lastUsed = ticks; }
    void Touch();

    // Milliseconds of a steady clock, wrapping at 2^32 like a tick count.
    static uint32_t TickCount();

private:
    bool Qualifies(int row) const;
    // The first position of the row in the list, -1 when it holds none.
    int PositionOf(int row);
    void RebuildPositions();
    int RowAt(int position) const;
    std::string_view CellText(int row, int column) const;
    void SortText(int column, bool descending);

    bool m_inUse = false;
    bool m_fixed = false;
    bool m_sorted = false;
    uint32_t m_lastUsed = 0;
    std::unique_ptr<CSelectCriteria> m_criteria;
    RowTest m_rowTest;
    CMemoryTable* m_table;
    std::vector<int32_t> m_rows;
    // Per table row, its first position in m_rows or -1: a changed row is found
    // without a scan. Empty until a row changes, and whenever the list was
    // rearranged since.
    std::vector<int32_t> m_positions;
};
