// The owning pointer arrays of the XML object model: a document's and a row's
// collections, and a collection's rows. Deleting an array deletes its elements.
#pragma once

#include <memory>
#include <stdexcept>
#include <vector>

class CXmlObject;
class CXmlObjectCollection;

namespace tarnwick {

template <typename T>
class XmlOwningArray {
public:
    XmlOwningArray() = default;
    XmlOwningArray(const XmlOwningArray&) = delete;
    XmlOwningArray& operator=(const XmlOwningArray&) = delete;

    int GetSize() const { return static_cast<int>(m_items.size()); }
    int GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_items.empty(); }
    // Throws std::invalid_argument for an index outside the array.
    T* GetAt(int index) const
    {
        if (index < 0 || index >= GetSize())
            throw std::invalid_argument("array index out of range");
        return m_items[static_cast<size_t>(index)].get();
    }
    T* operator[](int index) const { return GetAt(index); }
    // Takes the element over; returns its index.
    int Add(T* item)
    {
        m_items.emplace_back(item);
        return GetSize() - 1;
    }
    // Deletes the element at the index.
    void RemoveAt(int index)
    {
        GetAt(index);
        m_items.erase(m_items.begin() + index);
    }
    void RemoveAll() { m_items.clear(); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<std::unique_ptr<T>> m_items;
};

} // namespace tarnwick

using CXmlObjectArray = tarnwick::XmlOwningArray<CXmlObject>;
using CXmlObjectCollectionArray = tarnwick::XmlOwningArray<CXmlObjectCollection>;
