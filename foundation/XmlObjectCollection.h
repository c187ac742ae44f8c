// CXmlObjectCollection: a table of the XML object model: named columns and
// rows, written as an element (the tag name) holding row elements.
#pragma once

#include "foundation/StringX.h"
#include "foundation/StringXVector.h"
#include "foundation/XmlObject.h"
#include "foundation/XmlOwningArray.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

class CByteStream;

class CXmlObjectCollection {
public:
    CXmlObjectCollection();
    ~CXmlObjectCollection();
    CXmlObjectCollection(const CXmlObjectCollection&) = delete;
    CXmlObjectCollection& operator=(const CXmlObjectCollection&) = delete;

    // Names up to the first empty text (or NULL).
    void AddColumns(const char* const* names);
    int AddColumn(std::string_view name);
    CXmlObject* AddRow();
    // Deletes the row when the collection holds it (the last rows are looked
    // at first, where a reader finds the one it has just made).
    void RemoveRow(const CXmlObject* row);

    // Throws std::invalid_argument for an index outside the rows.
    CXmlObject* GetAt(int index) const { return m_rows.GetAt(index); }
    // NULL when there are no rows.
    CXmlObject* GetLastRow() const { return m_rows.IsEmpty() ? nullptr : m_rows.GetAt(m_rows.GetSize() - 1); }
    int GetCount() const { return m_rows.GetSize(); }
    const CXmlObjectArray& GetRows() const { return m_rows; }

    void SetTagName(std::string_view name) { m_tagName = CStringX(name); }
    void SetRowName(std::string_view name) { m_rowName = CStringX(name); }
    const CStringX& GetTagName() const { return m_tagName; }
    const CStringX& GetRowName() const { return m_rowName; }
    // Empty for an index outside the columns.
    CStringX GetColumnName(int index) const;
    const CStringXVector& GetColumns() const { return m_columns; }
    // The first column of that name, compared without regard to case; -1 when none.
    int FindColumn(std::string_view name) const;
    int GetColumnCount() const { return m_columns.GetCount(); }

    int64_t GetTextSize() const;
    void Write(CByteStream& stream) const;

private:
    CStringXVector m_columns;
    // Case-folded column names with the first column of each, so that rows
    // with very many columns are still loaded in linear time.
    std::unordered_map<std::string, int> m_columnIndex;
    CStringX m_rowName;
    CStringX m_tagName;
    CXmlObjectArray m_rows;
};
