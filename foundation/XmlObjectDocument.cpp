/*
 * Keeps top-level collections in order under a root name and writes them after an XML declaration
 * and the root start tag. Loading hands a buffer to CXmlObjectDocumentParser, which appends to
 * this document. Saving first sizes the text with GetTextSize, writes into a stream of that size
 * and only then replaces the file.
 */
#include "foundation/XmlObjectDocument.h"

#include "platform/ReplacingFile.h"

#include "foundation/ByteStream.h"
#include "foundation/FileMapper.h"
#include "foundation/XmlObjectDocumentParser.h"

#include <cerrno>
#include <limits>

CXmlObjectDocument::CXmlObjectDocument() = default;

CXmlObjectDocument::~CXmlObjectDocument() = default;

CXmlObjectCollection* CXmlObjectDocument::FindCollection(std::string_view name) const
{
    for (const auto& collection : m_collections) {
        if (collection->GetTagName().CompareNoCase(name) == 0)
            return collection.get();
    }
    return nullptr;
}

CXmlObjectCollection* CXmlObjectDocument::AddCollection(CXmlObjectCollection* collection)
{
    if (collection)
        m_collections.Add(collection);
    return collection;
}

int64_t CXmlObjectDocument::GetTextSize() const
{
    // The declaration, CRLF and "<" take 25 bytes, then ">\r\n", "</" and ">" make 31; a root
    // "Data" gives 39 before any collection.
    int64_t size = 2 * static_cast<int64_t>(m_rootName.size()) + 31;
    for (const auto& collection : m_collections)
        size += collection->GetTextSize();
    return size;
}

void CXmlObjectDocument::Write(CByteStream& stream) const
{
    stream.WriteText("<?xml version=\"1.0\" ?>\r\n<");
    stream.WriteText(m_rootName);
    stream.WriteText(">\r\n");
    for (const auto& collection : m_collections)
        collection->Write(stream);
    stream.WriteText("</");
    stream.WriteText(m_rootName);
    stream.WriteText(">");
}

bool CXmlObjectDocument::SaveToFile(const std::string& path) const
{
    int64_t size = GetTextSize();
    if (size > std::numeric_limits<int32_t>::max()) {
        errno = EFBIG;
        return false;
    }
    CByteStream stream(static_cast<int32_t>(size));
    Write(stream);
    // A written length other than GetTextSize's ends the save with ENOMEM before the file is
    // opened.
    if (stream.GetSize() != size) {
        errno = ENOMEM;
        return false;
    }

    int error = 0;
    {
        tarnwick::ReplacingFile file(path);
        if (file.Write(stream.GetData(), static_cast<size_t>(stream.GetSize())) && file.Commit())
            return true;
        error = file.GetError();
    }
    // errno names the failure for the caller's message, after the temporary file is gone.
    errno = error;
    return false;
}

bool CXmlObjectDocument::LoadFromFile(const std::string& path)
{
    CFileMapper mapper(path);
    CXmlObjectDocumentParser parser(this);
    // An unopened file still goes through the parser, whose null-pointer check returns false with
    // its error list set.
    if (!mapper.IsOpen())
        return parser.Parse(nullptr, 0);
    return parser.ParseBuffer(reinterpret_cast<const char*>(mapper.GetCurrentPointer()),
                              static_cast<size_t>(mapper.GetSize()));
}

bool CXmlObjectDocument::LoadFromText(const char* text)
{
    CXmlObjectDocumentParser parser(this);
    return parser.Parse(text, 0);
}

bool CXmlObjectDocument::LoadFromStream(const CByteStream& stream)
{
    CXmlObjectDocumentParser parser(this);
    const uint8_t* data = stream.GetData();
    // A stream without data is passed as an empty buffer, so it is parsed rather than refused as a
    // null pointer.
    return parser.ParseBuffer(data ? reinterpret_cast<const char*>(data) : "", static_cast<size_t>(stream.GetSize()));
}
