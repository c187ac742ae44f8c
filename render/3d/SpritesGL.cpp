#include "render/3d/SpritesGL.h"

#include <array>
#include <unordered_set>

namespace tarnwick {

namespace {

// Column-major, as GL loads it.
using GLMatrix = std::array<GLfloat, 16>;

// x from 0 at the left to the width, y from 0 at the top to the height.
GLMatrix FrameProjection(QSizeF area)
{
    const auto width = static_cast<GLfloat>(area.width());
    const auto height = static_cast<GLfloat>(area.height());
    return {2.0f / width, 0, 0, 0, //
            0, -2.0f / height, 0, 0, //
            0, 0, -1.0f, 0, //
            -1.0f, 1.0f, 0, 1.0f};
}

// QTransform maps (x, y) to (m11 x + m21 y + dx, m12 x + m22 y + dy).
GLMatrix ToGL(const QTransform& t)
{
    const auto f = [](qreal value) { return static_cast<GLfloat>(value); };
    return {f(t.m11()), f(t.m12()), 0, f(t.m13()), //
            f(t.m21()), f(t.m22()), 0, f(t.m23()), //
            0, 0, 1, 0, //
            f(t.dx()), f(t.dy()), 0, f(t.m33())};
}

} // namespace

void SpritesGL::Draw(const GLFunctions& gl, const std::vector<Sprite>& sprites, QSizeF area)
{
    std::unordered_set<qint64> drawn;
    if (!sprites.empty() && !area.isEmpty()) {
        const GLMatrix projection = FrameProjection(area);
        gl.MatrixMode(GL_PROJECTION);
        gl.LoadMatrixf(projection.data());
        gl.MatrixMode(GL_MODELVIEW);
        gl.Disable(GL_DEPTH_TEST);
        gl.Enable(GL_TEXTURE_2D);
        gl.Enable(GL_BLEND);
        // The textures hold premultiplied texels.
        gl.BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        gl.Color4f(1.0f, 1.0f, 1.0f, 1.0f);
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
        gl.EnableClientState(GL_VERTEX_ARRAY);
        gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
        static const GLfloat corners[] = {0, 0, 1, 0, 0, 1, 1, 1};
        gl.TexCoordPointer(2, GL_FLOAT, 0, corners);
        for (const Sprite& sprite : sprites) {
            if (sprite.image.isNull())
                continue;
            gl.BindTexture(GL_TEXTURE_2D, TextureFor(gl, sprite.image));
            drawn.insert(sprite.image.cacheKey());
            const auto w = static_cast<GLfloat>(sprite.image.width());
            const auto h = static_cast<GLfloat>(sprite.image.height());
            const GLfloat quad[] = {0, 0, w, 0, 0, h, w, h};
            const GLMatrix placed = ToGL(sprite.transform);
            gl.LoadMatrixf(placed.data());
            gl.VertexPointer(2, GL_FLOAT, 0, quad);
            gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
    }
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        if (drawn.count(it->first) == 0) {
            gl.DeleteTextures(1, &it->second);
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
}

void SpritesGL::Release(const GLFunctions& gl)
{
    for (const auto& [key, texture] : m_textures)
        gl.DeleteTextures(1, &texture);
    m_textures.clear();
}

GLuint SpritesGL::TextureFor(const GLFunctions& gl, const QImage& image)
{
    GLuint& texture = m_textures[image.cacheKey()];
    if (texture)
        return texture;
    const QImage texels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    gl.GenTextures(1, &texture);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Pixel centres fall on texel centres where an image is only moved by
    // whole pixels: bilinear sampling then gives the texels themselves.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows top first: texture coordinate 0 is the image's top row.
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texels.width(), texels.height(), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                  texels.constBits());
    return texture;
}

} // namespace tarnwick
