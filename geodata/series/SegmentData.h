// Reading a segment's stored bytes (a packed row or a file) and unpacking the
// compressed block of a vector segment, for the vector load and the feature
// finders alike.
#pragma once

#include "foundation/ByteStream.h"
#include "foundation/StringX.h"

#include <string_view>

class CSourceMap;

namespace tarnwick {

// The segment's bytes: for a packed series the row stored under the key, else
// the file at the path. False, and the stream empty, when there are none.
bool ReadSegmentFile(CSourceMap& series, const CStringX& pathOrKey, CByteStream& bytes);

// Unpacks a vector segment's block into body, positioned at 0. A block that
// does not unpack gives empty data (the fault logged with the segment's name),
// never whatever part of it the buffer holds.
void UnpackSegment(CByteStream& packed, CByteStream& body, std::string_view name);

} // namespace tarnwick
