// Writes a 32-bit image as a bottom-up 24-bit BMP file, byte for byte as
// Qt's BMP writer does, but a band of rows at a time: converted by Qt's
// vectorised converter and written at once, not a pixel and a row at a time.
#pragma once

class QIODevice;
class QImage;

namespace tarnwick {

// The image in Format_RGB32; false when it is not, or when a write fails.
bool WriteBmp24(QIODevice& device, const QImage& image);

} // namespace tarnwick
