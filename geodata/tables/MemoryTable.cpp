// Memory tables: loading table files and images, cells, row changes, selection.
#include "geodata/tables/MemoryTable.h"

#include "foundation/DebugLog.h"
#include "foundation/FileMapper.h"
#include "geodata/tables/Query.h"
#include "geodata/tables/SelectCriteria.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Bytes a value of the column type takes at least in a row; 0 for codes that
// are not column types (they take no bytes at all).
int64_t MinimumValueBytes(int type)
{
    // Unknown codes give 0, so RowFits reads no bytes for such a column and StoreRow leaves its
    // cell as it was.
    switch (type) {
    case MemoryColumnText:
    case MemoryColumnBool:
        return 1;
    case MemoryColumnInt32:
    case MemoryColumnBlob:
        return 4;
    case MemoryColumnDouble:
        return 8;
    default:
        return 0;
    }
}

// memcpy reads the four bytes at any alignment, in the host's byte order.
int32_t ReadInt32At(const uint8_t* bytes)
{
    int32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

} // namespace

CMemoryTable::CMemoryTable(const char* name) : m_name(name != nullptr ? name : "")
{
    // Offset 0 of the heap is always an empty text.
    m_heap.WriteByte(0);
}

CMemoryTable::~CMemoryTable()
{
    Clear();
}

// Registered queries go first, then the all-rows query and the rows; listeners hear OnRowsReset
// after. The heap keeps its bytes; only Fail and Load reset it.
void CMemoryTable::ClearRows()
{
    m_queries.clear();
    m_allRows.reset();
    m_cells.clear();
    m_wordStarts.clear();
    m_rowCount = 0;
    for (tarnwick::ITableRowListener* listener : m_listeners)
        listener->OnRowsReset();
}

void CMemoryTable::Clear()
{
    ClearRows();
    m_columns.clear();
    m_textColumns.clear();
    m_columnCount = 0;
}

// An empty or unmappable file returns false before Load runs, so nothing is logged and the table
// keeps what it held.
bool CMemoryTable::LoadFromFile(const std::string& path, const char* displayColumns)
{
    CStringXVector display;
    if (displayColumns != nullptr)
        display.SplitCsv(displayColumns);
    CFileMapper file(path);
    if (file.GetSize() <= 0)
        return false;
    return Load(&file, &display);
}

// Rewriting the single NUL after clearing the heap keeps offset 0 the empty text that HeapText and
// the getters rely on.
void CMemoryTable::Fail(const char* why)
{
    DebugLog("Table \"" + m_name + "\" not loaded: " + why);
    Clear();
    m_heap.Clear();
    m_heap.WriteByte(0);
}

