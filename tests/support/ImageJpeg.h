// JPEG segment images drawn by the tests themselves: an image encoded with
// TurboJPEG (flat colours at quality 100 and 4:4:4 decode back within a level
// or two), and a flat-colour image of a size.
#pragma once

#include <QColor>
#include <QImage>

#include <string>

// Subsampling codes of TurboJPEG (TJSAMP_444 = 0, TJSAMP_420 = 2).
std::string EncodeJpeg(const QImage& image, int quality = 100, int subsampling = 0);
std::string MakeFlatJpeg(int width, int height, QColor colour, int quality = 100, int subsampling = 0);
// Decoded by TurboJPEG (not Qt's reader) into Format_RGB32; null when the bytes are no JPEG.
QImage DecodeJpeg(const std::string& bytes);
