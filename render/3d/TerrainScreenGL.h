// The GL objects of the on-screen 3D view: one texture and one pair of
// buffer objects per map segment, made from the segment's texture and mesh
// on the thread of the context that draws them, again whenever either
// changes, and kept between frames; and the images drawn over the terrain.
// Works on any context through the table (the window's, or OSMesa's in tests
// and benchmarks).
#pragma once

#include "geodata/geometry/Math3D.h"
#include "render/3d/GLFunctions.h"
#include "render/3d/SpritesGL.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class CMapSegment;
class QImage;

namespace tarnwick {

struct TerrainMesh;

class TerrainScreenGL {
public:
    // The background where no terrain lies: 200 of 255 grey.
    static constexpr float kBackground = 200.0f / 255.0f;

    TerrainScreenGL() = default;
    TerrainScreenGL(const TerrainScreenGL&) = delete;
    TerrainScreenGL& operator=(const TerrainScreenGL&) = delete;

    // The table of the context that is current now; every later call runs
    // on that context. Objects of an earlier context are forgotten, not
    // deleted: they went with it.
    void Attach(const GLFunctions& gl);
    bool IsAttached() const { return m_gl.IsLoaded(); }
    const GLFunctions& Gl() const { return m_gl; }

    // Clears to the background, deletes the objects of segments forgotten
    // since the last frame, and sets the state the terrain is drawn with:
    // depth test, no lighting or culling, textures modulating white.
    void BeginFrame(int width, int height);
    // view and projection as the scene stores them (row vectors, depth 0 .. 1).
    void SetMatrices(const Matrix4& view, const Matrix4& projection);
    // Uploads what changed of the segment and draws it; false when it has no
    // texture or mesh yet.
    bool DrawSegment(const CMapSegment& segment);
    // After the segments: the images over the terrain, area being the
    // frame's size in the sprites' units.
    void DrawSprites(const std::vector<Sprite>& sprites, QSizeF area);
    // Leaves the state as a QPainter on the same context expects it.
    void EndFrame();

    // The segment is gone: its objects go at the next frame.
    void Forget(uint64_t serial);
    // Deletes every object now (the context is current and about to go).
    void ReleaseAll();
    // How many segments have GL objects.
    int GetResidentCount() const { return static_cast<int>(m_resident.size()); }

    // The projection with depth remapped from 0 .. 1 to GL's -1 .. 1
    // (z' = 2z - w), still as row vectors.
    static Matrix4 GLProjection(const Matrix4& projection);

private:
    struct Resident {
        GLuint texture = 0;
        uint64_t textureGeneration = 0;
        bool hasTexture = false;
        GLuint vertices = 0;
        GLuint indices = 0;
        GLsizei indexCount = 0;
        // Held, so that a new mesh never shares the address of the old one.
        std::shared_ptr<const TerrainMesh> mesh;
    };

    void UploadTexture(Resident& resident, const CMapSegment& segment);
    void UploadMesh(Resident& resident, std::shared_ptr<const TerrainMesh> mesh);
    void Delete(Resident& resident);

    GLFunctions m_gl;
    bool m_anisotropic = false;
    std::unordered_map<uint64_t, Resident> m_resident;
    std::vector<uint64_t> m_forgotten;
    SpritesGL m_sprites;
};

} // namespace tarnwick
