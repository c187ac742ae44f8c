// An image brush tiled over the device as the painter's raster engine
// samples it: the nearest texel, found at the first pixel of a stretch and
// stepped from there pixel by pixel in 16.16 fixed point (or in floating
// point where fixed point would not hold the texel's place), and blended with
// the engine's rounding: replaced in proportion for an opaque image,
// source-over for one with alpha. Where the stretches begin is the caller's
// to say (see CoverageRaster).
#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <optional>

class QBrush;
class QTransform;

namespace tarnwick {

class TiledTexture {
public:
    // The brush under the painter's transform on a device of this size, when
    // it is an RGB32 or premultiplied ARGB32 image at a device pixel ratio of
    // 1, tiled without turning or shearing and sampled without smoothing, on
    // a device no wider than the painter steps texels along in one go;
    // nothing otherwise.
    static std::optional<TiledTexture> For(const QBrush& brush, const QTransform& world, bool smooth, QSize device);

    // The texel place at the first pixel of a stretch, stepped along it.
    struct Cursor {
        int32_t fixed = 0; // 16.16, where fixed point is used
        double place = 0;
        const uint32_t* row = nullptr;
    };
    Cursor Start(int x, int y) const;
    bool Opaque() const { return m_opaque; }
    // Blends the next `length` pixels of the stretch at the coverage (1-255).
    void BlendRun(Cursor& cursor, uint32_t* pixels, int length, int coverage) const;

private:
    TiledTexture(const QImage& image, const QTransform& toTexture, bool fixedPoint);
    template <typename Blend> void Step(Cursor& cursor, uint32_t* pixels, int length, Blend blend) const;
    const uint32_t* TexelRow(int64_t row) const;
    int64_t Wrapped(int64_t column) const;

    QImage m_image;
    const uchar* m_bits;
    qsizetype m_stride;
    int m_width;
    int m_height;
    bool m_opaque;
    // Device pixel centres to texels: x by m_11 then m_dx, y by m_22 then m_dy.
    double m_11, m_22, m_dx, m_dy;
    bool m_fixedPoint; // whether texels are found in 16.16 fixed point
    int64_t m_widthMask; // width - 1 for a width that is a power of two, else -1
};

} // namespace tarnwick
