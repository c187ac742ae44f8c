/*
 * Renders the 3D scene into a DIBSection off screen. On the calling thread the ready segments are
 * copied into a Frame with the scene's transform and target. A thread of its own then draws that
 * frame through an OffscreenContext and reads its pixels back. CopyPixels puts them into the
 * bitmap at its depth, and the north arrow and caption are painted over them.
 */
#include "render/3d/3DQuillonBitmapViewPort.h"

#include "foundation/DIBSection.h"
#include "geodata/series/MapSegment.h"
#include "platform/CallQueue.h"
#include "platform/UiThread.h"
#include "render/3d/3DScene.h"
#include "render/3d/3DSegmentData.h"
#include "render/3d/OffscreenContext.h"
#include "render/3d/TerrainGL.h"
#include "render/ProjectedPath.h"
#include "render/SegmentOverlay.h"

#include <QPainter>
#include <QPolygonF>

#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>

using tarnwick::Matrix4;

namespace {

// The printed view's background: 200 of 255 grey.
constexpr float kBackground = 0.78431374f;
// The angles go through degrees as the GL calls of the printed view took them.
constexpr double kDegreesPerRadian = 180.0 / 3.1415925;

double ThroughDegrees(double radians)
{
    return radians * kDegreesPerRadian * std::numbers::pi / 180.0;
}

// gluPerspective's matrix, transposed for row vectors.
Matrix4 PerspectiveGL(double fovY, double aspect, double zNear, double zFar)
{
    // f is the cotangent of half the vertical field of view; in row-vector form the -1 that makes
    // w equal -z sits at (2,3) and the depth offset at (3,2).
    const double f = 1.0 / std::tan(fovY / 2.0);
    Matrix4 m;
    m(0, 0) = static_cast<float>(f / aspect);
    m(1, 1) = static_cast<float>(f);
    m(2, 2) = static_cast<float>((zFar + zNear) / (zNear - zFar));
    m(2, 3) = -1.0f;
    m(3, 2) = static_cast<float>(2.0 * zFar * zNear / (zNear - zFar));
    return m;
}

// What the rendering thread needs: everything copied, nothing shared.
struct Frame {
    int width = 0;
    int height = 0;
    bool hasScene = false;
    Matrix4 transform;
    double originEast = 0.0;
    double originNorth = 0.0;
    std::vector<tarnwick::TerrainGLSegment> segments;
};

// The frame's pixels (blue, green, red, alpha; bottom row first) into the
// bitmap's rows, which lie bottom row first too.
void CopyPixels(const std::vector<uint8_t>& pixels, int width, int height, DIBSection& bitmap)
{
    // CopyPixels handles only 4 bytes a pixel, copying whole rows, and 3, dropping each pixel's
    // alpha byte; bitmap rows are stepped by GetRowBytes, not by the width.
    const int bytes = bitmap.GetBitsPerPixel() / 8;
    uint8_t* bits = bitmap.GetBits();
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = pixels.data() + static_cast<size_t>(y) * width * 4;
        uint8_t* to = bits + static_cast<size_t>(y) * static_cast<size_t>(bitmap.GetRowBytes());
        if (bytes == 4) {
            std::memcpy(to, from, static_cast<size_t>(width) * 4);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            to[3 * x] = from[4 * x];
            to[3 * x + 1] = from[4 * x + 1];
            to[3 * x + 2] = from[4 * x + 2];
        }
    }
}

} // namespace

C3DQuillonBitmapViewPort::C3DQuillonBitmapViewPort(CSourceMap* series, bool powerOfTwoTextures, int loaderThreads)
    : C3DQuillonViewPort(series, powerOfTwoTextures, loaderThreads)
{
}

C3DQuillonBitmapViewPort::~C3DQuillonBitmapViewPort() = default;

int C3DQuillonBitmapViewPort::GetTextureSize(int n) const
{
    if (!IsPowerOfTwoTextures())
        return n;
    // The loop doubles up from 64; for example, n 100 gives 128 and n 40 stays at 64. Doubling
    // stops once size passes 1 << 29, so the largest result is 1 << 30 and the int cannot
    // overflow.
    int size = 64;
    while (size < n && size <= (1 << 29))
        size *= 2;
    return size;
}

