/*
 * Fills a path under the painter's transform as a run of fills, each clipped to a band of
 * kFillBandRows device rows, so that no single fill on the raster engine spans many rows. Other
 * engines, bad bounds and short paths get one ordinary fill.
 */
#include "geodata/vector/BandedFill.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tarnwick {

void FillInRowBands(QPainter& painter, const QPainterPath& path, const QBrush& brush)
{
    QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device = painter.device();
    const QTransform world = painter.transform();
    const QRectF bounds = world.mapRect(path.controlPointRect());
    // Non-finite or invalid bounds would give meaningless row numbers, so such paths are filled
    // whole.
    if (!engine || engine->type() != QPaintEngine::Raster || !device || !bounds.isValid() ||
        !std::isfinite(bounds.top()) || !std::isfinite(bounds.bottom()) || !std::isfinite(bounds.left()) ||
        !std::isfinite(bounds.right())) {
        painter.fillPath(path, brush);
        return;
    }
    // Antialiasing reaches a pixel past the bounds; rows off the device draw nothing.
    const int top = std::max(0, static_cast<int>(std::max(std::floor(bounds.top()) - 1, -1.0)));
    const int bottom = static_cast<int>(std::min(std::ceil(bounds.bottom()) + 1, double(device->height())));
    const int left = static_cast<int>(std::max(std::floor(bounds.left()) - 1, -1.0));
    const int right = static_cast<int>(std::min(std::ceil(bounds.right()) + 1, double(device->width()) + 1));
    // Example: bounds from 10.3 to 15.2 give rows 9 to 17, eight rows, which fit in one band, so a
    // single fill does.
    if (bottom - top <= kFillBandRows || right <= left) {
        painter.fillPath(path, brush);
        return;
    }
    for (int y = top; y < bottom; y += kFillBandRows) {
        painter.save();
        // The clip rectangle is set in device rows, with no transform. The world transform then
        // comes back so the path is filled where a plain fill would put it.
        painter.resetTransform();
        painter.setClipRect(QRect(left, y, right - left, kFillBandRows), Qt::IntersectClip);
        painter.setTransform(world);
        painter.fillPath(path, brush);
        // Restoring drops this band's clip, so the next band intersects only with the caller's
        // clip.
        painter.restore();
    }
}

} // namespace tarnwick
