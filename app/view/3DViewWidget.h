// C3DViewWidget: the surface the 3D view is drawn on, a thin OpenGL widget
// made as a child of the map view. It fills the 3D code's GL table from its
// context, runs the viewport's Redraw when it paints, and keeps the GL
// objects of the terrain. It takes neither focus nor mouse: the view keeps
// its input.
#pragma once

#include "render/3d/3DScreen.h"
#include "render/3d/TerrainScreenGL.h"

#include <QOpenGLWidget>

#include <functional>

class C3DQuillonViewPort;

class C3DViewWidget : public QOpenGLWidget, public tarnwick::I3DScreen {
    Q_OBJECT
public:
    // Compatibility profile 2.1, a 24-bit depth buffer, swap interval 1 and
    // the multisample count given (0 for none).
    explicit C3DViewWidget(QWidget* parent, int samples = 0);
    ~C3DViewWidget() override;

    // The viewport drawn (not owned): it gets this surface as its device.
    // Set null before the viewport goes.
    void SetViewport(C3DQuillonViewPort* viewport);
    C3DQuillonViewPort* GetViewport() const { return m_viewport; }
    // Painted over every frame after the viewport's own overlays (the view's
    // live-position arrow); empty for none.
    void SetOverlay(std::function<void(QPainter&)> overlay) { m_overlay = std::move(overlay); }
    // The result of the last frame painted (C3DQuillonViewPort::FrameResult).
    int GetLastFrameResult() const { return m_lastResult; }

    // ---- tarnwick::I3DScreen ----
    bool IsPainting() const override { return m_painting; }
    int RepaintNow() override;
    tarnwick::TerrainScreenGL* GetRenderer() override;
    QSize GetFrameSize() const override;
    bool TakeContextLost() override;
    QImage GrabFrame() override;
    int GetRefreshRate() const override;

signals:
    // A frame found the context made anew (kDeviceLost: the view resets the
    // 3D view) or no usable context (kFrameFailed: the view leaves 3D).
    void frameFailed(int result);

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    // The context goes: its GL objects with it, the context current.
    void OnContextDestroyed();
    void ReleaseGL();
    // Paints over the frame in the framebuffer bound now.
    void PaintOver(const std::function<void(QPainter&)>& paint);

    C3DQuillonViewPort* m_viewport = nullptr;
    std::function<void(QPainter&)> m_overlay;
    tarnwick::TerrainScreenGL m_renderer;
    bool m_initialized = false;
    bool m_contextLost = false;
    bool m_painting = false;
    bool m_painted = false;
    int m_lastResult = 0;
};