Matrix4 C3DQuillonBitmapViewPort::SceneTransform(const C3DScene& scene, int width, int height)
{
    const double pitch = scene.GetPitch();
    // Distance along the line of sight is eye height over sin(pitch), truncated. For example,
    // height 1000 at 30 degrees gives 2000: near plane 666 (integer division, capped at 3000) and
    // far plane 10000.
    const int distance = tarnwick::TruncateToInt(scene.GetEyeHeight() / std::sin(pitch));
    const Matrix4 perspective = PerspectiveGL(ThroughDegrees(scene.GetFieldOfView()),
                                              static_cast<double>(width) / height, std::min(distance / 3, 3000),
                                              static_cast<double>(distance) * 5.0);
    const tarnwick::Vector3& v = scene.GetEyeVector();
    // k stretches the eye vector until its y equals the eye height. The translation moves the eye,
    // k vectors from the target, to the origin. Its z keeps the vector's sign while x and y are
    // negated, because GL's z runs south.
    const double k = scene.GetEyeHeight() / v.y;
    // The eye, relative to the target, goes to the origin.
    const Matrix4 eye = tarnwick::MatrixTranslation(static_cast<float>(-(v.x * k)),
                                                    static_cast<float>(-(scene.GetTargetAltitude() + v.y * k)),
                                                    static_cast<float>(v.z * k));
    const Matrix4 heading = tarnwick::MatrixRotationY(static_cast<float>(ThroughDegrees(scene.GetHeading())));
    const Matrix4 tilt = tarnwick::MatrixRotationX(static_cast<float>(ThroughDegrees(pitch)));
    // Row vectors apply left to right: the eye translation first, then the heading about y, then
    // the pitch about x, then the perspective.
    return tarnwick::MatrixMultiply(tarnwick::MatrixMultiply(tarnwick::MatrixMultiply(eye, heading), tilt),
                                    perspective);
}

