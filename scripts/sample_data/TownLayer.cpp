/*
 * Builds the town layout in two passes and then draws it one rectangle at a time. The first pass
 * converts each kept town to pixels and reserves its dot box. The second pass gives each name,
 * largest town first, the first of four haloed boxes that meets nothing reserved, and then
 * reserves that box too. Touches and Draw both test the stored bounds, so a rectangle that catches
 * only part of a name still draws all of it.
 */
#include "TownLayer.h"

#include "GroundOutline.h"
#include "SampleFrame.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <iterator>

namespace tarnwick::sample {

namespace {

constexpr double kDotRadius = 3.0;
constexpr double kCityDotRadius = 4.0;
constexpr double kHalo = 3.0;
// Between a dot's edge and its name's halo.
constexpr double kGap = 1.5;

double DotRadius(bool city)
{
    return city ? kCityDotRadius : kDotRadius;
}

QRectF DotRect(const QPointF& dot, bool city)
{
    // The box reaches one pixel past the radius, which holds the outer half of the 1.5-wide white
    // rim that Draw gives each dot.
    const double r = DotRadius(city) + 1;
    return QRectF(dot.x() - r, dot.y() - r, 2 * r, 2 * r);
}

bool Overlaps(const QRectF& rect, const std::vector<QRectF>& taken)
{
    return std::any_of(taken.begin(), taken.end(), [&](const QRectF& other) { return rect.intersects(other); });
}

} // namespace

QPointF GroundToSeriesPixels(const QPointF& ground, int metresPerPixel)
{
    // North grows upward but pixel rows grow downward, so y is flipped. At 10 metres per pixel, a
    // point 1000 m east of kEastOrigin and 500 m south of kNorthOrigin lands at (100, 50).
    return QPointF((ground.x() - kEastOrigin) / metresPerPixel, (kNorthOrigin - ground.y()) / metresPerPixel);
}

TownLayer::TownLayer(const std::vector<Town>& towns, int metresPerPixel, int fontPixels, int64_t minimumPopulation)
    : m_fontPixels(fontPixels)
{
    std::vector<Town> ordered;
    std::copy_if(towns.begin(), towns.end(), std::back_inserter(ordered),
                 [&](const Town& town) { return town.population >= minimumPopulation; });
    // A stable sort keeps towns of equal population in their input order, so the placement comes
    // out the same on every run.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Town& a, const Town& b) { return a.population > b.population; });
    std::vector<QRectF> taken;
    for (const Town& town : ordered) {
        PlacedTown placed;
        placed.dot = GroundToSeriesPixels(LatLonToGround(town.lat, town.lon), metresPerPixel);
        placed.name = QString::fromStdString(town.name);
        placed.city = town.population >= kCityPopulation;
        // Every dot is reserved before any name is placed, so no name can cover a dot, not even
        // the dot of a smaller town.
        taken.push_back(DotRect(placed.dot, placed.city));
        m_towns.push_back(placed);
    }
    for (PlacedTown& town : m_towns) {
        const QFontMetricsF metrics(Font(town.city));
        const QRectF text = metrics.tightBoundingRect(town.name); // relative to the baseline start
        // The name's box (with its halo) starts clear of the dot's own box.
        const double r = DotRadius(town.city) + 1 + kGap + kHalo;
        const double w = text.width();
        const double h = text.height();
        const QPointF& p = town.dot;
        // Top-left corners of the name beside, before, above and below the dot.
        const QPointF candidates[] = {{p.x() + r, p.y() - h / 2}, {p.x() - r - w, p.y() - h / 2},
                                      {p.x() - w / 2, p.y() - r - h}, {p.x() - w / 2, p.y() + r}};
        for (const QPointF& corner : candidates) {
            const QRectF box = QRectF(corner, QSizeF(w, h)).adjusted(-kHalo, -kHalo, kHalo, kHalo);
            if (Overlaps(box, taken))
                continue;
            taken.push_back(box);
            town.labelled = true;
            // Subtracting the tight box's offset moves the baseline start so that the glyphs'
            // top-left lands exactly on the chosen corner.
            town.textOrigin = corner - text.topLeft();
            town.nameBox = box;
            town.bounds = box.united(DotRect(p, town.city));
            break;
        }
        // When no position is free, the town keeps its dot but gets no name, and its bounds shrink
        // to the dot box.
        if (!town.labelled)
            town.bounds = DotRect(p, town.city);
    }
}

QFont TownLayer::Font(bool city) const
{
    QFont font("DejaVu Sans");
    font.setPixelSize(m_fontPixels);
    font.setBold(city);
    return font;
}

bool TownLayer::Touches(const QRectF& pixels) const
{
    return std::any_of(m_towns.begin(), m_towns.end(),
                       [&](const PlacedTown& town) { return town.bounds.intersects(pixels); });
}

void TownLayer::Draw(QPainter& painter, const QRectF& pixels) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const PlacedTown& town : m_towns) {
        if (!town.bounds.intersects(pixels))
            continue;
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(QColor(QRgb(kTownColour)));
        const double r = DotRadius(town.city);
        painter.drawEllipse(town.dot, r, r);
        if (!town.labelled)
            continue;
        QPainterPath text;
        text.addText(town.textOrigin, Font(town.city), town.name);
        // A white stroke twice kHalo wide is drawn first and the fill goes over it, so kHalo of
        // white shows around every letter.
        painter.setPen(QPen(Qt::white, 2 * kHalo, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(text);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(QRgb(kTextColour)));
        painter.drawPath(text);
    }
    painter.restore();
}

} // namespace tarnwick::sample
