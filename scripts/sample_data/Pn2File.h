// Reads the polygon files of Marble's Natural Earth layer (".pn2", a big-endian
// Qt data stream). A version byte (2), the number of rings and a byte that is 0
// when the rings carry no colour field head the file. Each item starts with a
// kind byte: 0 a line, 1 a ring, 2 an outer boundary, 3 an inner boundary, each
// followed by a feature id (int32), the number of absolute nodes (int32) and
// the nodes; or 4, a group: a feature id (int32), the number of its rings
// (int8) and those rings, each with its own kind, id and nodes (the file's
// count counts them one by one). An absolute node holds a latitude and a
// longitude (int16, in half arc-minutes) and the number (int16) of relative
// nodes that follow it, each a latitude and a longitude offset (int8, half
// arc-minutes) from that absolute node.
#pragma once

#include "MapdataOutline.h"

#include <string>
#include <vector>

namespace tarnwick::sample {

struct Pn2Ring {
    enum Kind { Line = 0, Ring = 1, OuterBoundary = 2, InnerBoundary = 3 };
    int kind = Ring;
    int featureId = 0;
    std::vector<LonLat> points; // degrees, west of 180 negative; not closed
};

// False, with a reason, for a file that cannot be read, has another version,
// carries colour fields, holds an unknown kind or ends inside an item.
bool ReadPn2Rings(const std::string& path, std::vector<Pn2Ring>& rings, std::string* reason);

} // namespace tarnwick::sample