bool C3DQuillonBitmapViewPort::RenderToBitmap(DIBSection& bitmap)
{
    const int width = bitmap.GetWidth();
    const int height = bitmap.GetHeight();
    if (!bitmap.GetBits() || (bitmap.GetBitsPerPixel() != 24 && bitmap.GetBitsPerPixel() != 32) ||
        width > tarnwick::OffscreenContext::MaxWidth() || height > tarnwick::OffscreenContext::MaxHeight())
        return false;

    Frame frame;
    frame.width = width;
    frame.height = height;
    FindPendingSegments();
    C3DScene* scene = GetScene();
    CProjectedPath* labels = GetProjectedPath();
    if (scene) {
        if (labels)
            LayOutLabels(*scene, *labels);
        C3DSegmentData::LabelStep drawLabels;
        if (labels)
            drawLabels = [this](const CMapSegment& segment, const CBaseQuillonViewPort& overlay, QImage& image) {
                DrawLabelsOnImage(segment, *this, overlay, image);
            };
        // LayOutLabels ends with ResetDrawn, so GetNextReadySegment hands out the same segments
        // again here. At most as many segments as the scene holds are taken, and the loop stops at
        // the first null or one without a map segment.
        for (size_t n = 0; n < scene->GetSegments().size(); ++n) {
            C3DSegmentData* terrain = scene->GetNextReadySegment();
            if (!terrain || !terrain->GetMapSegment())
                break;
            tarnwick::TerrainGLSegment copy;
            if (terrain->CopyForDrawing(copy, drawLabels)) // empty segments give none
                frame.segments.push_back(std::move(copy));
        }
        frame.hasScene = true;
        frame.transform = SceneTransform(*scene, width, height);
        frame.originEast = scene->GetTarget().east;
        frame.originNorth = scene->GetTarget().north;
    }

    // pixels and rendered are written on the renderer thread and read only after join, which
    // orders them; done is atomic because it is polled while the renderer runs.
    std::vector<uint8_t> pixels;
    std::atomic<bool> done{false};
    bool rendered = false;
    // All GL state is set on this thread, where the context was made. The context is destroyed
    // when the lambda returns, after its pixels are read.
    std::thread renderer([&] {
        tarnwick::OffscreenContext context(width, height);
        if (context.IsValid()) {
            const tarnwick::GLFunctions& gl = context.Gl();
            gl.PolygonMode(GL_FRONT, GL_FILL);
            gl.ShadeModel(GL_SMOOTH);
            gl.Enable(GL_NORMALIZE);
            gl.Enable(GL_COLOR_MATERIAL);
            gl.Enable(GL_DEPTH_TEST);
            gl.Viewport(0, 0, width, height);
            gl.ClearColor(kBackground, kBackground, kBackground, 0.0f);
            gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            gl.DiscardErrors();
            if (frame.hasScene) {
                gl.MatrixMode(GL_PROJECTION);
                // The whole SceneTransform is loaded as the projection with an identity modelview,
                // so segment vertices only need to be relative to the origin passed to
                // DrawTerrainGL.
                gl.PushMatrix();
                gl.LoadMatrixf(&frame.transform.m[0][0]);
                gl.MatrixMode(GL_MODELVIEW);
                gl.LoadIdentity();
                for (const tarnwick::TerrainGLSegment& segment : frame.segments) {
                    tarnwick::DrawTerrainGL(gl, segment, 1, frame.originEast, frame.originNorth);
                    gl.DiscardErrors();
                }
                gl.Flush();
                gl.MatrixMode(GL_PROJECTION);
                gl.PopMatrix();
            }
            gl.Finish();
            gl.DiscardErrors();
            OnFrameRendered(context);
            pixels = context.GetPixels();
            rendered = true;
        }
        // Set and woken even when no context could be made, so the UI thread's wait always ends.
        done = true;
        tarnwick::WakeUiThread();
    });
    // Only on the UI thread are queued calls served until done; elsewhere join alone blocks.
    if (tarnwick::IsUiThread())
        tarnwick::WaitServingCalls([&] { return done.load(); });
    renderer.join();
    if (!rendered)
        return false;

    CopyPixels(pixels, width, height, bitmap);
    DrawNorthArrow(bitmap);
    QPainter painter;
    if (bitmap.BeginPaint(painter))
        DrawPrintedBy(&painter, false);
    return true;
}

void C3DQuillonBitmapViewPort::OnFrameRendered(const tarnwick::OffscreenContext&) {}

void C3DQuillonBitmapViewPort::DrawNorthArrow(DIBSection& bitmap) const
{
    QPainter painter;
    if (!bitmap.BeginPaint(painter))
        return;
    const C3DScene* scene = GetScene();
    const double heading = scene ? scene->GetHeading() : 0.0;
    const double scale = m_arrowScale > 0 ? 1.0 / m_arrowScale : 1.0;
    // Points are moved by (-8, -32) first: the arrow turns about its foot.
    QTransform transform;
    // Qt applies the last call first, so the foot at (8, 32) turns by the heading (radians to
    // degrees, negated), lands at (32, 32), and is then scaled.
    transform.scale(scale, scale);
    transform.translate(32, 32);
    transform.rotate(-heading * 180.0 / 3.141592654);
    transform.translate(-8, -32);
    // After the bitmap's own transform, which puts image line 0 at the top.
    painter.setWorldTransform(transform, true);
    // The clip rectangle is in the arrow's own coordinates, the 16 by 64 box around it, so it
    // turns along with the shape.
    painter.setClipRect(QRectF(0, 0, 16, 64));
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPolygonF arrow({QPointF(8, 0), QPointF(16, 16), QPointF(12, 16), QPointF(12, 32), QPointF(4, 32),
                           QPointF(4, 16), QPointF(0, 16), QPointF(8, 0)});
    painter.setBrush(Qt::white);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawPolygon(arrow);
}
