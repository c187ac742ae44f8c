#include "render/3d/TerrainScreenGL.h"

#include "geodata/series/MapSegment.h"
#include "geodata/series/TerrainMesh.h"
#include "geodata/series/TextureLevels.h"

#include <QImage>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace tarnwick {

namespace {

// What the table does not name of GL 1.2 .. 1.5 and the extension, should
// the headers be older.
#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
constexpr GLenum GL_TEXTURE_MAX_ANISOTROPY_EXT = 0x84FE;
#endif

bool HasExtension(const GLFunctions& gl, const char* name)
{
    const auto* extensions = reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS));
    if (!extensions)
        return false;
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + 1, name))
        if ((at == extensions || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    return false;
}

} // namespace

Matrix4 TerrainScreenGL::GLProjection(const Matrix4& projection)
{
    Matrix4 remap = MatrixIdentity();
    remap(2, 2) = 2.0f;
    remap(3, 2) = -1.0f;
    return MatrixMultiply(projection, remap);
}

void TerrainScreenGL::Attach(const GLFunctions& gl)
{
    m_gl = gl;
    m_resident.clear();
    m_forgotten.clear();
    m_sprites.Forget();
    m_anisotropic = m_gl.IsLoaded() && HasExtension(m_gl, "GL_EXT_texture_filter_anisotropic");
}

void TerrainScreenGL::BeginFrame(int width, int height)
{
    for (uint64_t serial : m_forgotten) {
        const auto it = m_resident.find(serial);
        if (it != m_resident.end()) {
            Delete(it->second);
            m_resident.erase(it);
        }
    }
    m_forgotten.clear();
    const GLFunctions& gl = m_gl;
    gl.Viewport(0, 0, width, height);
    gl.ClearColor(kBackground, kBackground, kBackground, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.Disable(GL_LIGHTING);
    gl.Disable(GL_CULL_FACE);
    gl.Disable(GL_BLEND);
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LESS);
    gl.Enable(GL_TEXTURE_2D);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    gl.Color4f(1.0f, 1.0f, 1.0f, 1.0f);
    gl.EnableClientState(GL_VERTEX_ARRAY);
    gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
}

void TerrainScreenGL::SetMatrices(const Matrix4& view, const Matrix4& projection)
{
    // A row-vector matrix's memory is the column-vector matrix GL loads.
    const Matrix4 glProjection = GLProjection(projection);
    m_gl.MatrixMode(GL_PROJECTION);
    m_gl.LoadMatrixf(&glProjection.m[0][0]);
    m_gl.MatrixMode(GL_MODELVIEW);
    m_gl.LoadMatrixf(&view.m[0][0]);
}

bool TerrainScreenGL::DrawSegment(const CMapSegment& segment)
{
    Resident& resident = m_resident[segment.GetSerial()];
    if (!resident.hasTexture || resident.textureGeneration != segment.GetTextureGeneration())
        UploadTexture(resident, segment);
    std::shared_ptr<const TerrainMesh> mesh = segment.GetMesh();
    if (mesh != resident.mesh)
        UploadMesh(resident, std::move(mesh));
    if (!resident.texture || !resident.vertices || resident.indexCount == 0)
        return false;
    const GLFunctions& gl = m_gl;
    gl.BindTexture(GL_TEXTURE_2D, resident.texture);
    gl.BindBuffer(GL_ARRAY_BUFFER, resident.vertices);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, resident.indices);
    constexpr auto stride = static_cast<GLsizei>(sizeof(TerrainVertex));
    gl.VertexPointer(3, GL_FLOAT, stride, reinterpret_cast<const GLvoid*>(offsetof(TerrainVertex, x)));
    gl.TexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const GLvoid*>(offsetof(TerrainVertex, u)));
    gl.DrawElements(GL_TRIANGLES, resident.indexCount, GL_UNSIGNED_INT, nullptr);
    return true;
}

void TerrainScreenGL::DrawSprites(const std::vector<Sprite>& sprites, QSizeF area)
{
    m_sprites.Draw(m_gl, sprites, area);
}

