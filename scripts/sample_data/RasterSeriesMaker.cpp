/*
 * Makes one raster series. The constructor builds the town layer when the spec asks for towns,
 * converts each outline polygon to a ring once, and encodes one all-sea segment file for reuse.
 * Write runs RowSegmentFiles over the rows in parallel; each row with content is drawn once as a
 * strip by RenderRow and cut into JPEG segments. Segments where HasContent finds no polygon or
 * town reuse the sea file. SegmentFile appends an elevation grid when the spec has at least two
 * cells per side.
 */
#include "RasterSeriesMaker.h"

#include "JpegEncoder.h"
#include "foundation/ParallelFor.h"
#include "support/SeriesFolderWriter.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace tarnwick::sample {

namespace {

// Coast pen width in pixels, thinner on coarse series: 1000 m per pixel or more gives 1.0, from
// 250 up to 1000 gives 1.2, and anything finer gives 1.5.
double CoastPixels(int metresPerPixel)
{
    return metresPerPixel >= 1000 ? 1.0 : metresPerPixel >= 250 ? 1.2 : 1.5;
}

int TownFontPixels(int metresPerPixel)
{
    return metresPerPixel >= 250 ? 12 : 13;
}

} // namespace

RasterSeriesMaker::RasterSeriesMaker(const RasterSeriesSpec& spec, const GroundOutline& outline,
                                     const Terrain& terrain, const HillShade& shade, const std::vector<Town>& towns)
    : m_spec(spec),
      m_outline(outline),
      m_terrain(terrain),
      m_shade(shade),
      m_segmentGround(spec.metresPerPixel * kSegmentPixels),
      m_columns(FrameColumns(m_segmentGround)),
      m_rows(FrameRows(m_segmentGround))
{
    if (spec.towns)
        m_towns = std::make_unique<TownLayer>(towns, spec.metresPerPixel, TownFontPixels(spec.metresPerPixel),
                                               spec.townPopulation);
    for (const GroundPolygon& polygon : outline.Polygons())
        m_rings.push_back(RingOfGround(polygon.ring));
    QImage sea(kSegmentPixels, kSegmentPixels, QImage::Format_RGB32);
    sea.fill(QColor(QRgb(kSeaColour)));
    // Row and column -1 mark the shared sea file, for which ElevationGrid returns all-zero
    // heights.
    m_seaFile = SegmentFile(EncodeJpeg(sea, sea.rect(), kJpegQuality), -1, -1);
}

// The west edge grows with the column and the north edge falls with the row. The rect's top is the
// southern edge, so top is less than bottom in metres.
QRectF RasterSeriesMaker::SegmentGroundRect(int row, int column) const
{
    const double west = kEastOrigin + static_cast<double>(column) * m_segmentGround;
    const double north = kNorthOrigin - static_cast<double>(row) * m_segmentGround;
    return QRectF(west, north - m_segmentGround, m_segmentGround, m_segmentGround);
}

// The segment's place in the whole frame in pixels, which is how the town layer is asked.
QRectF RasterSeriesMaker::SegmentPixelRect(int row, int column) const
{
    return QRectF(column * kSegmentPixels, row * kSegmentPixels, kSegmentPixels, kSegmentPixels);
}

bool RasterSeriesMaker::HasContent(int row, int column) const
{
    // A coast just outside still reaches in with its pen and anti-aliasing.
    const double margin = 3.0 * m_spec.metresPerPixel;
    // Example: at 250 m per pixel the segment is widened by 750 m on each side.
    const QRectF ground = SegmentGroundRect(row, column).adjusted(-margin, -margin, margin, margin);
    for (const GroundPolygon& polygon : m_outline.Polygons())
        if (polygon.bounds.intersects(ground))
            return true;
    // Towns are tested against the segment's frame pixels, not its ground.
    return m_towns && m_towns->Touches(SegmentPixelRect(row, column));
}

QImage RasterSeriesMaker::ReliefOfRow(int row, const QRectF& band) const
{
    QImage relief(m_columns * kSegmentPixels, kSegmentPixels, QImage::Format_RGB32);
    // Both edges start crossed, so only land polygons that cross the band widen the span; with
    // none, west stays greater than east.
    double west = band.right();
    double east = band.left();
    for (const GroundPolygon& polygon : m_outline.Polygons())
        if (!polygon.water && polygon.bounds.intersects(band)) {
            west = std::min(west, polygon.bounds.left());
            east = std::max(east, polygon.bounds.right());
        }
    relief.fill(QColor(QRgb(kLandColour)));
    const double scale = 1.0 / m_spec.metresPerPixel;
    // The image's origin is the frame's west edge and this row's north edge. The pixel columns
    // passed run from one before the western land edge to one after the eastern one.
    m_shade.Paint(relief, kEastOrigin, kNorthOrigin - static_cast<double>(row) * m_segmentGround,
                  m_spec.metresPerPixel, static_cast<int>(std::floor((west - kEastOrigin) * scale)) - 1,
                  static_cast<int>(std::ceil((east - kEastOrigin) * scale)) + 1);
    return relief;
}

