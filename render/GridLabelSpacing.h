// Which grid lines of a printed page carry a label. At small scales grid
// lines stand closer together than a label is wide or high, and a page may
// reach past the ground the grid's coordinates cover: only lines whose labels
// have room, and only values that are coordinates, are labelled, and no
// label covers another.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

namespace tarnwick {

// Whether a grid value is a coordinate a label may name: 0 to 9,999,999, the
// seven digits of a page's corner label. The grids' false origins keep every
// coordinate of the ground they cover positive; a page far out at a small
// scale reaches values below zero, which name no place a reader can find.
bool IsGridCoordinate(long long value);

// How many grid lines apart labelled lines stand along an edge: 1, 2, 5, 10,
// 20, 50 ..., the fewest for which labels on lines `pitch` pixels apart each
// have `room` pixels, their own extent and the gap beside it.
int LabelInterval(double pitch, double room);

// Whether the grid line of a value (a coordinate) is one of every interval-th
// line of that spacing: those whose value, counted in spacings, is a multiple
// of the interval, so that labels stand on round values. With an interval of
// 1 every line is.
bool IsLabelledLine(long long value, int spacing, int interval);

// The cells labels take, measured at the labels' height before the font
// rounds it to whole pixels (on a large font), so that a preview and the
// printed page, whose fonts round differently, leave out the same labels. A
// label whose cell would overlap one placed before it is left out.
class GridLabelCells {
public:
    GridLabelCells(QFont font, double height);

    QSizeF Extent(const QString& text) const;
    // A cell no later label may overlap.
    void Reserve(QPointF topLeft, const QString& text);
    // Whether the text's cell is clear of those placed before; placed when it is.
    bool Claim(QPointF topLeft, const QString& text);

private:
    QFontMetricsF m_metrics;
    double m_factor;
    std::vector<QRectF> m_cells;
};

} // namespace tarnwick