void TerrainScreenGL::EndFrame()
{
    const GLFunctions& gl = m_gl;
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.DisableClientState(GL_VERTEX_ARRAY);
    gl.Disable(GL_TEXTURE_2D);
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_BLEND);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    gl.DiscardErrors();
}

void TerrainScreenGL::Forget(uint64_t serial)
{
    m_forgotten.push_back(serial);
}

void TerrainScreenGL::ReleaseAll()
{
    if (m_gl.IsLoaded()) {
        for (auto& [serial, resident] : m_resident)
            Delete(resident);
        m_sprites.Release(m_gl);
    }
    m_sprites.Forget();
    m_resident.clear();
    m_forgotten.clear();
}

void TerrainScreenGL::UploadTexture(Resident& resident, const CMapSegment& segment)
{
    uint64_t generation = 0;
    const QImage texture = segment.GetTexture(&generation);
    // The smaller levels, when a loader made them for this texture.
    std::vector<QImage> levels = segment.TakeTextureLevels(generation);
    resident.hasTexture = true;
    resident.textureGeneration = generation;
    if (texture.isNull()) {
        if (resident.texture)
            m_gl.DeleteTextures(1, &resident.texture);
        resident.texture = 0;
        return;
    }
    // Opaque texels: the terrain draws no alpha into the frame, whatever the
    // image carries.
    const QImage texels =
        texture.format() == QImage::Format_RGB32 ? texture : texture.convertToFormat(QImage::Format_RGB32);
    const GLFunctions& gl = m_gl;
    if (!resident.texture)
        gl.GenTextures(1, &resident.texture);
    gl.BindTexture(GL_TEXTURE_2D, resident.texture);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Repeating would blend each edge with the opposite one: a seam between segments.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (m_anisotropic)
        gl.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 2.0f);
    // Rows top first, so texture coordinate v = 0 (the mesh's north edge) is
    // the top row. The smaller levels are made by hand (by the loader, or
    // here for a texture changed since): a software driver asked to generate
    // them renders each level as a pass of its own, many times the cost of
    // the upload, on the thread that shows the frame. The internal format is
    // the base one, GL_RGBA: the driver may then keep the texels as given
    // (blue, green, red, alpha) and copy them, where GL_RGB8 or GL_RGBA8 make
    // a software driver convert every texel.
    QImage level = texels;
    for (GLint index = 0;; ++index) {
        gl.TexImage2D(GL_TEXTURE_2D, index, GL_RGBA, level.width(), level.height(), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                      level.constBits());
        if (level.width() == 1 && level.height() == 1)
            break;
        const auto made = static_cast<size_t>(index);
        level = made < levels.size() ? std::move(levels[made]) : HalfLevel(level);
    }
}

void TerrainScreenGL::UploadMesh(Resident& resident, std::shared_ptr<const TerrainMesh> mesh)
{
    const GLFunctions& gl = m_gl;
    resident.mesh = std::move(mesh);
    resident.indexCount = 0;
    if (!resident.mesh || resident.mesh->indices.empty() || resident.mesh->vertices.empty())
        return;
    if (!resident.vertices)
        gl.GenBuffers(1, &resident.vertices);
    if (!resident.indices)
        gl.GenBuffers(1, &resident.indices);
    const TerrainMesh& m = *resident.mesh;
    gl.BindBuffer(GL_ARRAY_BUFFER, resident.vertices);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(TerrainVertex)),
                  m.vertices.data(), GL_STATIC_DRAW);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, resident.indices);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)),
                  m.indices.data(), GL_STATIC_DRAW);
    resident.indexCount = static_cast<GLsizei>(m.indices.size());
}

void TerrainScreenGL::Delete(Resident& resident)
{
    if (resident.texture)
        m_gl.DeleteTextures(1, &resident.texture);
    if (resident.vertices)
        m_gl.DeleteBuffers(1, &resident.vertices);
    if (resident.indices)
        m_gl.DeleteBuffers(1, &resident.indices);
    resident = Resident();
}

} // namespace tarnwick
