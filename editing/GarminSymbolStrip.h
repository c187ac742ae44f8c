// The strip of Garmin symbol pictures: 222 pictures of 16 x 16 side by side,
// picture n in the columns 16n to 16n + 15, as the symbol table indexes them.
#pragma once

#include <QImage>
#include <QPoint>

class QPainter;

namespace tarnwick {

constexpr int kSymbolPictureSize = 16;

// The strip, read once from the program's resources.
const QImage& GarminSymbolStrip();
// Copies picture `icon` of the strip with its top-left corner at the point;
// nothing for an index outside the strip.
void DrawSymbolPicture(QPainter& painter, const QImage& strip, QPoint at, int icon);

} // namespace tarnwick