bool CMemoryTable::Load(IStreamReader* reader, const CStringXVector* displayColumns)
{
    // Clear drops the queries, rows and columns but not the heap, which is rebuilt below once the
    // headers pass.
    Clear();
    if (reader == nullptr) {
        Fail("no data");
        return false;
    }
    if (reader->GetRemaining() < 4) {
        Fail("no column count");
        return false;
    }
    int32_t count = reader->ReadInt32();
    // Each header takes at least three bytes (type and a NUL), so a count the
    // data cannot hold is refused before anything is sized by it.
    if (count <= 0) {
        Fail("no columns");
        return false;
    }
    // For example, 10 bytes after the count allow at most 3 columns.
    if (count > reader->GetRemaining() / 3) {
        Fail("more columns than the data can hold");
        return false;
    }
    int64_t minimumRowBytes = 0;
    for (int32_t i = 0; i < count; ++i) {
        CMemoryTableColumn column;
        // Checked per header because earlier names may have used up the bytes the count check
        // allowed.
        if (reader->GetRemaining() < 3) {
            Fail("the column headers end early");
            return false;
        }
        column.type = reader->ReadInt16();
        int32_t remaining = reader->GetRemaining();
        // The name runs to the first NUL in the remaining data; the search never looks past what
        // the reader holds.
        const void* nul = remaining > 0 ? std::memchr(reader->GetCurrentPointer(), 0, static_cast<size_t>(remaining))
                                        : nullptr;
        if (nul == nullptr) {
            Fail("a column name without its end");
            return false;
        }
        auto length = static_cast<int32_t>(static_cast<const uint8_t*>(nul) - reader->GetCurrentPointer());
        column.name = CStringX(reinterpret_cast<const char*>(reader->GetCurrentPointer()), length);
        reader->Skip(length + 1);
        // Only names found in displayColumns are marked for display; a null list marks none.
        column.display = displayColumns != nullptr && displayColumns->Find(column.name) >= 0;
        // The index recorded is the column's position, as used for cells.
        if (column.type == MemoryColumnText)
            m_textColumns.push_back(static_cast<int>(m_columns.size()));
        minimumRowBytes += MinimumValueBytes(column.type);
        m_columns.push_back(std::move(column));
    }
    m_columnCount = count;
    // Columns of unknown types take no bytes: without a known one rows never
    // advance, and a row holding more cells than bytes would let a small file
    // claim a huge cell vector (a file without rows claims none).
    if (minimumRowBytes == 0) {
        Fail("no column of a known type");
        return false;
    }
    // For example, a Bool and two unknown columns need 1 byte per row but 3 cells, so such a table
    // is refused unless it has no rows.
    if (count > minimumRowBytes && reader->GetRemaining() > 0) {
        Fail("more columns than a row has bytes");
        return false;
    }

    // The heap never needs more than the input: every text, double and blob
    // takes as many bytes there as in the input.
    m_heap.Clear();
    // One byte more than the input leaves room for the leading NUL written at position 0.
    m_heap.SetSize(reader->GetSize() + 1);
    m_heap.SetPosition(0);
    m_heap.WriteByte(0);
    // 8192 cells and word masks are a first guess; StoreRow grows the cells further if rows outrun
    // it.
    m_cells.assign(8192, 0);
    m_wordStarts.reserve(8192);

    // Rows are read until the reader's end; each must be whole, or the load fails and the table is
    // emptied.
    while (reader->GetPosition() < reader->GetSize()) {
        if (!AddRow(reader)) {
            CStringX why = CStringX::Formatted("row %d ends before its last value", m_rowCount + 1);
            Fail(why.c_str());
            return false;
        }
        // After 1000 rows the total is estimated from the bytes read so far: a 1,000,000-byte file
        // with 100,000 bytes read gives a quotient of 10, so cells are sized for 10,000 rows; a
        // quotient of 1 means over half is read, and nothing is resized.
        if (m_rowCount == 1000 && reader->GetPosition() > 0) {
            int64_t quotient = reader->GetSize() / reader->GetPosition();
            if (quotient > 1) {
                m_cells.resize(static_cast<size_t>(quotient * 1000 * m_columnCount));
                m_wordStarts.reserve(static_cast<size_t>(quotient * 1000));
            }
        }
    }
    // The estimate may overshoot, so cells are cut to exactly rows times columns, and the heap to
    // the bytes written.
    m_cells.resize(static_cast<size_t>(m_rowCount) * static_cast<size_t>(m_columnCount));
    m_cells.shrink_to_fit();
    m_wordStarts.shrink_to_fit();
    m_heap.SetSize(m_heap.GetPosition());
    return true;
}

// Walks the row at the reader's position without moving the reader, so StoreRow can read each
// value with no checks of its own.
bool CMemoryTable::RowFits(const IStreamReader* reader) const
{
    if (m_columnCount <= 0)
        return false;
    int64_t remaining = reader->GetRemaining();
    // With nothing left the pointer stays null, but every known type then fails its size check
    // before reading through it.
    const uint8_t* at = remaining > 0 ? reader->GetCurrentPointer() : nullptr;
    // used counts the row's input bytes, which bound what StoreRow adds to the heap, so the final
    // check keeps each new offset within int32.
    int64_t used = 0;
    for (const CMemoryTableColumn& column : m_columns) {
        int64_t left = remaining - used;
        switch (column.type) {
        case MemoryColumnText: {
            if (left <= 0)
                return false;
            const void* nul = std::memchr(at + used, 0, static_cast<size_t>(left));
            if (nul == nullptr)
                return false;
            // used becomes the offset just past the NUL, measured from the row's start.
            used = static_cast<const uint8_t*>(nul) - at + 1;
            break;
        }
        case MemoryColumnBlob: {
            if (left < 4)
                return false;
            int32_t length = ReadInt32At(at + used);
            // A negative length, or one past the bytes left, refuses the row.
            if (length < 0 || length > left - 4)
                return false;
            used += 4 + static_cast<int64_t>(length);
            break;
        }
        default:
            if (MinimumValueBytes(column.type) > left)
                return false;
            used += MinimumValueBytes(column.type);
            break;
        }
    }
    // Offsets into the heap are 32-bit.
    return static_cast<int64_t>(m_heap.GetPosition()) + used < std::numeric_limits<int32_t>::max();
}

