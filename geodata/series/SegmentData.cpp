/*
 * Fetches a segment's raw bytes from a packed series or a loose file, and inflates a compressed
 * block into a body stream that is left empty when inflating fails.
 */
#include "geodata/series/SegmentData.h"

#include "foundation/DebugLog.h"
#include "geodata/series/SourceMap.h"

namespace tarnwick {

bool ReadSegmentFile(CSourceMap& series, const CStringX& pathOrKey, CByteStream& bytes)
{
    // Cleared first, so every false return leaves no stale bytes behind.
    bytes.Clear();
    if (pathOrKey.empty())
        return false;
    if (series.bPacked)
        return series.ReadPackedSegment(pathOrKey, bytes);
    bytes.LoadFromFile(pathOrKey);
    return bytes.GetSize() > 0;
}

void UnpackSegment(CByteStream& packed, CByteStream& body, std::string_view name)
{
    body.Clear();
    if (!packed.Decompress(body)) {
        body.Clear();
        DebugLog("Segment " + std::string(name) + " holds a damaged compressed block");
    }
    body.SetPosition(0);
}

} // namespace tarnwick
