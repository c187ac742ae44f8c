// The terrain mesh of a 3D map segment: its elevation grid as textured
// triangles in memory, ready for whichever renderer draws it. World axes are
// x east, y height, z north (metres); texture v runs from the north edge.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tarnwick {

struct TerrainVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float nx = 0.0f;
    float ny = 0.0f;
    float nz = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
};
static_assert(sizeof(TerrainVertex) == 32, "a vertex is position, normal and texture coordinate, 32 bytes");

struct TerrainMesh {
    // (columns) × (rows) vertices, row 0 along the southern edge.
    std::vector<TerrainVertex> vertices;
    // Three a triangle, clockwise seen from above. 32 bits: a fine grid has
    // more vertices than 16-bit indices reach.
    std::vector<uint32_t> indices;
    int columns = 0;
    int rows = 0;
    // Grid points from one vertex to the next.
    int step = 0;

    int FaceCount() const { return static_cast<int>(indices.size() / 3); }
};

// Where an elevation grid lies: its points across and up, and its ground bounds.
struct TerrainExtent {
    int columns = 0;
    int rows = 0;
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
};

struct TerrainGrid {
    const int16_t* heights = nullptr; // columns × rows, row 0 along the southern edge
    TerrainExtent extent;
};

// Every step-th grid point as a vertex, two triangles a quad, normals the
// area-weighted mean of the faces around each vertex. Null without a grid,
// or when (columns − 1) or (rows − 1) is not a multiple of the step.
// textureWidth: the texture's width in texels, whose half texel the texture
// coordinates are moved by.
std::unique_ptr<TerrainMesh> BuildTerrainMesh(const TerrainGrid& grid, int step, int textureWidth);

} // namespace tarnwick
