/*
 * Makes the fourteen fill-pattern tiles on demand: three decoded from embedded PNG data and eleven
 * drawn antialiased on 256-pixel canvases. PatternTile looks in one static array under
 * TexturedDrawingLock(), makes a missing tile with MakeTile and keeps it there;
 * ReleasePatternTiles empties the array and PatternTilesMade counts what it holds. Drawn marks go
 * through Wrapped so the tile repeats without seams, and the scattered tiles take their places
 * from a generator seeded afresh for each tile, so a tile made again after a release has the same
 * marks.
 */
#include "geodata/vector/PatternTiles.h"

#include "foundation/DIBSection.h"

#include <QPainter>
#include <QPainterPath>

#include <array>
#include <random>

namespace tarnwick {

namespace {

#include "resources/PatternTiles.inc"

constexpr int kTileSize = 256;

// A failed decode leaves a null image, and converting it stays null, so PatternTile tries again on
// the next call.
QImage Bitmap(const unsigned char* data, size_t size)
{
    QImage image;
    image.loadFromData(data, static_cast<int>(size), "PNG");
    return image.convertToFormat(QImage::Format_RGB32);
}

// Every mark is drawn at its place and shifted by one tile each way, so that
// marks crossing an edge come back in on the other side and tiles join
// without seams.
template <typename Mark> void Wrapped(QPainter& painter, Mark mark)
{
    // Nine draws, at offsets of -256, 0 and 256 on each axis; save and restore keep the
    // translations from adding up.
    for (int dy = -kTileSize; dy <= kTileSize; dy += kTileSize)
        for (int dx = -kTileSize; dx <= kTileSize; dx += kTileSize) {
            painter.save();
            painter.translate(dx, dy);
            mark();
            painter.restore();
        }
}

void Dot(QPainter& painter, double x, double y, double diameter)
{
    Wrapped(painter, [&] { painter.drawEllipse(QPointF(x, y), diameter / 2, diameter / 2); });
}

class TileCanvas {
public:
    // The image is filled before the painter begins on it; m_image is declared before m_painter,
    // so it is built first and outlives the painter.
    explicit TileCanvas(QColor background = Qt::transparent)
        : m_image(kTileSize, kTileSize, QImage::Format_ARGB32_Premultiplied)
    {
        m_image.fill(background);
        m_painter.begin(&m_image);
        m_painter.setRenderHint(QPainter::Antialiasing, true);
    }
    QPainter& Painter() { return m_painter; }
    // Ends the painter before handing the image out, so call it once and only after the last mark.
    QImage Finish()
    {
        m_painter.end();
        return m_image;
    }

private:
    QImage m_image;
    QPainter m_painter;
};

void DotBrush(QPainter& painter, QColor colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
}

QImage ScatteredScrub()
{
    TileCanvas canvas;
    QPainter& p = canvas.Painter();
    p.setPen(QPen(QColor(0x80, 0xC0, 0x18), 12, Qt::SolidLine, Qt::FlatCap));
    const struct {
        int x, y, start;
    } arcs[] = {{20, 30, 10}, {150, 20, -20}, {90, 110, 90}, {30, 180, -90}, {170, 170, 170}};
    // Angles are in sixteenths of a degree: each arc is a half circle of a 50-pixel box, e.g. {20,
    // 30, 10} starts at 10 degrees inside the box at (20, 30).
    for (const auto& arc : arcs)
        Wrapped(p, [&] { p.drawArc(QRectF(arc.x, arc.y, 50, 50), arc.start * 16, 180 * 16); });
    return canvas.Finish();
}

QImage Shingle(std::mt19937& random)
{
    TileCanvas canvas;
    QPainter& p = canvas.Painter();
    DotBrush(p, QColor(0x40, 0x40, 0x40));
    for (int row = 0; row < 9; ++row)
        for (int column = 0; column < 9; ++column)
            Dot(p, column * 28 + 4 + random() % 20, row * 28 + 4 + random() % 20, 4 + random() % 7);
    return canvas.Finish();
}

QImage Swamp(std::mt19937& random)
{
    TileCanvas canvas;
    QPainter& p = canvas.Painter();
    p.setPen(QPen(QColor(0x82, 0xC8, 0xE6), 5, Qt::SolidLine, Qt::FlatCap));
    for (int by = 0; by < 3; ++by)
        for (int bx = 0; bx < 3; ++bx) {
            // Motif origins start at -64, 64 and 192 plus 0 to 50, so the left and top ones lie
            // partly outside the tile and come in through Wrapped.
            const double x = 128 * bx - 64 + static_cast<double>(random() % 51);
            const double y = 128 * by - 64 + static_cast<double>(random() % 51);
            Wrapped(p, [&] {
                p.drawLine(QPointF(x, y + 30), QPointF(x + 60, y + 30));
                p.drawLine(QPointF(x + 10, y + 40), QPointF(x + 50, y + 40));
                const QPointF tuft[] = {{x + 15, y + 28}, {x + 22, y + 8}, {x + 30, y + 28}, {x + 38, y + 10},
                                        {x + 45, y + 28}};
                p.drawPolyline(tuft, 5);
            });
        }
    return canvas.Finish();
}

QImage RandomDots(std::mt19937& random, QColor colour, int count, double first, double second)
{
    TileCanvas canvas;
    QPainter& p = canvas.Painter();
    DotBrush(p, colour);
    for (int i = 0; i < count; ++i) {
        const double x = random() % kTileSize, y = random() % kTileSize;
        // Even dots take the first diameter, odd ones the second.
        Dot(p, x, y, i % 2 == 0 ? first : second);
    }
    return canvas.Finish();
}

QImage GridDots(std::mt19937& random, QColor colour, std::initializer_list<double> diameters)
{
    TileCanvas canvas;
    QPainter& p = canvas.Painter();
    DotBrush(p, colour);
    const std::vector<double> sizes(diameters);
    // Eight rows 32 apart from y = 16 and eight columns 33 apart from x = 16 (the last at 247).
    for (int y = 16; y < kTileSize; y += 32)
        for (int x = 16; x < kTileSize; x += 33)
            Dot(p, x + static_cast<int>(random() % 9) - 4, y + static_cast<int>(random() % 9) - 4,
                sizes[random() % sizes.size()]);
    return canvas.Finish();
}

QImage MoraineWall(std::mt19937& random)
{
    TileCanvas canvas;
    QPainter& p = canvas.Painter();
    DotBrush(p, QColor(0x40, 0x40, 0x40));
    for (int y = 8; y < kTileSize; y += 16)
        for (int x = 8; x < kTileSize; x += 16)
            Dot(p, x + static_cast<int>(random() % 11) - 5, y + static_cast<int>(random() % 11) - 5, 5 + random() % 6);
    return canvas.Finish();
}

QImage Cemetery()
{
    TileCanvas canvas;
    QPainter& p = canvas.Painter();
    p.setPen(QPen(Qt::black, 10, Qt::SolidLine, Qt::FlatCap));
    // Crosses at 35, 98, 161 and 224 each way; with arms of 20 the last ends at 244, inside the
    // tile, so no wrapping is needed.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            const double x = 35 + 63 * column, y = 35 + 63 * row;
            p.drawLine(QPointF(x - 20, y), QPointF(x + 20, y));
            p.drawLine(QPointF(x, y - 20), QPointF(x, y + 20));
        }
    return canvas.Finish();
}

QImage CoastalRocks(std::mt19937& random)
{
    // An opaque background, unlike the other drawn tiles.
    TileCanvas canvas(QColor(0xBE, 0xAD, 0xB4));
    QPainter& p = canvas.Painter();
    DotBrush(p, QColor(0x96, 0x85, 0x8C));
    for (int y = 50; y <= 250; y += 50)
        for (int x = 50; x <= 250; x += 50) {
            const double cx = x + static_cast<int>(random() % 65) - 25;
            const double cy = y + static_cast<int>(random() % 65) - 25;
            // 0 draws one ellipse, 1 adds a second, 2 adds two more.
            const int shape = static_cast<int>(random() % 3);
            Wrapped(p, [&] {
                p.drawEllipse(QPointF(cx, cy), 12, 8);
                if (shape >= 1)
                    p.drawEllipse(QPointF(cx + 9, cy + 5), 8, 6);
                if (shape == 2) {
                    p.drawEllipse(QPointF(cx - 8, cy + 6), 6, 5);
                    p.drawEllipse(QPointF(cx + 2, cy - 8), 7, 5);
                }
            });
        }
    return canvas.Finish();
}

QImage MakeTile(int index)
{
    // Each tile has a generator of its own: the seed the pattern is known
    // by, else a fixed one per tile, so tiles never depend on what was drawn before.
    std::mt19937 random(index == 12 ? 123457u : index == 4 || index == 5 || index == 6 || index == 13
                                                    ? 765432u
                                                    : 1000u + static_cast<unsigned>(index));
    switch (index) {
    case 0: return Bitmap(kPatternTile249, sizeof kPatternTile249);
    case 1: return Bitmap(kPatternTile250, sizeof kPatternTile250);
    case 2: return ScatteredScrub();
    case 3: return Shingle(random);
    case 4: return Swamp(random);
    case 5: return RandomDots(random, QColor(0x32, 0x32, 0x32), 200, 6, 4);
    case 6: return RandomDots(random, Qt::black, 100, 15, 10);
    case 7: return GridDots(random, QColor(0x40, 0x40, 0x40), {13, 9});
    case 8: return GridDots(random, QColor(0x20, 0x20, 0x20), {11, 8, 16});
    case 9: return MoraineWall(random);
    case 10: return Cemetery();
    case 11: return Bitmap(kPatternTile255, sizeof kPatternTile255);
    case 12: return RandomDots(random, QColor(0x64, 0x96, 0x1E), 300, 10, 7);
    case 13: return CoastalRocks(random);
    // Reached only by an index outside 0 to 13, which PatternTile turns away first.
    default: return QImage();
    }
}

std::array<QImage, kPatternTileCount>& Tiles()
{
    // Built on first call; its contents are read and written only under TexturedDrawingLock() by
    // the functions below.
    static std::array<QImage, kPatternTileCount> tiles;
    return tiles;
}

} // namespace

QImage PatternTile(int index)
{
    // Checked before the lock, so a bad index never takes it.
    if (index < 0 || index >= kPatternTileCount)
        return QImage();
    CSectionLock lock(TexturedDrawingLock());
    QImage& tile = Tiles()[static_cast<size_t>(index)];
    if (tile.isNull())
        tile = MakeTile(index);
    return tile;
}

void ReleasePatternTiles()
{
    CSectionLock lock(TexturedDrawingLock());
    for (QImage& tile : Tiles())
        tile = QImage();
}

int PatternTilesMade()
{
    CSectionLock lock(TexturedDrawingLock());
    int made = 0;
    for (const QImage& tile : Tiles())
        made += tile.isNull() ? 0 : 1;
    return made;
}

} // namespace tarnwick