QImage RasterSeriesMaker::RenderRow(int row) const
{
    QImage image(m_columns * kSegmentPixels, kSegmentPixels, QImage::Format_RGB32);
    image.fill(QColor(QRgb(kSeaColour)));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = 1.0 / m_spec.metresPerPixel;
    const double top = static_cast<double>(row) * kSegmentPixels;
    // Maps metres to strip pixels: x = (e - kEastOrigin)/m and y = (kNorthOrigin - n)/m - top, so
    // the row's northern edge lands on y 0.
    painter.setTransform(QTransform(scale, 0, 0, -scale, -kEastOrigin * scale, kNorthOrigin * scale - top));

    const double margin = 3.0 * m_spec.metresPerPixel;
    // The band is the row's ground span, widened by the margin on every side; its rect top is the
    // southern edge.
    const QRectF band(kEastOrigin - margin, kNorthOrigin - (row + 1.0) * m_segmentGround - margin,
                      static_cast<double>(m_columns) * m_segmentGround + 2 * margin, m_segmentGround + 2 * margin);
    const auto& polygons = m_outline.Polygons();
    QPen coast(QColor(QRgb(kCoastColour)), CoastPixels(m_spec.metresPerPixel));
    coast.setCosmetic(true);
    coast.setJoinStyle(Qt::RoundJoin);
    // Land first, filled with its relief in pixels, then the lakes over it,
    // flat, each with its shore. Each ring is cut to the row first (its cut
    // edges lie in the margin, off the image), so that the painter does not
    // trace the whole coast of an island for every row.
    QBrush land(ReliefOfRow(row, band));
    // The relief image is in strip pixels, so the brush takes the inverse of the metre transform
    // to lay its pixels one to one.
    land.setTransform(painter.transform().inverted());
    // The band's edges are rounded inwards to whole metres, as the rings are; the names follow
    // QRectF's axes, not the compass.
    const int bandTop = static_cast<int>(std::ceil(band.bottom()));
    const int bandBottom = static_cast<int>(std::floor(band.top()));
    for (bool water : {false, true})
        for (size_t i = 0; i < polygons.size(); ++i) {
            // Each pass skips the polygons of the other kind and those whose bounds miss the band.
            if (polygons[i].water != water || !polygons[i].bounds.intersects(band))
                continue;
            const Ring ring = ClipRingAtY(ClipRingAtY(m_rings[i], bandTop, false), bandBottom, true);
            // A cut that leaves fewer than three points has no area to draw.
            if (ring.size() < 3)
                continue;
            QPolygonF polygon;
            polygon.reserve(static_cast<qsizetype>(ring.size()));
            for (const CDigitalMapPoint& p : ring)
                polygon << QPointF(p.x, p.y);
            // Fill and shore are drawn as two passes over the same polygon so the pen lies on top
            // of the fill; lakes are filled with the sea colour.
            painter.setPen(Qt::NoPen);
            painter.setBrush(water ? QBrush(QColor(QRgb(kSeaColour))) : land);
            painter.drawPolygon(polygon, Qt::WindingFill);
            painter.setPen(coast);
            painter.setBrush(Qt::NoBrush);
            painter.drawPolygon(polygon, Qt::WindingFill);
        }
    if (m_towns) {
        // Towns are drawn in frame pixels, shifted up by top so that the row's frame rectangle
        // lands on the strip.
        painter.setTransform(QTransform::fromTranslate(0, -top));
        m_towns->Draw(painter, QRectF(0, top, image.width(), kSegmentPixels));
    }
    return image;
}

ElevationGridData RasterSeriesMaker::ElevationGrid(int row, int column) const
{
    const int cells = m_spec.elevationCells;
    ElevationGridData grid;
    grid.columns = static_cast<int16_t>(cells);
    grid.rows = static_cast<int16_t>(cells);
    grid.heights.assign(static_cast<size_t>(cells) * cells, 0);
    if (row < 0)
        return grid; // the shared sea segment
    const QRectF ground = SegmentGroundRect(row, column);
    // The cells sample the segment edge to edge, so the step is the side over cells - 1. Example:
    // 5 cells over 20000 m gives a 5000 m step, with points on both edges.
    const double step = static_cast<double>(m_segmentGround) / (cells - 1);
    // Rows from the southern edge northwards, each from west to east.
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i)
            grid.heights[static_cast<size_t>(j) * cells + i] =
                m_terrain.HeightAtGround(QPointF(ground.left() + i * step, ground.top() + j * step));
    return grid;
}

std::string RasterSeriesMaker::SegmentFile(const std::string& jpeg, int row, int column) const
{
    // Fewer than two cells per side means the series carries no elevation grid.
    if (m_spec.elevationCells < 2)
        return RasterSegmentBytes(jpeg);
    const ElevationGridData grid = ElevationGrid(row, column);
    return RasterSegmentBytes(jpeg, &grid);
}

std::vector<std::string> RasterSeriesMaker::RowSegmentFiles(int row) const
{
    std::vector<std::string> files;
    // The strip is rendered only if some segment in the row has content. Each segment is then
    // either encoded from its slice of the strip or replaced by the sea file.
    bool anyContent = false;
    for (int column = 0; column < m_columns; ++column)
        anyContent = anyContent || HasContent(row, column);
    const QImage image = anyContent ? RenderRow(row) : QImage();
    for (int column = 0; column < m_columns; ++column) {
        if (!HasContent(row, column)) {
            files.push_back(m_seaFile);
            continue;
        }
        const QRect area(column * kSegmentPixels, 0, kSegmentPixels, kSegmentPixels);
        files.push_back(SegmentFile(EncodeJpeg(image, area, kJpegQuality), row, column));
    }
    return files;
}

void RasterSeriesMaker::Write(Manifest& manifest, int jobs) const
{
    const std::filesystem::path folder = manifest.Root() / m_spec.path;
    std::filesystem::create_directories(folder);
    const SeriesFolderWriter writer(folder, ".jpg");
    ParallelFor(m_rows, jobs, [&](int row) {
        const std::vector<std::string> files = RowSegmentFiles(row);
        // Each row's files are recorded once the row is done, with the pixel offset of each
        // segment's top-left corner, row first.
        for (int column = 0; column < m_columns; ++column)
            manifest.Record(writer.Add(row * kSegmentPixels, column * kSegmentPixels, files[column]));
    });
}

} // namespace tarnwick::sample
