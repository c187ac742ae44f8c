/*
 * Gives the painter's clip region when it clips, else its whole device from the origin, or empty
 * without a device.
 */
#include "render/PainterClip.h"

#include <QPaintDevice>
#include <QPainter>

namespace tarnwick {

QRegion VisibleRegion(const QPainter& painter)
{
    if (painter.hasClipping())
        return painter.clipRegion();
    const QPaintDevice* device = painter.device();
    return device ? QRegion(0, 0, device->width(), device->height()) : QRegion();
}

} // namespace tarnwick
