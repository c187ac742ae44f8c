// JPEG coding of map segments with TurboJPEG, straight from a part of a
// 32-bit image (no copy of the pixels).
#pragma once

#include <QImage>
#include <QRect>

#include <string>

namespace tarnwick::sample {

// The area of an RGB32 image as a JFIF file. Colour is kept at full resolution
// (4:4:4): map symbols and names are only a few pixels across. Throws when
// TurboJPEG fails.
std::string EncodeJpeg(const QImage& image, const QRect& area, int quality);

} // namespace tarnwick::sample