// The count rises before StoreRow, so the new row is already counted when the queries and
// listeners are told of it; StoreRow returns true once RowFits passed.
bool CMemoryTable::AddRow(IStreamReader* reader)
{
    if (reader == nullptr || !RowFits(reader))
        return false;
    ++m_rowCount;
    return StoreRow(m_rowCount - 1, reader, true);
}

// The new values are appended to the heap; the bytes the row's old texts, doubles and blobs used
// stay there unreferenced.
bool CMemoryTable::SetRow(int row, IStreamReader* reader)
{
    if (row < 0 || row >= m_rowCount || reader == nullptr || !RowFits(reader))
        return false;
    return StoreRow(row, reader, false);
}

bool CMemoryTable::StoreRow(int row, IStreamReader* reader, bool added)
{
    // Cells grow with zeros when the row lies past their end, as when AddRow outruns the size set
    // during a load.
    size_t needed = (static_cast<size_t>(row) + 1) * static_cast<size_t>(m_columnCount);
    if (m_cells.size() < needed)
        m_cells.resize(needed, 0);
    if (m_wordStarts.size() <= static_cast<size_t>(row))
        m_wordStarts.resize(static_cast<size_t>(row) + 1, 0);
    // The masks of all the row's texts are ORed into one, so a word-start search covers every Text
    // column at once.
    uint64_t wordStarts = 0;
    int32_t* cells = m_cells.data() + static_cast<size_t>(row) * static_cast<size_t>(m_columnCount);
    for (int32_t c = 0; c < m_columnCount; ++c) {
        switch (m_columns[static_cast<size_t>(c)].type) {
        case MemoryColumnText: {
            // Copied straight from the reader's bytes into the heap.
            const uint8_t* text = reader->GetCurrentPointer();
            size_t textLength = 0;
            // WordStartMask also gives the text's length, which the NUL found by RowFits bounds.
            wordStarts |= tarnwick::WordStartMask(reinterpret_cast<const char*>(text), &textLength);
            // The NUL is copied too, so HeapText can hand the offset out as a C string.
            auto length = static_cast<int32_t>(textLength) + 1;
            cells[c] = m_heap.GetPosition();
            m_heap.Write(text, length);
            reader->Skip(length);
            break;
        }
        case MemoryColumnInt32:
            cells[c] = reader->ReadInt32();
            break;
        case MemoryColumnBool:
            // Any nonzero byte is stored as 1, since GetBool and FormatCell test for exactly 1.
            cells[c] = reader->ReadByte() != 0 ? 1 : 0;
            break;
        case MemoryColumnDouble:
            cells[c] = m_heap.GetPosition();
            m_heap.WriteDouble(reader->ReadDouble());
            break;
        // The heap keeps the length before the bytes, so GetBlob needs only the offset; a zero
        // length stores the prefix alone.
        case MemoryColumnBlob: {
            int32_t length = reader->ReadInt32();
            cells[c] = m_heap.GetPosition();
            m_heap.WriteInt32(length);
            if (length > 0)
                m_heap.Write(reader->GetCurrentPointer(), length);
            reader->Skip(length);
            break;
        }
        // Unknown types read nothing and leave the cell as it was.
        default:
            break;
        }
    }
    m_wordStarts[static_cast<size_t>(row)] = wordStarts;
    if (added)
        NotifyAdded(row);
    else
        NotifyChanged(row);
    return true;
}

// The all-rows query is told first, then each registered query, then the listeners.
void CMemoryTable::NotifyChanged(int row)
{
    if (m_allRows)
        m_allRows->OnRowChanged(row);
    for (auto& query : m_queries)
        query->OnRowChanged(row);
    for (tarnwick::ITableRowListener* listener : m_listeners)
        listener->OnRowChanged(row);
}

// An added row is stored at the old row count, past every row a query holds,
// so the queries append it without looking for it.
void CMemoryTable::NotifyAdded(int row)
{
    if (m_allRows)
        m_allRows->OnRowAdded(row);
    for (auto& query : m_queries)
        query->OnRowAdded(row);
    for (tarnwick::ITableRowListener* listener : m_listeners)
        listener->OnRowAdded(row);
}

