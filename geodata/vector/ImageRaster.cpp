#include "geodata/vector/ImageRaster.h"

#include "geodata/vector/AffineMap.h"
#include "geodata/vector/CoverageRaster.h"
#include "geodata/vector/CurveFlattening.h"
#include "geodata/vector/ElementPath.h"
#include "geodata/vector/OutlineStroker.h"
#include "geodata/vector/PixelBlend.h"
#include "geodata/vector/TiledTexture.h"
#include "geodata/vector/TransformScale.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPen>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace tarnwick {

QImage* PlainImageTarget(QPainter& painter)
{
    QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image || painter.hasClipping() ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1.0 ||
        !painter.testRenderHint(QPainter::Antialiasing))
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) ||
        image->devicePixelRatio() != 1.0 || image->isNull())
        return nullptr;
    return image;
}

namespace {

// How far the lines of a curve may stray from it, in pixels.
constexpr double kDeviceTolerance = 0.25;

CoverageRaster& ThreadRaster()
{
    thread_local CoverageRaster raster;
    return raster;
}

// How far the lines of a curve may stray from it in the path's own units.
double CurveTolerance(const QTransform& transform)
{
    const double scale = TransformScale(transform);
    return scale == 0 ? kDeviceTolerance : kDeviceTolerance / scale;
}

// Whether a shape within these bounds (device pixels) stays off the image.
bool OffImage(const QRectF& bounds, int width, int height)
{
    return bounds.right() < 0 || bounds.bottom() < 0 || bounds.left() > width || bounds.top() > height;
}

// The figures of the elements (a path's, bounded by their control points)
// through the transform into the raster, curves cut within the tolerance (in
// the path's units); false when a point lies beyond what the raster holds
// (the painter clips those itself). A path wholly off the image leaves the
// raster empty.
template <typename Elements>
bool AddPath(CoverageRaster& raster, int width, int height, const Elements& elements, const QRectF& controlPoints,
             const QTransform& transform, double tolerance)
{
    // Curves lie within their control points, so these bound every point.
    const QRectF bounds = transform.mapRect(controlPoints);
    if (!CoverageRaster::Representable(bounds.topLeft()) || !CoverageRaster::Representable(bounds.bottomRight()))
        return false;
    raster.Begin(width, height, bounds);
    if (OffImage(bounds, width, height))
        return true;
    const AffineMap to(transform);
    QPointF last;
    const size_t count = elements.size();
    for (size_t i = 0; i < count; ++i) {
        const QPainterPath::Element& e = elements[i];
        switch (e.type) {
        case QPainterPath::MoveToElement:
            raster.MoveTo(to(e));
            break;
        case QPainterPath::LineToElement:
            raster.LineTo(to(e));
            break;
        case QPainterPath::CurveToElement: {
            if (i + 2 >= count)
                return false;
            const QPainterPath::Element& c2 = elements[i + 1];
            const QPainterPath::Element& end = elements[i + 2];
            FlattenCubic(CurveToCut{last.x(), last.y(), e.x, e.y, c2.x, c2.y, end.x, end.y}, tolerance,
                         [&](QPointF p) { raster.LineTo(to(p)); });
            i += 2;
            last = end;
            continue;
        }
        default:
            return false;
        }
        last = e;
    }
    return true;
}

// `paint` is a solid colour or a tiled texture.
template <typename Elements, typename Paint>
bool FillElementsInto(QImage& image, const Elements& elements, const QRectF& controlPoints, Qt::FillRule rule,
                      const QTransform& transform, double tolerance, const Paint& paint)
{
    CoverageRaster& raster = ThreadRaster();
    if (!AddPath(raster, image.width(), image.height(), elements, controlPoints, transform, tolerance))
        return false;
    raster.Fill(image, rule == Qt::OddEvenFill ? CoverageRaster::FillRule::OddEven : CoverageRaster::FillRule::NonZero,
                paint);
    return true;
}

bool FillPathInto(QImage& image, const QPainterPath& path, const QTransform& transform, double tolerance,
                  uint32_t colour)
{
    return FillElementsInto(image, PainterPathElements{path}, path.controlPointRect(), path.fillRule(), transform,
                            tolerance, colour);
}

// An element path filled as its QPainterPath would be (odd-even).
bool FillPathInto(QImage& image, const ElementPath& path, const QTransform& transform, double tolerance,
                  uint32_t colour)
{
    return FillElementsInto(image, path.Elements(), path.ControlPointRect(), Qt::OddEvenFill, transform, tolerance,
                            colour);
}

// The painter's image when its transform is ours to draw under too.
QImage* FillTarget(QPainter& painter)
{
    QImage* image = PlainImageTarget(painter);
    return image && painter.transform().type() != QTransform::TxProject ? image : nullptr;
}

// Pens the painter strokes as we do: solid colours wider than a pixel, in
// pixels. Thinner ones take the painter's own line drawing.
bool StrokedAsOutline(const QPen& pen)
{
    return pen.style() != Qt::NoPen && !pen.isCosmetic() &&
           pen.widthF() > 1 && std::isfinite(pen.widthF()) && pen.brush().style() == Qt::SolidPattern;
}

// A path of lone straight lines, which the painter draws with flat or square
// caps by a line rasteriser of its own.
bool LonePiecesOnly(const QPainterPath& path)
{
    const int count = path.elementCount();
    if (count % 2 != 0)
        return false;
    for (int i = 0; i < count; i += 2)
        if (!path.elementAt(i).isMoveTo() || !path.elementAt(i + 1).isLineTo())
            return false;
    return true;
}

// A stroke's outline straight into the raster, its curves cut into lines as
// a path's are.
class RasterOutline : public IOutlineSink {
public:
    explicit RasterOutline(CoverageRaster& raster) : m_raster(raster) {}
    void MoveTo(QPointF point) override
    {
        m_raster.MoveTo(point);
        m_last = point;
    }
    void LineTo(QPointF point) override
    {
        m_raster.LineTo(point);
        m_last = point;
    }
    void CubicTo(QPointF control1, QPointF control2, QPointF end) override
    {
        const CurveToCut curve{m_last.x(), m_last.y(), control1.x(), control1.y(),
                               control2.x(), control2.y(), end.x(), end.y()};
        FlattenCubic(curve, kDeviceTolerance, [this](QPointF p) { m_raster.LineTo(p); });
        m_last = end;
    }

private:
    CoverageRaster& m_raster;
    QPointF m_last;
};

// The figures of lines (each a polyline) stroked into the image; false,
// drawing nothing, when they reach beyond what the raster holds.
bool StrokeFiguresInto(QImage& image, const std::vector<QPolygonF>& figures, const QPen& pen)
{
    QRectF bounds;
    for (const QPolygonF& figure : figures)
        bounds |= figure.boundingRect();
    // Joins and caps reach out a miter's length at the most.
    const double reach = pen.widthF() * (std::max(pen.miterLimit(), 1.0) + 1);
    bounds.adjust(-reach, -reach, reach, reach);
    if (!CoverageRaster::Representable(bounds.topLeft()) || !CoverageRaster::Representable(bounds.bottomRight()))
        return false;
    if (OffImage(bounds, image.width(), image.height()))
        return true;
    CoverageRaster& raster = ThreadRaster();
    raster.Begin(image.width(), image.height(), bounds);
    RasterOutline outline(raster);
    for (const QPolygonF& figure : figures)
        StrokeOutline(figure.constData(), static_cast<int>(figure.size()), pen, outline);
    raster.Fill(image, CoverageRaster::FillRule::NonZero, PremultipliedPixel(pen.color()));
    return true;
}

// The path's figures as polylines, when it has no curves.
bool LineFigures(const QPainterPath& path, std::vector<QPolygonF>& figures)
{
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        if (e.isCurveTo())
            return false;
        if (e.isMoveTo() || figures.empty())
            figures.emplace_back();
        figures.back() << QPointF(e);
    }
    return true;
}

