// CXmlObject: one row of an XML object collection: one text value per column
// of its collection, and child collections of its own.
#pragma once

#include "foundation/StringX.h"
#include "foundation/XmlOwningArray.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

class CByteStream;

class CXmlObject {
public:
    // Made by CXmlObjectCollection::AddRow.
    explicit CXmlObject(CXmlObjectCollection* collection);
    virtual ~CXmlObject();
    CXmlObject(const CXmlObject&) = delete;
    CXmlObject& operator=(const CXmlObject&) = delete;

    CStringX GetString(std::string_view column) const;
    // Only the exact text "T" is true.
    bool GetBool(std::string_view column) const;
    double GetDouble(std::string_view column) const;
    int GetIntAt(int index) const;
    int64_t GetInt64At(int index) const;

    // Setters ignore empty texts, zero numbers and unknown columns.
    void SetString(std::string_view column, std::string_view text);
    void SetInt(std::string_view column, int value);
    void SetDouble(std::string_view column, double value);

    // Makes the column current, adding it to the collection when missing.
    void SetCurrentColumn(std::string_view column);
    int GetCurrentColumn() const { return m_currentColumn; }
    // Replaces the value of the current column.
    void SetCurrentValue(std::string_view text);

    // Child collections, found by tag name with regard to case.
    CXmlObjectCollection* FindCollection(std::string_view name) const;
    // Deletes the first child of that name, then takes the collection over
    // under that name.
    void SetCollection(std::string_view name, CXmlObjectCollection* collection);
    CXmlObjectCollectionArray& GetCollections() { return m_collections; }
    const CXmlObjectCollectionArray& GetCollections() const { return m_collections; }

    CXmlObjectCollection* GetOwner() const { return m_owner; }
    // One value per column of the collection, empty where none is set.
    std::vector<CStringX> GetValues() const;

    int64_t GetTextSize() const;
    void Write(CByteStream& stream) const;

private:
    int ColumnIndex(std::string_view column) const;
    bool ColumnExists(int index) const;
    const CStringX* ValueAt(int index) const;
    void StoreAt(int index, std::string_view text);

    CXmlObjectCollection* m_owner;
    // The values set, by column index in column order; the other columns are
    // empty. A row holds only what was set, so a document whose rows each bring
    // columns of their own does not cost rows x columns.
    std::vector<std::pair<int, CStringX>> m_values;
    CXmlObjectCollectionArray m_collections;
    int m_currentColumn = -1;
};
