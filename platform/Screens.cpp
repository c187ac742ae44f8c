#include "platform/Screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstdint>
#include <limits>

namespace tarnwick {

// Keeps the top-left corner (and the caption) in the area; a window larger
// than the area hangs off its right and bottom.
QRect KeepWithinArea(const QRect& rect, const QRect& area)
{
    int x = std::clamp(rect.left(), area.left(), std::max(area.left(), area.right() + 1 - rect.width()));
    int y = std::clamp(rect.top(), area.top(), std::max(area.top(), area.bottom() + 1 - rect.height()));
    return QRect(QPoint(x, y), rect.size());
}

QSize FullScreenClientSize()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize(800, 600);
}

QRect MoveOntoNearestScreen(const QRect& rect)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens)
        if (screen->geometry().intersects(rect))
            return rect;
    QScreen* nearest = nullptr;
    int64_t nearestDistance = std::numeric_limits<int64_t>::max();
    for (QScreen* screen : screens) {
        QRect area = screen->availableGeometry();
        // Distance from the rectangle's corner to the screen area, per axis.
        int64_t dx = std::max<int64_t>({int64_t(area.left()) - rect.left(), int64_t(rect.left()) - area.right(), 0});
        int64_t dy = std::max<int64_t>({int64_t(area.top()) - rect.top(), int64_t(rect.top()) - area.bottom(), 0});
        int64_t distance = dx * dx + dy * dy;
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = screen;
        }
    }
    if (!nearest)
        return rect;
    return KeepWithinArea(rect, nearest->availableGeometry());
}

} // namespace tarnwick
