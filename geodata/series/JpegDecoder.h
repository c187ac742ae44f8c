// Decodes segment JPEGs with TurboJPEG straight into top-down Format_RGB32
// images, at full size or at the smallest of the scales 1/2, 1/4 and 1/8 that
// still covers the size asked for. Each thread has its own decoder handle.
// Any error or warning is a failure, logged with the name of the segment.
#pragma once

#include <QImage>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarnwick {

class JpegDecoder {
public:
    // Images wider or taller than this are refused before anything is allocated.
    static constexpr int kMaxSide = 16384;

    // The image's size from its header; an empty size (logged) when the header
    // cannot be read or the image is too large.
    static QSize ReadSize(const uint8_t* data, size_t size, std::string_view name);
    // The size a decode for the wanted size gives: the full size, or the
    // smallest of the scaled sizes that is at least as wide and as high as
    // wanted. An empty wanted size means full size.
    static QSize ScaledSize(QSize imageSize, QSize wanted);
    // The image, or a null image (the failure logged) when the data is not a
    // whole, sound JPEG or no memory could be had for it.
    static QImage Decode(const uint8_t* data, size_t size, QSize wanted, std::string_view name);
};

} // namespace tarnwick
