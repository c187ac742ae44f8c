// What the 3D viewport needs of the surface it draws on: the on-screen GL
// widget of the view, or in tests and benchmarks a stand-in over an OSMesa
// context or one that only records the frames. The viewport draws only
// while the surface paints; outside a paint it asks for one at once.
#pragma once

#include <QImage>
#include <QSize>

namespace tarnwick {

class TerrainScreenGL;

class I3DScreen {
public:
    virtual ~I3DScreen() = default;

    // The surface is painting now: a frame is drawn at once.
    virtual bool IsPainting() const = 0;
    // Paints now and returns when the frame is drawn; the paint runs the
    // viewport's Redraw. Returns that frame's result (C3DQuillonViewPort's
    // frame results).
    virtual int RepaintNow() = 0;
    // While painting: the GL objects of the current context, null when no
    // usable context exists; and the frame's size in pixels.
    virtual TerrainScreenGL* GetRenderer() = 0;
    virtual QSize GetFrameSize() const = 0;
    // While painting: the context was made anew since the last frame, and
    // the GL objects of the old one are gone. Asking clears it.
    virtual bool TakeContextLost() = 0;
    // The last frame as an image, top row first; null without one.
    virtual QImage GrabFrame() = 0;
    // The display's refresh rate in Hz; 0 when unknown.
    virtual int GetRefreshRate() const = 0;
};

} // namespace tarnwick