// A path of either kind filled on the painter's image, where it may be.
template <typename Path>
bool FillOnTarget(QPainter& painter, const Path& path, bool empty, const QColor& colour)
{
    QImage* image = FillTarget(painter);
    if (!image)
        return false;
    if (empty || colour.alpha() == 0)
        return true;
    const QTransform& transform = painter.transform();
    return FillPathInto(*image, path, transform, CurveTolerance(transform), PremultipliedPixel(colour));
}

} // namespace

bool FillOnImage(QPainter& painter, const QPainterPath& path, const QColor& colour)
{
    return FillOnTarget(painter, path, path.isEmpty(), colour);
}

void FillSolid(QPainter& painter, const QPainterPath& path, const QColor& colour)
{
    if (!FillOnImage(painter, path, colour))
        painter.fillPath(path, colour);
}

bool FillOnImage(QPainter& painter, const ElementPath& path, const QColor& colour)
{
    return FillOnTarget(painter, path, path.IsEmpty(), colour);
}

void FillSolid(QPainter& painter, const ElementPath& path, const QColor& colour)
{
    if (!FillOnImage(painter, path, colour))
        painter.fillPath(path.ToPath(), colour);
}

bool FillTextureOnImage(QPainter& painter, const QPainterPath& path, const QBrush& brush)
{
    QImage* image = FillTarget(painter);
    if (!image)
        return false;
    const QTransform& transform = painter.transform();
    const std::optional<TiledTexture> texture =
        TiledTexture::For(brush, transform, painter.testRenderHint(QPainter::SmoothPixmapTransform), image->size());
    if (!texture)
        return false;
    if (path.isEmpty())
        return true;
    return FillElementsInto(*image, PainterPathElements{path}, path.controlPointRect(), path.fillRule(), transform,
                            CurveTolerance(transform), *texture);
}

