/*
 * Encodes vector feature records as byte strings in the host's byte order. VectorRecordBytes
 * writes a feature's head in one of three versioned layouts, followed by its parts.
 * VectorBodyBytes puts a record count before the records and can append an elevation grid.
 * VectorSegmentFileBytes compresses a body through CByteStream. Each part stores its first point
 * whole; later points are 8-bit or 16-bit deltas, or absolute 32-bit values, according to the
 * part's encoding.
 */
#include "support/VectorSegmentWriter.h"

#include "foundation/ByteStream.h"

#include <cstring>
#include <limits>

namespace {

template <typename T> void Put(std::string& out, T value)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

void PutText(std::string& out, const std::string& text)
{
    out += text;
    out.push_back('\0');
}

// The difference as the reader adds it back: 32-bit two's complement.
int32_t WrappedDelta(int32_t from, int32_t to)
{
    // Unsigned subtraction wraps instead of overflowing. For example, going from 2147483647 to
    // -2147483648 gives a delta of 1.
    return static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from));
}

void PutPart(std::string& out, const VectorPartSpec& part)
{
    // The point count is 16 bits. An empty part is just this count, with no encoding byte.
    Put<uint16_t>(out, static_cast<uint16_t>(part.points.size()));
    if (part.points.empty())
        return;
    // kSmallestVectorEncoding asks for the narrowest encoding that fits every delta.
    const int encoding = part.encoding == kSmallestVectorEncoding ? SmallestVectorEncoding(part.points) : part.encoding;
    Put<uint8_t>(out, static_cast<uint8_t>(encoding));
    // The first point is always stored as absolute 32-bit coordinates.
    Put<int32_t>(out, part.points[0].x);
    Put<int32_t>(out, part.points[0].y);
    for (size_t i = 1; i < part.points.size(); ++i) {
        const VectorPointSpec& p = part.points[i];
        const int32_t dx = WrappedDelta(part.points[i - 1].x, p.x);
        const int32_t dy = WrappedDelta(part.points[i - 1].y, p.y);
        switch (encoding) {
        case 0:
            // A fixed encoding that is too narrow keeps only the low bits. For example, a delta of
            // 300 under encoding 0 is stored as 44.
            Put<int8_t>(out, static_cast<int8_t>(dx));
            Put<int8_t>(out, static_cast<int8_t>(dy));
            break;
        case 1:
            Put<int16_t>(out, static_cast<int16_t>(dx));
            Put<int16_t>(out, static_cast<int16_t>(dy));
            break;
        case 2:
            // Encoding 2 stores each point absolutely, not as a delta.
            Put<int32_t>(out, p.x);
            Put<int32_t>(out, p.y);
            break;
        default:
            break; // other encodings store no further points
        }
    }
}

void PutCountedAttributes(std::string& out, const std::vector<VectorAttributeSpec>& attributes)
{
    // Counts are single bytes, so more than 255 attributes of one kind wraps the count.
    uint8_t numbers = 0, texts = 0;
    for (const VectorAttributeSpec& a : attributes)
        ++(a.text ? texts : numbers);
    Put<uint8_t>(out, numbers);
    Put<uint8_t>(out, texts);
    // All number attributes (key, then float) come before all text attributes (key, then
    // zero-ended text), whatever the given order.
    for (const VectorAttributeSpec& a : attributes)
        if (!a.text) {
            Put<int16_t>(out, a.key);
            Put<float>(out, a.value);
        }
    for (const VectorAttributeSpec& a : attributes)
        if (a.text) {
            Put<int16_t>(out, a.key);
            PutText(out, *a.text);
        }
}

} // namespace

int SmallestVectorEncoding(const std::vector<VectorPointSpec>& points)
{
    int encoding = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        // Checks both the x and y delta of each step. Any delta outside int16 returns 2 at once;
        // one outside int8 selects 1. For example, deltas 5 and -200 give 1, and fewer than two
        // points give 0.
        for (int32_t d : {WrappedDelta(points[i - 1].x, points[i].x), WrappedDelta(points[i - 1].y, points[i].y)}) {
            if (d < std::numeric_limits<int16_t>::min() || d > std::numeric_limits<int16_t>::max())
                return 2;
            if (d < std::numeric_limits<int8_t>::min() || d > std::numeric_limits<int8_t>::max())
                encoding = 1;
        }
    }
    return encoding;
}

std::string VectorRecordBytes(const VectorFeatureSpec& f, int version)
{
    std::string out;
    switch (version) {
    case 0:
        // Version 0 writes each attribute as key, float and text, with empty text for number
        // attributes.
        Put<uint16_t>(out, f.code);
        Put<int16_t>(out, f.height);
        Put<int16_t>(out, static_cast<int16_t>(f.attributes.size()));
        for (const VectorAttributeSpec& a : f.attributes) {
            Put<int16_t>(out, a.key);
            Put<float>(out, a.value);
            PutText(out, a.text.value_or(std::string()));
        }
        break;
    case 1:
        Put<int32_t>(out, f.id);
        Put<uint16_t>(out, f.code);
        // Version 1 stores the two flags as single bytes, and after the attributes a zero-ended
        // label.
        Put<uint8_t>(out, f.hitTestable ? 1 : 0);
        Put<uint8_t>(out, f.collectable ? 1 : 0);
        PutCountedAttributes(out, f.attributes);
        PutText(out, f.label);
        break;
    case 2:
        Put<int32_t>(out, f.id);
        Put<uint16_t>(out, f.code);
        Put<int16_t>(out, f.height);
        PutCountedAttributes(out, f.attributes);
        break;
    default:
        break; // no head
    }
    // Every version ends with the part count and the parts. An unknown version writes only these.
    Put<int16_t>(out, static_cast<int16_t>(f.parts.size()));
    for (const VectorPartSpec& part : f.parts)
        PutPart(out, part);
    return out;
}

std::string VectorBodyBytes(int32_t count, const std::string& records, const VectorElevationGrid* grid)
{
    std::string out;
    // The count is written as given, not derived from the records.
    Put<int32_t>(out, count);
    out += records;
    if (grid) {
        // The grid is columns, rows, then the heights in order; nothing checks that the number of
        // heights matches.
        Put<int16_t>(out, grid->columns);
        Put<int16_t>(out, grid->rows);
        for (int16_t h : grid->heights)
            Put<int16_t>(out, h);
    }
    return out;
}

std::string VectorBodyBytes(const std::vector<VectorFeatureSpec>& features, int version, const VectorElevationGrid* grid)
{
    std::string records;
    for (const VectorFeatureSpec& f : features)
        records += VectorRecordBytes(f, version);
    return VectorBodyBytes(static_cast<int32_t>(features.size()), records, grid);
}

std::string VectorSegmentFileBytes(const std::string& body)
{
    CByteStream plain;
    plain.WriteText(body);
    CByteStream packed;
    // The returned file image is the compressed form of a stream that holds the body text.
    plain.Compress(packed);
    return std::string(reinterpret_cast<const char*>(packed.GetData()), static_cast<size_t>(packed.GetSize()));
}

bool WriteVectorSegmentFile(const std::string& path, const std::string& body)
{
    CByteStream packed;
    // The compressed bytes are written into a second stream, and that stream is saved to disk.
    packed.WriteText(VectorSegmentFileBytes(body));
    return packed.SaveToFile(path);
}
