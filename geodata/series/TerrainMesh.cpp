/*
 * Builds a terrain mesh from an elevation grid: BuildTerrainMesh checks the grid and step, samples
 * every step-th height into a vertex grid with positions and texture coordinates, and emits two
 * triangles per quad; ComputeNormals then sums the unnormalised face cross products at each
 * triangle's corners and normalises each vertex's sum.
 */
#include "geodata/series/TerrainMesh.h"

#include "geodata/geometry/Math3D.h"

#include <cstddef>

namespace tarnwick {

namespace {

Vector3 PositionOf(const TerrainVertex& v)
{
    return {v.x, v.y, v.z};
}

// Each face adds its normal, as long as twice its area, to its three corners.
void ComputeNormals(TerrainMesh& mesh)
{
    std::vector<Vector3> sums(mesh.vertices.size());
    // The bound i + 2 < size stops at the last whole triple of indices.
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const uint32_t a = mesh.indices[i];
        const uint32_t b = mesh.indices[i + 1];
        const uint32_t c = mesh.indices[i + 2];
        const Vector3 pa = PositionOf(mesh.vertices[a]);
        const Vector3 face = Vec3Cross(PositionOf(mesh.vertices[b]) - pa, PositionOf(mesh.vertices[c]) - pa);
        sums[a] = sums[a] + face;
        sums[b] = sums[b] + face;
        sums[c] = sums[c] + face;
    }
    for (size_t i = 0; i < sums.size(); ++i) {
        const Vector3 n = Vec3Normalize(sums[i]);
        mesh.vertices[i].nx = n.x;
        mesh.vertices[i].ny = n.y;
        mesh.vertices[i].nz = n.z;
    }
}

} // namespace

std::unique_ptr<TerrainMesh> BuildTerrainMesh(const TerrainGrid& grid, int step, int textureWidth)
{
    const TerrainExtent& e = grid.extent;
    if (!grid.heights || e.columns < 2 || e.rows < 2 || step < 1 || textureWidth < 1 || (e.columns - 1) % step != 0 ||
        (e.rows - 1) % step != 0)
        return nullptr;
    // The step must divide both edges so the last vertex lands on the last grid point: 257 columns
    // with step 4 give 64 quads and 65 vertices across.
    const int n = (e.columns - 1) / step;
    const int q = (e.rows - 1) / step;
    auto mesh = std::make_unique<TerrainMesh>();
    mesh->columns = n + 1;
    mesh->rows = q + 1;
    mesh->step = step;
    mesh->vertices.resize(static_cast<size_t>(n + 1) * static_cast<size_t>(q + 1));
    // A 256-texel texture gives an offset of 0.5 / 256 ≈ 0.002.
    const double halfTexel = 0.5 / textureWidth;
    for (int i = 0; i <= q; ++i) {
        for (int j = 0; j <= n; ++j) {
            TerrainVertex& v = mesh->vertices[static_cast<size_t>(i) * (n + 1) + j];
            v.x = static_cast<float>(e.left + j * (e.right - e.left) / n);
            // Grid row step × i, column step × j, with a row stride of the full grid's columns:
            // step 4, i = 1, j = 2, 257 columns reads index 1036.
            v.y = grid.heights[static_cast<size_t>(step) * i * e.columns + static_cast<size_t>(step) * j];
            v.z = static_cast<float>(e.bottom + i * (e.top - e.bottom) / q);
            v.u = static_cast<float>(static_cast<double>(j) / n - halfTexel);
            // u = j / n − half texel and v = 1 − i / q + half texel, so v falls from the southern
            // row to the northern one.
            v.v = static_cast<float>(1.0 - (static_cast<double>(i) / q - halfTexel));
        }
    }
    mesh->indices.reserve(static_cast<size_t>(n) * q * 6);
    const uint32_t w = static_cast<uint32_t>(n + 1);
    for (int i = 0; i < q; ++i) {
        for (int j = 0; j < n; ++j) {
            const uint32_t a = static_cast<uint32_t>(j) + w * static_cast<uint32_t>(i);
            // a is the quad's corner at row i, column j; a + w lies one row north and a + 1 one
            // column east, and the two triangles share the diagonal from a to a + w + 1.
            mesh->indices.insert(mesh->indices.end(), {a, a + w, a + w + 1, a + w + 1, a + 1, a});
        }
    }
    ComputeNormals(*mesh);
    return mesh;
}

} // namespace tarnwick
