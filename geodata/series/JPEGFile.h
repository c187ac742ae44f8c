// CJPEGFile: one raster segment file held in memory: the JPEG image it starts
// with and, in series with elevation data, the compressed elevation block that
// follows the image, found through the image length in the last four bytes.
#pragma once

#include "foundation/ByteStream.h"
#include "foundation/StringX.h"

#include <cstdint>

class IStreamReader;

class CJPEGFile {
public:
    // Reads the whole file; false when it cannot be read whole or is empty.
    bool LoadFile(const CStringX& path, bool trailerAllowed);
    // Reads every byte of the reader (a packed segment's blob); always true.
    bool LoadStream(IStreamReader& reader, bool trailerAllowed);
    // Finds the image's end. With the trailer allowed, the last four bytes hold
    // the image length L when L leaves room for them (L <= size - 4) and the
    // file does not end with the JPEG end marker FF D9; otherwise the whole
    // file is the image.
    void ApplyTrailer(bool trailerAllowed);
    // Writes the elevation block (the bytes from the image's end to the
    // four-byte length) into the destination, positioned at 0; nothing when there is none.
    void CopyTrailer(CByteStream& destination) const;

    const uint8_t* GetData() const { return m_data.GetData(); }
    // Bytes held: the file's size, less the four-byte length when there is one.
    int32_t GetSize() const { return m_size; }
    int32_t GetImageLength() const { return m_imageLength; }

private:
    CByteStream m_data;
    int32_t m_size = 0;
    int32_t m_imageLength = 0;
};
