#include "tools/print/BmpWriter.h"

#include <QIODevice>
#include <QImage>
#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tarnwick {
namespace {

// Rows converted at once: a few MB, whatever the page.
constexpr int kBandRows = 256;
constexpr int kFileHeaderBytes = 14;
constexpr int kInfoHeaderBytes = 40;

template <typename T>
void Put(char*& at, T value)
{
    qToLittleEndian(value, at);
    at += sizeof(T);
}

bool WriteHeaders(QIODevice& device, const QImage& image, qint64 rowBytes)
{
    const qint64 pixelBytes = rowBytes * image.height();
    const qint64 fileBytes = kFileHeaderBytes + kInfoHeaderBytes + pixelBytes;
    if (fileBytes > INT32_MAX)
        return false;
    char header[kFileHeaderBytes + kInfoHeaderBytes];
    char* at = header;
    *at++ = 'B';
    *at++ = 'M';
    Put<uint32_t>(at, static_cast<uint32_t>(fileBytes));
    Put<uint32_t>(at, 0); // reserved
    Put<uint32_t>(at, kFileHeaderBytes + kInfoHeaderBytes);
    Put<uint32_t>(at, kInfoHeaderBytes);
    Put<int32_t>(at, image.width());
    Put<int32_t>(at, image.height()); // positive: bottom-up
    Put<uint16_t>(at, 1);             // planes
    Put<uint16_t>(at, 24);            // bits a pixel
    Put<uint32_t>(at, 0);             // BI_RGB
    Put<uint32_t>(at, static_cast<uint32_t>(pixelBytes));
    Put<int32_t>(at, image.dotsPerMeterX());
    Put<int32_t>(at, image.dotsPerMeterY());
    Put<uint32_t>(at, 0); // colours used
    Put<uint32_t>(at, 0); // colours important
    return device.write(header, sizeof(header)) == qint64(sizeof(header));
}

} // namespace

bool WriteBmp24(QIODevice& device, const QImage& image)
{
    if (image.format() != QImage::Format_RGB32 || image.isNull())
        return false;
    // Each row padded to 4 bytes, as a QImage's 24-bit rows are too.
    const qint64 pixelRowBytes = qint64(image.width()) * 3;
    const qint64 rowBytes = (pixelRowBytes + 3) & ~qint64(3);
    if (!WriteHeaders(device, image, rowBytes))
        return false;
    // From the bottom band up, each band's rows from its last to its first.
    for (int bottom = image.height(); bottom > 0; bottom -= kBandRows) {
        const int top = std::max(bottom - kBandRows, 0);
        const QImage rows(image.constScanLine(top), image.width(), bottom - top, image.bytesPerLine(),
                          QImage::Format_RGB32);
        QImage band = rows.convertToFormat(QImage::Format_BGR888);
        // A QImage's rows are padded to 4 bytes as a BMP's are: turned over,
        // with the padding cleared, the band goes out in one write.
        if (band.isNull() || band.bytesPerLine() != rowBytes)
            return false;
        band.mirror(false, true);
        for (int y = 0; y < band.height(); ++y)
            std::memset(band.scanLine(y) + pixelRowBytes, 0, static_cast<size_t>(rowBytes - pixelRowBytes));
        const qint64 bytes = rowBytes * band.height();
        if (device.write(reinterpret_cast<const char*>(band.constBits()), bytes) != bytes)
            return false;
    }
    return true;
}

} // namespace tarnwick
