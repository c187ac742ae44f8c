/*
 * Decides which grid lines carry labels. LabelInterval turns the pixel pitch of lines and the room
 * a label needs into a round step, IsLabelledLine keeps only lines on multiples of that step,
 * IsGridCoordinate drops values outside the grid, and GridLabelCells drops any label whose cell
 * overlaps one reserved or claimed earlier on the page.
 */
#include "render/GridLabelSpacing.h"

#include <utility>

namespace tarnwick {

namespace {

constexpr long long kLargestCoordinate = 9999999;
constexpr int kMeasuredPixels = 1000;
// Past this many lines between labels there is no label on the page anyway.
constexpr int kLargestInterval = 1000000000;

} // namespace

bool IsGridCoordinate(long long value)
{
    return value >= 0 && value <= kLargestCoordinate;
}

int LabelInterval(double pitch, double room)
{
    // A zero, negative or NaN pitch, or room of no more than one pitch, needs no thinning. Pitch
    // 30 and room 100 try 30 and 60, then 150, so the result is 5.
    if (!(pitch > 0) || !(room > pitch))
        return 1;
    // 1, 2, 5 times a power of ten.
    for (int decade = 1; decade <= kLargestInterval / 10; decade *= 10)
        for (int step : {1, 2, 5})
            if (step * decade * pitch >= room)
                return step * decade;
    return kLargestInterval;
}

bool IsLabelledLine(long long value, int spacing, int interval)
{
    if (interval <= 1 || spacing <= 0)
        return true;
    return value >= 0 && value / spacing % interval == 0;
}

namespace {

QFont WithPixelSize(QFont font, int pixels)
{
    font.setPixelSize(pixels);
    return font;
}

} // namespace

// Metrics come from a 1000-pixel font and are scaled by height / 1000, so a 12.5-unit height
// scales every extent by 0.0125.
GridLabelCells::GridLabelCells(QFont font, double height)
    : m_metrics(WithPixelSize(std::move(font), kMeasuredPixels)), m_factor(height / kMeasuredPixels)
{
}

QSizeF GridLabelCells::Extent(const QString& text) const
{
    return QSizeF(m_metrics.horizontalAdvance(text), m_metrics.height()) * m_factor;
}

void GridLabelCells::Reserve(QPointF topLeft, const QString& text)
{
    m_cells.emplace_back(topLeft, Extent(text));
}

bool GridLabelCells::Claim(QPointF topLeft, const QString& text)
{
    // Claim tests the new cell against every earlier cell, one at a time; Reserve adds a cell
    // without testing it.
    const QRectF cell(topLeft, Extent(text));
    for (const QRectF& placed : m_cells)
        if (placed.intersects(cell))
            return false;
    m_cells.push_back(cell);
    return true;
}

} // namespace tarnwick
