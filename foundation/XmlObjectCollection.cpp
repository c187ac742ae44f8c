/*
 * Holds a table whose column names keep their order, with a case-folded index for lookup, and
 * whose rows it owns and creates with itself as owner. Write emits the tag element around one row
 * element per row, and GetTextSize must count exactly the bytes Write produces.
 */
#include "foundation/XmlObjectCollection.h"

#include "foundation/ByteStream.h"
#include "foundation/XmlDtdDecl.h"

CXmlObjectCollection::CXmlObjectCollection() = default;

CXmlObjectCollection::~CXmlObjectCollection() = default;

void CXmlObjectCollection::AddColumns(const char* const* names)
{
    // Stops at a null array, a null entry or an empty name, whichever comes first.
    for (; names && *names && **names; ++names)
        AddColumn(*names);
}

// Rows take the new column as empty without being touched.
int CXmlObjectCollection::AddColumn(std::string_view name)
{
    int index = m_columns.Add(CStringX(name));
    // emplace keeps an existing key, so a duplicate name in any case still maps to its first
    // column while m_columns grows.
    m_columnIndex.emplace(tarnwick::XmlFoldedName(name), index);
    return index;
}

int CXmlObjectCollection::FindColumn(std::string_view name) const
{
    auto found = m_columnIndex.find(tarnwick::XmlFoldedName(name));
    return found == m_columnIndex.end() ? -1 : found->second;
}

CXmlObject* CXmlObjectCollection::AddRow()
{
    auto* row = new CXmlObject(this);
    m_rows.Add(row);
    return row;
}

void CXmlObjectCollection::RemoveRow(const CXmlObject* row)
{
    for (int index = m_rows.GetSize() - 1; index >= 0; --index) {
        if (m_rows.GetAt(index) == row) {
            m_rows.RemoveAt(index);
            return;
        }
    }
}

CStringX CXmlObjectCollection::GetColumnName(int index) const
{
    if (index < 0 || index >= m_columns.GetCount())
        return CStringX();
    return m_columns[static_cast<size_t>(index)];
}

int64_t CXmlObjectCollection::GetTextSize() const
{
    // Each wrapper is "<" name ">\r\n" plus "</" name ">\r\n", 2n+9 bytes; a tag "Items" costs 19.
    int64_t size = 2 * static_cast<int64_t>(m_tagName.size()) + 9;
    for (const auto& row : m_rows)
        size += row->GetTextSize() + 2 * static_cast<int64_t>(m_rowName.size()) + 9;
    return size;
}

void CXmlObjectCollection::Write(CByteStream& stream) const
{
    stream.WriteText("<");
    stream.WriteText(m_tagName);
    stream.WriteText(">\r\n");
    for (const auto& row : m_rows) {
        stream.WriteText("<");
        stream.WriteText(m_rowName);
        stream.WriteText(">\r\n");
        row->Write(stream);
        stream.WriteText("</");
        stream.WriteText(m_rowName);
        stream.WriteText(">\r\n");
    }
    stream.WriteText("</");
    stream.WriteText(m_tagName);
    stream.WriteText(">\r\n");
}
