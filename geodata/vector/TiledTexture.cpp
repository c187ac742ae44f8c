#include "geodata/vector/TiledTexture.h"

#include "geodata/vector/PixelBlend.h"

#include <QBrush>
#include <QTransform>

#include <cmath>

namespace tarnwick {

namespace {

constexpr double kFixedOne = 65536.;
// The painter fetches texels for at most this many pixels at a time.
constexpr int kMostStepped = 2048;

// v modulo a size, from 0 up to the size whatever v's sign: tiles repeat both ways.
int64_t Wrap(int64_t v, int size)
{
    v %= size;
    return v < 0 ? v + size : v;
}

// Whether a texel position (in texels) stays inside 16.16 fixed point.
bool FitsFixedPoint(double texels)
{
    const double fixed = texels * kFixedOne;
    return fixed > -2147483648.0 && fixed < 2147483647.0;
}

} // namespace

std::optional<TiledTexture> TiledTexture::For(const QBrush& brush, const QTransform& world, bool smooth,
                                             QSize device)
{
    if (brush.style() != Qt::TexturePattern || smooth || device.width() > kMostStepped)
        return std::nullopt;
    const QImage image = brush.textureImage();
    const QImage::Format format = image.format();
    if (image.isNull() || image.devicePixelRatio() != 1.0 ||
        (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied))
        return std::nullopt;
    const QTransform toDevice = brush.transform() * world;
    if (toDevice.type() > QTransform::TxScale || !toDevice.isInvertible())
        return std::nullopt;
    // Texels are looked up a 65536th of a texel short of the exact place,
    // so that a pixel centre falling on a texel's edge takes the texel before.
    QTransform nudge;
    nudge.translate(1.0 / kFixedOne, 1.0 / kFixedOne);
    bool invertible = false;
    const QTransform toTexture = (nudge * toDevice).inverted(&invertible);
    if (!invertible)
        return std::nullopt;
    const double m11 = toTexture.m11();
    const double m22 = toTexture.m22();
    const double dx = toTexture.dx();
    const double dy = toTexture.dy();
    if (!std::isfinite(m11) || !std::isfinite(m22) || !std::isfinite(dx) || !std::isfinite(dy))
        return std::nullopt;
    // Small mappings are stepped in fixed point, larger ones in floating point.
    const bool fixedPoint = m11 * m11 < 1e4 && m22 * m22 < 1e4 && m11 * m11 > 1 / kFixedOne &&
                            m22 * m22 > 1 / kFixedOne && std::fabs(dx) < 1e4 && std::fabs(dy) < 1e4;
    // Texel places over the whole device must stay whole numbers: within
    // 16.16 where fixed point is used, so that no run steps past its range.
    for (const double tx : {dx, m11 * device.width() + dx})
        for (const double ty : {dy, m22 * device.height() + dy})
            if (!(fixedPoint ? FitsFixedPoint(tx) && FitsFixedPoint(ty) : std::fabs(tx) < 1e9 && std::fabs(ty) < 1e9))
                return std::nullopt;
    return TiledTexture(image, toTexture, fixedPoint);
}

TiledTexture::TiledTexture(const QImage& image, const QTransform& toTexture, bool fixedPoint)
    : m_image(image), m_bits(m_image.constBits()), m_stride(m_image.bytesPerLine()), m_width(m_image.width()),
      m_height(m_image.height()), m_opaque(m_image.format() == QImage::Format_RGB32), m_11(toTexture.m11()),
      m_22(toTexture.m22()), m_dx(toTexture.dx()), m_dy(toTexture.dy()), m_fixedPoint(fixedPoint),
      m_widthMask((m_width & (m_width - 1)) == 0 ? m_width - 1 : -1)
{
}

int64_t TiledTexture::Wrapped(int64_t column) const
{
    if (m_widthMask >= 0)
        return column & m_widthMask; // the tiles' usual widths, powers of two
    return Wrap(column, m_width);
}

const uint32_t* TiledTexture::TexelRow(int64_t row) const
{
    return reinterpret_cast<const uint32_t*>(m_bits + Wrap(row, m_height) * m_stride);
}

TiledTexture::Cursor TiledTexture::Start(int x, int y) const
{
    const double cx = x + 0.5;
    const double cy = y + 0.5;
    Cursor cursor;
    if (m_fixedPoint) {
        cursor.fixed = static_cast<int32_t>((m_11 * cx + m_dx) * kFixedOne);
        cursor.row = TexelRow(static_cast<int32_t>((m_22 * cy + m_dy) * kFixedOne) >> 16);
    } else {
        cursor.place = m_11 * cx + m_dx;
        cursor.row = TexelRow(static_cast<int64_t>(std::floor(m_22 * cy + m_dy)));
    }
    return cursor;
}

template <typename Blend>
void TiledTexture::Step(Cursor& cursor, uint32_t* pixels, int length, Blend blend) const
{
    const uint32_t* row = cursor.row;
    if (m_fixedPoint) {
        const auto step = static_cast<uint32_t>(static_cast<int32_t>(m_11 * kFixedOne));
        auto fixed = static_cast<uint32_t>(cursor.fixed);
        for (int i = 0; i < length; ++i) {
            blend(pixels[i], row[Wrapped(static_cast<int32_t>(fixed) >> 16)]);
            fixed += step;
        }
        cursor.fixed = static_cast<int32_t>(fixed);
        return;
    }
    double place = cursor.place;
    for (int i = 0; i < length; ++i) {
        blend(pixels[i], row[Wrapped(static_cast<int64_t>(std::floor(place)))]);
        place += m_11;
    }
    cursor.place = place;
}

void TiledTexture::BlendRun(Cursor& cursor, uint32_t* pixels, int length, int coverage) const
{
    const auto cover = static_cast<uint32_t>(coverage);
    if (m_opaque) {
        // An opaque image replaces the pixel in proportion to the coverage.
        if (coverage == 255)
            Step(cursor, pixels, length, [](uint32_t& pixel, uint32_t texel) { pixel = texel; });
        else
            Step(cursor, pixels, length, [cover](uint32_t& pixel, uint32_t texel) {
                pixel = Interpolate255(texel, cover, pixel, 255 - cover);
            });
        return;
    }
    Step(cursor, pixels, length, [cover](uint32_t& pixel, uint32_t texel) {
        const uint32_t source = cover == 255 ? texel : ByteMul(texel, cover);
        pixel = source + ByteMul(pixel, 255 - (source >> 24));
    });
}

} // namespace tarnwick
