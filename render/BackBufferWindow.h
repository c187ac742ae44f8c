// The view's back buffer: an image of the client area (Format_RGB32) with the
// region still waiting to be painted. Viewports draw into it through
// IViewWindow; the view widget has the viewport draw the waiting part and
// copies the image to the screen in its paint event.
#pragma once

#include "platform/NestedWaitCursor.h"
#include "render/ViewWindow.h"

#include <functional>

class CBaseQuillonViewPort;

namespace tarnwick {

class BackBufferWindow : public IViewWindow {
public:
    explicit BackBufferWindow(QSize size = QSize());

    // A new white image of the size, all of it waiting for paint.
    void Resize(QSize size);
    const QImage& GetImage() const { return m_image; }
    QRegion GetInvalidRegion() const { return m_invalid; }
    void Validate(const QRegion& region);

    // Has the viewport draw the waiting region (clipped to it, the bounding
    // rectangle as the update rectangle) and marks it painted.
    void Redraw(CBaseQuillonViewPort& viewport);

    // Called with every region whose shown pixels changed or that starts
    // waiting for paint, so the widget can schedule a repaint.
    void SetChangeHandler(std::function<void(const QRegion&)> handler) { m_onChange = std::move(handler); }

    // Whether the wait cursor is shown, and how often it was shown.
    bool IsWaitCursorShown() const { return m_waitCursor.IsShown(); }
    int GetWaitCursorShows() const { return m_waitCursor.GetShows(); }

    QRect GetClientRect() const override { return m_image.rect(); }
    void Invalidate(const QRegion& region) override;
    QRegion ScrollPixels(int dx, int dy) override;
    void FillWhite(const QRegion& region, bool validate) override;
    void PutPixels(const QImage& source, QPoint sourceOrigin, const QRegion& region, bool validate) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;

private:
    void MarkPut(const QRegion& region, bool validate);
    void Changed(const QRegion& region);

    QImage m_image;
    QRegion m_invalid;
    std::function<void(const QRegion&)> m_onChange;
    NestedWaitCursor m_waitCursor;
};

} // namespace tarnwick
