// The decompressed body of a vector segment file: an int32 feature count and
// that many feature records of the series' record version, followed by an
// optional elevation grid. The readers here survive any bytes: a body that is
// cut short or malformed anywhere yields no features at all.
#pragma once

#include "foundation/ByteStream.h"
#include "geodata/geometry/Geometry.h"
#include "geodata/vector/DigitalMapFeatureArray.h"

#include <functional>
#include <memory>
#include <string>

namespace tarnwick {

// Reads the count and the records from the body's position. On success the
// body stands after the last record, where the elevation grid begins. On
// failure: false, features empty and a one-line reason.
bool ReadDigitalFeatureBody(CByteStream& body, int version, CDigitalMapFeatureArray& features,
                            std::string* reason = nullptr);

// Hands each feature of the body to visit in record order; false (with a
// reason) when the body is not whole, after the features read before the fault.
bool VisitDigitalFeatureBody(CByteStream& body, int version,
                             const std::function<void(std::unique_ptr<CDigitalMapFeature>)>& visit,
                             std::string* reason = nullptr);

// The first feature with a non-zero identifier that answers a hit test at the
// point (only version 1 records are hit-testable); null when none does or the
// body is not whole.
std::unique_ptr<CDigitalMapFeature> FindDigitalFeatureInBody(CByteStream& body, int version,
                                                             const CGroundPoint& point);

// Every collectable feature (version 1) of the identifier, in record order;
// empty when there is none or the body is not whole.
std::unique_ptr<CDigitalMapFeatureArray> ReadDigitalFeaturesByIdInBody(CByteStream& body, int version, int32_t id);

} // namespace tarnwick
