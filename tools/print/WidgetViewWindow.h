// A widget that has its viewport draw in the widget's own paint event (the
// print previews and the page navigator), as the viewport sees it: what the
// viewport invalidates, scrolls or fills is painted again by the next paint,
// and the wait cursor shows while the viewport renders.
#pragma once

#include "platform/NestedWaitCursor.h"
#include "render/ViewWindow.h"

class QWidget;

namespace tarnwick {

class WidgetViewWindow : public IViewWindow {
public:
    explicit WidgetViewWindow(QWidget* widget) : m_widget(widget) {}

    QRect GetClientRect() const override;
    void Invalidate(const QRegion& region) override;
    // Nothing moves on the screen: the whole client area waits for paint.
    QRegion ScrollPixels(int dx, int dy) override;
    // The region waits for the next paint, which draws it from the viewport.
    void FillWhite(const QRegion& region, bool validate) override;
    void PutPixels(const QImage& source, QPoint sourceOrigin, const QRegion& region, bool validate) override;
    void BeginWaitCursor() override { m_waitCursor.Begin(); }
    void EndWaitCursor() override { m_waitCursor.End(); }

private:
    QWidget* m_widget;
    NestedWaitCursor m_waitCursor;
};

} // namespace tarnwick
