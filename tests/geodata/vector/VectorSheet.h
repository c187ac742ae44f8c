// Features made in memory for drawing tests, and renders of them into a
// segment-like 32-bit image whose world transform maps ground to pixels.
#pragma once

#include "geodata/vector/DigitalMapFeatureArray.h"
#include "geodata/vector/VectorStepRunner.h"

#include <QImage>
#include <QPainter>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sheet {

using Points = std::vector<CDigitalMapPoint>;

// One attribute for Feature: the key and value are copied into a CDigitalMapAttribute, and text is
// copied only when present.
struct Attribute {
    int16_t key;
    float value;
    std::optional<std::string> text;
};

// The feature takes the code and height, the attributes in order, and one part per list of points,
// including empty lists. Its bounds are the union of the non-empty parts' bounds. If no part has
// points, m_rcBounds is left as the feature was constructed.
inline std::unique_ptr<CDigitalMapFeature> Feature(uint16_t code, const std::vector<Points>& parts,
                                                   const std::vector<Attribute>& attributes = {}, int16_t height = 0)
{
    auto f = std::make_unique<CDigitalMapFeature>();
    f->m_nCode = code;
    f->m_nHeight = height;
    for (const Attribute& a : attributes) {
        CDigitalMapAttribute attribute;
        attribute.nKey = a.key;
        attribute.fValue = a.value;
        attribute.pszText = a.text;
        f->m_pAttributes.push_back(attribute);
    }
    bool first = true;
    for (const Points& points : parts) {
        // The part is sized first and its points written in place, so RecomputeBounds must come
        // after the copy loop.
        CDigitalMapPart part(static_cast<int32_t>(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            part.MutablePoints()[i] = points[i];
        part.RecomputeBounds();
        // Empty parts are kept but never touch the bounds. The first non-empty part sets them, and
        // later ones widen them.
        if (part.GetCount() > 0) {
            if (first)
                f->m_rcBounds = part.GetBounds();
            else
                f->m_rcBounds.Widen(part.GetBounds());
            first = false;
        }
        f->m_pParts.push_back(std::move(part));
    }
    return f;
}

// The four corners, without repeating the first. For example, Square(0, 0, 10) gives (0,0),
// (10,0), (10,10), (0,10).
inline Points Square(int32_t x, int32_t y, int32_t size)
{
    return {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
}

// The segment background.
constexpr QRgb kBackground = 0xFFE0F0F8;

// A render of ground (0, 0)-(groundSize, groundSize) into size x size pixels.
class Canvas {
public:
    // m_transform maps ground (x, y) to pixel (x·scale, (groundSize − y)·scale), the same mapping
    // given to the painter. With the defaults the scale is 0.2, so ground (500, 250) is pixel
    // (100, 150). m_scale is declared before m_transform, which the initializer depends on.
    explicit Canvas(int size = 200, double groundSize = 1000)
        : m_image(size, size, QImage::Format_RGB32), m_scale(size / groundSize),
          m_transform(QTransform::fromTranslate(0, -groundSize) * QTransform::fromScale(m_scale, -m_scale))
    {
        // The image is filled before the painter begins, so everything drawn lies over the
        // background.
        m_image.fill(kBackground);
        m_painter.begin(&m_image);
        tarnwick::SetVectorWorldTransform(m_painter, 0, groundSize, m_scale, m_scale);
    }
    QPainter& Painter() { return m_painter; }
    void Draw(const CDigitalMapFeature& feature, int variant = 0, int zoom = 2)
    {
        feature.DrawByCode(m_painter, variant, zoom);
    }
    // Ends the painter so all drawing reaches the image. A second call skips end() and returns the
    // same image.
    const QImage& Finish()
    {
        if (m_painter.isActive())
            m_painter.end();
        return m_image;
    }
    // The pixel under a ground point (after Finish).
    QRgb At(double x, double y) const
    {
        // Coordinates are truncated to int. A point on the right or bottom ground edge maps to
        // pixel size, one past the last row or column, so callers should keep to the inside of the
        // ground square.
        const QPointF p = m_transform.map(QPointF(x, y));
        return m_image.pixel(static_cast<int>(p.x()), static_cast<int>(p.y()));
    }
    double Scale() const { return m_scale; }

private:
    QImage m_image;
    QPainter m_painter;
    double m_scale;
    QTransform m_transform;
};

} // namespace sheet