// Later rows' cells and masks move down one; the heap keeps the deleted row's bytes, and every
// notification comes after the count drops.
void CMemoryTable::DeleteRow(int row)
{
    if (row < 0 || row >= m_rowCount)
        return;
    auto first = m_cells.begin() + static_cast<std::ptrdiff_t>(row) * m_columnCount;
    m_cells.erase(first, first + m_columnCount);
    m_wordStarts.erase(m_wordStarts.begin() + row);
    --m_rowCount;
    if (m_allRows)
        m_allRows->OnRowDeleted(row);
    for (auto& query : m_queries)
        query->OnRowDeleted(row);
    for (tarnwick::ITableRowListener* listener : m_listeners)
        listener->OnRowDeleted(row);
}

void CMemoryTable::DeleteRows(std::vector<int> rows)
{
    // Sorting, dropping repeats and cutting off negatives and rows past the end: with 6 rows, {5,
    // -1, 2, 2, 9} becomes {2, 5}.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(rows.begin(), std::lower_bound(rows.begin(), rows.end(), 0));
    rows.erase(std::lower_bound(rows.begin(), rows.end(), m_rowCount), rows.end());
    if (rows.empty())
        return;
    // A single row goes through DeleteRow, so queries and listeners get OnRowDeleted rather than
    // OnRowsDeleted.
    if (rows.size() == 1) {
        DeleteRow(rows.front());
        return;
    }
    // Every kept row moves down once, past all the deleted rows before it.
    const size_t width = static_cast<size_t>(m_columnCount);
    // Rows before the first deleted one stay put, so compaction starts there; with 6 rows and {2,
    // 5}, rows 3 and 4 move to 2 and 3 and kept ends at 4.
    size_t kept = static_cast<size_t>(rows.front());
    auto next = rows.begin();
    for (size_t row = kept; row < static_cast<size_t>(m_rowCount); ++row) {
        if (next != rows.end() && static_cast<size_t>(*next) == row) {
            ++next;
            continue;
        }
        // The destination never lies past the source, so copying forward overwrites only rows
        // already moved or deleted.
        std::copy_n(m_cells.begin() + static_cast<std::ptrdiff_t>(row * width), width,
                    m_cells.begin() + static_cast<std::ptrdiff_t>(kept * width));
        m_wordStarts[kept] = m_wordStarts[row];
        ++kept;
    }
    m_rowCount = static_cast<int32_t>(kept);
    m_cells.resize(kept * width);
    m_wordStarts.resize(kept);
    // The notifications get the filtered list, ascending and distinct, in the old numbering.
    if (m_allRows)
        m_allRows->OnRowsDeleted(rows);
    for (auto& query : m_queries)
        query->OnRowsDeleted(rows);
    for (tarnwick::ITableRowListener* listener : m_listeners)
        listener->OnRowsDeleted(rows);
}

// Going from the highest row down keeps every lower index in the old numbering: deleting 5 before
// 2 leaves row 2 where it was.
void tarnwick::ITableRowListener::OnRowsDeleted(const std::vector<int>& rows)
{
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        OnRowDeleted(*row);
}

// A listener added twice is kept once, so it hears each change once.
void CMemoryTable::AddRowListener(tarnwick::ITableRowListener* listener)
{
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

// Removing one never added changes nothing.
void CMemoryTable::RemoveRowListener(tarnwick::ITableRowListener* listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

// The column name is resolved to an index on the criteria first (-1 when the table lacks it); the
// criteria are destroyed on return.
int CMemoryTable::FindRow(std::unique_ptr<CSelectCriteria> criteria)
{
    if (!criteria)
        return -1;
    criteria->SetColumnIndex(GetColumnIndex(criteria->GetColumnName()));
    for (int row = 0; row < m_rowCount; ++row) {
        if (Matches(row, criteria.get()))
            return row;
    }
    return -1;
}

// Names compare without regard to case, and the first of two equal names wins.
int CMemoryTable::GetColumnIndex(std::string_view name) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (tarnwick::EqualsNoCase(m_columns[i].name, name))
            return static_cast<int>(i);
    }
    return -1;
}

CStringX CMemoryTable::GetColumnName(int column) const
{
    if (column < 0 || column >= m_columnCount)
        return CStringX();
    return m_columns[static_cast<size_t>(column)].name;
}

int CMemoryTable::GetColumnType(int column) const
{
    if (column < 0 || column >= m_columnCount)
        return 0;
    return m_columns[static_cast<size_t>(column)].type;
}

