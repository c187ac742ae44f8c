// CSQLiteRecord: one row of a table held in memory, one cell per declared
// column. A cell carries all four kinds of value; the column's type says
// which one is meant.
#pragma once

#include "foundation/ByteStream.h"
#include "foundation/StringX.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// Column type codes of a table declaration.
enum SQLiteColumnType : int32_t {
    SQLiteInteger = 1, // "INTEGER"
    SQLiteFloat = 2,   // "FLOAT"
    SQLiteText = 3,    // "CHAR"
    SQLiteBlob = 4,    // "BLOB"
};

struct CSQLiteCell {
    // INTEGER cells are 64-bit so that unsigned 32-bit ids keep one value in
    // memory, in the file and in conditions.
    int64_t Int = 0;
    double Double = 0.0;
    // Null until filled; a loaded CHAR cell always has one (NULL reads as "").
    std::unique_ptr<CStringX> Text;
    // Null until filled; a loaded BLOB cell always has one, positioned at 0.
    std::unique_ptr<CByteStream> Blob;

    void SetText(std::string_view text) { Text = std::make_unique<CStringX>(text); }
    // The text, or "" for a cell that was never filled.
    const char* GetText() const { return Text ? Text->c_str() : ""; }
    // The cell's stream, made empty when it has none yet.
    CByteStream& GetBlob()
    {
        if (!Blob)
            Blob = std::make_unique<CByteStream>();
        return *Blob;
    }
};

class CSQLiteRecord {
public:
    explicit CSQLiteRecord(int columnCount) : m_cells(static_cast<size_t>(columnCount > 0 ? columnCount : 0)) {}

    int GetCellCount() const { return static_cast<int>(m_cells.size()); }
    // Throws std::out_of_range for a column index outside the row.
    CSQLiteCell& GetCell(int column) { return m_cells.at(static_cast<size_t>(column)); }
    const CSQLiteCell& GetCell(int column) const { return m_cells.at(static_cast<size_t>(column)); }
    CSQLiteCell& operator[](int column) { return GetCell(column); }

private:
    std::vector<CSQLiteCell> m_cells;
};
