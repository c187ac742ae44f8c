/*
 * Keeps an RGB32 image of the client area together with the region still waiting for paint.
 * Invalidate adds to that region, and Redraw has the viewport paint it and then removes it.
 * ScrollPixels, FillWhite and PutPixels write pixels directly. Every change goes through Changed,
 * which calls the handler only for a non-empty region.
 */
#include "render/BackBufferWindow.h"

#include "render/BaseQuillonViewPort.h"

#include <QPainter>

#include <cstring>

namespace tarnwick {

BackBufferWindow::BackBufferWindow(QSize size)
{
    Resize(size);
}

void BackBufferWindow::Resize(QSize size)
{
    // An empty size gives a null image whose rect is empty, so every later region clipped to it is
    // empty and nothing waits.
    m_image = size.isEmpty() ? QImage() : QImage(size, QImage::Format_RGB32);
    if (!m_image.isNull())
        m_image.fill(Qt::white);
    m_invalid = QRegion(m_image.rect());
    Changed(m_invalid);
}

void BackBufferWindow::Validate(const QRegion& region)
{
    m_invalid -= region;
}

void BackBufferWindow::Redraw(CBaseQuillonViewPort& viewport)
{
    const QRegion waiting = m_invalid & m_image.rect();
    if (waiting.isEmpty())
        return;
    // Taken first: a draw may invalidate again (a feature, a scroll).
    m_invalid -= waiting;
    const QRect box = waiting.boundingRect();
    {
        QPainter painter(&m_image);
        // A plain rectangle keeps the painter on its fastest clipping.
        if (waiting.rectCount() == 1)
            painter.setClipRect(box);
        else
            painter.setClipRegion(waiting);
        // Right and bottom lie one past the box: a 30x40 box at (10,20) passes 10, 20, 40, 60.
        viewport.Draw(&painter, 0, box.left(), box.top(), box.left() + box.width(), box.top() + box.height());
    }
    Changed(waiting);
}

void BackBufferWindow::Invalidate(const QRegion& region)
{
    const QRegion inside = region & m_image.rect();
    if (inside.isEmpty())
        return;
    m_invalid += inside;
    Changed(inside);
}

QRegion BackBufferWindow::ScrollPixels(int dx, int dy)
{
    const QRect client = m_image.rect();
    // Example: dx = 10 on a 100-pixel-wide image keeps x 10..99, read from source x 0..89.
    const QRect kept = client & client.translated(dx, dy);
    if (!kept.isEmpty()) {
        // Rows are moved in the order that never reads a row already written.
        const int width = kept.width();
        const int sourceX = kept.left() - dx;
        const auto bytes = static_cast<size_t>(width) * 4;
        auto moveRow = [&](int y) {
            uchar* line = m_image.scanLine(y);
            const uchar* from = m_image.constScanLine(y - dy);
            std::memmove(line + static_cast<size_t>(kept.left()) * 4, from + static_cast<size_t>(sourceX) * 4, bytes);
        };
        // A positive dy moves content down, so rows go bottom-up; otherwise a row would be
        // overwritten before it is read.
        if (dy > 0)
            for (int y = kept.bottom(); y >= kept.top(); --y)
                moveRow(y);
        else
            for (int y = kept.top(); y <= kept.bottom(); ++y)
                moveRow(y);
    }
    // The waiting region moves with the pixels, but the uncovered strip is not added to it; the
    // caller gets that strip back to draw.
    m_invalid = m_invalid.translated(dx, dy) & client;
    const QRegion uncovered = QRegion(client) - QRegion(kept);
    // The whole client is reported, since every kept pixel may have moved.
    Changed(client);
    return uncovered;
}

void BackBufferWindow::FillWhite(const QRegion& region, bool validate)
{
    const QRegion inside = region & m_image.rect();
    if (!inside.isEmpty()) {
        QPainter painter(&m_image);
        for (const QRect& rect : inside)
            painter.fillRect(rect, Qt::white);
    }
    MarkPut(inside, validate);
}

void BackBufferWindow::PutPixels(const QImage& source, QPoint sourceOrigin, const QRegion& region, bool validate)
{
    const QRegion inside = region & m_image.rect();
    if (!inside.isEmpty()) {
        QPainter painter(&m_image);
        // Source mode replaces pixels instead of blending them.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& rect : inside)
            painter.drawImage(rect.topLeft(), source, rect.translated(-sourceOrigin));
    }
    MarkPut(inside, validate);
}

void BackBufferWindow::MarkPut(const QRegion& region, bool validate)
{
    // Validate marks the written pixels as painted; otherwise they are shown but still wait for a
    // redraw.
    if (validate)
        m_invalid -= region;
    else
        m_invalid += region;
    Changed(region);
}

void BackBufferWindow::BeginWaitCursor()
{
    m_waitCursor.Begin();
}

void BackBufferWindow::EndWaitCursor()
{
    m_waitCursor.End();
}

void BackBufferWindow::Changed(const QRegion& region)
{
    if (m_onChange && !region.isEmpty())
        m_onChange(region);
}

} // namespace tarnwick
