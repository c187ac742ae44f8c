#include "editing/GarminSymbolStrip.h"

#include <QPainter>

// The resource lives in a static library: naming its initialiser here links it in.
static void InitGarminSymbolResources()
{
    Q_INIT_RESOURCE(GarminSymbols);
}

namespace tarnwick {

const QImage& GarminSymbolStrip()
{
    static const QImage strip = [] {
        InitGarminSymbolResources();
        // The file keeps 16 colours; painting wants plain pixels.
        return QImage(QStringLiteral(":/tarnwick/GarminSymbols.png")).convertToFormat(QImage::Format_RGB32);
    }();
    return strip;
}

void DrawSymbolPicture(QPainter& painter, const QImage& strip, QPoint at, int icon)
{
    if (icon < 0 || (icon + 1) * kSymbolPictureSize > strip.width())
        return;
    painter.drawImage(at, strip, QRect(icon * kSymbolPictureSize, 0, kSymbolPictureSize, kSymbolPictureSize));
}

} // namespace tarnwick
