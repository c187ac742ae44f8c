#include "foundation/XmlObjectDocument.h"

#include "platform/FileWriting.h"

#include "foundation/ByteStream.h"
#include "foundation/FileMapper.h"
#include "foundation/XmlObjectDocumentParser.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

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
    if (size > std::numeric_limits<int32_t>::max())
        return false;
    CByteStream stream(static_cast<int32_t>(size));
    Write(stream);
    if (stream.GetSize() != size)
        return false;

    // A unique name in the target's own folder, so the final rename stays on
    // one file system and replaces the target in one step.
    static std::atomic<unsigned> counter{0};
    std::string temporary = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool written = tarnwick::WriteFully(fd, stream.GetData(), static_cast<size_t>(stream.GetSize())) && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool CXmlObjectDocument::LoadFromFile(const std::string& path)
{
    CFileMapper mapper(path);
    CXmlObjectDocumentParser parser(this);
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
    return parser.ParseBuffer(data ? reinterpret_cast<const char*>(data) : "", static_cast<size_t>(stream.GetSize()));
}
