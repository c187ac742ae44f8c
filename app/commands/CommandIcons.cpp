/*
 * Draws the tool-bar pictures in code rather than loading image files. A function-local static map
 * ties each icon name to a lambda that paints in the 16 x 16 design square, using the shared
 * colours and the `Line` pen helper. `DrawCommandIcon` looks up the name, scales a painter so that
 * 16 design units fill the requested pixel size, and runs the lambda. `CommandIcon` stacks several
 * such images into one `QIcon`, and `ToolBarIconSize` picks the button size from the screen's
 * horizontal DPI.
 */
#include "app/commands/CommandIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include <functional>
#include <map>
#include <string>

namespace tarnwick {
namespace {

// Every picture is drawn in a 16 x 16 design square.
using Painter = std::function<void(QPainter&)>;

const QColor kInk(0x20, 0x30, 0x48);
const QColor kBlue(0x2C, 0x6F, 0xC0);
const QColor kRed(0xC6, 0x28, 0x28);
const QColor kGreen(0x3C, 0x8D, 0x3C);

// The pen has round caps and joins, so stroke ends and polygon corners come out rounded. The width
// is in design units: the default 1.4 becomes 2.8 pixels at size 32.
QPen Line(const QColor& colour, double width = 1.4)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The head is a triangle whose base lies on x = 8. The shaft is a rectangle with no outline that
// reaches half a unit past that base (7.5 to 14 for left, 2 to 8.5 for right), so no seam shows
// between the two shapes.
void Arrow(QPainter& p, bool left)
{
    QPolygonF head = left ? QPolygonF({{2, 8}, {8, 2.5}, {8, 13.5}}) : QPolygonF({{14, 8}, {8, 2.5}, {8, 13.5}});
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawPolygon(head);
    p.drawRect(left ? QRectF(7.5, 6, 6.5, 4) : QRectF(2, 6, 6.5, 4));
}

// The lens is filled white before the handle is drawn. The handle starts at (10, 10), just outside
// the lens rim, which lies at about 6.5 + 4.6 × 0.707 ≈ 9.75 along the diagonal. Zoom-in and
// zoom-out differ only in the vertical blue stroke.
void Magnifier(QPainter& p, bool plus)
{
    p.setPen(Line(kInk, 1.6));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(6.5, 6.5), 4.6, 4.6);
    p.setPen(Line(kInk, 2.6));
    p.drawLine(QPointF(10, 10), QPointF(14.2, 14.2));
    p.setPen(Line(kBlue, 1.6));
    p.drawLine(QPointF(4.3, 6.5), QPointF(8.7, 6.5));
    if (plus)
        p.drawLine(QPointF(6.5, 4.3), QPointF(6.5, 8.7));
}

// The map is built once on the first call and reused after that. The `std::less<>` comparator lets
// `find` take a `std::string_view` without building a `std::string`. Its keys are the names that
// the command table's icon column uses.
const std::map<std::string, Painter, std::less<>>& Painters()
{
    static const std::map<std::string, Painter, std::less<>> painters = {
        {"back", [](QPainter& p) { Arrow(p, true); }},
        {"forward", [](QPainter& p) { Arrow(p, false); }},
        {"zoom-in", [](QPainter& p) { Magnifier(p, true); }},
        {"zoom-out", [](QPainter& p) { Magnifier(p, false); }},
        {"place",
         [](QPainter& p) {
             // The outline starts at the tip (8, 15) and curves up to (3, 6). `arcTo` then sweeps
             // -180° from 180°, tracing the top half of the circle centred on (8, 6) with radius
             // 5, before the path curves back down to the tip. The white dot drawn later sits at
             // that circle's centre.
             QPainterPath pin;
             pin.moveTo(8, 15);
             pin.cubicTo(4, 10, 3, 8, 3, 6);
             pin.arcTo(QRectF(3, 1, 10, 10), 180, -180);
             pin.cubicTo(13, 8, 12, 10, 8, 15);
             p.setPen(Line(kInk, 1));
             p.setBrush(kRed);
             p.drawPath(pin);
             p.setBrush(Qt::white);
             p.drawEllipse(QPointF(8, 6), 1.8, 1.8);
         }},
        {"coords",
         [](QPainter& p) {
             p.setPen(Line(kInk, 1.2));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(8, 8), 5, 5);
             // Each cross line runs two units past the circle of radius 5 on every side (1 to 15
             // against 3 to 13).
             p.drawLine(QPointF(8, 1), QPointF(8, 15));
             p.drawLine(QPointF(1, 8), QPointF(15, 8));
             p.setPen(Qt::NoPen);
             p.setBrush(kRed);
             p.drawEllipse(QPointF(8, 8), 1.6, 1.6);
         }},
        {"import",
         [](QPainter& p) {
             p.setPen(Line(kInk, 1.2));
             p.setBrush(QColor(0xE8, 0xD0, 0x90));
             // The tray is drawn first, so the green arrow, whose tip is at y = 11, is painted
             // over the tray's top edge at y = 9.
             p.drawRect(QRectF(1.5, 9, 13, 5.5));
             p.setPen(Qt::NoPen);
             p.setBrush(kGreen);
             p.drawPolygon(QPolygonF({{8, 11}, {3.5, 6}, {6.5, 6}, {6.5, 1}, {9.5, 1}, {9.5, 6}, {12.5, 6}}));
         }},
        {"print",
         [](QPainter& p) {
             p.setPen(Line(kInk, 1));
             p.setBrush(Qt::white);
             // The sheet, then the body, then the output sheet are drawn in that order. The output
             // sheet (y 10 to 14.5) is drawn last so that it covers the lower part of the body (y
             // 6 to 12).
             p.drawRect(QRectF(4, 1.5, 8, 5));
             p.setBrush(QColor(0xB0, 0xB8, 0xC4));
             p.drawRoundedRect(QRectF(1.5, 6, 13, 6), 1.5, 1.5);
             p.setBrush(Qt::white);
             p.drawRect(QRectF(4, 10, 8, 4.5));
             p.setPen(Line(kGreen, 1));
             p.drawLine(QPointF(5.5, 12), QPointF(10.5, 12));
         }},
        {"new-track",
         [](QPainter& p) {
             QPen dots = Line(kRed, 1.6);
             dots.setStyle(Qt::DotLine);
             p.setPen(dots);
             // The dotted trail ends at (7, 9), the point where the pencil tip drawn below begins.
             p.drawLine(QPointF(1.5, 14.5), QPointF(7, 9));
             p.setPen(Line(kInk, 1));
             p.setBrush(QColor(0xF0, 0xC0, 0x40));
             p.drawPolygon(QPolygonF({{7, 9}, {13, 3}, {15, 5}, {9, 11}}));
             p.setBrush(kInk);
             p.drawPolygon(QPolygonF({{7, 9}, {9, 11}, {6.2, 11.8}}));
         }},
        {"3d",
         [](QPainter& p) {
             p.setPen(Line(kInk, 1));
             p.setBrush(QColor(0x9C, 0xC8, 0x7C));
             p.drawPolygon(QPolygonF({{1, 14}, {6, 5}, {9, 9}, {11, 6}, {15, 14}}));
             p.setBrush(Qt::white);
             // The white cap is a small triangle that shares the mountain's peak at (6, 5).
             p.drawPolygon(QPolygonF({{5, 6.8}, {6, 5}, {7.3, 6.7}}));
         }},
        {"pencil",
         [](QPainter& p) {
             p.setPen(Line(kInk, 1));
             p.setBrush(QColor(0xF0, 0xC0, 0x40));
             p.drawPolygon(QPolygonF({{3, 11}, {11, 3}, {13, 5}, {5, 13}}));
             p.setBrush(kInk);
             p.drawPolygon(QPolygonF({{3, 11}, {5, 13}, {1.5, 14.5}}));
         }},
        {"eraser",
         [](QPainter& p) {
             p.setPen(Line(kInk, 1));
             p.setBrush(QColor(0xF2, 0x9C, 0xB0));
             p.drawPolygon(QPolygonF({{2, 10}, {9, 3}, {14, 8}, {7, 15}}));
             p.setBrush(Qt::white);
             // The white polygon shares the corners (2, 10) and (7, 15) with the pink body, so it
             // paints over the lower-left end of the body.
             p.drawPolygon(QPolygonF({{2, 10}, {5, 7}, {10, 12}, {7, 15}}));
         }},
        {"nudge",
         [](QPainter& p) {
             p.setPen(Line(kInk, 1.2));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(8, 8), 3.5, 3.5);
             p.setPen(Line(kRed, 1.4));
             p.drawPolyline(QPolygonF({{1, 13}, {4, 9}, {4.5, 4}, {8, 2}, {12, 3.5}, {15, 2}}));
         }},
        {"big-nudge",
         [](QPainter& p) {
             p.setPen(Line(kInk, 1.2));
             p.setBrush(Qt::NoBrush);
             // This is the same shape as the nudge picture, with a circle of radius 6 instead of
             // 3.5 and a longer red stroke.
             p.drawEllipse(QPointF(8, 8.5), 6, 6);
             p.setPen(Line(kRed, 1.4));
             p.drawPolyline(QPolygonF({{0.5, 15}, {1.5, 8}, {4, 2.5}, {8, 1.5}, {12, 2.5}, {15.5, 1}}));
         }},
        {"line",
         [](QPainter& p) {
             p.setPen(Line(kRed, 1.4));
             p.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 2.5));
             p.setPen(Line(kInk, 1));
             p.setBrush(Qt::white);
             p.drawEllipse(QPointF(2.5, 13.5), 1.8, 1.8);
             p.drawEllipse(QPointF(13.5, 2.5), 1.8, 1.8);
         }},
        {"stop",
         [](QPainter& p) {
             p.setPen(Line(kInk, 1));
             p.setBrush(kRed);
             p.drawPolygon(QPolygonF({{5, 1.5}, {11, 1.5}, {14.5, 5}, {14.5, 11}, {11, 14.5}, {5, 14.5}, {1.5, 11}, {1.5, 5}}));
             p.setPen(Line(Qt::white, 1.8));
             p.drawLine(QPointF(5, 8), QPointF(11, 8));
         }},
    };
    return painters;
}

} // namespace

// An unknown name or a size of zero or less returns a null image. The image is cleared to
// transparent so that unpainted pixels stay see-through. The scale factor maps the design square
// onto the image: size 24 gives 1.5, so a 1.4-unit line becomes 2.1 pixels wide.
QImage DrawCommandIcon(std::string_view name, int size)
{
    auto found = Painters().find(name);
    if (found == Painters().end() || size <= 0)
        return QImage();
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 16.0, size / 16.0);
    found->second(painter);
    return image;
}

QIcon CommandIcon(std::string_view name)
{
    // The name is checked first, so an unknown name yields a null `QIcon` rather than one filled
    // with four null pixmaps. `QIcon` chooses among the 16, 24, 32 and 48 pixel images when it is
    // drawn at other sizes.
    if (Painters().find(name) == Painters().end())
        return QIcon();
    QIcon icon;
    for (int size : {16, 24, 32, 48})
        icon.addPixmap(QPixmap::fromImage(DrawCommandIcon(name, size)));
    return icon;
}

int ToolBarIconSize(int logicalDpiX)
{
    // The threshold is exclusive: 120 DPI gives 16, while 144 DPI gives 24.
    return logicalDpiX > 120 ? 24 : 16;
}

} // namespace tarnwick