// Offsets outside the written heap read as the empty text rather than reading past it.
const char* CMemoryTable::HeapText(int32_t offset) const
{
    if (offset < 0 || offset >= m_heap.GetPosition())
        return "";
    return reinterpret_cast<const char*>(m_heap.GetData()) + offset;
}

// Unlike HeapText, a cell that is missing or not Text gives null, so callers can tell it from an
// empty text.
const char* CMemoryTable::GetStringCell(int row, int column) const
{
    if (!IsCell(row, column) || GetColumnType(column) != MemoryColumnText)
        return nullptr;
    return HeapText(Cell(row, column));
}

const char* CMemoryTable::GetStringCellByName(int row, std::string_view column) const
{
    return GetStringCell(row, GetColumnIndex(column));
}

CStringX CMemoryTable::FormatCell(int row, int column) const
{
    if (!IsCell(row, column))
        return CStringX();
    switch (GetColumnType(column)) {
    case MemoryColumnText:
        return CStringX(GetStringCell(row, column));
    case MemoryColumnInt32:
        return CStringX(Cell(row, column));
    case MemoryColumnDouble:
        // A double is shown without decimals, so 12.7 gives "13".
        return CStringX::Formatted("%.0f", GetDouble(row, column));
    case MemoryColumnBool:
        return CStringX(Cell(row, column) == 1 ? "True" : "False");
    // Blob and unknown columns format as the empty string.
    default:
        return CStringX();
    }
}

CStringX CMemoryTable::GetString(int row, std::string_view column) const
{
    return FormatCell(row, GetColumnIndex(column));
}

int CMemoryTable::GetInt(int row, int column) const
{
    if (!IsCell(row, column))
        return 0;
    // Only Int32 and Double columns give a value; Bool, Text and Blob cells give 0.
    switch (GetColumnType(column)) {
    case MemoryColumnInt32:
        return Cell(row, column);
    case MemoryColumnDouble: {
        // Truncated toward zero; values beyond the int range (and NaN) must not
        // reach the conversion, whose result would be undefined.
        double value = std::trunc(GetDouble(row, column));
        // For example, -3.9 truncates to -3, and 3e9 returns the int maximum.
        if (std::isnan(value))
            return 0;
        if (value >= static_cast<double>(std::numeric_limits<int>::max()))
            return std::numeric_limits<int>::max();
        if (value <= static_cast<double>(std::numeric_limits<int>::min()))
            return std::numeric_limits<int>::min();
        return static_cast<int>(value);
    }
    default:
        return 0;
    }
}

int CMemoryTable::GetIntByName(int row, std::string_view column) const
{
    return GetInt(row, GetColumnIndex(column));
}

double CMemoryTable::GetDouble(int row, int column) const
{
    if (!IsCell(row, column))
        return 0.0;
    switch (GetColumnType(column)) {
    case MemoryColumnDouble: {
        int32_t offset = Cell(row, column);
        // Offset 0 holds the heap's leading NUL, never a double, and a double needs all 8 bytes
        // within the written heap.
        if (offset <= 0 || static_cast<int64_t>(offset) + 8 > m_heap.GetPosition())
            return 0.0;
        double value;
        std::memcpy(&value, m_heap.GetData() + offset, 8);
        return value;
    }
    case MemoryColumnInt32:
        // An Int32 cell converts to a double exactly.
        return Cell(row, column);
    default:
        return 0.0;
    }
}

double CMemoryTable::GetDoubleByName(int row, std::string_view column) const
{
    return GetDouble(row, GetColumnIndex(column));
}

bool CMemoryTable::GetBool(int row, int column) const
{
    if (!IsCell(row, column))
        return false;
    // Text, Double and Blob cells hold heap offsets, not truth values.
    int type = GetColumnType(column);
    return (type == MemoryColumnBool || type == MemoryColumnInt32) && Cell(row, column) == 1;
}

bool CMemoryTable::GetBoolByName(int row, std::string_view column) const
{
    return GetBool(row, GetColumnIndex(column));
}

// A missing or non-Blob cell, a bad offset, or a zero or overlong length gives an empty stream,
// never null.
std::unique_ptr<CByteStream> CMemoryTable::GetBlob(int row, int column) const
{
    auto stream = std::make_unique<CByteStream>();
    if (!IsCell(row, column) || GetColumnType(column) != MemoryColumnBlob)
        return stream;
    int32_t offset = Cell(row, column);
    if (offset <= 0 || static_cast<int64_t>(offset) + 4 > m_heap.GetPosition())
        return stream;
    const uint8_t* at = m_heap.GetData() + offset;
    int32_t length = ReadInt32At(at);
    if (length > 0 && static_cast<int64_t>(offset) + 4 + length <= m_heap.GetPosition())
        stream->AttachData(at + 4, length);
    return stream;
}

