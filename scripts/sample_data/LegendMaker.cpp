#include "LegendMaker.h"

#include "JpegEncoder.h"
#include "SampleFrame.h"
#include "support/RasterSegmentWriter.h"
#include "support/SeriesFolderWriter.h"

#include <QBuffer>
#include <QPainter>

#include <functional>
#include <vector>

namespace tarnwick::sample {

namespace {

constexpr int kWidth = kSegmentPixels;
constexpr int kRowHeight = 80;
constexpr int kSwatch = 48;
// 1.8 times the width: what a legend window shows.
constexpr int kKeyHeight = kWidth * 18 / 10;

struct KeyRow {
    const char* name;
    std::function<void(QPainter&, const QRect&)> draw;
};

QColor Colour(uint32_t rgb)
{
    return QColor::fromRgb(rgb);
}

void Swatch(QPainter& painter, const QRect& box, uint32_t fill)
{
    painter.setPen(QPen(Colour(kTextColour), 1));
    painter.setBrush(Colour(fill));
    painter.drawRect(box);
}

void CoastLine(QPainter& painter, const QRect& box)
{
    painter.fillRect(box, Colour(kSeaColour));
    QPolygon land;
    land << box.topLeft() << QPoint(box.center().x(), box.top()) << QPoint(box.center().x() - 8, box.bottom())
         << box.bottomLeft();
    painter.setPen(QPen(Colour(kCoastColour), 3));
    painter.setBrush(Colour(kLandColour));
    painter.drawPolygon(land);
}

void TownDot(QPainter& painter, const QRect& box, int radius)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(Colour(kTownColour));
    painter.drawEllipse(box.center(), radius, radius);
}

void Relief(QPainter& painter, const QRect& box)
{
    QLinearGradient shade(box.topLeft(), box.topRight());
    shade.setColorAt(0, Colour(kLandColour).darker(130));
    shade.setColorAt(1, Colour(kLandColour));
    painter.fillRect(box, shade);
    painter.setPen(QPen(Colour(kTextColour), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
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
    int top = 90;
    for (const KeyRow& row : rows) {
        const QRect swatch(24, top + (kRowHeight - kSwatch) / 2, kSwatch * 2, kSwatch);
        row.draw(painter, swatch);
        painter.setPen(Colour(kTextColour));
        painter.drawText(QRect(swatch.right() + 24, top, kWidth - swatch.right() - 40, kRowHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(row.name));
        top += kRowHeight;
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
                       {"Sea", [](QPainter& p, const QRect& b) { Swatch(p, b, kSeaColour); }},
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
                       {"Sea", [](QPainter& p, const QRect& b) { Swatch(p, b, kSeaColour); }},
                       {"Land and lakes", [](QPainter& p, const QRect& b) { Swatch(p, b, kLandColour); }},
                       {"Coast line", CoastLine},
                       {"Town and its name", [](QPainter& p, const QRect& b) { TownDot(p, b, 6); }},
                   },
                   kKeyHeight);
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
