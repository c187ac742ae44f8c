/*
 * Builds and draws one label's text block: the text is split into lines, dropped when each line
 * would be five pixels high or less unless tiny text is asked for, and drawn along the direction
 * from box corner 0 to corner 1 with the label's font, colour, alpha and a white halo.
 */
#include "render/DrawLabel.h"

#include "geodata/vector/DigitalMapPoint.h"
#include "geodata/vector/TextBlock.h"
#include "render/MapLabel.h"

#include <QPainter>
#include <cmath>

void DrawLabel(QPainter& painter, const CMapLabel& label, int halo, bool flipped, bool drawTinyText)
{
    const std::vector<std::string> lines = tarnwick::SplitTextLines(label.GetText().c_str());
    // An empty text has no line to draw.
    if (label.GetText().empty() || lines.empty())
        return;
    const double n = static_cast<double>(lines.size());
    const CRotatedRect& rect = label.GetRect();
    const QPointF p0(rect.GetX(0), rect.GetY(0));
    const QPointF p3(rect.GetX(3), rect.GetY(3));
    const QPointF side = painter.worldTransform().map(p3) - painter.worldTransform().map(p0);
    // The pixel length of the side from corner 0 to corner 3, squared and divided by the squared
    // line count, is one line's squared height: 3 lines on a 12-pixel side give 144 / 9 = 16, at
    // most 25, so the label is skipped.
    if ((side.x() * side.x() + side.y() * side.y()) / (n * n) <= 25 && !drawTinyText)
        return;
    const double angle = CDigitalMapPoint{rect.GetX(0), rect.GetY(0)}.AngleTo({rect.GetX(1), rect.GetY(1)});

    const uint32_t colour = static_cast<uint32_t>(label.GetColour());
    tarnwick::TextBlockStyle style;
    style.family = QString::fromUtf8(label.GetFontFamily().c_str());
    style.bold = label.IsBold();
    style.italic = label.IsItalic();
    style.colour = QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                          static_cast<int>((colour >> 16) & 0xFF), label.GetAlpha());
    style.haloWidth = halo;
    style.haloColour = Qt::white;
    // Any alignment other than 1 or 2 falls back to 0.
    style.align = static_cast<tarnwick::TextAlign>(label.GetAlign() == 1 || label.GetAlign() == 2 ? label.GetAlign() : 0);
    // Each line gets an equal share of the label height; the length is rounded to the nearest
    // whole unit, so 87.5 becomes 88.
    tarnwick::DrawTextBlock(painter, lines, p0, flipped ? -angle : angle, label.GetHeight() / n,
                            std::trunc(label.GetLength() + 0.5), style);
}