// Unlike GetBlob, an unknown column name gives null rather than an empty stream.
std::unique_ptr<CByteStream> CMemoryTable::GetBlobByName(int row, std::string_view column) const
{
    int index = GetColumnIndex(column);
    if (index < 0)
        return nullptr;
    return GetBlob(row, index);
}

void CMemoryTable::SetInt(int row, int column, int value)
{
    // Only Int32 columns can be set; the change is announced so queries and listeners can recheck
    // the row.
    if (!IsCell(row, column) || GetColumnType(column) != MemoryColumnInt32)
        return;
    m_cells[static_cast<size_t>(row) * static_cast<size_t>(m_columnCount) + static_cast<size_t>(column)] = value;
    NotifyChanged(row);
}

// One entry per Text column in column order, an empty text for a row out of range, so the count
// always equals the Text columns.
void CMemoryTable::GetRowTexts(int row, CStringXVector& texts) const
{
    texts.RemoveAll();
    for (int column : m_textColumns) {
        const char* text = GetStringCell(row, column);
        texts.Add(text != nullptr ? text : "");
    }
}

// Built lazily as 0 to n-1 on first use; after that only the row notifications keep it current,
// and ClearRows drops it.
CQuery* CMemoryTable::GetAllRows()
{
    if (!m_allRows) {
        m_allRows = std::make_unique<CQuery>(this);
        std::vector<int32_t>& rows = m_allRows->Rows();
        rows.resize(static_cast<size_t>(m_rowCount));
        for (int32_t i = 0; i < m_rowCount; ++i)
            rows[static_cast<size_t>(i)] = i;
    }
    return m_allRows.get();
}

// The smallest registered query that can refine the criteria serves as the base, otherwise all
// rows; the strict < keeps the first of equal sizes.
CQuery* CMemoryTable::Select(std::unique_ptr<CSelectCriteria> criteria)
{
    if (!criteria)
        return nullptr;
    criteria->SetColumnIndex(GetColumnIndex(criteria->GetColumnName()));
    // The all-rows query is never in m_queries, so eviction never drops it.
    CQuery* base = GetAllRows();
    for (auto& query : m_queries) {
        if (query->GetCount() < base->GetCount() && query->CanRefine(*criteria))
            base = query.get();
    }
    base->Touch();
    return RegisterQuery(base->Refine(std::move(criteria)));
}

CQuery* CMemoryTable::RegisterQuery(std::unique_ptr<CQuery> query)
{
    if (!query)
        return nullptr;
    // Eviction drops the query not in use with the oldest last use, the first on ties; when all
    // are in use none is dropped and the list grows past 20.
    if (static_cast<int>(m_queries.size()) >= kMaxRegisteredQueries) {
        auto oldest = m_queries.end();
        for (auto it = m_queries.begin(); it != m_queries.end(); ++it) {
            if ((*it)->IsInUse())
                continue;
            if (oldest == m_queries.end() || (*it)->GetLastUsed() < (*oldest)->GetLastUsed())
                oldest = it;
        }
        if (oldest != m_queries.end())
            m_queries.erase(oldest);
    }
    m_queries.push_back(std::move(query));
    return m_queries.back().get();
}

bool CMemoryTable::Matches(int row, const CSelectCriteria* criteria) const
{
    if (criteria == nullptr || row < 0 || row >= m_rowCount)
        return false;
    switch (criteria->GetType()) {
    case Contains:
    case WordStart:
    case TwoPartWordStart:
        return MatchesWords(row, criteria);
    case Within:
        return MatchesWithin(row, criteria);
    case Equal:
    case TextEqual:
    case NotEqual:
        return MatchesEqual(row, criteria);
    // Types outside those listed match no row.
    default:
        return false;
    }
}

