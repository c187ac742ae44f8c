/*
 * Loads a raster segment into one byte stream, from a file or from a reader, and then finds where
 * the JPEG ends. With a trailer, the last four bytes give the image length, and the bytes between
 * the image and those four are the elevation block that CopyTrailer hands out. Every load runs
 * ApplyTrailer last, which sets both sizes from the data now held.
 */
#include "geodata/series/JPEGFile.h"

#include "foundation/StreamReader.h"

#include <filesystem>

bool CJPEGFile::LoadFile(const CStringX& path, bool trailerAllowed)
{
    m_data.Clear();
    m_size = m_imageLength = 0;
    std::error_code error;
    // The size on disk is taken first so that the load below can be checked for a short read.
    const auto expected = std::filesystem::file_size(std::filesystem::path(std::string(path)), error);
    if (error)
        return false;
    m_data.LoadFromFile(path);
    // A short read (the file shrank, or a read failed) is no image.
    if (m_data.GetSize() == 0 || static_cast<uintmax_t>(m_data.GetSize()) != expected) {
        m_data.Clear();
        return false;
    }
    ApplyTrailer(trailerAllowed);
    return true;
}

bool CJPEGFile::LoadStream(IStreamReader& reader, bool trailerAllowed)
{
    m_data.Clear();
    const int32_t size = reader.GetSize();
    m_data.SetSize(size);
    // The stream shrinks to the bytes the reader actually gave, so a short read leaves a shorter
    // image rather than uninitialised bytes.
    m_data.SetSize(reader.Read(m_data.GetData(), size));
    ApplyTrailer(trailerAllowed);
    return true;
}

void CJPEGFile::ApplyTrailer(bool trailerAllowed)
{
    m_size = m_data.GetSize();
    // With no trailer the whole buffer is the image.
    m_imageLength = m_size;
    if (!trailerAllowed || m_size < 4)
        return;
    const uint8_t* data = m_data.GetData();
    // The length is little-endian. Example: a 1000-byte file ending 84 03 00 00 gives L = 900.
    // Then the image is bytes 0..899, the block is 900..995, and m_size becomes 996.
    const uint32_t length = static_cast<uint32_t>(data[m_size - 4]) | static_cast<uint32_t>(data[m_size - 3]) << 8 |
                            static_cast<uint32_t>(data[m_size - 2]) << 16 |
                            static_cast<uint32_t>(data[m_size - 1]) << 24;
    // A true JPEG ends FF D9, and those two bytes would be the high half of L, so such a file
    // counts as having no trailer.
    const bool endsWithEndMarker = data[m_size - 2] == 0xFF && data[m_size - 1] == 0xD9;
    // A length that reaches into the four bytes that hold it cannot be a trailer.
    if (!endsWithEndMarker && length <= static_cast<uint32_t>(m_size - 4)) {
        m_imageLength = static_cast<int32_t>(length);
        m_size -= 4;
    }
}

void CJPEGFile::CopyTrailer(CByteStream& destination) const
{
    // When the image runs to the end of the held bytes, there is no block to copy.
    if (m_imageLength >= m_size)
        return;
    destination.Write(m_data.GetData() + m_imageLength, m_size - m_imageLength);
    destination.SetPosition(0);
}
