/*
 * Reads one segment's body and searches it for features. The series reader fetches the raw
 * segment, the segment unpacker turns it into a body, and the body search reads records in the
 * series' digital format. The by-identifier search has two entries: one reads the file from the
 * series, and the other takes bytes a caller already read. Both pass through the same path: a
 * segment whose bytes or body come out empty gives an empty result.
 */
#include "geodata/series/DigitalFeatureFinders.h"

#include "geodata/series/SegmentData.h"
#include "geodata/series/SourceMap.h"
#include "geodata/vector/DigitalFeatureBody.h"

namespace {

// The segment's unpacked body; empty when it has none.
CByteStream ReadBody(const CStringX& pathOrKey, CSourceMap& series)
{
    // Both streams start empty. When the read fails nothing is unpacked, so the body returned has
    // size 0.
    CByteStream packed;
    CByteStream body;
    if (tarnwick::ReadSegmentFile(series, pathOrKey, packed))
        tarnwick::UnpackSegment(packed, body, pathOrKey);
    return body;
}

} // namespace

std::unique_ptr<CDigitalMapFeature> FindDigitalFeatureAt(const CStringX& pathOrKey, CGroundPoint point,
                                                         CSourceMap& series)
{
    CByteStream body = ReadBody(pathOrKey, series);
    // An empty body covers a missing file, an empty file and a failed unpack alike.
    if (body.GetSize() == 0)
        return nullptr;
    return tarnwick::FindDigitalFeatureInBody(body, series.iDigitalFormat, point);
}

std::unique_ptr<CDigitalMapFeatureArray> ReadDigitalFeaturesById(const CStringX& pathOrKey, int32_t id,
                                                                  CSourceMap& series)
{
    CByteStream file;
    // The read's result is not tested here; the call below treats an empty stream as no features.
    tarnwick::ReadSegmentFile(series, pathOrKey, file);
    return ReadDigitalFeaturesByIdInFile(file, pathOrKey, id, series.iDigitalFormat);
}

std::unique_ptr<CDigitalMapFeatureArray> ReadDigitalFeaturesByIdInFile(CByteStream& file, const CStringX& name,
                                                                       int32_t id, int version)
{
    CByteStream body;
    // Unpacking is skipped for an empty stream, so the body stays empty and an empty array comes
    // back.
    if (file.GetSize() > 0)
        tarnwick::UnpackSegment(file, body, name);
    if (body.GetSize() == 0)
        return std::make_unique<CDigitalMapFeatureArray>();
    return tarnwick::ReadDigitalFeaturesByIdInBody(body, version, id);
}
