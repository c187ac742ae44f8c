// Drawing the 3D view on screen: the scene's terrain segments through the
// surface's GL objects, then the markers and the north arrow drawn over
// the frame, and the frame copied out as a bitmap.
#include "render/3d/3DQuillonViewPort.h"

#include "foundation/QuillonOptions.h"
#include "geodata/series/MapSegment.h"
#include "render/3d/3DScene.h"
#include "render/3d/3DScreen.h"
#include "render/3d/3DSegmentData.h"
#include "render/3d/AnimationPump.h"
#include "render/3d/ScreenMarkers.h"
#include "render/3d/TerrainScreenGL.h"
#include "render/ProjectedPath.h"
#include "render/SegmentOverlay.h"

#include <algorithm>
#include <cstring>
#include <utility>

// Keeps the screen pointer and makes the three marker images anew on each call; with a null screen
// the refresh rate keeps its last value, and a negative rate reported by the screen is stored as
// 0.
void C3DQuillonViewPort::SetDevice(tarnwick::I3DScreen* screen)
{
    m_screen = screen;
    m_lookAtMarkerImage = tarnwick::MakeLookAtMarkerImage();
    m_northArrowImage = tarnwick::MakeNorthArrowImage();
    m_targetMarkerImage = tarnwick::MakeTargetMarkerImage();
    if (screen)
        m_refreshRate = static_cast<uint32_t>(std::max(screen->GetRefreshRate(), 0));
}

void C3DQuillonViewPort::SetAnimationPump(std::unique_ptr<tarnwick::IAnimationPump> pump)
{
    // A null pump is ignored, so the previous pump and its frame start stay.
    if (!pump)
        return;
    m_pump = std::move(pump);
    m_frameStart = m_pump->Now();
}

int C3DQuillonViewPort::Redraw()
{
    // With no scene the result is kNoScene unless DrawFrame ran and failed, in which case its own
    // code is returned; when the screen is not painting, nothing is drawn at all.
    if (!m_scene) {
        // The empty view: the background, and the GL objects of purged segments go.
        if (m_screen && m_screen->IsPainting()) {
            const int result = DrawFrame();
            if (result != kFrameDrawn)
                return result;
        }
        return kNoScene;
    }
    // Order matters: pending segments are found first, then every segment of the scene starts its
    // load, and the pass in RenderFrame hands them out as they become ready.
    FindPendingSegments();
    m_scene->PrepareSegments(LoadsForScreen());
    return RenderFrame();
}

int C3DQuillonViewPort::RenderFrame()
{
    // The frame start is stamped before the screen checks, so even a failed frame restarts the
    // pacing clock; a pump must have been set by this point.
    m_frameStart = m_pump->Now();
    if (!m_screen)
        return kFrameFailed;
    // Pacing needs the frame now, not at the next turn of the event loop.
    if (!m_screen->IsPainting())
        return m_screen->RepaintNow();
    return DrawFrame();
}

int C3DQuillonViewPort::DrawFrame()
{
    tarnwick::TerrainScreenGL* renderer = m_screen->GetRenderer();
    if (!renderer || !renderer->IsAttached())
        return kFrameFailed;
    // A lost context returns before the purged serials are taken, so they stay queued for the next
    // frame that draws.
    if (m_screen->TakeContextLost())
        return kDeviceLost;
    for (uint64_t serial : TakePurgedSerials())
        renderer->Forget(serial);
    const QSize size = m_screen->GetFrameSize();
    renderer->BeginFrame(size.width(), size.height());
    if (m_scene) {
        renderer->SetMatrices(m_scene->GetView(), m_scene->GetProjection());
        DrawSegments(*renderer);
        renderer->DrawSprites(OverlaySprites(), m_viewSize);
    }
    renderer->EndFrame();
    // The look-at point is recorded only after a fully drawn frame, never on the failure returns
    // above.
    m_lastLookAt = GetLookAtPoint();
    return kFrameDrawn;
}

std::vector<uint64_t> C3DQuillonViewPort::TakePurgedSerials()
{
    std::lock_guard<std::mutex> guard(m_mapSegmentLock);
    // Swaps in an empty list under the lock, so each purged serial reaches the renderer once.
    return std::exchange(m_purgedSerials, {});
}

