// CXmlObjectDocument: an XML document held as named collections of rows, read
// through the program's XML parser and written in the program's fixed form.
#pragma once

#include "foundation/StringX.h"
#include "foundation/XmlObjectCollection.h"
#include "foundation/XmlOwningArray.h"

#include <cstdint>
#include <string>
#include <string_view>

class CByteStream;

class CXmlObjectDocument {
public:
    CXmlObjectDocument();
    virtual ~CXmlObjectDocument();
    CXmlObjectDocument(const CXmlObjectDocument&) = delete;
    CXmlObjectDocument& operator=(const CXmlObjectDocument&) = delete;

    // First top-level collection of that tag, compared without regard to case.
    CXmlObjectCollection* FindCollection(std::string_view name) const;
    CXmlObjectCollectionArray& GetCollections() { return m_collections; }
    const CXmlObjectCollectionArray& GetCollections() const { return m_collections; }
    // Takes the collection over and returns it.
    CXmlObjectCollection* AddCollection(CXmlObjectCollection* collection);

    void SetRootName(std::string_view name) { m_rootName = CStringX(name); }
    const CStringX& GetRootName() const { return m_rootName; }

    // Replaces the file through a temporary file in the same folder, so a failed
    // write leaves any earlier file as it was. False when it cannot be written,
    // errno then naming the failure.
    bool SaveToFile(const std::string& path) const;
    // Adds the collections of the file. False when the file cannot be read; a
    // malformed file leaves through the parser's CUserException.
    bool LoadFromFile(const std::string& path);
    bool LoadFromText(const char* text);
    bool LoadFromStream(const CByteStream& stream);

    int64_t GetTextSize() const;
    void Write(CByteStream& stream) const;

private:
    CXmlObjectCollectionArray m_collections;
    CStringX m_rootName;
};