void FillEachSolid(QPainter& painter, const std::vector<ElementPath>& paths, const QColor& colour)
{
    QImage* image = FillTarget(painter);
    if (!image || colour.alpha() == 0) {
        for (const ElementPath& path : paths)
            FillSolid(painter, path, colour);
        return;
    }
    const QTransform& transform = painter.transform();
    const double tolerance = CurveTolerance(transform);
    const uint32_t pixel = PremultipliedPixel(colour);
    for (const ElementPath& path : paths)
        if (!path.IsEmpty() && !FillPathInto(*image, path, transform, tolerance, pixel))
            painter.fillPath(path.ToPath(), colour);
}

bool StrokeOnImage(QPainter& painter, const QPainterPath& path, const QPen& pen)
{
    QImage* image = PlainImageTarget(painter);
    if (!image || !StrokedAsOutline(pen) || !painter.transform().isIdentity())
        return false;
    if (path.isEmpty() || pen.color().alpha() == 0)
        return true;
    // The painter cuts dashes off where they leave the image, and so lays
    // them out a little differently there.
    if (pen.style() != Qt::SolidLine && !QRectF(image->rect()).contains(path.controlPointRect()))
        return false;
    if (pen.capStyle() != Qt::RoundCap && LonePiecesOnly(path))
        return false;
    std::vector<QPolygonF> figures;
    if (OutlineStrokable(pen) && LineFigures(path, figures))
        return StrokeFiguresInto(*image, figures, pen);
    QPainterPathStroker stroker(pen);
    QPainterPath outline = stroker.createStroke(path);
    outline.setFillRule(Qt::WindingFill);
    return FillPathInto(*image, outline, QTransform(), kDeviceTolerance, PremultipliedPixel(pen.color()));
}

bool StrokePolylineOnImage(QPainter& painter, const QPolygonF& polyline, const QPen& pen)
{
    QImage* image = PlainImageTarget(painter);
    if (!image)
        return false;
    // A polyline of more than one line (or with round caps) goes straight
    // from its points to its outline.
    if (StrokedAsOutline(pen) && OutlineStrokable(pen) && painter.transform().isIdentity() &&
        (polyline.size() > 2 || pen.capStyle() == Qt::RoundCap))
        return pen.color().alpha() == 0 || StrokeFiguresInto(*image, {polyline}, pen);
    QPainterPath path;
    path.addPolygon(polyline);
    if (!StrokedAsOutline(pen))
        return StrokeHairlinesOnImage(painter, path, pen);
    return StrokeOnImage(painter, path, pen);
}

} // namespace tarnwick