void C3DQuillonViewPort::DrawSegments(tarnwick::TerrainScreenGL& renderer)
{
    C3DScene& scene = *m_scene;
    CProjectedPath* labels = GetProjectedPath();
    // Labels are laid out only for a still frame, not while animating or with overlays suspended;
    // draping below needs that same condition plus the option.
    const bool layOut = labels && !m_animating && !m_overlaysSuspended;
    if (layOut)
        LayOutLabels(scene, *labels);
    const CQuillonOptions* options = GetOptions();
    const bool drape = layOut && options && options->ShowUserFeaturesOnScreen;
    // The count bounds the loop to one pass over the segments; GetNextReadySegment may block until
    // a load ends, and a null result ends the pass early.
    for (size_t n = 0; n < scene.GetSegments().size(); ++n) {
        C3DSegmentData* terrain = scene.GetNextReadySegment();
        if (!terrain || !terrain->GetMapSegment())
            break;
        CMapSegment& segment = *terrain->GetMapSegment();
        // The mesh is built on first draw; an empty segment gets none.
        if (!segment.HasMesh() && !segment.IsEmpty())
            segment.CreateTerrainMesh();
        // Draping happens only for a segment not yet draped; one already draped is drawn with its
        // present texture.
        if (drape && !segment.IsDraped())
            terrain->WithIdleOverlay([&](CBaseQuillonViewPort& overlay) {
                segment.EditTexture(
                    [&](QImage* texels) { DrapeFeaturesAndLabels(segment, *this, overlay, texels); });
            });
        renderer.DrawSegment(segment);
    }
}

std::vector<tarnwick::Sprite> C3DQuillonViewPort::OverlaySprites()
{
    std::vector<tarnwick::Sprite> sprites;
    const auto addMarker = [&](CGroundPoint point, const QImage& image) {
        // An easting of 0 means no marker, and a null image draws nothing.
        if (point.east == 0 || image.isNull())
            return;
        const QPoint at = ProjectToScreen(point.north, point.east);
        if (at.x() == kOffView) // behind the eye
            return;
        const QPoint corner = tarnwick::MarkerCorner(at);
        sprites.push_back({image, QTransform::fromTranslate(corner.x(), corner.y())});
    };
    addMarker(m_scene->GetMarkerPoint(), m_lookAtMarkerImage);
    addMarker(m_targetMarker, m_targetMarkerImage);
    // The north arrow needs no projection: its transform comes from the scene's heading alone.
    if (!m_northArrowImage.isNull())
        sprites.push_back({m_northArrowImage, tarnwick::NorthArrowTransform(m_scene->GetHeading())});
    return sprites;
}

bool C3DQuillonViewPort::CopyFrameToBitmap(uint8_t* buffer, QRect rect)
{
    // The buffer must hold rect.width() × rect.height() × 4 bytes; beyond a non-null pointer,
    // nothing about it is checked.
    if (!m_screen || !buffer || rect.isEmpty())
        return false;
    // Redraws first so the grabbed frame is current; its result is ignored, and only a null grab
    // fails the copy.
    Redraw();
    const QImage frame = m_screen->GrabFrame().convertToFormat(QImage::Format_ARGB32);
    if (frame.isNull())
        return false;
    // Rows are packed with no padding: a rect 100 pixels wide gives 400-byte rows.
    const size_t rowBytes = static_cast<size_t>(rect.width()) * 4;
    for (int row = 0; row < rect.height(); ++row) {
        // Bottom-up: the rectangle's last row goes first.
        uint8_t* to = buffer + static_cast<size_t>(rect.height() - 1 - row) * rowBytes;
        // Example: for a rect of height 3, source row top goes to buffer row 2 and row top + 2 to
        // buffer row 0.
        const int y = rect.top() + row;
        for (int column = 0; column < rect.width(); ++column) {
            const int x = rect.left() + column;
            // Pixels outside the grabbed frame come out opaque black, so a rect larger than the
            // frame still fills the whole buffer.
            const QRgb pixel = frame.rect().contains(x, y) ? frame.pixel(x, y) : qRgb(0, 0, 0);
            // The 32-bit QRgb value is copied as it lies in memory, so the byte order is the
            // host's.
            std::memcpy(to + static_cast<size_t>(column) * 4, &pixel, 4);
        }
    }
    return true;
}
