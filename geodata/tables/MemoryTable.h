// CMemoryTable: a read-mostly table of typed columns held in memory, loaded
// from a table file or a table image; searched through CQuery and CSelectCriteria.
//
// Table file (and image) layout, little-endian and packed: int32 column count N;
// N headers of uint16 type code and NUL-terminated name; then rows until the
// end, each N values in header order: Text as its bytes and a NUL, Int32 as
// 4 bytes, Bool as 1 byte, Double as 8 bytes, Blob as an int32 length and its bytes.
#pragma once

#include "foundation/ByteStream.h"
#include "foundation/StringX.h"
#include "foundation/StringXVector.h"
#include "geodata/tables/MemoryTableColumn.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CQuery;
class CSelectCriteria;
class IStreamReader;

namespace tarnwick {
// Told of every row the table stores or deletes, for indexes kept beside it.
class ITableRowListener {
public:
    virtual ~ITableRowListener() = default;
    virtual void OnRowAdded(int row) = 0;
    virtual void OnRowChanged(int row) = 0;
    virtual void OnRowDeleted(int row) = 0;
    // Several rows deleted at once (ascending, distinct, as they were numbered
    // before): by default one OnRowDeleted each, from the highest down.
    virtual void OnRowsDeleted(const std::vector<int>& rows);
    // The rows, or the columns, were replaced wholesale.
    virtual void OnRowsReset() = 0;
};
} // namespace tarnwick

class CMemoryTable {
public:
    explicit CMemoryTable(const char* name);
    CMemoryTable(const CMemoryTable&) = delete;
    CMemoryTable& operator=(const CMemoryTable&) = delete;
    virtual ~CMemoryTable();

    const CStringX& GetName() const { return m_name; }

    // Deletes the queries and all rows and columns.
    void Clear();
    // Deletes the queries and all rows; the columns stay.
    void ClearRows();

    // Loads a table file; displayColumns is a comma-separated list of the
    // columns list windows show (NULL for none). False when the file cannot be
    // opened or mapped, or is not a well-formed table (then the table is empty
    // and the fault is logged).
    bool LoadFromFile(const std::string& path, const char* displayColumns);
    // Loads the table at the reader's position into this empty table. A
    // malformed table leaves it empty, logs why and gives false.
    bool Load(IStreamReader* reader, const CStringXVector* displayColumns);

    // Stores the row at the reader's position as a new last row, or into an
    // existing row. False (nothing stored) when the reader does not hold a
    // whole row or the row index is out of range.
    bool AddRow(IStreamReader* reader);
    bool SetRow(int row, IStreamReader* reader);
    void DeleteRow(int row);
    // Deletes the rows (numbered as before the call; repeats and rows out of
    // range are passed over) in one pass, telling the queries and listeners once.
    void DeleteRows(std::vector<int> rows);
    // Lowest row that satisfies the criteria, -1 when none.
    int FindRow(std::unique_ptr<CSelectCriteria> criteria);

    int GetColumnCount() const { return m_columnCount; }
    int GetRowCount() const { return m_rowCount; }
    const CMemoryTableColumn& GetColumn(int column) const { return m_columns[static_cast<size_t>(column)]; }
    int GetColumnIndex(std::string_view name) const;
    CStringX GetColumnName(int column) const;
    int GetColumnType(int column) const;

    // Cells. A row out of range gives the default; a by-name form gives it for
    // an unknown column too.
    const char* GetStringCell(int row, int column) const;
    const char* GetStringCellByName(int row, std::string_view column) const;
    CStringX FormatCell(int row, int column) const;
    CStringX GetString(int row, std::string_view column) const;
    int GetInt(int row, int column) const;
    int GetIntByName(int row, std::string_view column) const;
    double GetDouble(int row, int column) const;
    double GetDoubleByName(int row, std::string_view column) const;
    bool GetBool(int row, int column) const;
    bool GetBoolByName(int row, std::string_view column) const;
    // A stream over the blob inside the table, valid until the next row is stored.
    std::unique_ptr<CByteStream> GetBlob(int row, int column) const;
    // Null for a column the table lacks.
    std::unique_ptr<CByteStream> GetBlobByName(int row, std::string_view column) const;
    void SetInt(int row, int column, int value);
    void GetRowTexts(int row, CStringXVector& texts) const;

    // Selection.
    // All rows in order; kept up to date by every row change; owned by the table.
    CQuery* GetAllRows();
    // A registered query of the rows that match, owned by the table.
    CQuery* Select(std::unique_ptr<CSelectCriteria> criteria);
    // Hands a query to the table to keep up to date; the least recently used
    // query that is not in use is dropped once 20 are registered.
    CQuery* RegisterQuery(std::unique_ptr<CQuery> query);
    int GetRegisteredCount() const { return static_cast<int>(m_queries.size()); }
    CQuery* GetRegistered(int index) const { return m_queries[static_cast<size_t>(index)].get(); }
    bool Matches(int row, const CSelectCriteria* criteria) const;

    static constexpr int kMaxRegisteredQueries = 20;

    // Listeners stay until removed (a reload keeps them); the table does not own them.
    void AddRowListener(tarnwick::ITableRowListener* listener);
    void RemoveRowListener(tarnwick::ITableRowListener* listener);

private:
    bool StoreRow(int row, IStreamReader* reader, bool added);
    bool RowFits(const IStreamReader* reader) const;
    int32_t Cell(int row, int column) const
    {
        return m_cells[static_cast<size_t>(row) * static_cast<size_t>(m_columnCount) + static_cast<size_t>(column)];
    }
    bool IsCell(int row, int column) const
    {
        return row >= 0 && row < m_rowCount && column >= 0 && column < m_columnCount;
    }
    const char* HeapText(int32_t offset) const;
    bool MatchesWords(int row, const CSelectCriteria* criteria) const;
    bool MatchesWithin(int row, const CSelectCriteria* criteria) const;
    bool MatchesEqual(int row, const CSelectCriteria* criteria) const;
    void NotifyChanged(int row);
    void NotifyAdded(int row);
    void Fail(const char* why);

    std::unique_ptr<CQuery> m_allRows;
    CStringX m_name;
    std::vector<CMemoryTableColumn> m_columns;
    int32_t m_columnCount = 0;
    int32_t m_rowCount = 0;
    std::vector<int32_t> m_cells;
    CByteStream m_heap;
    std::vector<std::unique_ptr<CQuery>> m_queries;
    // The Text columns, in order: searches over every Text column walk this.
    std::vector<int> m_textColumns;
    // Per row, the word-start bits of all its texts (tarnwick::WordStartMask):
    // word-start searches skip the rows that cannot match without reading them.
    std::vector<uint64_t> m_wordStarts;
    std::vector<tarnwick::ITableRowListener*> m_listeners;
};