bool CMemoryTable::MatchesWords(int row, const CSelectCriteria* criteria) const
{
    int column = criteria->GetColumnIndex();
    // An empty column name searches every Text column, except for TwoPartWordStart, which always
    // needs a named column.
    bool everyTextColumn = criteria->GetColumnName().IsEmpty() && criteria->GetType() != TwoPartWordStart;
    // A named column the table lacks finds nothing.
    if (!everyTextColumn && (column < 0 || column >= m_columnCount))
        return false;
    const CAsciiStringVector& words = criteria->GetWords();
    const CAsciiStringVector& secondWords = criteria->GetSecondWords();
    // No words at all match every row.
    if (words.IsEmpty() && secondWords.IsEmpty())
        return true;
    bool starts = criteria->GetType() != Contains;
    // Rows whose mask lacks any of the criteria's start bits are rejected without reading their
    // texts; Contains skips this filter.
    if (starts && (m_wordStarts[static_cast<size_t>(row)] & criteria->GetStartBits()) != criteria->GetStartBits())
        return false;

    if (everyTextColumn) {
        // Each word must be found in some Text column, not necessarily the same one for every
        // word.
        for (int w = 0; w < words.GetCount(); ++w) {
            const CAsciiString& word = words.GetAt(w);
            bool found = false;
            for (int c : m_textColumns) {
                const char* text = HeapText(Cell(row, c));
                if (starts ? word.StartsWordIn(text) : word.OccursIn(text)) {
                    found = true;
                    break;
                }
            }
            if (!found)
                return false;
        }
        return true;
    }

    const char* text = GetStringCell(row, column);
    if (text == nullptr)
        return false;
    // The text splits at its first comma: words must start words before it, second words in the
    // rest, which begins at the comma; "Main Street, Springfield" gives 11 and 13 bytes, and a
    // text without a comma leaves a rest of length 0.
    if (criteria->GetType() == TwoPartWordStart) {
        int length = static_cast<int>(std::strlen(text));
        const char* comma = std::strchr(text, ',');
        int firstLength = comma != nullptr ? static_cast<int>(comma - text) : length;
        for (int w = 0; w < words.GetCount(); ++w) {
            if (!words.GetAt(w).StartsWordIn(text, firstLength))
                return false;
        }
        const char* rest = comma != nullptr ? comma : text + length;
        int restLength = length - firstLength;
        for (int w = 0; w < secondWords.GetCount(); ++w) {
            if (!secondWords.GetAt(w).StartsWordIn(rest, restLength))
                return false;
        }
        return true;
    }
    for (int w = 0; w < words.GetCount(); ++w) {
        const CAsciiString& word = words.GetAt(w);
        if (!(starts ? word.StartsWordIn(text) : word.OccursIn(text)))
            return false;
    }
    return true;
}

bool CMemoryTable::MatchesWithin(int row, const CSelectCriteria* criteria) const
{
    // Columns 0 and 2 give longitudes and 1 and 3 latitudes; the row is tested at their midpoint,
    // so 100 and 300 give 200, and summing in 64 bits keeps large values from overflowing.
    int columns[4];
    for (int i = 0; i < 4; ++i) {
        columns[i] = criteria->GetWithinColumn(i);
        if (columns[i] < 0 || columns[i] >= m_columnCount)
            return false;
    }
    int64_t longitude = (static_cast<int64_t>(GetInt(row, columns[0])) + GetInt(row, columns[2])) / 2;
    int64_t latitude = (static_cast<int64_t>(GetInt(row, columns[1])) + GetInt(row, columns[3])) / 2;
    return criteria->IsWithin(latitude, longitude);
}

bool CMemoryTable::MatchesEqual(int row, const CSelectCriteria* criteria) const
{
    int column = criteria->GetColumnIndex();
    if (column < 0 || column >= m_columnCount)
        return false;
    SelectType type = criteria->GetType();
    bool equal;
    // The value kind picks a case-insensitive text compare, an int compare or a bool compare;
    // TextEqual matches only with the text kind, and any other kind matches nothing, NotEqual
    // included.
    switch (criteria->GetValueKind()) {
    case 1: {
        const char* text = GetStringCell(row, column);
        equal = text != nullptr && tarnwick::EqualsNoCase(text, criteria->GetText());
        break;
    }
    case 3:
        if (type == TextEqual)
            return false;
        equal = GetInt(row, column) == criteria->GetIntValue();
        break;
    case 5:
        if (type == TextEqual)
            return false;
        equal = GetBool(row, column) == criteria->GetBoolValue();
        break;
    default:
        return false;
    }
    // NotEqual inverts only after a comparison ran, so a row whose text cell is null matches
    // NotEqual.
    return type == NotEqual ? !equal : equal;
}
