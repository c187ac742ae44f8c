#include "LegendMaker.h"

#include "HillShade.h"
#include "JpegEncoder.h"
#include "SampleFrame.h"
#include "VectorSeriesMaker.h"
#include "geodata/series/MapSegment.h"
#include "geodata/vector/DigitalMapFeature.h"
#include "geodata/vector/VectorDrawOrders.h"
#include "support/RasterSegmentWriter.h"
#include "support/SeriesFolderWriter.h"

#include <QBuffer>
#include <QPainter>

#include <cmath>
#include <functional>
#include <vector>

namespace tarnwick::sample {

namespace {

constexpr int kWidth = kSegmentPixels;
constexpr int kRowHeight = 80;
constexpr int kFirstRowTop = 90;
constexpr int kSwatch = 48;
// 1.8 times the width: what a legend window shows.
constexpr int kKeyHeight = kWidth * 18 / 10;
// The vector key's swatches are drawn as the packed series draws its
// segments at this detail level, where sizes are as its styles write them.
constexpr int kVectorLevel = 2;
// Vector key rows.
constexpr int kVectorSeaRow = 0;
constexpr int kVectorLandRow = 1;

int RowTop(int row)
{
    return kFirstRowTop + row * kRowHeight;
}

QRect SwatchRect(int row)
{
    return QRect(24, RowTop(row) + (kRowHeight - kSwatch) / 2, kSwatch * 2, kSwatch);
}

struct KeyRow {
    const char* name;
    std::function<void(QPainter&, const QRect&)> draw;
};

QColor Colour(uint32_t rgb)
{
    return QColor::fromRgb(rgb);
}

void Frame(QPainter& painter, const QRect& box)
{
    painter.setPen(QPen(Colour(kTextColour), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
}

void Swatch(QPainter& painter, const QRect& box, uint32_t fill)
{
    painter.setPen(QPen(Colour(kTextColour), 1));
    painter.setBrush(Colour(fill));
    painter.drawRect(box);
}

// The coast of a coast swatch, from its top to its bottom edge; land lies west of it.
QPolygon CoastOf(const QRect& box)
{
    return QPolygon(QList<QPoint>{QPoint(box.center().x(), box.top()), QPoint(box.center().x() - 8, box.bottom())});
}

QPolygon LandOf(const QRect& box)
{
    return QPolygon(QList<QPoint>{box.topLeft()}) << CoastOf(box) << box.bottomLeft();
}

void CoastLine(QPainter& painter, const QRect& box)
{
    painter.fillRect(box, Colour(kSeaColour));
    painter.setPen(QPen(Colour(kCoastColour), 3));
    painter.setBrush(Colour(kLandColour));
    painter.drawPolygon(LandOf(box));
}

void TownDot(QPainter& painter, const QRect& box, int radius)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(Colour(kTownColour));
    painter.drawEllipse(box.center(), radius, radius);
}

// A ridge running north and south across the swatch, shaded as the maps
// shade their land: its western slope lit, its eastern one in shadow.
void Relief(QPainter& painter, const QRect& box)
{
    for (int x = box.left(); x <= box.right(); ++x) {
        const double across = (x - box.left() + 0.5) / box.width(); // 0 west .. 1 east
        const double eastSlope = 0.25 * std::cos(across * M_PI);
        painter.setPen(QColor::fromRgb(HillShade::ShadedLand(eastSlope, 0)));
        painter.drawLine(x, box.top(), x, box.bottom());
    }
    Frame(painter, box);
}

// The variant the packed series' draw order gives the code's features.
int PackedVariant(uint16_t code)
{
    for (const VectorDrawStep& step : PackedSeriesDrawOrder(kVectorLevel, false))
        if (step.code == code && step.mode == VectorDrawStep::Single)
            return step.variant;
    return 0;
}

// A feature of the code through the given key pixels (a ring for an area),
// drawn by the vector series' own styles at the given ground units a pixel.
void VectorFeature(QPainter& painter, uint16_t code, const QPolygon& pixels, double unitsPerPixel = 1.0)
{
    CDigitalMapFeature feature;
    feature.m_nCode = code;
    std::vector<CGroundPoint> ground;
    for (const QPoint& pixel : pixels) // north up: a pixel lower down is further south
        ground.push_back({static_cast<int>(-pixel.y() * unitsPerPixel), static_cast<int>(pixel.x() * unitsPerPixel)});
    CDigitalMapPart part;
    part.SetFromPointArray(ground);
    feature.m_rcBounds = part.GetBounds();
    feature.m_pParts.push_back(std::move(part));
    painter.save();
    painter.setTransform(QTransform(1 / unitsPerPixel, 0, 0, -1 / unitsPerPixel, 0, 0), true);
    feature.DrawByCode(painter, PackedVariant(code), kVectorLevel);
    painter.restore();
}

void VectorPaper(QPainter& painter, const QRect& box)
{
    painter.fillRect(box, QColor::fromRgb(CMapSegment::kVectorPaperColour));
}

void VectorSea(QPainter& painter, const QRect& box)
{
    VectorPaper(painter, box);
    Frame(painter, box);
}

// The land of the "Land and lakes" swatch: all but its right third, the lake.
QRect VectorLakeRect(const QRect& box)
{
    return QRect(box.left() + box.width() * 2 / 3, box.top() + box.height() / 4, box.width() / 4, box.height() / 2);
}

void VectorLandAndLake(QPainter& painter, const QRect& box)
{
    VectorPaper(painter, box);
    VectorFeature(painter, kLandCode, QPolygon(box));
    VectorFeature(painter, kLakeCode, QPolygon(VectorLakeRect(box)));
    Frame(painter, box);
}

void VectorCoast(QPainter& painter, const QRect& box)
{
    VectorPaper(painter, box);
    VectorFeature(painter, kLandCode, LandOf(box));
    VectorFeature(painter, kCoastCode, CoastOf(box));
    Frame(painter, box);
}

void VectorTown(QPainter& painter, const QRect& box)
{
    // The dot at a third of its size in ground units, so that it stands as large as a town's name.
    VectorFeature(painter, kTownDotCodes[0], QPolygon(QList<QPoint>{box.center()}), 3.0);
}

QImage DrawKey(const char* title, const std::vector<KeyRow>& rows, int height)
{
    QImage image(kWidth, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont heading(QStringLiteral("DejaVu Sans"));
    heading.setPixelSize(26);
    heading.setBold(true);
    painter.setFont(heading);
    painter.setPen(Colour(kTextColour));
    painter.drawText(QRect(16, 12, kWidth - 32, 60), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(title));
    QFont text(QStringLiteral("DejaVu Sans"));
    text.setPixelSize(22);
    painter.setFont(text);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const KeyRow& row = rows[static_cast<size_t>(i)];
        const QRect swatch = SwatchRect(i);
        row.draw(painter, swatch);
        painter.setPen(Colour(kTextColour));
        painter.drawText(QRect(swatch.right() + 24, RowTop(i), kWidth - swatch.right() - 40, kRowHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(row.name));
    }
    painter.setPen(QPen(Colour(kCoastColour), 4));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(2, 2, kWidth - 4, height - 4));
    return image;
}

std::string BmpBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes.toStdString();
}

} // namespace

QImage DrawRasterLegend()
{
    // The key fills what a legend window shows, 1.8 times its width; the
    // rest of the second segment is white.
    QImage image(kWidth, kLegendRows * kSegmentPixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawImage(0, 0, DrawKey("Legend",
                   {
                       {"Sea and lakes", [](QPainter& p, const QRect& b) { Swatch(p, b, kSeaColour); }},
                       {"Land", [](QPainter& p, const QRect& b) { Swatch(p, b, kLandColour); }},
                       {"Coast", CoastLine},
                       {"Relief", Relief},
                       {"Town", [](QPainter& p, const QRect& b) { TownDot(p, b, 5); }},
                       {"City", [](QPainter& p, const QRect& b) { TownDot(p, b, 8); }},
                   },
                   kKeyHeight));
    return image;
}

QImage DrawVectorLegend()
{
    return DrawKey("Vector legend",
                   {
                       {"Sea", VectorSea},
                       {"Land and lakes", VectorLandAndLake},
                       {"Coast line", VectorCoast},
                       {"Town and its name", VectorTown},
                   },
                   kKeyHeight);
}

VectorLegendSpots VectorLegendSwatchSpots()
{
    const QRect sea = SwatchRect(kVectorSeaRow);
    const QRect land = SwatchRect(kVectorLandRow);
    return {sea.center(), QPoint(land.left() + land.width() / 4, land.center().y()),
            VectorLakeRect(land).center()};
}

void WriteLegends(Manifest& manifest)
{
    const QImage key = DrawRasterLegend();
    const SeriesFolderWriter writer(manifest.Root() / kRasterLegendPath, ".jpg");
    for (int row = 0; row < kLegendRows; ++row) {
        const QRect area(0, row * kSegmentPixels, kSegmentPixels, kSegmentPixels);
        manifest.Record(writer.Add(row * kSegmentPixels, 0, RasterSegmentBytes(EncodeJpeg(key, area, kJpegQuality))));
    }
    manifest.Write(std::string("Legends/") + kVectorLegendName + ".BMP", BmpBytes(DrawVectorLegend()));
}

} // namespace tarnwick::sample
