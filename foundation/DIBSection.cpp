// The off-screen bitmap on a bottom-up buffer, painted through a Qt image view.
#include "foundation/DIBSection.h"

#include <QPainter>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

QImage::Format FormatFor(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 24:
        return QImage::Format_BGR888;
    case 32:
        return QImage::Format_RGB32;
    default:
        return QImage::Format_Invalid;
    }
}

// Maps image lines (0 = top) onto the surface, whose rows run from the bottom line.
QTransform FlipFor(int height)
{
    return QTransform(1, 0, 0, -1, 0, height);
}

} // namespace

void DIBSection::FreeDeleter::operator()(uint8_t* bits) const
{
    std::free(bits);
}

DIBSection::DIBSection(const DIBSection& other)
{
    Copy(other);
}

DIBSection& DIBSection::operator=(const DIBSection& other)
{
    if (this != &other)
        Copy(other);
    return *this;
}

DIBSection::~DIBSection()
{
    Destroy();
}

void DIBSection::Create(int width, int height, int bitsPerPixel)
{
    Destroy();
    QImage::Format format = FormatFor(bitsPerPixel);
    if (format == QImage::Format_Invalid || width < 1 || height < 1)
        return;
    int64_t pitch = (static_cast<int64_t>(width) + 3) / 4 * 4;
    int64_t rowBytes = pitch * bitsPerPixel / 8;
    int64_t size = rowBytes * height;
    // Sizes and offsets are signed 32-bit everywhere the pixel data travels.
    if (pitch > std::numeric_limits<int32_t>::max() || size > std::numeric_limits<int32_t>::max())
        return;
    // calloc: fresh pixel data is black, and untouched pages cost nothing.
    auto* bits = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size), 1));
    if (!bits)
        return;
    m_bits.reset(bits);
    m_width = width;
    m_height = height;
    m_pitch = static_cast<int>(pitch);
    m_bitsPerPixel = bitsPerPixel;
    m_surface = QImage(bits, m_pitch, height, static_cast<qsizetype>(rowBytes), format);
}

void DIBSection::Copy(const DIBSection& other)
{
    if (this == &other)
        return;
    Destroy();
    if (!other.m_bits)
        return;
    Create(other.m_width, other.m_height, other.m_bitsPerPixel);
    if (m_bits)
        std::memcpy(m_bits.get(), other.m_bits.get(), static_cast<size_t>(GetDataSize()));
}

void DIBSection::Destroy()
{
    m_surface = QImage();
    m_bits.reset();
    m_width = m_height = m_pitch = m_bitsPerPixel = 0;
}

void DIBSection::Draw(QPainter& target, int sourceX, int sourceY) const
{
    // A source point a whole bitmap away leaves nothing to copy (and keeps the
    // rectangle arithmetic below far from overflow).
    if (!m_bits || sourceX >= m_width || sourceY >= m_height || sourceX <= -m_width || sourceY <= -m_height)
        return;
    QRect source = QRect(sourceX, sourceY, m_width, m_height) & QRect(0, 0, m_width, m_height);
    if (source.isEmpty())
        return;
    // A view of just the source lines, flipped upright in one copy, keeps the
    // copy pixel-exact whatever the target's transform support.
    int firstRow = m_height - 1 - source.bottom();
    const uchar* start = m_bits.get() + static_cast<int64_t>(firstRow) * GetRowBytes() +
                         static_cast<int64_t>(source.left()) * m_bitsPerPixel / 8;
    QImage view(start, source.width(), source.height(), GetRowBytes(), m_surface.format());
    target.drawImage(QPoint(source.left() - sourceX, source.top() - sourceY), view.mirrored(false, true));
}

void DIBSection::StretchDraw(QPainter& target, int x, int y, int width, int height) const
{
    if (!m_bits || width == 0 || height == 0)
        return;
    target.save();
    target.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Scale the upside-down surface with a flip rather than copying it first:
    // page-sized bitmaps are hundreds of megabytes.
    QTransform placement(double(width) / m_width, 0, 0, -double(height) / m_height, x, y + height);
    target.setTransform(placement, true);
    target.drawImage(QPointF(0, 0), m_surface, QRectF(0, 0, m_width, m_height));
    target.restore();
}

bool DIBSection::BeginPaint(QPainter& painter)
{
    if (!m_bits || !painter.begin(&m_surface))
        return false;
    painter.setTransform(FlipFor(m_height));
    painter.setClipRect(QRect(0, 0, m_width, m_height));
    return true;
}

uint8_t* DIBSection::GetImageLine(int y)
{
    if (!m_bits || y < 0 || y >= m_height)
        return nullptr;
    return m_bits.get() + static_cast<int64_t>(m_height - 1 - y) * GetRowBytes();
}

const uint8_t* DIBSection::GetImageLine(int y) const
{
    return const_cast<DIBSection*>(this)->GetImageLine(y);
}

void DIBSection::SetPixel(int x, int y, uint32_t colour)
{
    uint8_t* line = GetImageLine(y);
    if (!line || x < 0 || x >= m_width)
        return;
    uint8_t* pixel = line + static_cast<int64_t>(x) * m_bitsPerPixel / 8;
    pixel[0] = static_cast<uint8_t>(colour >> 16);
    pixel[1] = static_cast<uint8_t>(colour >> 8);
    pixel[2] = static_cast<uint8_t>(colour);
}

uint32_t DIBSection::GetPixel(int x, int y) const
{
    const uint8_t* line = GetImageLine(y);
    if (!line || x < 0 || x >= m_width)
        return 0;
    const uint8_t* pixel = line + static_cast<int64_t>(x) * m_bitsPerPixel / 8;
    return uint32_t(pixel[2]) | uint32_t(pixel[1]) << 8 | uint32_t(pixel[0]) << 16;
}

QImage DIBSection::ToImage() const
{
    if (!m_bits)
        return QImage();
    return m_surface.copy(0, 0, m_width, m_height).mirrored(false, true);
}

CriticalSection& TexturedDrawingLock()
{
    static CriticalSection lock;
    return lock;
}
