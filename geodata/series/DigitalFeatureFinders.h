// Finding vector features in one segment of a series: the feature under a
// ground point, and the pieces of one map object by its identifier. Records
// are read in the series' record version.
#pragma once

#include "foundation/ByteStream.h"
#include "foundation/StringX.h"
#include "geodata/geometry/Geometry.h"
#include "geodata/vector/DigitalMapFeature.h"
#include "geodata/vector/DigitalMapFeatureArray.h"

#include <cstdint>
#include <memory>

class CSourceMap;

// The first feature of the segment (a key in a packed series, else a file
// path) with a non-zero identifier that holds the point; null when none does,
// or when the segment is missing, empty or damaged.
std::unique_ptr<CDigitalMapFeature> FindDigitalFeatureAt(const CStringX& pathOrKey, CGroundPoint point,
                                                         CSourceMap& series);

// The segment's collectable features of the identifier, in record order;
// empty when there are none or the segment is missing, empty or damaged.
std::unique_ptr<CDigitalMapFeatureArray> ReadDigitalFeaturesById(const CStringX& pathOrKey, int32_t id,
                                                                  CSourceMap& series);
// The same from a segment file's bytes already read (the name is for the log).
std::unique_ptr<CDigitalMapFeatureArray> ReadDigitalFeaturesByIdInFile(CByteStream& file, const CStringX& name,
                                                                       int32_t id, int version);
