// A terrain segment of the printed 3D view drawn with OpenGL 1.1: its image
// as a texture and its elevation grid as triangle strips, one per row of
// grid cells from the north edge southwards.
#pragma once

#include "geodata/series/TerrainMesh.h"
#include "render/3d/GLFunctions.h"

#include <cstdint>
#include <vector>

namespace tarnwick {

// What the drawing needs of a map segment, copied while its loader is idle,
// so that the rendering thread never reads a segment being loaded again.
struct TerrainGLSegment {
    std::vector<uint8_t> packedRgb; // CMapSegment::ToPackedRGB: rows bottom first
    int textureWidth = 0;
    int textureHeight = 0;
    std::vector<int16_t> heights; // columns × rows, row 0 along the southern edge
    TerrainExtent extent;
};

// Draws the segment with every step-th grid point on the current context of
// the table: texture with linear filters modulating the current colour, GL
// axes x east, y up, z south. Vertices are (east - originEast, height,
// originNorth - north): taken relative to a point near the view, whose large
// map coordinates would otherwise eat the float precision. Returns 0, or 1
// (nothing drawn) when (columns - 1) or (rows - 1) is not a multiple of the
// step.
int DrawTerrainGL(const GLFunctions& gl, const TerrainGLSegment& segment, int step, double originEast,
                  double originNorth);

} // namespace tarnwick
