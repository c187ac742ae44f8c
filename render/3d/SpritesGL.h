// Images drawn over the on-screen 3D view's frame in the fixed-function
// pipeline, as the terrain is: the markers and the north arrow. Each is a
// textured quad placed by its transform, blended by its alpha; an image's
// texture is kept while frame after frame draws it.
#pragma once

#include "render/3d/GLFunctions.h"

#include <QImage>
#include <QSizeF>
#include <QTransform>

#include <unordered_map>
#include <vector>

namespace tarnwick {

struct Sprite {
    QImage image;
    // From the image's pixels to the frame's, y down from the top left.
    QTransform transform;
};

class SpritesGL {
public:
    // Draws the sprites over the frame in order, the frame spanning area in
    // the transforms' units; bilinear where a transform turns or scales an
    // image. Leaves blending on and the depth test off. The textures of
    // images not drawn go.
    void Draw(const GLFunctions& gl, const std::vector<Sprite>& sprites, QSizeF area);
    // Deletes every texture now (the context is current).
    void Release(const GLFunctions& gl);
    // The context went with its textures.
    void Forget() { m_textures.clear(); }

private:
    GLuint TextureFor(const GLFunctions& gl, const QImage& image);

    std::unordered_map<qint64, GLuint> m_textures;
};

} // namespace tarnwick
