/*
 * Draws one terrain segment with client-side vertex arrays. It builds interleaved strip vertices
 * on the CPU, uploads the segment's image as a temporary texture and issues one triangle strip per
 * grid row pair. Each strip is drawn from the north edge southwards. The texture is deleted again
 * before the function returns.
 */
#include "render/3d/TerrainGL.h"

#include "geodata/geometry/Math3D.h"

#include <cmath>
#include <cstddef>

namespace tarnwick {

namespace {

// Interleaved position, normal and texture coordinate. The GL pointers below use
// sizeof(StripVertex) as their stride.
struct StripVertex {
    float x, y, z;
    float nx, ny, nz;
    float s, t;
};

// The normal of the triangle a strip's newest vertex closes with the two
// before it; a degenerate one is scaled up rather than divided by nothing.
Vector3 StripNormal(const StripVertex& a, const StripVertex& b, const StripVertex& c)
{
    const Vector3 p1{a.x, a.y, a.z};
    const Vector3 p2{b.x, b.y, b.z};
    const Vector3 p3{c.x, c.y, c.z};
    // Both edges end at the newest vertex c. Along a strip the winding alternates, so the
    // orientation follows from the order of the three vertices.
    const Vector3 n = Vec3Cross(p3 - p1, p3 - p2);
    const float squared = Vec3Dot(n, n);
    return squared < 1e-8f ? n * 1e8f : n / std::sqrt(squared);
}

GLuint UploadTexture(const GLFunctions& gl, const TerrainGLSegment& segment)
{
    GLuint texture = 0;
    // A 0 return means no texture, and the strips are then drawn untextured.
    if (segment.packedRgb.empty() || segment.textureWidth < 1 || segment.textureHeight < 1)
        return texture;
    gl.GenTextures(1, &texture);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    // Rows of 3-byte texels are packed with no padding. For example, a width of 3 gives 9-byte
    // rows, which the default alignment of 4 would misread.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB, segment.textureWidth, segment.textureHeight, 0, GL_RGB, GL_UNSIGNED_BYTE,
                  segment.packedRgb.data());
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Repeating would blend each edge with the opposite one: a seam between segments.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Texturing stays on for the draw and is turned off after it.
    gl.Enable(GL_TEXTURE_2D);
    return texture;
}

} // namespace

int DrawTerrainGL(const GLFunctions& gl, const TerrainGLSegment& segment, int step, double originEast,
                  double originNorth)
{
    const TerrainExtent& extent = segment.extent;
    const int columns = extent.columns;
    const int rows = extent.rows;
    // For example, 5 columns with step 2 passes, since 4 % 2 is 0. Step 3 returns 1 with nothing
    // drawn. Too few heights is refused too, so no index below goes past the grid.
    if (step < 1 || columns < 2 || rows < 2 || (columns - 1) % step != 0 || (rows - 1) % step != 0 ||
        segment.heights.size() < static_cast<size_t>(columns) * static_cast<size_t>(rows))
        return 1;
    const double width = extent.right - extent.left;
    const double height = extent.top - extent.bottom;
    auto vertexAt = [&](int column, int row) {
        const double east = extent.left + column * width / (columns - 1);
        const double north = extent.bottom + row * height / (rows - 1);
        StripVertex v{};
        v.x = static_cast<float>(east - originEast);
        v.y = segment.heights[static_cast<size_t>(row) * columns + column];
        // North grows towards -z, so south is +z.
        v.z = static_cast<float>(originNorth - north);
        v.s = static_cast<float>(static_cast<double>(column) / (columns - 1));
        // Row 0, the southern edge, gets t 0, which matches packedRgb's bottom-first rows.
        v.t = static_cast<float>(static_cast<double>(row) / (rows - 1));
        return v;
    };
    // For example, 5 columns with step 2 visits columns 0, 2 and 4, giving 2 × (4 / 2 + 1) = 6
    // vertices.
    const int stripLength = 2 * ((columns - 1) / step + 1);
    std::vector<StripVertex> strips;
    strips.reserve(static_cast<size_t>(stripLength) * ((rows - 1) / step));
    // Starts at the northern row, and each pass pairs a row with the one step further south.
    for (int row = rows - 1; row - step >= 0; row -= step) {
        const size_t first = strips.size();
        for (int column = 0; column < columns; column += step) {
            strips.push_back(vertexAt(column, row));
            // The vertices alternate north and south, so each new pair closes two triangles of the
            // strip.
            strips.push_back(vertexAt(column, row - step));
        }
        for (size_t i = first; i < strips.size(); ++i) {
            // The first two vertices of a strip close no triangle yet and get straight up.
            const Vector3 n = i >= first + 2 ? StripNormal(strips[i - 2], strips[i - 1], strips[i]) : Vector3{0, 1, 0};
            strips[i].nx = n.x;
            strips[i].ny = n.y;
            strips[i].nz = n.z;
        }
    }
    const GLuint texture = UploadTexture(gl, segment);
    const auto stride = static_cast<GLsizei>(sizeof(StripVertex));
    gl.EnableClientState(GL_VERTEX_ARRAY);
    gl.EnableClientState(GL_NORMAL_ARRAY);
    gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    // The pointers reach into strips, which must not change size until the draws are done. strips
    // is never empty here, since the guard requires at least 2 rows.
    gl.VertexPointer(3, GL_FLOAT, stride, &strips[0].x);
    gl.NormalPointer(GL_FLOAT, stride, &strips[0].nx);
    gl.TexCoordPointer(2, GL_FLOAT, stride, &strips[0].s);
    for (size_t first = 0; first < strips.size(); first += static_cast<size_t>(stripLength))
        gl.DrawArrays(GL_TRIANGLE_STRIP, static_cast<GLint>(first), stripLength);
    gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.DisableClientState(GL_NORMAL_ARRAY);
    gl.DisableClientState(GL_VERTEX_ARRAY);
    if (texture) {
        gl.Disable(GL_TEXTURE_2D);
        // GL keeps the texture until the strips that use it are drawn.
        gl.DeleteTextures(1, &texture);
    }
    return 0;
}

} // namespace tarnwick
