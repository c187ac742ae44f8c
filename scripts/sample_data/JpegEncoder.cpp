/*
 * Encodes a rectangle of an RGB32 image as JPEG by pointing TurboJPEG at the area's first pixel
 * and passing the whole image's row stride, so the pixels are read where they lie. A compressor
 * handle is made and destroyed on each call. The output is copied into a string, and any error
 * text is read, before the buffer and handle are freed; only then is the error thrown.
 */
#include "JpegEncoder.h"

#include <turbojpeg.h>

#include <stdexcept>

namespace tarnwick::sample {

std::string EncodeJpeg(const QImage& image, const QRect& area, int quality)
{
    if (image.format() != QImage::Format_RGB32 || !image.rect().contains(area))
        throw std::invalid_argument("EncodeJpeg wants an area inside an RGB32 image");
    tjhandle handle = tjInitCompress();
    if (!handle)
        throw std::runtime_error("TurboJPEG cannot start");
    // RGB32 pixels are 0xFFRRGGBB words: B, G, R, X in memory on this platform.
    const unsigned char* first = image.constBits() + static_cast<qsizetype>(area.y()) * image.bytesPerLine() +
                                 static_cast<qsizetype>(area.x()) * 4;
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // The pitch is the full image row, so for an area narrower than the image each row skips the
    // pixels right of the area.
    const int result = tjCompress2(handle, first, area.width(), static_cast<int>(image.bytesPerLine()), area.height(),
                                   TJPF_BGRX, &jpeg, &size, TJSAMP_444, quality, TJFLAG_ACCURATEDCT);
    std::string bytes;
    if (result == 0)
        bytes.assign(reinterpret_cast<const char*>(jpeg), size);
    // The error text belongs to the handle, so it is copied out before tjDestroy below.
    const std::string error = result == 0 ? std::string() : tjGetErrorStr2(handle);
    tjFree(jpeg);
    tjDestroy(handle);
    if (result != 0)
        throw std::runtime_error("TurboJPEG: " + error);
    return bytes;
}

} // namespace tarnwick::sample
