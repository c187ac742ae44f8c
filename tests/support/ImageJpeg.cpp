/*
 * Encodes and decodes JPEG bytes through TurboJPEG for tests: EncodeJpeg compresses an image,
 * MakeFlatJpeg compresses one filled with a single colour, and DecodeJpeg returns a 32-bit image
 * or a null one.
 */
#include "support/ImageJpeg.h"

#include <turbojpeg.h>

#include <stdexcept>

std::string EncodeJpeg(const QImage& image, int quality, int subsampling)
{
    // Packed RGB matches TJPF_RGB; the pitch passed is bytesPerLine because Qt pads lines to four
    // bytes, so width 5 has 15 bytes of pixels in a 16-byte line.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int result = tjCompress2(handle, rgb.constBits(), rgb.width(), static_cast<int>(rgb.bytesPerLine()),
                                   rgb.height(), TJPF_RGB, &jpeg, &size, subsampling, quality, 0);
    std::string bytes;
    if (result == 0)
        bytes.assign(reinterpret_cast<const char*>(jpeg), size);
    // The buffer the library allocated is freed before any throw.
    tjFree(jpeg);
    tjDestroy(handle);
    if (result != 0)
        throw std::runtime_error("cannot encode the JPEG");
    return bytes;
}

std::string MakeFlatJpeg(int width, int height, QColor colour, int quality, int subsampling)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(colour);
    return EncodeJpeg(image, quality, subsampling);
}

QImage DecodeJpeg(const std::string& bytes)
{
    tjhandle handle = tjInitDecompress();
    auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourspace = 0;
    QImage image;
    // An unreadable header, a zero size or a failed decompression all leave the returned image
    // null.
    if (tjDecompressHeader3(handle, data, bytes.size(), &width, &height, &subsampling, &colourspace) == 0 &&
        width > 0 && height > 0) {
        image = QImage(width, height, QImage::Format_RGB32);
        if (tjDecompress2(handle, data, bytes.size(), image.bits(), width, static_cast<int>(image.bytesPerLine()),
                          height, TJPF_BGRX, 0) != 0)
            image = QImage();
    }
    tjDestroy(handle);
    return image;
}
