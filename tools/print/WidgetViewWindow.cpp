/*
 * Maps the viewport's window calls onto a QWidget: invalidating, scrolling, filling and putting
 * pixels only schedule a repaint of the region, and the client rectangle is the widget's own.
 */
#include "tools/print/WidgetViewWindow.h"

#include <QWidget>

namespace tarnwick {

QRect WidgetViewWindow::GetClientRect() const
{
    return m_widget->rect();
}

void WidgetViewWindow::Invalidate(const QRegion& region)
{
    m_widget->update(region);
}

QRegion WidgetViewWindow::ScrollPixels(int, int)
{
    const QRegion all(GetClientRect());
    Invalidate(all);
    return all;
}

void WidgetViewWindow::FillWhite(const QRegion& region, bool)
{
    Invalidate(region);
}

void WidgetViewWindow::PutPixels(const QImage&, QPoint, const QRegion& region, bool)
{
    Invalidate(region);
}

} // namespace tarnwick
