// C3DQuillonBitmapViewPort: the 3D view rendered into a bitmap for 3D print
// previews, printouts and saved images, with OpenGL through OSMesa. Its
// terrain segments load their images (no textures or meshes) and are drawn
// as textured triangle strips; a north arrow and the caption of printouts go
// on top.
//
// RenderToBitmap runs the GL work on a thread of its own (a context made on
// the UI thread would disturb the on-screen view's context) and waits for it
// serving the calls other threads make to the UI thread; the context lives
// only within the call.
#pragma once

#include "geodata/geometry/Math3D.h"
#include "render/3d/3DQuillonViewPort.h"

class DIBSection;

namespace tarnwick {
class OffscreenContext;
}

class C3DQuillonBitmapViewPort : public C3DQuillonViewPort {
public:
    C3DQuillonBitmapViewPort(CSourceMap* series, bool powerOfTwoTextures,
                             int loaderThreads = tarnwick::TerrainLoader::kDefaultThreads);
    ~C3DQuillonBitmapViewPort() override;

    // With power-of-two textures the smallest power of two from 64 on that
    // is at least n (100 gives 128, 512 gives 512, 513 gives 1024); otherwise n.
    int GetTextureSize(int n) const override;

    // Renders the current scene into the bitmap (24 or 32 bits a pixel),
    // grey where there is no terrain, then the north arrow and the caption
    // block. False, leaving the bitmap as it was, without pixel data, past
    // the largest size OSMesa renders, or when no context can be made.
    bool RenderToBitmap(DIBSection& bitmap);
    // The north arrow near the top-left corner, turned by the heading and
    // scaled by 1 / the arrow scale.
    void DrawNorthArrow(DIBSection& bitmap) const;

    // The on-screen 3D view's width / the bitmap's width, set by the caller:
    // the arrow keeps its size on the page relative to the view. Labels need
    // none: they lie in the segments' images, and the caption fits itself
    // to the bitmap.
    double GetArrowScale() const { return m_arrowScale; }
    void SetArrowScale(double scale) { m_arrowScale = scale; }

    // The transform of terrain vertices given relative to the scene's target
    // (east - target east, height, target north - north; GL's axes x east,
    // y up, z south) to clip space: the perspective of gluPerspective
    // (depth -1 .. 1), then the pitch, the heading and the eye's position.
    // Row vectors, so its memory is what glLoadMatrixf takes.
    static tarnwick::Matrix4 SceneTransform(const C3DScene& scene, int width, int height);

protected:
    bool LoadsForScreen() const override { return false; }
    // Called on the rendering thread once the frame is drawn, with its
    // context still current (tests read the depth buffer here).
    virtual void OnFrameRendered(const tarnwick::OffscreenContext& context);

private:
    double m_arrowScale = 1.0;
};
