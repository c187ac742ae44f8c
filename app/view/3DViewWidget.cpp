#include "app/view/3DViewWidget.h"

#include "render/3d/3DQuillonViewPort.h"

#include <QOpenGLContext>
#include <QOpenGLPaintDevice>
#include <QPainter>
#include <QScreen>
#include <QSurfaceFormat>

C3DViewWidget::C3DViewWidget(QWidget* parent, int samples) : QOpenGLWidget(parent)
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    format.setSwapInterval(1);
    format.setSamples(samples);
    setFormat(format);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

C3DViewWidget::~C3DViewWidget()
{
    // The base class destroys the context after this: its signal must not
    // reach what is left of this object then.
    if (QOpenGLContext* current = context())
        disconnect(current, nullptr, this, nullptr);
    if (m_initialized && context()) {
        makeCurrent();
        ReleaseGL();
        doneCurrent();
    }
}

void C3DViewWidget::SetViewport(C3DQuillonViewPort* viewport)
{
    if (m_viewport && m_viewport != viewport && m_viewport->GetDevice() == this)
        m_viewport->SetDevice(nullptr);
    m_viewport = viewport;
    if (m_viewport)
        m_viewport->SetDevice(this);
}

void C3DViewWidget::initializeGL()
{
    // A second call means the widget's context was made anew (it moved to
    // another window or screen): the device was lost.
    if (m_initialized)
        m_contextLost = true;
    m_initialized = true;
    QOpenGLContext* current = context();
    tarnwick::GLFunctions gl;
    gl.Load([current](const char* name) { return reinterpret_cast<void*>(current->getProcAddress(name)); });
    m_renderer.Attach(gl);
    connect(current, &QOpenGLContext::aboutToBeDestroyed, this, &C3DViewWidget::OnContextDestroyed,
            Qt::UniqueConnection);
}

void C3DViewWidget::OnContextDestroyed()
{
    makeCurrent();
    ReleaseGL();
    doneCurrent();
}

void C3DViewWidget::ReleaseGL()
{
    m_renderer.ReleaseAll();
}

void C3DViewWidget::paintGL()
{
    m_painting = true;
    m_painted = true;
    int result = C3DQuillonViewPort::kNoScene;
    if (m_viewport)
        result = m_viewport->Redraw();
    if (result == C3DQuillonViewPort::kFrameDrawn && m_overlay)
        PaintOver(m_overlay);
    if (!m_viewport && m_renderer.IsAttached()) {
        const QSize size = GetFrameSize();
        m_renderer.BeginFrame(size.width(), size.height());
        m_renderer.EndFrame();
    }
    m_painting = false;
    m_lastResult = result;
    if (result == C3DQuillonViewPort::kDeviceLost || result == C3DQuillonViewPort::kFrameFailed)
        emit frameFailed(result);
}

int C3DViewWidget::RepaintNow()
{
    m_painted = false;
    repaint();
    if (!m_painted && m_initialized && isVisible()) {
        // The window's compositor may put the paint off (a flush still
        // pending): the frame is drawn into the widget's framebuffer now and
        // shown at the next composition.
        makeCurrent();
        paintGL();
        doneCurrent();
        update();
    }
    if (m_painted)
        return m_lastResult;
    // A hidden widget paints nothing; without a usable context that is a failure.
    return m_initialized && !m_renderer.IsAttached() ? C3DQuillonViewPort::kFrameFailed
                                                     : C3DQuillonViewPort::kFrameDrawn;
}

tarnwick::TerrainScreenGL* C3DViewWidget::GetRenderer()
{
    return m_renderer.IsAttached() ? &m_renderer : nullptr;
}

QSize C3DViewWidget::GetFrameSize() const
{
    const qreal ratio = devicePixelRatioF();
    return QSize(qRound(width() * ratio), qRound(height() * ratio));
}

bool C3DViewWidget::TakeContextLost()
{
    return std::exchange(m_contextLost, false);
}

void C3DViewWidget::PaintOver(const std::function<void(QPainter&)>& paint)
{
    // On the framebuffer bound now, inside a paint event or not.
    QOpenGLPaintDevice device(GetFrameSize());
    device.setDevicePixelRatio(devicePixelRatioF());
    QPainter painter(&device);
    paint(painter);
}

QImage C3DViewWidget::GrabFrame()
{
    return grabFramebuffer();
}

int C3DViewWidget::GetRefreshRate() const
{
    const QScreen* shown = screen();
    return shown ? qRound(shown->refreshRate()) : 0;
}
